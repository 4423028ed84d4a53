// The web build's libraries linked and called once each: SDL2 starts its timers and events,
// Box2D drops a box onto the ground, SQLite keeps a row in a database file and reads it back, and
// the header-only ones (nlohmann/json, spdlog on fmt, CLI11, tweeny, stb) do one thing each.
#include <SDL.h>
#include <box2d/box2d.h>
#include <easing.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <stb/stb_image_write.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// The headers of the SDL built here, not the old SDL 1 ones in emscripten's own system folder.
static_assert(SDL_VERSION_ATLEAST(2, 26, 0));

namespace {
int failures = 0;

// The text is printed during the call and not kept, so it may point to memory the caller frees
// straight afterwards, as CheckSqlite does.
void Check(bool ok, const char* what) {
    if (ok) return;
    ++failures;
    std::printf("FAILED: %s\n", what);
}

void CheckSdl() {
    SDL_version linked;
    // Asks the library actually linked, whereas the static_assert above sees only the headers;
    // together they catch a mix of the two.
    SDL_GetVersion(&linked);
    Check(linked.major == 2 && linked.minor >= 26, "SDL 2.26 or later");
    Check(SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0, "SDL_Init");
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    // Pushing copies the event into the queue. The poll takes the oldest entry, so the type is
    // compared again afterwards in case something else was queued first.
    Check(SDL_PushEvent(&event) == 1 && SDL_PollEvent(&event) == 1 && event.type == SDL_USEREVENT,
          "an event through SDL's queue");
    SDL_Quit();
}

void CheckBox2d() {
    b2World world(b2Vec2(0.0f, -10.0f));
    // A body definition is static by default and sits at the origin, so gravity leaves the ground
    // alone.
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape groundBox;
    // SetAsBox takes half sizes, so the ground's top is at y = 1 and the box, 0.5 in half height,
    // should rest with its centre at 1.5.
    groundBox.SetAsBox(50.0f, 1.0f);
    ground->CreateFixture(&groundBox, 0.0f);
    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(0.0f, 4.0f);
    b2Body* box = world.CreateBody(&boxDef);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&shape, 1.0f);
    // Two seconds in all. The box's underside falls from 3.5 to 1, which takes about 0.7 seconds
    // at 10 per second squared, leaving time to settle.
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f, 8, 3);
    const float y = box->GetPosition().y;
    Check(y > 1.4f && y < 1.6f, "a box come to rest on the ground");
}

void CheckSqlite() {
    sqlite3* db = nullptr;
    Check(sqlite3_open("smoke.db", &db) == SQLITE_OK, "sqlite3_open");
    char* error = nullptr;
    // IF NOT EXISTS and OR REPLACE let the check run again on a database file left by an earlier
    // run.
    const int made = sqlite3_exec(db,
                                  "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);"
                                  "INSERT OR REPLACE INTO prefs VALUES('level', 7);",
                                  nullptr, nullptr, &error);
    Check(made == SQLITE_OK, error ? error : "a table and a row");
    // Freed only after Check has printed it; after a success it is null, which sqlite3_free
    // accepts.
    sqlite3_free(error);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'level'", -1, &read, nullptr);
    // Covers the prepare as well: if that fails, the statement stays null and the step does not
    // return a row.
    Check(sqlite3_step(read) == SQLITE_ROW && sqlite3_column_int(read, 0) == 7, "the row read back");
    // Must come before the close, which refuses while a statement is still open.
    sqlite3_finalize(read);
    sqlite3_close(db);
}

// A sink that keeps what it is given, as the game's log capture does.
class KeptLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is a view that is not NUL-terminated and lasts only for the call, so it is
        // copied by length. It is the message alone, without the time or level a pattern would
        // add.
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

void CheckHeaderOnly() {
    const nlohmann::json read = nlohmann::json::parse(R"({"level": 12, "stars": [1, 3]})");
    Check(read.at("level") == 12 && read.at("stars").size() == 2, "nlohmann/json reads a record");
    // The ordered type keeps insertion order; plain json sorts its keys and would write "a" first.
    nlohmann::ordered_json written;
    written["b"] = 1;
    written["a"] = 2;
    Check(written.dump() == R"({"b":1,"a":2})", "nlohmann/json writes fields in order");

    auto sink = std::make_shared<KeptLines>();
    spdlog::logger logger("smoke", sink);
    logger.warn("level {} of {}", 3, 48);
    Check(sink->lines == std::vector<std::string>{"level 3 of 48"}, "spdlog formats through fmt");

    CLI::App app("smoke");
    int seed = 0;
    app.add_option("--seed", seed);
    const char* argv[] = {"smoke", "--seed", "42"};
    app.parse(3, argv);
    Check(seed == 42, "CLI11 reads an option");

    Check(tweeny::easing::quadraticInOut.run(0.5f, 0.0f, 1.0f) == 0.5f, "tweeny's easing halfway");

    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    std::string png;
    // Captures nothing, so it converts to the plain function pointer stb expects; the string comes
    // in through the context pointer. Appending works however many pieces the file is written in.
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<char*>(data), size);
    };
    // The last argument is the bytes per row: 4 pixels of 4 channels make 16.
    const int wrote = stbi_write_png_to_func(append, &png, 4, 4, 4, pixels.data(), 16);
    // A PNG begins with a non-letter byte, so the letters are looked for from index 1.
    Check(wrote && png.compare(1, 3, "PNG") == 0, "stb writes a PNG");
}

// Emscripten leaves catching exceptions off unless the build asks for it; without it the throw
// would end the program here.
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
    CheckHeaderOnly();
    CheckExceptions();
    std::printf("libraries_check: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
