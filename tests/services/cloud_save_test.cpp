/*
 * Drives the game's cloud save through launches, saves and loads, and checks the service calls,
 * the stored record, the open levels and the log. Most tests use a scripted games service: they
 * set the cloud copy, launch, wait until no answer is pending, then request a save or load and
 * compare what was called. The rule behind the merges is that each stage takes the larger of the
 * local and the cloud count, so neither device loses progress. Requests overlap or meet conflicts
 * by holding answers back or by setting a status. The last tests run the game on local folders,
 * where several devices share one account and the settings and games service are process-wide, so
 * one run must end before the next begins in this process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/base/json.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "platform/games/local_games.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "services/cloud_data.h"
#include "services/gpg_services.h"
#include "services/progress_save.h"
#include "support/clocked_backend.h"
#include "support/game_fixture.h"
#include "support/log_lines.h"
#include "support/run_binary.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kCloudName = "dizodaruzide";

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Gives the record exactly as a save writes it, so that tests can compare text. The coins are
// fixed at zero, which is also what each save is expected to store.
std::string Record(int stage1, int stage2, int stage3) {
    return "{\"levelsUnlocked\":" + std::to_string(stage1) + ",\"levels2Unlocked\":" + std::to_string(stage2) +
           ",\"levels3Unlocked\":" + std::to_string(stage3) + ",\"CoinsTotal\":0}";
}

/// The open levels of a stage in level order, '1' open and '0' locked: "1111000000000000".
std::string OpenLevels(const StageManager& stages, int stage) {
    std::string open;
    // One character for each level shows gaps that a plain count would hide: levels 1 and 3 open
    // without level 2 start with "101", which no FirstOpen result does.
    for (const auto& [id, level] : stages.GetStage(stage)->levels) open += level.isLocked ? '0' : '1';
    return open;
}

/// The first count levels of a 16-level stage open.
std::string FirstOpen(int count) { return std::string(count, '1') + std::string(16 - count, '0'); }

/// A moment as the user's locale writes it with the given strftime form.
std::string Written(std::time_t moment, const char* form) {
    std::tm local{};
    localtime_r(&moment, &local);
    std::ostringstream out;
    // std::locale("") throws when the environment names a locale the system does not have. The
    // stream then keeps its default locale, and the text is still written.
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
    }
    out << std::put_time(&local, form);
    return out.str();
}

/// A real launch with the scripted games service: the launch signs in and loads the cloud copy.
class CloudSaveTest : public GameFixture {
protected:
    // The cloud record's flow is watched alone; the game's own saved game has tests of its own.
    void SetUp() override {
        GameFixture::SetUp();
        games.Unwatch(ProgressSave::kName);
    }
    StageManager& Stages() { return *hub().stageManager; }
    GPGServices& Services() { return GPGServices::Instance(); }

    /// What the cloud holds before the launch's load reads it.
    void SetCloud(const std::vector<std::uint8_t>& data, std::chrono::milliseconds playedTime = 0ms) {
        games.SetSavedGame(kCloudName, ScriptedSavedGame{data, playedTime, "Saved Game at earlier", std::nullopt});
    }
    /// Opens levels locally, in memory, as earlier wins would have.
    void SetLocal(int stage1, int stage2, int stage3) {
        // The argument order is count, then stage.
        Stages().RestoreUnlockedLevelsFromCloud(stage1, 1);
        Stages().RestoreUnlockedLevelsFromCloud(stage2, 2);
        Stages().RestoreUnlockedLevelsFromCloud(stage3, 3);
    }
    /// Runs frames until the service has no answer due.
    void Settle() { engine->RunUntil([&] { return games.PendingCount() == 0; }, 30); }
    /// Runs frames until the launch's sign-in and everything it started have been answered.
    void SettleSignIn() {
        // No answer is pending before the launch has asked for the sign-in either, so PendingCount
        // alone would end the wait at once; the count of sign-ins rules that out.
        ASSERT_TRUE(engine->RunUntil([&] { return games.Count("sign in") > 0 && games.PendingCount() == 0; }, 30));
    }
    /// Runs frames until the real time since start has reached seconds.
    void RunUntilTime(double seconds) {
        // The result is not checked here, so a caller that depends on the time has to look at the
        // clock itself, as the played time test does.
        engine->RunUntil([&] { return engine->Time().unscaledTime >= seconds; }, 100000);
    }
    // Copies the commits out in call order. In their args the tests use 1 for the played time in
    // milliseconds, 3 for the cover and 4 for the data.
    std::vector<GamesCall> Commits() const {
        std::vector<GamesCall> commits;
        for (const GamesCall& call : games.Calls())
            if (call.op == "commit") commits.push_back(call);
        return commits;
    }
    std::string LastCommittedData() const {
        auto commits = Commits();
        // The placeholder equals no record, so a missing commit fails the comparison with readable
        // text instead of calling back() on an empty vector.
        return commits.empty() ? std::string("(none)") : commits.back().args[4];
    }
    bool ButtonShown() { return gui().gpgLoginButton->ActiveSelf(); }
    // The :: is needed because this member hides the free function of the same name.
    bool Logged(Log::Level level, const std::string& text) const { return ::Logged(log, level, text); }
    int ErrorsStartingWith(const std::string& prefix) const {
        int count = 0;
        for (const Log::Entry& entry : log.Entries())
            if (entry.level == Log::Level::Error && entry.text.rfind(prefix, 0) == 0) ++count;
        return count;
    }
};

TEST(CloudDataTest, IsWrittenCompactInFieldOrderAndReadBack) {
    GPGServices::CLOUDDATA data{5, 0, 0, 0};
    EXPECT_EQ(CloudDataToJson(data), R"({"levelsUnlocked":5,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
    // All three stages full and the largest 32-bit count of coins: the upper end has to survive
    // writing and reading unchanged.
    GPGServices::CLOUDDATA top{16, 16, 16, 2147483647};
    auto back = CloudDataFromBytes(Bytes(CloudDataToJson(top)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, top);
}

TEST(CloudDataTest, ReadsMembersByNameKeepingMissingOnesAtZero) {
    // Spaces, a different member order, an unknown member holding an array and a missing
    // levels2Unlocked, all in one text. The expected values are in field order: stage 1, stage 2,
    // stage 3, coins.
    auto data = CloudDataFromBytes(Bytes(R"( {"CoinsTotal":7, "levels3Unlocked":2, "other":[1,"x"], "levelsUnlocked":9} )"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, (GPGServices::CLOUDDATA{9, 0, 2, 7}));
}

TEST_F(CloudSaveTest, FirstSignInWithoutSavedGameWritesTheLocalCounts) {
    // The save takes its time somewhere between this moment and the one after the sign-in, so both
    // ends are kept to build the descriptions that are acceptable.
    const std::time_t before = std::time(nullptr);
    Launch();
    SettleSignIn();
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(games.Ops(), (std::vector<std::string>{"initialize", "debug logging", "activate", "sign in", "open",
                                                      "read", "commit"}));
    // Index 4 is the open in the list of operations checked just above.
    const GamesCall& open = games.Calls()[4];
    EXPECT_EQ(open.args, (std::vector<std::string>{kCloudName, "CacheOrNetwork", "LongestPlaytime"}));
    EXPECT_EQ(LastCommittedData(), R"({"levelsUnlocked":1,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
    const ScriptedSavedGame* stored = games.SavedGame(kCloudName);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored->data.begin(), stored->data.end()), Record(1, 0, 0));
    std::vector<std::string> forms;  // the description names the moment of the save
    // One candidate for each second from before to after, both included: a test that runs from
    // second 10 to second 12 accepts three texts, so crossing a second does not fail it.
    for (std::time_t moment = before; moment <= after; ++moment)  // the short date, a space, the long time
        forms.push_back("Saved Game at " + Written(moment, "%x") + " " + Written(moment, "%X"));
    EXPECT_NE(std::find(forms.begin(), forms.end(), stored->description), forms.end()) << stored->description;
    EXPECT_TRUE(Logged(Log::Level::Info, "SaveGameLoaded, success=Success"));
    EXPECT_TRUE(Logged(Log::Level::Info, "Game " + stored->description + " written"));
}

// The arrays hold counts for stages 1 to 3. The cloud copy is text rather than counts, so that a
// case can leave members out or add unknown ones.
struct MergeCase {
    const char* name;
    std::string cloud;
    int local[3];
    int expected[3];
};

class CloudMergeTest : public CloudSaveTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(CloudMergeTest, OpensOnlyWhatTheCloudHasMoreOfAndWritesNothing) {
    const MergeCase& c = GetParam();
    SetCloud(Bytes(c.cloud));
    Launch();
    // Set after the launch, which creates the stages, and before the sign-in is settled, so that
    // the load's merge meets these counts.
    SetLocal(c.local[0], c.local[1], c.local[2]);
    // Copies of the stages, not pointers to them: the merge changes the live ones, and the
    // originals are needed for comparison.
    StageManager::Stage before[3] = {*Stages().GetStage(1), *Stages().GetStage(2), *Stages().GetStage(3)};
    const char* keys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3};
    std::string storedBefore[3];
    // The default "(absent)" tells a record that was not stored from one that is empty.
    for (int s = 0; s < 3; ++s) storedBefore[s] = settings->GetString(keys[s], "(absent)");

    SettleSignIn();

    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(OpenLevels(Stages(), s + 1), FirstOpen(c.expected[s])) << "stage " << s + 1;
        // Only locks change: stars, attempts and difficulties stay as they were.
        StageManager::Stage after = *Stages().GetStage(s + 1);
        // Putting the old locks back into the copy leaves the other values as they are after the
        // merge, so the comparison below fails if anything besides a lock changed.
        for (auto& [id, level] : after.levels) level.isLocked = before[s].levels.at(id).isLocked;
        EXPECT_EQ(after, before[s]) << "stage " << s + 1;
        EXPECT_EQ(settings->GetString(keys[s], "(absent)"), storedBefore[s]) << "the merge writes no record";
    }
    // Holds even in the case where this device is ahead of the cloud: loading an existing copy
    // does not write, and the higher local counts wait for the next save.
    EXPECT_EQ(games.Count("commit"), 0);
    EXPECT_EQ(games.Count("read"), 1);
}

// A stage has 16 levels, so the counts 40 and 17 in the last case both open 16, while the 2 for
// stage 3 is taken as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudMergeTest,
    ::testing::Values(MergeCase{"MoreInStageOne", Record(10, 3, 0), {4, 3, 0}, {10, 3, 0}},
                      MergeCase{"SmallerCloudChangesNothing", Record(2, 1, 0), {4, 3, 0}, {4, 3, 0}},
                      MergeCase{"CoinsAreIgnored",
                                R"({"levelsUnlocked":1,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":500})",
                                {4, 3, 0},
                                {4, 3, 0}},
                      MergeCase{"MembersByNameMissingOnesZero", R"({"CoinsTotal":0,"levels3Unlocked":6,"x":"y"})",
                                {4, 3, 0},
                                {4, 3, 6}},
                      MergeCase{"CountLargerThanAStageOpensTheStage", Record(40, 17, 2), {4, 3, 0}, {16, 16, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSaveTest, EveryWriteStoresZeroCoins) {
    SetCloud(Bytes(R"({"levelsUnlocked":3,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":500})"));
    Launch();
    SettleSignIn();
    // The load keeps the cloud's 500 in cloudData, so the zero in the record below comes from the
    // save and not from the read.
    EXPECT_EQ(Services().cloudData.CoinsTotal, 500);  // read as it was
    Services().SaveToCloud();
    Settle();
    EXPECT_EQ(LastCommittedData(), Record(3, 0, 0));
}

TEST_F(CloudSaveTest, TwoSavesSendTheStoredTotalPlusTheWholeSecondsSinceStart) {
    SetCloud(Bytes(Record(1, 0, 0)), 100000ms);
    Launch();
    SettleSignIn();
    // The cloud already held a record, so the sign-in wrote nothing and the stored 100000 ms are
    // still the starting point.
    ASSERT_EQ(games.Count("commit"), 0);

    std::int64_t expected = 100000;
    // The save at 2.5 s adds 2000 and stores 102000. The one at 5.25 s adds 5000, counted from the
    // start and not from the save before, and stores 107000.
    for (double at : {2.5, 5.25}) {
        RunUntilTime(at);
        Services().SaveToCloud();
        Settle();
        const auto wholeSeconds = static_cast<std::int64_t>(std::floor(at));
        // Checks that the frames run by Settle did not reach the next whole second, which would
        // make the expected total wrong. The times 2.5 and 5.25 leave room for them.
        ASSERT_EQ(static_cast<std::int64_t>(std::floor(engine->Time().unscaledTime)), wholeSeconds);
        expected += wholeSeconds * 1000;  // the stored total already holds the save before
        ASSERT_FALSE(Commits().empty());
        EXPECT_EQ(Commits().back().args[1], std::to_string(expected)) << "save at " << at << " s";
    }
    EXPECT_EQ(games.Count("commit"), 2);
    EXPECT_EQ(games.SavedGame(kCloudName)->playedTime, std::chrono::milliseconds(100000 + 2000 + 5000));
}

TEST_F(CloudSaveTest, InAWindowThePlayedTimeIsTheRealWholeSecondsSinceLaunch) {
    // A window whose frames came slowly: half a second of them in 7.9 s of real time.
    ClockedBackend window;
    engine->SetBackend(&window);
    SetCloud(Bytes(Record(1, 0, 0)), 100000ms);
    Launch();
    SettleSignIn();
    // Fills up to frame 30 however many frames the sign-in took, so the time made of frames is the
    // same in each run.
    Frames(30 - static_cast<int>(engine->Time().frameCount));
    // 7.9 s of real time rounds down to 7 s, which gives 107000. Half a second of frames would
    // round down to 0 and leave 100000, so the check tells the two clocks apart.
    window.now += std::chrono::milliseconds(7900);
    Services().SaveToCloud();
    Settle();
    ASSERT_FALSE(Commits().empty());
    EXPECT_EQ(Commits().back().args[1], std::to_string(100000 + 7000));
    // The backend is a local of this test while the engine belongs to the fixture, so the engine
    // must let go of it before the test returns.
    engine->SetBackend(nullptr);
}

TEST_F(CloudSaveTest, SignedOutShowsTheSignInButtonAndCallsNothing) {
    games.SetAnswer("sign in", false);
    Launch();
    SettleSignIn();
    const std::size_t calls = games.Calls().size();
    // Both requests go through the same steps by way of a member function pointer.
    for (void (GPGServices::*request)() : {&GPGServices::SaveToCloud, &GPGServices::LoadFromCloud}) {
        // The button may already be shown from the refused sign-in or from the request before, so
        // it is hidden first; seeing it again then proves that this request showed it.
        gui().gpgLoginButton->SetActive(false);
        (Services().*request)();
        EXPECT_TRUE(ButtonShown());
        // Gives a call that would be made some frames later the chance to show up in the count
        // below.
        Frames(3);
    }
    EXPECT_EQ(games.Calls().size(), calls);
}

// op names the call that fails and status its answer; level and line are the log entry expected
// for it.
struct FailureCase {
    const char* name;
    const char* op;
    GamesStatus status;
    Log::Level level;
    std::string line;
    bool showsButton;
};

class CloudFailureTest : public CloudSaveTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CloudFailureTest, OnlyTheAuthenticationErrorOnOpenShowsTheButton) {
    const FailureCase& c = GetParam();
    // The cloud holds the same counts as a new game, so the sign-in has nothing to write and the
    // later check for zero commits covers the requests made here.
    SetCloud(Bytes(Record(1, 0, 0)));
    Launch();
    SettleSignIn();
    ASSERT_FALSE(ButtonShown());
    const int reads = games.Count("read");

    // Set after the sign-in, so that the launch's own open and read succeed and the button starts
    // hidden.
    games.SetStatus(c.op, c.status);
    // A save and a load are both requested, so a failing open or read is met on both paths.
    Services().SaveToCloud();
    Services().LoadFromCloud();
    Settle();
    EXPECT_TRUE(Logged(c.level, c.line)) << c.line;
    EXPECT_EQ(ButtonShown(), c.showsButton);
    if (std::string(c.op) == "open") {
        EXPECT_EQ(games.Count("read"), reads);
    }
    // When the open or the read fails, the save must stop before its commit: writing without
    // having read could replace higher counts of another device.
    if (std::string(c.op) != "commit") {
        EXPECT_EQ(games.Count("commit"), 0) << "nothing is written unread";
    }
}

// The same AuthenticationError comes once on open and once on read, with a different answer for
// the button. This shows that the step matters and not just the status.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudFailureTest,
    ::testing::Values(
        FailureCase{"OpenAuthentication", "open", GamesStatus::AuthenticationError, Log::Level::Warning,
                    "Error opening game: AuthenticationError", true},
        FailureCase{"OpenTimeout", "open", GamesStatus::TimeoutError, Log::Level::Warning,
                    "Error opening game: TimeoutError", false},
        FailureCase{"OpenInternal", "open", GamesStatus::InternalError, Log::Level::Warning,
                    "Error opening game: InternalError", false},
        FailureCase{"OpenBadInput", "open", GamesStatus::BadInputError, Log::Level::Warning,
                    "Error opening game: BadInputError", false},
        FailureCase{"Read", "read", GamesStatus::AuthenticationError, Log::Level::Info,
                    "Error reading game: AuthenticationError", false},
        FailureCase{"Commit", "commit", GamesStatus::TimeoutError, Log::Level::Info, "Error saving game: TimeoutError",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSaveTest, WithoutACoverTextureLogsNoImageAndStillWrites) {
    Launch();
    // Taken away after the launch has set up the hub and before the sign-in's commit asks for it.
    hub().CloudSaveImage = nullptr;
    SettleSignIn();
    EXPECT_TRUE(Logged(Log::Level::Info, "No image avail"));
    ASSERT_EQ(Commits().size(), 1u);
    EXPECT_EQ(Commits()[0].args[3], "no cover");
    EXPECT_EQ(games.SavedGame(kCloudName)->data, Bytes(Record(1, 0, 0)));
}

TEST_F(CloudSaveTest, ACoverTextureGoesAsPng) {
    Launch();
    auto cover = std::make_shared<Texture>();
    cover->name = "cover";
    cover->width = cover->height = 2;
    // 2 x 2 pixels with four bytes each make the 16 bytes.
    cover->rgba.assign(16, 200);
    hub().CloudSaveImage = cover;
    SettleSignIn();
    EXPECT_FALSE(Logged(Log::Level::Info, "No image avail"));
    const ScriptedSavedGame* stored = games.SavedGame(kCloudName);
    ASSERT_TRUE(stored && stored->coverPng);
    ASSERT_GE(stored->coverPng->size(), 8u);
    // Compares the first four bytes of the eight-byte PNG signature; the size check above makes
    // reading them valid.
    EXPECT_EQ(std::string(stored->coverPng->begin(), stored->coverPng->begin() + 4), "\x89PNG");
}

/// A save when another device has written the cloud copy since this one last read it.
struct SaveCase {
    const char* name;
    std::string cloud;  // what the other device left in the cloud
    int local[3];       // this device's open levels when it saves
    int written[3];     // the record the save writes, which this device also has open after it
};

class CloudSaveMergeTest : public CloudSaveTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(CloudSaveMergeTest, ASaveReadsTheCloudFirstAndWritesWhatBothHaveOpen) {
    const SaveCase& c = GetParam();
    Launch();
    SettleSignIn();  // the first sign-in leaves this device's counts in the cloud
    // Replaces the copy behind the game's back: what it remembers from the sign-in is now out of
    // date, so a save that relied on that memory would write the wrong counts.
    SetCloud(Bytes(c.cloud));
    SetLocal(c.local[0], c.local[1], c.local[2]);
    const char* keys[] = {StageManager::PREF_STAGE1, StageManager::PREF_STAGE2, StageManager::PREF_STAGE3};
    std::string storedBefore[3];
    for (int s = 0; s < 3; ++s) storedBefore[s] = settings->GetString(keys[s], "(absent)");
    // Operations from this index on belong to the save; those before it are the launch's.
    const std::size_t callsBefore = games.Calls().size();

    Services().SaveToCloud();
    Settle();

    const std::vector<std::string> ops = games.Ops();
    // The read between open and commit is the point of the test. A save that went straight from
    // open to commit would overwrite the other device's counts.
    EXPECT_EQ(std::vector<std::string>(ops.begin() + static_cast<std::ptrdiff_t>(callsBefore), ops.end()),
              (std::vector<std::string>{"open", "read", "commit"}));
    EXPECT_EQ(LastCommittedData(), Record(c.written[0], c.written[1], c.written[2]));
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(OpenLevels(Stages(), s + 1), FirstOpen(c.written[s])) << "stage " << s + 1;
        EXPECT_EQ(settings->GetString(keys[s], "(absent)"), storedBefore[s]) << "the merge writes no record";
    }
    // After the save the game's own copy is the merged record too, with the coins at zero even
    // when the cloud held some.
    EXPECT_EQ(Services().cloudData, (GPGServices::CLOUDDATA{c.written[0], c.written[1], c.written[2], 0}));
}

// The written counts are the larger ones stage by stage: 16, 2, 9 in the cloud and 16, 7, 0 here
// give 16, 7, 9. In the last case the cloud text cannot be read, so it adds nothing and the save
// writes 5, 2, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSaveMergeTest,
    ::testing::Values(
        SaveCase{"ThisDeviceIsBehind", Record(10, 3, 0), {2, 0, 0}, {10, 3, 0}},
        SaveCase{"ThisDeviceIsAhead", Record(4, 0, 0), {16, 5, 1}, {16, 5, 1}},
        SaveCase{"EachAheadInAnotherStage", Record(16, 2, 9), {16, 7, 0}, {16, 7, 9}},
        SaveCase{"CountPastAStageOpensTheStage", Record(40, 0, 0), {3, 0, 0}, {16, 0, 0}},
        SaveCase{"CoinsAreNotCarriedOver", R"({"levelsUnlocked":6,"CoinsTotal":500})", {2, 0, 0}, {6, 0, 0}},
        SaveCase{"AnUnreadableCopyIsReplacedByTheLocalCounts", "levelsUnlocked=10", {5, 2, 0}, {5, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSaveTest, ACopyWrittenBetweenTheSavesOpenAndItsReadIsMerged) {
    Launch();
    SettleSignIn();
    SetLocal(2, 0, 0);
    // From here on answers wait for RunHeld, which lets the test place the other device's write
    // between two steps of one save.
    games.HoldCompletions(true);
    Services().SaveToCloud();
    games.RunHeld();  // the open completes; the read is on its way
    // The first read was the launch's, the second is this save's, still unanswered.
    ASSERT_EQ(games.Count("read"), 2);
    SetCloud(Bytes(Record(7, 1, 0)));  // the other device's commit lands first
    // An answer can start the next request, so it takes several rounds; the limit ends the loop if
    // requests keep coming.
    for (int round = 0; round < 5 && games.PendingCount() > 0; ++round) games.RunHeld();
    games.HoldCompletions(false);
    // 7 and 1 are more than the 2 and 0 of this device, so they can have come only from the copy
    // written after the open.
    EXPECT_EQ(LastCommittedData(), Record(7, 1, 0));
    EXPECT_EQ(OpenLevels(Stages(), 1), FirstOpen(7));
    EXPECT_EQ(OpenLevels(Stages(), 2), FirstOpen(1));
}

TEST_F(CloudSaveTest, ACommitThatFindsTheCopyChangedMergesItAndCommitsAgain) {
    Launch();
    SettleSignIn();
    SetLocal(5, 0, 0);
    // Queued for a single commit: the first one of this save is refused and the next one goes
    // through.
    games.QueueStatus("commit", GamesStatus::ConflictError);
    Services().SaveToCloud();
    // Stops as soon as the second commit has been asked for and before it is answered, which is
    // the moment at which the stored copy has to change.
    ASSERT_TRUE(engine->RunUntil([&] { return games.Count("commit") == 2; }, 30));  // sign-in's, then this save's
    // Between this save's read and its commit another device opened four levels of stage 2: the
    // service refuses the commit and hands back that copy.
    games.SetSavedGame(kCloudName, ScriptedSavedGame{Bytes(Record(3, 4, 0)), 9000ms, "the other's", std::nullopt});
    Settle();

    EXPECT_TRUE(Logged(Log::Level::Info, "Saved game changed since it was opened; merging the stored copy"));
    const std::vector<std::string> ops = games.Ops();
    // The second try reads and commits without a new open. More than these five operations would
    // mean a further round, fewer that the save gave up.
    EXPECT_EQ(std::vector<std::string>(ops.end() - 5, ops.end()),
              (std::vector<std::string>{"open", "read", "commit", "read", "commit"}));
    // Stage 1 takes 5 from this device over the stored 3, stage 2 takes 4 from the stored copy
    // over 0.
    EXPECT_EQ(LastCommittedData(), Record(5, 4, 0)) << "neither device's count is lost";
    EXPECT_EQ(std::string(games.SavedGame(kCloudName)->data.begin(), games.SavedGame(kCloudName)->data.end()),
              Record(5, 4, 0));
    EXPECT_EQ(OpenLevels(Stages(), 2), FirstOpen(4));
    // The stored 9000 ms plus the whole seconds since the start, which are still 0 in so short a
    // run. A total based on the copy read first would lack the 9000.
    EXPECT_EQ(Commits().back().args[1], "9000") << "the played time goes on from the stored copy's";
    EXPECT_FALSE(Logged(Log::Level::Info, "Error saving game: ConflictError"));
}

TEST_F(CloudSaveTest, ASaveThatKeepsFindingTheCopyChangedGivesUpUntilTheNextWin) {
    Launch();
    SettleSignIn();
    // Unlike a queued status, this one stays in force for each commit until it is set back below.
    games.SetStatus("commit", GamesStatus::ConflictError);
    const int commits = games.Count("commit");
    Services().SaveToCloud();
    Settle();
    // The number of tries has to be limited, because a copy that changes each time would otherwise
    // keep one save going without end.
    EXPECT_EQ(games.Count("commit") - commits, 4) << "the commit and three merged tries";
    EXPECT_TRUE(Logged(Log::Level::Info, "Error saving game: ConflictError"));

    games.SetStatus("commit", GamesStatus::Success);
    Services().SaveToCloud();
    Settle();
    // 4 commits from the save that gave up and 1 that succeeds make 5. Tries carried over from the
    // first save would not show here as a failure of the second.
    EXPECT_EQ(games.Count("commit") - commits, 5) << "the next save starts its tries afresh";
}

/// A won level while another request is pending: each open keeps the mode of its own request.
struct RaceCase {
    const char* name;
    // Chooses which of the two requests is made first; the expected result is the same in both
    // orders.
    bool saveFirst;
};

class CloudRaceTest : public CloudSaveTest, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(CloudRaceTest, EachOpenKeepsTheModeOfItsRequest) {
    const RaceCase& c = GetParam();
    Launch();
    SettleSignIn();  // the first sign-in leaves the local counts in the cloud
    SetCloud(Bytes(Record(10, 3, 0)));  // another device has come further since
    SetLocal(4, 3, 0);
    const int reads = games.Count("read"), commits = games.Count("commit");

    // With the answers held, the second request is made while the first is still open, so that the
    // two overlap.
    games.HoldCompletions(true);
    if (c.saveFirst) {
        Services().SaveToCloud();
        Services().LoadFromCloud();
    } else {
        Services().LoadFromCloud();
        Services().SaveToCloud();
    }
    for (int round = 0; round < 5 && games.PendingCount() > 0; ++round) games.RunHeld();
    games.HoldCompletions(false);

    EXPECT_EQ(games.Count("read") - reads, 2) << "both read the cloud copy";
    // If both opens shared one mode, the later request would decide for both, and there would be
    // two commits or none instead of one.
    EXPECT_EQ(games.Count("commit") - commits, 1) << "only the save wrote";
    EXPECT_EQ(LastCommittedData(), Record(10, 3, 0)) << "the save wrote the merged counts";
    EXPECT_EQ(OpenLevels(Stages(), 1), FirstOpen(10));
}

INSTANTIATE_TEST_SUITE_P(Orders, CloudRaceTest,
                         ::testing::Values(RaceCase{"LoadPendingWhenASaveIsRequested", false},
                                           RaceCase{"SavePendingWhenALoadIsRequested", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CorruptCase {
    const char* name;
    std::string bytes;
};

class CorruptCloudTest : public CloudSaveTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptCloudTest, EndsTheLoadWithAnErrorAndChangesNothing) {
    SetCloud(Bytes(GetParam().bytes));
    Launch();
    SetLocal(4, 3, 0);
    // Taken after the launch and before the load is answered, so it shows what the failed load has
    // to leave in place.
    const GPGServices::CLOUDDATA held = Services().cloudData;
    SettleSignIn();
    // The read itself succeeds, since the service delivers the bytes; the error comes afterwards,
    // when they are parsed.
    EXPECT_TRUE(Logged(Log::Level::Info, "SaveGameLoaded, success=Success"));
    EXPECT_EQ(ErrorsStartingWith("Cloud data not loaded: "), 1);
    EXPECT_EQ(Services().cloudData, held);
    EXPECT_EQ(OpenLevels(Stages(), 1), FirstOpen(4));
    EXPECT_EQ(OpenLevels(Stages(), 2), FirstOpen(3));
    EXPECT_EQ(OpenLevels(Stages(), 3), FirstOpen(0));
    // The unreadable copy stays as it is after a load. Replacing it is left to a save, as the last
    // of the save cases shows.
    EXPECT_EQ(games.Count("commit"), 0);
}

// The first four cases are invalid UTF-8: a stray 0xFF, a sequence cut short, a slash in two bytes
// and an encoded surrogate. TrailingNul passes its length, 21 characters and the NUL, because a
// plain C string would end before the NUL and give a valid record.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptCloudTest,
    ::testing::Values(CorruptCase{"NotUtf8", "\xff\xfe{\"levelsUnlocked\":10}"},
                      CorruptCase{"TruncatedSequenceInAString", "{\"levelsUnlocked\":10,\"n\":\"\xc3\"}"},
                      CorruptCase{"OverlongSlash", "{\"levelsUnlocked\":10,\"n\":\"\xc0\xaf\"}"},
                      CorruptCase{"Surrogate", "{\"levelsUnlocked\":10,\"n\":\"\xed\xa0\x80\"}"},
                      CorruptCase{"NotJson", "levelsUnlocked=10"},
                      CorruptCase{"Truncated", "{\"levelsUnlocked\":10"},
                      CorruptCase{"TrailingNul", std::string("{\"levelsUnlocked\":10}\0", 22)},
                      CorruptCase{"NotAnObject", "[10,3,0]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MemberCase {
    const char* name;
    std::string bytes;
    int loaded[3];  // the open levels of each stage after the load, from 4, 3, 0
    int errors;     // members left out
};

class CloudMemberTest : public CloudSaveTest, public ::testing::WithParamInterface<MemberCase> {};

// A member that does not read is left out alone: the others merge, and the next save writes what
// both have open, never a smaller count over a valid one of the cloud's.
TEST_P(CloudMemberTest, LeavesOutTheMemberThatDoesNotReadAndKeepsTheOthers) {
    // The local counts 4, 3, 0 are the base: a member that is left out leaves its stage at that
    // value.
    const MemberCase& c = GetParam();
    SetCloud(Bytes(c.bytes));
    Launch();
    SetLocal(4, 3, 0);
    SettleSignIn();
    EXPECT_EQ(ErrorsStartingWith("Cloud data member left out: "), c.errors);
    // A bad member must not be reported as a bad record, which would drop the valid members along
    // with it.
    EXPECT_EQ(ErrorsStartingWith("Cloud data not loaded: "), 0);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(OpenLevels(Stages(), s + 1), FirstOpen(c.loaded[s])) << "stage " << s + 1;
    EXPECT_EQ(games.Count("commit"), 0);
    // The cloud still holds the damaged record at this point, so the save reads it again, leaves
    // the same members out and replaces it with a complete one.
    Services().SaveToCloud();
    Settle();
    EXPECT_EQ(LastCommittedData(), Record(c.loaded[0], c.loaded[1], c.loaded[2]));
}

// A missing member is no error, but a null one is. 10.5 is not cut to 10, and 2147483648 is one
// more than a 32-bit count can hold. In TwoBad the -3 and the "x" are left out, while the 8
// between them still opens stage 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudMemberTest,
    ::testing::Values(MemberCase{"Text", R"({"levelsUnlocked":"10"})", {4, 3, 0}, 1},
                      MemberCase{"Fraction", R"({"levelsUnlocked":10.5})", {4, 3, 0}, 1},
                      MemberCase{"FractionBesideAValidCount", R"({"levelsUnlocked":12,"levels3Unlocked":0.5})",
                                 {12, 3, 0}, 1},
                      MemberCase{"Boolean", R"({"levelsUnlocked":true})", {4, 3, 0}, 1},
                      MemberCase{"Null", R"({"levels2Unlocked":null})", {4, 3, 0}, 1},
                      MemberCase{"CoinsOfWrongType", R"({"levelsUnlocked":10,"CoinsTotal":"many"})", {10, 3, 0}, 1},
                      MemberCase{"NegativeBesideAValidCount", R"({"levelsUnlocked":10,"levels2Unlocked":-1})",
                                 {10, 3, 0}, 1},
                      MemberCase{"TwoBad", R"({"levelsUnlocked":-3,"levels2Unlocked":8,"levels3Unlocked":"x"})",
                                 {4, 8, 0}, 2},
                      MemberCase{"JustOverInt32", R"({"levelsUnlocked":2147483648})", {4, 3, 0}, 1},
                      MemberCase{"Huge", R"({"levelsUnlocked":99999999999999999999999})", {4, 3, 0}, 1},
                      MemberCase{"HugeNegative", R"({"levels3Unlocked":-9223372036854775808})", {4, 3, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

/// One run of the game on a data folder with the embedded local games service on a games folder:
/// one device of an account that several devices share.
class LocalRun {
public:
    // The settings and the games service are put in place before the engine launches, because the
    // launch already uses them. Both are set for the whole process, so two runs must not exist at
    // the same time.
    LocalRun(const fs::path& dataDir, const fs::path& gamesDir)
        : settings_(OpenSettings(dataDir)), games_(OpenLocalGames(gamesDir, true)) {
        UseSettings(settings_.get());
        UseGames(games_.get());
        engine_ = std::make_unique<Engine>();
        engine_->AddInputPump([this] { games_->Pump(); });
        RegisterScenes(*engine_);
        engine_->Launch();
    }
    ~LocalRun() {
        // The engine goes first: its input pump captures this and calls games_. The globals are
        // cleared next, before the members they point to are destroyed.
        engine_.reset();
        UseGames(nullptr);
        UseSettings(nullptr);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine_->RunFrame();
    }
    /// Clicks the shown button bound to the command or named so, as a player does.
    void Click(const std::string& name) {
        // A failed ASSERT ends just this method, so the caller continues with the test marked as
        // failed.
        ASSERT_TRUE(engine_->Widgets().QueueClick(name)) << name << " is not shown";
        // The click is queued, and the frame carries it out.
        Frames(1);
    }
    /// Starts the level from the shown level grid and flies it with the built-in pilot; then lets
    /// the win's cloud save finish.
    void WinLevel(int level) {
        Click("Level" + std::to_string(level));
        Frames(2);
        ASSERT_TRUE(Pilot(*engine_, Pilot::Goal::Finish).FlyUntilLanded(60 * 240));
        ASSERT_EQ(GameMaster::Instance()->gameState(), GameMaster::GameState::WON);
        Frames(10);
    }
    StageManager& Stages() { return *GameMaster::Instance()->stageManager; }

private:
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<LocalGames> games_;
    std::unique_ptr<Engine> engine_;
};

/// The saved game's data in the account on gamesDir, as `games dump` shows it.
std::string CloudCopy(const fs::path& gamesDir) {
    // Reads the account from its folder and not through a running game, so it shows what has
    // really been stored. An account without the saved game gives "(none)", which equals no
    // record.
    std::optional<Json> dump = ParseJson(DumpLocalGames(gamesDir));
    if (!dump || !dump->contains("savedGames") || !(*dump)["savedGames"].contains(kCloudName))
        return "(none)";
    return (*dump)["savedGames"][kCloudName]["data"].get<std::string>();
}

TEST(SharedGamesFolderTest, ASecondDataFolderReceivesTheFirstOnesOpenLevelsAtSignIn) {
    // Two data folders stand for two devices and the third folder for the account they share.
    TempFolder first, second, account;
    ASSERT_FALSE(first.Path().empty() || second.Path().empty() || account.Path().empty());
    Log::Capture log;
    {
        // The block ends the first run completely before the second one starts.
        LocalRun run(first.Path(), account.Path());
        run.Frames(10);  // signed in; the empty saved game now holds this device's counts
        run.Stages().RestoreUnlockedLevelsFromCloud(7, 1);
        run.Stages().RestoreUnlockedLevelsFromCloud(2, 2);
        GPGServices::Instance().SaveToCloud();
        run.Frames(5);
    }
    EXPECT_EQ(CloudCopy(account.Path()), Record(7, 2, 0));
    {
        LocalRun run(second.Path(), account.Path());
        run.Frames(1);
        // After one frame the sign-in has not been answered and the new device has its single
        // first level, so the 7 seen later must come from the cloud.
        EXPECT_EQ(run.Stages().GetLevelsUnlocked(1), 1);
        run.Frames(10);
        EXPECT_EQ(run.Stages().GetLevelsUnlocked(1), 7);
        EXPECT_EQ(run.Stages().GetLevelsUnlocked(2), 2);
        EXPECT_EQ(run.Stages().GetLevelsUnlocked(3), 0);
    }
    EXPECT_TRUE(Logged(log, Log::Level::Info, "SaveGameLoaded, success=Success"));
}

TEST(SharedGamesFolderTest, ADeviceThatFellBehindSavesWithoutTakingTheCloudBack) {
    TempFolder b, a, later, account, scratch;
    ASSERT_FALSE(b.Path().empty() || a.Path().empty() || later.Path().empty() || account.Path().empty());
    Log::Capture log;
    {
        // Device B signs in, loads the copy and waits in the level grid.
        LocalRun deviceB(b.Path(), account.Path());
        deviceB.Frames(10);
        deviceB.Click("OnPlayLevelsClick");
        deviceB.Click("OnHelpOKClick");
        ASSERT_EQ(deviceB.Stages().GetLevelsUnlocked(1), 1);

        // Meanwhile device A, another game on the same account, wins levels 1 to 3.
        const fs::path script = scratch.Path() / "three_wins.play";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the other game reads it.
        std::ofstream(script) << "frames 10\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\n"
                                 "frames 2\nfly\nexpect game WON\nframes 10\n"
                                 "click OnNextLevelClicked\nframes 2\nfly\nexpect game WON\nframes 10\n"
                                 "click OnNextLevelClicked\nframes 2\nfly\nexpect game WON\nframes 10\n";
        // Device A runs as a program of its own, because the settings and the games service of
        // this process belong to device B while it waits.
        RunResult deviceA =
            RunSkyrocket({"--headless", "--seed", "1", "--data-dir", a.Path().string(), "--games-dir",
                          account.Path().string(), "--script", script.string()},
                         scratch.Path() / "a");
        ASSERT_EQ(deviceA.exitCode, 0) << deviceA.out << deviceA.err;
        // A new game has one open level and each win opens the next, so three wins give 4.
        ASSERT_EQ(CloudCopy(account.Path()), Record(4, 0, 0));

        // B, still on its old copy, wins level 1 and saves.
        deviceB.WinLevel(1);
        EXPECT_EQ(CloudCopy(account.Path()), Record(4, 0, 0));
        EXPECT_EQ(deviceB.Stages().GetLevelsUnlocked(1), 4) << "B takes the merged counts";
    }
    // Starts from an empty data folder after B has ended, so its four open levels can have come
    // only from the account.
    LocalRun newDevice(later.Path(), account.Path());
    newDevice.Frames(10);
    EXPECT_EQ(newDevice.Stages().GetLevelsUnlocked(1), 4);
}

}  // namespace
