/*
 * Checks how level documents are read at three depths: text handed to ParseLevels, files on disk
 * through LoadLevelsFile, and the game run as a separate program with SKYROCKET_LEVELS naming a
 * file. Most cases start from one valid document, change it in a single place and compare the
 * whole error text, so the wording of the messages is part of what is tested. A load ends either
 * with 48 levels or with an error and no levels. The tests that start the program set the variable
 * for the whole test process and have to clear it again before later tests run.
 */
#include "content/levels.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/base/json.h"
#include "support/run_binary.h"

namespace {

/// A valid document: 48 levels, each with a still box, a sliding circle and a spinning box.
Json ValidDocument() {
    Json levels = Json::array();
    for (int n = 1; n <= 48; ++n) {
        // The lengths run from 41 for level 1 to 88 for level 48. The fault cases count on this:
        // an obstacle of level 1 may stand no higher than 41.
        Json level = {{"level", n}, {"length", 40 + n}};
        // The order is relied on by position: obstacle 1 is the still box, 2 the sliding circle, 3
        // the spinning box. The circle has no rotation member, so the reader has to supply one.
        level["obstacles"] = Json::array({
            {{"shape", "box"}, {"x", -2.0}, {"y", 12.0}, {"width", 3.0}, {"height", 0.6}, {"rotation", 15.0}},
            {{"shape", "circle"},
             {"x", 1.5},
             {"y", 20.0},
             {"radius", 0.6},
             {"slide",
              {{"moveToX", 3.0}, {"moveToY", -1.0}, {"moveTime", 3.0}, {"loop", "yoyo"}, {"ease", "easeInOutSine"}}}},
            {{"shape", "box"},
             {"x", 0.0},
             {"y", 30.0},
             {"width", 4.0},
             {"height", 0.5},
             {"spin",
              {{"rotateTo", 360.0},
               {"rotationTime", 4.0},
               {"loop", "incremental"},
               {"ease", "linear"},
               {"direction", "anticlockwise"}}}},
        });
        levels.push_back(level);
    }
    // Index 3 is level 4, the one level with a pilot member. The other 47 leave it out, which
    // covers the default.
    levels[3]["pilot"] = {{"EASY", "lost"}, {"NORMAL", "won"}};
    return Json{{"levels", levels}};
}

TEST(LevelsTest, AValidDocumentReadsIntoTheLevelRecords) {
    LevelsLoad load = ParseLevels(ValidDocument().dump());
    // An assertion rather than an expectation, because the lines below index into levels, which is
    // empty after a failed load.
    ASSERT_TRUE(load.Ok()) << load.error;
    ASSERT_EQ(load.levels.size(), 48u);
    // Index 6 is level 7, whose length is 40 + 7 = 47.
    const LevelData& level = load.levels[6];
    EXPECT_EQ(level.level, 7);
    EXPECT_EQ(level.length, 47);
    ASSERT_EQ(level.obstacles.size(), 3u);
    const LevelObstacle& still = level.obstacles[0];
    EXPECT_EQ(still.shape, LevelObstacle::Shape::Box);
    EXPECT_FLOAT_EQ(still.width, 3);
    EXPECT_FLOAT_EQ(still.height, 0.6f);
    EXPECT_FLOAT_EQ(still.rotation, 15);
    EXPECT_FALSE(still.slide || still.spin);
    const LevelObstacle& slide = level.obstacles[1];
    EXPECT_EQ(slide.shape, LevelObstacle::Shape::Circle);
    EXPECT_FLOAT_EQ(slide.radius, 0.6f);
    // The circle gives no rotation in the document, so this is the default.
    EXPECT_EQ(slide.rotation, 0);
    // Has to stop the test on failure, as the next lines dereference slide.
    ASSERT_TRUE(slide.slide);
    EXPECT_FLOAT_EQ(slide.slide->moveToX, 3);
    EXPECT_FLOAT_EQ(slide.slide->moveToY, -1);
    EXPECT_EQ(slide.slide->loop, LoopType::Yoyo);
    EXPECT_EQ(slide.slide->ease, Ease::InOutSine);
    const LevelObstacle& spin = level.obstacles[2];
    ASSERT_TRUE(spin.spin);
    EXPECT_FLOAT_EQ(spin.spin->rotateTo, 360);
    EXPECT_FLOAT_EQ(spin.spin->rotationTime, 4);
    EXPECT_EQ(spin.spin->loop, LoopType::Incremental);
    EXPECT_FALSE(spin.spin->clockwise);
    // Level 7 has no pilot member and so counts as won in both difficulties; level 4 below states
    // its own results.
    EXPECT_TRUE(level.pilotWinsEasy && level.pilotWinsNormal);
    EXPECT_FALSE(load.levels[3].pilotWinsEasy);
    EXPECT_TRUE(load.levels[3].pilotWinsNormal);
}

/// Fills a level with count boxes, all in one place.
void ManyObstacles(Json& document, int level, int count) {
    // The level number counts from 1 and the array from 0. The reference points into the document,
    // so the old obstacles are replaced in place.
    Json& obstacles = document["levels"][level - 1]["obstacles"];
    obstacles = Json::array();
    // Each box is valid by itself, as y 12 lies below the shortest level's length of 41. Only the
    // count can make the document fail.
    for (int i = 0; i < count; ++i)
        obstacles.push_back({{"shape", "box"}, {"x", 0.0}, {"y", 12.0}, {"width", 3.0}, {"height", 0.6}});
}

struct BadCase {
    const char* name;
    // Changes a fresh valid document in place; the case then expects exactly one fault.
    std::function<void(Json&)> spoil;
    const char* error;
};

TEST(LevelsTest, EveryFaultGivesOneErrorLineNamingTheLevelAndTheField) {
    // Turns the numbers used in the messages, which count from 1, into array indexes. The return
    // type has to be spelled out: a deduced one would give a copy, and the changes would never
    // reach the document.
    auto obstacle = [](Json& d, int level, int index) -> Json& {
        return d["levels"][level - 1]["obstacles"][index - 1];
    };
    // Cases that go through obstacle() count from 1, while those that index the document directly
    // count from 0: index 4 is level 5, and erasing index 47 removes level 48 and leaves 47.
    const BadCase cases[] = {
        {"MissingField", [&](Json& d) { obstacle(d, 7, 3).erase("x"); },
         R"(levels file: level 7, obstacle 3: "x" is missing)"},
        {"MissingLength", [](Json& d) { d["levels"][4].erase("length"); },
         R"(levels file: level 5: "length" is missing)"},
        {"MissingSlideMember", [&](Json& d) { obstacle(d, 9, 2)["slide"].erase("moveToY"); },
         R"(levels file: level 9, obstacle 2, slide: "moveToY" is missing)"},
        {"LengthOutOfRange", [](Json& d) { d["levels"][1]["length"] = -1; },
         R"(levels file: level 2: "length" is -1, not within 10..1000)"},
        {"RadiusOutOfRange", [&](Json& d) { obstacle(d, 48, 2)["radius"] = 0.0; },
         R"(levels file: level 48, obstacle 2: "radius" is 0.0, not within 0.05..10)"},
        {"MoveTimeOutOfRange", [&](Json& d) { obstacle(d, 7, 2)["slide"]["moveTime"] = 0; },
         R"(levels file: level 7, obstacle 2, slide: "moveTime" is 0, not within 0.05..60)"},
        {"ObstacleAboveTheFinish", [&](Json& d) { obstacle(d, 1, 1)["y"] = 41.5; },
         R"(levels file: level 1, obstacle 1: "y" is 41.5, not within 0..41)"},
        {"ObstacleFarOutside", [&](Json& d) { obstacle(d, 3, 1)["x"] = 12; },
         R"(levels file: level 3, obstacle 1: "x" is 12, not within -10..10)"},
        {"UnknownLoop", [&](Json& d) { obstacle(d, 7, 2)["slide"]["loop"] = "zigzag"; },
         R"(levels file: level 7, obstacle 2, slide: "loop" is "zigzag", not a loop kind)"},
        {"UnknownEase", [&](Json& d) { obstacle(d, 20, 3)["spin"]["ease"] = "easeInOutWobble"; },
         R"(levels file: level 20, obstacle 3, spin: "ease" is "easeInOutWobble", not an easing curve)"},
        {"UnknownDirection", [&](Json& d) { obstacle(d, 20, 3)["spin"]["direction"] = "ccw"; },
         R"(levels file: level 20, obstacle 3, spin: "direction" is "ccw", not clockwise or anticlockwise)"},
        {"UnknownShape", [&](Json& d) { obstacle(d, 11, 1)["shape"] = "triangle"; },
         R"(levels file: level 11, obstacle 1: "shape" is "triangle", not box or circle)"},
        {"UnknownMember", [](Json& d) { d["levels"][2]["lenght"] = 50; },
         R"(levels file: level 3: unknown field "lenght")"},
        {"MemberOfTheOtherShape", [&](Json& d) { obstacle(d, 5, 2)["width"] = 1; },
         R"(levels file: level 5, obstacle 2: unknown field "width")"},
        {"NotANumber", [&](Json& d) { obstacle(d, 6, 1)["x"] = "1.0"; },
         R"(levels file: level 6, obstacle 1: "x" is not a number)"},
        {"BadPilot", [](Json& d) { d["levels"][3]["pilot"]["EASY"] = "maybe"; },
         R"(levels file: level 4, pilot: "EASY" is "maybe", not won or lost)"},
        {"OutOfOrder", [](Json& d) { d["levels"][9]["level"] = 11; },
         R"(levels file: level 10: "level" is 11, not 10)"},
        {"TooFewLevels", [](Json& d) { d["levels"].erase(47); },
         R"(levels file: "levels" holds 47 levels, not 48)"},
        {"NotAnObject", [](Json& d) { d = Json::array(); }, "levels file: the document is not an object"},
        {"TooManyObstacles", [](Json& d) { ManyObstacles(d, 1, 1001); },
         R"(levels file: level 1: "obstacles" holds 1001 obstacles, more than the 1000 a level may hold)"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one fault cannot hide or add to the next.
        Json document = ValidDocument();
        c.spoil(document);
        // Indented output spreads the input over many lines, while the error must still be a
        // single line.
        LevelsLoad load = ParseLevels(document.dump(2));
        EXPECT_FALSE(load.Ok());
        // Nothing is handed over from a partly good document, even when the fault sits in level 48
        // and the 47 before it are valid.
        EXPECT_TRUE(load.levels.empty());
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.error.find('\n'), std::string::npos);
    }
}

TEST(LevelsTest, TextThatIsNotJsonNamesWhereItBroke) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "levels file: not valid JSON at line 1, column 1"},
        {"{\"levels\": [\n  {\"level\": 1,,}\n]}", "levels file: not valid JSON at line 2, column 15"},
        {"{\"levels\": [] } trailing", "levels file: not valid JSON at line 1, column 19"},
    };
    for (const auto& c : cases) {
        LevelsLoad load = ParseLevels(c.text);
        EXPECT_EQ(load.error, c.error) << c.text;
    }
}

TEST(LevelsTest, TheGamesOwnLevelsFileIsBuiltInWholeAndLoads) {
    // Opened in binary so that no line ending is translated before the comparison with the
    // built-in text.
    std::ifstream in(std::filesystem::path(SKY_CONTENT_DIR) / "levels.json", std::ios::binary);
    // The braces matter: with parentheses this line would declare a function instead of reading
    // the file.
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened also reads as empty, so this stops the test before a
    // meaningless comparison.
    ASSERT_FALSE(file.empty());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole texts on a difference.
    EXPECT_TRUE(BuiltInLevelsText() == file) << "the built-in levels differ from content/levels.json";

    // With an override in force the checks below would say nothing about the built-in levels.
    ASSERT_FALSE(LevelsOverride());
    // Bound as a reference, not copied, since the last check compares addresses.
    const LevelsLoad& load = GameLevels();
    ASSERT_TRUE(load.Ok()) << load.error;
    ASSERT_EQ(load.levels.size(), 48u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(load.levels[static_cast<std::size_t>(i)].level, i + 1);
        EXPECT_GT(load.levels[static_cast<std::size_t>(i)].length, 0);
    }
    EXPECT_EQ(&GameLevels(), &load);  // read once, kept
}

/// Writes the text to a file in the folder and gives its path.
std::filesystem::path WriteFile(const TempFolder& dir, const std::string& name, const std::string& text) {
    auto file = dir.Path() / name;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned. Binary mode keeps the file exactly as long as the text, which the size
    // limit cases need.
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

/// A valid document padded with spaces to exactly `bytes`.
std::string PaddedDocument(std::size_t bytes) {
    std::string text = ValidDocument().dump();
    // JSON allows spaces after the document, so the padding keeps it valid. The size has to be at
    // least the document's own length, or resize would cut it short.
    text.resize(bytes, ' ');
    return text;
}

TEST(LevelsFileTest, OnlyARegularFileWithinTheLimitsIsRead) {
    TempFolder dir;
    // Files are made only when their case is reached, all in the one folder, so each needs its own
    // name. The two size cases lie one byte apart and show that the limit itself still loads.
    const struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        const char* error;  // after "levels file PATH: "; empty when the file loads
    } cases[] = {
        {"Missing", [&] { return dir.Path() / "no-such-file.json"; }, "cannot be read"},
        {"Folder", [&] { return dir.Path(); }, "is not a regular file"},
        {"Fifo",
         [&] {
             auto fifo = dir.Path() / "levels.fifo";
             // Opening a FIFO for reading waits for a writer, so a loader that opened the path
             // before looking at its kind would hang here.
             mkfifo(fifo.c_str(), 0600);
             return fifo;
         },
         "is not a regular file"},
        {"EndlessDevice", [] { return std::filesystem::path("/dev/zero"); }, "is not a regular file"},
        {"NotJson", [&] { return WriteFile(dir, "broken.json", "{\n"); },
         "not valid JSON at line 2, column 1"},
        {"AtTheSizeLimit", [&] { return WriteFile(dir, "full.json", PaddedDocument(kMaxLevelsFileBytes)); },
         ""},
        {"PastTheSizeLimit",
         [&] { return WriteFile(dir, "over.json", PaddedDocument(kMaxLevelsFileBytes + 1)); },
         "larger than 8 MB, the most a levels file may hold"},
        {"AtTheObstacleLimit",
         [&] {
             Json document = ValidDocument();
             // Exactly the limit, placed in the last level, has to load; TooManyObstacles above
             // covers one more than the limit.
             ManyObstacles(document, 48, static_cast<int>(kMaxObstacles));
             return WriteFile(dir, "crowded.json", document.dump());
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = c.make();
        // Should a FIFO ever be opened for reading, a writer that comes and goes ends the wait.
        std::atomic<bool> loaded{false};
        // Waits up to 100 times 50 ms, about 5 seconds, and leaves early once the load has
        // returned. It borrows file and loaded by reference, so it has to be joined before they go
        // out of scope.
        std::thread unblock([&] {
            for (int i = 0; i < 100 && !loaded; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // O_NONBLOCK makes this open fail at once when nobody is reading the FIFO, so the
            // helper cannot hang itself. Nothing is written or truncated, so the ordinary files
            // keep their content; closing gives a waiting reader its end of file.
            if (int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
        });
        LevelsLoad load = LoadLevelsFile(file);
        // Set before the join, otherwise each case would wait out the full 5 seconds.
        loaded = true;
        unblock.join();
        if (*c.error == '\0') {
            EXPECT_TRUE(load.Ok()) << load.error;
            EXPECT_EQ(load.levels.size(), 48u);
        } else {
            EXPECT_EQ(load.error, "levels file " + file.string() + ": " + c.error);
            EXPECT_TRUE(load.levels.empty());
        }
    }
}

/// The game's own levels file with level 1 holding `count` boxes, all in one place.
std::string OwnLevelsCrowded(int count) {
    std::ifstream in(std::filesystem::path(SKY_CONTENT_DIR) / "levels.json");
    Json document = Json::parse(in);
    // Only level 1 changes; the other 47 stay as the game has them.
    ManyObstacles(document, 1, count);
    return document.dump();
}

TEST(LevelsTest, ALevelsFileThatDoesNotLoadStopsStartUpWithOneLineAndExitCodeOne) {
    const struct Case {
        const char* name;
        std::function<std::string()> text;
        const char* error;
    } cases[] = {
        {"UnknownLoopKind",
         [] {
             Json document = ValidDocument();
             // Indexes 6 and 1 are level 7 and obstacle 2 in the message.
             document["levels"][6]["obstacles"][1]["slide"]["loop"] = "zigzag";
             return document.dump();
         },
         R"(level 7, obstacle 2, slide: "loop" is "zigzag", not a loop kind)"},
        // So many bodies in one place once took the physics down with a signal.
        {"TwentyFiveThousandObstaclesInOnePlace", [] { return OwnLevelsCrowded(25000); },
         R"(level 1: "obstacles" holds 25000 obstacles, more than the 1000 a level may hold)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const auto file = WriteFile(dir, "levels.json", c.text());
        // The started programs get the file through the environment. Both runs take place before
        // unsetenv, and the checks come after it.
        setenv("SKYROCKET_LEVELS", file.c_str(), 1);
        RunResult game =
            RunSkyrocket({"--headless", "--frames", "5", "--data-dir", (dir.Path() / "data").string()},
                         dir.Path() / "game");
        // The verify command has to fail in the same way as the game, although the fault may be in
        // a level it was not asked about: it asks for level 1 and the first case spoils level 7.
        RunResult verify = RunSkyrocket({"levels", "verify", "--level", "1"}, dir.Path() / "verify");
        unsetenv("SKYROCKET_LEVELS");

        // Compared with the entire error output, so any further line, before or after it, fails
        // the test.
        const std::string line = "levels file " + file.string() + ": " + c.error + "\n";
        EXPECT_EQ(game.exitCode, 1);  // a signal would read 128 and more
        EXPECT_EQ(game.err, line);
        EXPECT_EQ(verify.exitCode, 1);
        EXPECT_EQ(verify.err, line);
    }
}

TEST(LevelsTest, ALevelAtTheObstacleLimitIsFlownToItsCrash) {
    TempFolder dir;
    // Level 1 is the crowded one and also the one the script clicks. A thousand boxes in one place
    // is the most the reader lets through, so the physics has to cope with it.
    const auto file = WriteFile(dir, "levels.json", OwnLevelsCrowded(static_cast<int>(kMaxObstacles)));
    // The script goes through the menus as a player would, lets two frames pass in the flight,
    // crashes the rocket and expects the PAUSE state that a crash leaves behind.
    const auto script =
        WriteFile(dir, "crash.play",
                  "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 2\n"
                  "crash\nexpect rocket PAUSE\n");
    setenv("SKYROCKET_LEVELS", file.c_str(), 1);
    RunResult game = RunSkyrocket({"--headless", "--seed", "1", "--data-dir", (dir.Path() / "data").string(),
                                   "--script", script.string()},
                                  dir.Path() / "game");
    unsetenv("SKYROCKET_LEVELS");
    EXPECT_EQ(game.exitCode, 0) << game.err;
}

}  // namespace
