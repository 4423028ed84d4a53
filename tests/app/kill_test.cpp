// The kill round: the game plays progress-writing scripts and is killed with SIGKILL at random
// moments. After every kill both stores must pass SQLite's integrity check, the game must start
// cleanly, and no level may have been locked again or have lost stars. SKY_KILLS sets how many
// kills (a short round by default; `make soak` runs a thousand), SKY_KILL_SEED the moments.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "platform/base/json.h"
#include "support/database_file.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

int FromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

/// A script that wins the levels of stage 1 one after the other, crashing once every third
/// level first, at the difficulty given.
std::string WinningScript(const std::string& difficulty) {
    std::ostringstream script;
    script << "frames 2\n";
    if (difficulty == "NORMAL") script << "click OnSettingsPanelClicked\nchoose DifficultyPopup NORMAL\nclick OnBackFromSettings\n";
    script << "click OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 2\n";
    for (int level = 1; level <= 16; ++level) {
        if (level % 3 == 0) script << "crash\nwait 1.1\nclick OnRetryButtonClicked\nwait 0.3\n";
        script << "fly\nexpect game WON\nframes 10\n";
        if (level < 16) script << "click OnNextLevelClicked\nframes 2\n";
    }
    return script.str();
}

/// One level's progress as stored: its lock and its best stars.
struct LevelState {
    bool open = false;
    int stars = 0;
};

/// The levels of the three stage records in settings.db; false when a record cannot be read.
bool ReadProgress(const fs::path& file, std::map<int, LevelState>& levels, std::string& problem) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* select = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE key LIKE 'tq2_stage%'", -1, &select,
                                  nullptr) == SQLITE_OK;
    if (!ok) {
        // A kill in a first run's first moments can leave the file made and its table not yet:
        // nothing was stored, so nothing can have gone back (a table lost later shows as levels
        // that went back, below).
        const std::string error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        if (error.rfind("no such table", 0) == 0) return true;
        problem = file.filename().string() + ": " + error;
        return false;
    }
    while (ok && sqlite3_step(select) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (key.find(".corrupt") != std::string::npos) continue;
        std::optional<Json> record = ParseJson(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
        if (!record || !record->contains("levels") || !record->at("levels").is_object()) {
            problem = key + " does not read as a stage record";
            ok = false;
            break;
        }
        for (const auto& [number, level] : record->at("levels").items()) {
            levels[std::stoi(number)] = {level.value("isLocked", true) == false, level.value("starsCollected", 0)};
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return ok;
}

TEST(KillRound, KilledAtRandomMomentsTheStoresStayWholeAndNoRecordGoesBack) {
    const int kills = FromEnvironment("SKY_KILLS", 30);
    const int seed = FromEnvironment("SKY_KILL_SEED", 20261224);
    std::mt19937 random(static_cast<unsigned>(seed));
    // Most of a run's writes fall in its first quarter second (the launch, then a win about every
    // 15 ms); the moments spread a little past its end.
    std::uniform_int_distribution<int> momentUs(0, 320000);

    TempFolder dir;
    const fs::path data = dir.Path() / "data";
    const fs::path scripts[] = {dir.Path() / "easy.play", dir.Path() / "normal.play"};
    std::ofstream(scripts[0]) << WinningScript("EASY");
    std::ofstream(scripts[1]) << WinningScript("NORMAL");

    std::map<int, LevelState> best;  // the most progress seen after any kill so far
    int killedMidRun = 0, damagedStores = 0, recordsGoneBack = 0, uncleanStarts = 0;
    for (int round = 0; round < kills; ++round) {
        const fs::path scratch = dir.Path() / "run";
        pid_t game = StartSkyrocket({"--headless", "--seed", std::to_string(round), "--data-dir", data.string(),
                                     "--script", scripts[round % 2].string()},
                                    scratch);
        ASSERT_GT(game, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(momentUs(random)));
        kill(game, SIGKILL);
        RunResult ended = FinishSkyrocket(game, scratch);
        if (ended.exitCode == 128 + SIGKILL) ++killedMidRun;

        for (const char* store : {"settings.db", "games.db"}) {
            if (!fs::exists(data / store)) continue;
            const std::string integrity = IntegrityOf(data / store);
            if (integrity != "ok") {
                ++damagedStores;
                ADD_FAILURE() << "kill " << round << ": " << store << ": " << integrity;
            }
        }

        std::map<int, LevelState> now;
        std::string problem;
        if (fs::exists(data / "settings.db") && !ReadProgress(data / "settings.db", now, problem)) {
            ++recordsGoneBack;
            ADD_FAILURE() << "kill " << round << ": " << problem;
        }
        for (auto& [level, was] : best) {
            const LevelState is = now.count(level) ? now[level] : LevelState{};
            if ((was.open && !is.open) || is.stars < was.stars) {
                ++recordsGoneBack;
                ADD_FAILURE() << "kill " << round << ": level " << level << " went from " << (was.open ? "open" : "locked")
                              << " with " << was.stars << " stars to " << (is.open ? "open" : "locked") << " with "
                              << is.stars;
            }
        }
        for (const auto& [level, is] : now) {
            best[level].open = best[level].open || is.open;
            best[level].stars = std::max(best[level].stars, is.stars);
        }

        const fs::path log = dir.Path() / "start.log";
        fs::remove(log);
        RunResult start = RunSkyrocket({"--headless", "--frames", "3", "--data-dir", data.string(), "--log", log.string()},
                                       dir.Path() / "start");
        std::ifstream in(log);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (start.exitCode != 0 || logged.find("[error]") != std::string::npos) {
            ++uncleanStarts;
            ADD_FAILURE() << "kill " << round << ": the next start exited " << start.exitCode << ": " << start.err << logged;
        }
    }
    int opened = 0;
    for (const auto& [level, state] : best) opened += state.open ? 1 : 0;
    std::cout << "kill round (seed " << seed << "): " << kills << " kills, " << killedMidRun << " mid-run; "
              << damagedStores << " damaged stores, " << recordsGoneBack << " records gone backwards, " << uncleanStarts
              << " unclean starts; " << opened << " levels open at the end\n";
    EXPECT_GT(killedMidRun, kills / 2) << "the moments missed the runs";
}

}  // namespace
