// The web build's libraries linked and called once each: SDL2 starts its timers and events,
// Box2D drops a box onto the ground, SQLite keeps a row in a database file and reads it back.
#include <SDL.h>
#include <box2d/box2d.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

// The headers of the SDL built here, not the old SDL 1 ones in emscripten's own system folder.
static_assert(SDL_VERSION_ATLEAST(2, 26, 0));

namespace {
int failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    std::printf("FAILED: %s\n", what);
}

void CheckSdl() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    Check(linked.major == 2 && linked.minor >= 26, "SDL 2.26 or later");
    Check(SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0, "SDL_Init");
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    Check(SDL_PushEvent(&event) == 1 && SDL_PollEvent(&event) == 1 && event.type == SDL_USEREVENT,
          "an event through SDL's queue");
    SDL_Quit();
}

void CheckBox2d() {
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundBox;
    groundBox.SetAsBox(50.0f, 1.0f);
    ground->CreateFixture(&groundBox, 0.0f);
    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(0.0f, 4.0f);
    b2Body* box = world.CreateBody(&boxDef);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&shape, 1.0f);
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f, 8, 3);
    const float y = box->GetPosition().y;
    Check(y > 1.4f && y < 1.6f, "a box come to rest on the ground");
}

void CheckSqlite() {
    sqlite3* db = nullptr;
    Check(sqlite3_open("smoke.db", &db) == SQLITE_OK, "sqlite3_open");
    char* error = nullptr;
    const int made = sqlite3_exec(db,
                                  "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);"
                                  "INSERT OR REPLACE INTO prefs VALUES('level', 7);",
                                  nullptr, nullptr, &error);
    Check(made == SQLITE_OK, error ? error : "a table and a row");
    sqlite3_free(error);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'level'", -1, &read, nullptr);
    Check(sqlite3_step(read) == SQLITE_ROW && sqlite3_column_int(read, 0) == 7, "the row read back");
    sqlite3_finalize(read);
    sqlite3_close(db);
}

void CheckExceptions() {
    bool caught = false;
    try {
        throw std::runtime_error("not a record");
    } catch (const std::exception& e) {
        caught = std::string(e.what()) == "not a record";
    }
    Check(caught, "an exception caught");
}
}  // namespace

int main(int, char**) {
    CheckSdl();
    CheckBox2d();
    CheckSqlite();
    CheckExceptions();
    std::printf("libraries_check: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
