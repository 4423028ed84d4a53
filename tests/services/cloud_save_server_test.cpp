// The cloud save of a real game against a real games server, while a second device of the same
// player writes the saved game between this one's open and its commit.
#include <gtest/gtest.h>

#include <thread>

#include "content/scenes.h"
#include "core/game_master.h"
#include "doubles/recording_ads.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/games/games_server_tools.h"
#include "platform/games/http_games.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "support/games_server.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both devices meet under this name: the other device opens it in the hook and the final dump is
// looked up by it, so it has to match the name the game saves under.
constexpr const char* kCloudName = "dizodaruzide";

// Builds the exact text of a cloud record, with this member order, no spaces and zero coins,
// because the final check compares strings.
std::string Record(int stage1, int stage2, int stage3) {
    return "{\"levelsUnlocked\":" + std::to_string(stage1) + ",\"levels2Unlocked\":" + std::to_string(stage2) +
           ",\"levels3Unlocked\":" + std::to_string(stage3) + ",\"CoinsTotal\":0}";
}

/// The client the game uses, which lets the test act at one moment: when an open is answered,
/// before the game hears of it. Every request goes to the real client.
class WhenOpened final : public GamesClient {
public:
    // Keeps a reference without owning it, so the real client has to outlive every call made
    // through this object.
    explicit WhenOpened(GamesClient& real) : real_(real) {}
    std::function<void()> hook;  ///< runs once, at the next answered open

    void Initialize(const GamesConfig& c) override { real_.Initialize(c); }
    void SetDebugLogging(bool on) override { real_.SetDebugLogging(on); }
    void Activate() override { real_.Activate(); }
    bool IsSignedIn() const override { return real_.IsSignedIn(); }
    void SignIn(std::function<void(bool)> done) override { real_.SignIn(std::move(done)); }
    void ReportScore(std::int64_t s, const std::string& id, std::function<void(bool)> done) override {
        real_.ReportScore(s, id, std::move(done));
    }
    void LoadPlayerScore(const std::string& id, std::function<void(bool, std::optional<std::int64_t>)> done) override {
        real_.LoadPlayerScore(id, std::move(done));
    }
    void LoadTopScores(const std::string& id, int n, std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        real_.LoadTopScores(id, n, std::move(done));
    }
    void LoadPlayerCenteredScores(const std::string& id, int n,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        real_.LoadPlayerCenteredScores(id, n, std::move(done));
    }
    void ReportProgress(const std::string& id, double p, std::function<void(bool)> done) override {
        real_.ReportProgress(id, p, std::move(done));
    }
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override {
        real_.LoadAchievements(std::move(done));
    }
    void ReportScoreWithReplay(std::int64_t s, const std::string& id, std::string r,
                               std::function<void(bool)> done) override {
        real_.ReportScoreWithReplay(s, id, std::move(r), std::move(done));
    }
    void ShareFlight(int level, const std::string& d, std::string r,
                     std::function<void(bool)> done) override {
        real_.ShareFlight(level, d, std::move(r), std::move(done));
    }
    void LoadLeaderFlight(const std::string& id, int level, const std::string& d,
                          std::function<void(bool, std::string)> done) override {
        real_.LoadLeaderFlight(id, level, d, std::move(done));
    }
    void OnAchievementUnlocked(std::function<void(const std::string&)> l) override { real_.OnAchievementUnlocked(std::move(l)); }
    void LoadPlayerName(std::function<void(bool, std::string)> done) override { real_.LoadPlayerName(std::move(done)); }
    void SetPlayerName(const std::string& n, std::function<void(bool)> done) override { real_.SetPlayerName(n, std::move(done)); }
    void ShowLeaderboards() override { real_.ShowLeaderboards(); }
    void ShowAchievements() override { real_.ShowAchievements(); }
    void OpenSavedGame(const std::string& name, DataSource s, ConflictPolicy p,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override {
        // The caller's callback moves into the wrapper, which also captures this, so this object
        // must still exist when the open is answered.
        real_.OpenSavedGame(name, s, p, [this, done = std::move(done)](GamesStatus status, SavedGameHandle game) {
            // The hook is emptied before it runs, so an open answered while it is running would
            // not start it a second time. The test also reads the empty hook afterwards as proof
            // that the save got as far as its open.
            if (auto now = std::exchange(hook, nullptr)) now();
            // The game gets the handle as it was answered, from before whatever the hook wrote,
            // and that makes its next commit come too late.
            done(status, std::move(game));
        });
    }
    void ReadSavedGame(SavedGameHandle g, std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override {
        real_.ReadSavedGame(std::move(g), std::move(done));
    }
    void CommitSavedGame(SavedGameHandle g, const SavedGameUpdate& u, std::vector<std::uint8_t> d,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override {
        real_.CommitSavedGame(std::move(g), u, std::move(d), std::move(done));
    }
    void Pump() override { real_.Pump(); }
    bool Busy() const override { return real_.Busy(); }

private:
    GamesClient& real_;
};

// Opens a client on the given data folder and pumps it until the sign-in has an answer. A failure
// is an EXPECT because the function returns a value, which the ASSERT macros do not allow; the
// caller gets the client either way.
std::unique_ptr<HttpGames> SignedIn(const std::string& url, const fs::path& data) {
    auto games = OpenHttpGames(*GamesServerUrl::Parse(url), data, true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
    std::optional<bool> ok;
    games->SignIn([&](bool signedIn) { ok = signedIn; });
    // An empty ok means that no answer has come; the && keeps a timed-out wait from reading the
    // empty optional.
    EXPECT_TRUE(PumpUntil(*games, [&] { return ok.has_value(); }) && *ok);
    return games;
}

TEST(CloudSaveWithAServer, ACommitOverTakenByTheOtherDeviceMergesItsCopyAndNoProgressIsLost) {
    TempFolder folder;
    GamesServer server(ServerStore::Sqlite, folder.Path());
    ASSERT_TRUE(server.Start()) << server.Problem();
    const GamesServerUrl url = *GamesServerUrl::Parse(server.Url());
    const fs::path other = folder.Path() / "other", mine = folder.Path() / "mine";
    auto otherDevice = SignedIn(server.Url(), other);
    const GamesToolResult code = RequestLinkCode(url, other);
    ASSERT_TRUE(code.Ok()) << code.error;
    // The code is the last line of the output. The final character is dropped first, so that rfind
    // finds the break before that line and not one at the end. With a single line rfind returns
    // npos, npos + 1 is 0, and the whole line is taken.
    std::string typed = code.output.substr(0, code.output.size() - 1);
    ASSERT_TRUE(LinkDataFolder(url, typed.substr(typed.rfind('\n') + 1), mine).Ok());

    // This device: the real game on the real client of the same player.
    Log::Capture log;
    auto settings = MakeMemorySettings();
    UseSettings(settings.get());
    auto client = OpenHttpGames(url, mine, true);
    WhenOpened games(*client);
    UseGames(&games);
    RecordingAds ads;
    UseAds(&ads);
    {
        // The engine lives in this inner block so that it is gone before the services it uses are
        // unset below.
        Engine engine;
        engine.AddInputPump([&] { games.Pump(); });
        RegisterScenes(engine);
        engine.Launch();
        // Runs one frame before asking Busy, so that a request started in that frame is waited
        // for. The deadline turns a server that stops answering into a false result instead of a
        // hang.
        auto settle = [&] {
            engine.RunFrame();
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (games.Busy() && std::chrono::steady_clock::now() < deadline) {
                engine.RunFrame();
                std::this_thread::sleep_for(1ms);
            }
            return !games.Busy();
        };
        for (int frame = 0; frame < 3; ++frame) engine.RunFrame();  // the sign-in is asked two frames in
        ASSERT_TRUE(settle());  // signed in; the empty saved game took this device's counts
        ASSERT_TRUE(games.IsSignedIn());
        StageManager& stages = *GameMaster::Instance()->stageManager;
        // Stage 1 now has six open levels in memory while the cloud still holds the counts of the
        // sign-in, so the save has something new to write.
        stages.RestoreUnlockedLevelsFromCloud(6, 1);

        // The other device opened four levels of stage 2 and writes just after this save's open.
        games.hook = [&] {
            // This runs inside the game's own pump, so the other client is pumped to the end here:
            // its write is complete before the game hears of its open. A failed ASSERT leaves just
            // this lambda, not the test.
            std::optional<std::pair<GamesStatus, SavedGameHandle>> opened, written;
            otherDevice->OpenSavedGame(kCloudName, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                                       [&](GamesStatus s, SavedGameHandle g) { opened.emplace(s, g); });
            ASSERT_TRUE(PumpUntil(*otherDevice, [&] { return opened.has_value(); }));
            // Behind this device in stage 1 (2 against 6) and ahead in stage 2 (4 against 0), so
            // neither record alone is the right result; the larger count of each stage gives 6, 4,
            // 0.
            const std::string data = Record(2, 4, 0);
            otherDevice->CommitSavedGame(opened->second, {std::chrono::milliseconds(5000), "the other's", std::nullopt},
                                         {data.begin(), data.end()},
                                         [&](GamesStatus s, SavedGameHandle g) { written.emplace(s, g); });
            ASSERT_TRUE(PumpUntil(*otherDevice, [&] { return written.has_value(); }));
            ASSERT_EQ(written->first, GamesStatus::Success);
        };
        GPGServices::Instance().SaveToCloud();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(games.hook) << "the save opened the saved game";

        EXPECT_TRUE(log.Contains("Saved game changed since it was opened; merging the stored copy"));
        EXPECT_EQ(stages.GetLevelsUnlocked(1), 6);
        EXPECT_EQ(stages.GetLevelsUnlocked(2), 4) << "the other device's progress is this one's too";
    }
    // The globals are cleared while the objects they point to still exist. After the reset below,
    // the wrapper refers to a client that is gone, so nothing may call it any more.
    UseGames(nullptr);
    UseAds(nullptr);
    UseSettings(nullptr);
    client.reset();

    // Reads the account back from the server through the other device's folder, so the check rests
    // on what was stored and not on this game's memory.
    const GamesToolResult dump = DumpServerGames(url, other);
    ASSERT_TRUE(dump.Ok()) << dump.error;
    const std::optional<Json> account = ParseJson(dump.output);
    ASSERT_TRUE(account) << dump.output;
    EXPECT_EQ((*account)["savedGames"][kCloudName]["data"], Record(6, 4, 0)) << "neither device's count is lost";
}

}  // namespace
