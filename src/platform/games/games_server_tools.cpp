/*
 * Carries out single jobs with the games server: handing out a link code, joining a data folder to
 * a player, dumping a player's server data as JSON, and fetching a replay from a board. Each job
 * makes its own GamesServerApi and returns either its output or an error text in a
 * GamesToolResult; nothing is printed here. The link code and the dump first open a session
 * through SignedIn with the account kept in the data folder, while linking starts from the code
 * alone and replays are read without a token.
 */
#include "platform/games/games_server_tools.h"

#include <map>

#include "platform/games/games_account.h"
#include "platform/games/games_outbox.h"

namespace fs = std::filesystem;

namespace {

/// The player of dataDir with an open session, or why not.
struct Signed {
    // Set only when the session opened; callers test this and pass error on otherwise. It keeps a
    // reference to the GamesServerApi, which has to outlive it, so callers declare the api first.
    std::optional<GamesSession> session;
    std::string error;
};

Signed SignedIn(GamesServerApi& api, const fs::path& dataDir) {
    Signed result;
    GamesAccountRead read = ReadGamesAccount(dataDir, /*mend=*/false);
    // A problem met while reading the account wins over the plain message that the folder has no
    // player yet.
    if (!read.account) {
        result.error = !read.problem.empty() ? read.problem
                                             : "no games-server player in " + dataDir.string() +
                                                   " yet: play once with --games-url first";
        return result;
    }
    result.session.emplace(api, *read.account);
    const GamesAnswer opened = result.session->Open();
    if (!opened.Ok()) {
        // With status 0 Describe() already gives the whole reason, so it stands alone. A 401 is
        // told apart because it means the stored secret was refused, which trying again would not
        // change.
        result.error = !opened.Answered() ? opened.Describe()
                       : opened.status == 401
                           ? "the games server refused the account of " + dataDir.string()
                           : "the games server did not open a session (" + opened.Describe() + ")";
        // Callers look at the session, not at error, to tell success, so a session that failed to
        // open must not stay behind.
        result.session.reset();
    }
    return result;
}

// Also called on whole answer bodies, which are null when the server sent no JSON; the object
// check makes those read as empty text.
std::string Text(const Json& object, const char* name) {
    if (!object.is_object()) return {};
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::int64_t Number(const Json& object, const char* name) {
    if (!object.is_object()) return 0;
    auto found = object.find(name);
    return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

/// A failed call in one line: what it was for, and the server's word.
std::string Failed(const std::string& what, const GamesAnswer& answer) {
    return "cannot " + what + " (" + answer.Describe() + ")";
}

}  // namespace

GamesToolResult RequestLinkCode(const GamesServerUrl& url, const fs::path& dataDir) {
    GamesServerApi api(url);
    Signed player = SignedIn(api, dataDir);
    if (!player.session) return {{}, player.error};
    // Wanted only for the name in the message. This answer is not checked: when it fails, the name
    // is left out and the code is still handed over.
    const GamesAnswer me = player.session->Call("GET", "/v1/players/me");
    const GamesAnswer granted = player.session->Call("POST", "/v1/players/me/link-codes");
    const std::string code = Text(granted.body, "code");
    // Only a 201 with a code in it counts; another 2xx, or a 201 without the code, is reported as
    // a failure.
    if (granted.status != 201 || code.empty()) return {{}, Failed("get a link code", granted)};
    const std::string name = Text(me.body, "name");
    std::string output = "Link code" + (name.empty() ? std::string() : " for " + name) +
                         ", valid for 10 minutes and once. On the other device:\n";
    output += "  skyrocket account link CODE --games-url " + url.Text() + " --data-dir DIR\n";
    // The code stands alone on the last line, after the instructions.
    output += code + "\n";
    return {output, {}};
}

// The order protects the folder: the code is exchanged first, so a refused one changes nothing on
// disk; then another player's account is set aside, and only then is the new one written.
GamesToolResult LinkDataFolder(const GamesServerUrl& url, const std::string& code, const fs::path& dataDir) {
    GamesServerApi api(url);
    // Sent without a token, since the code itself tells the server which player is meant; the
    // answer brings the id and secret to store.
    const GamesAnswer linked = api.Send("POST", "/v1/link", Json{{"code", code}});
    const GamesAccount account{Text(linked.body, "playerId"), Text(linked.body, "secret")};
    if (!linked.Ok() || account.playerId.empty() || account.secret.empty()) {
        if (linked.status == 404) return {{}, "the link code is unknown, used or expired: ask for a new one"};
        if (linked.status == 400) return {{}, "\"" + code + "\" is not a link code (ten letters and digits, XXXXX-XXXXX)"};
        return {{}, Failed("link " + dataDir.string(), linked)};
    }
    std::string output;
    GamesAccountRead before = ReadGamesAccount(dataDir, /*mend=*/false);
    // Also true when no account could be read, so a file that is there but gives no account is set
    // aside too. Linking the same player again sets nothing aside and writes over the file.
    const bool another = !before.account || before.account->playerId != account.playerId;
    std::error_code ec;
    if (another && fs::exists(dataDir / kGamesAccountFile, ec)) {
        // That player's secret is nowhere else: kept, it can still be brought back.
        std::string error;
        const fs::path kept = KeepGamesAccountAside(dataDir, error);
        // Stopping here keeps the old account from being overwritten when it could not be set
        // aside.
        if (kept.empty()) return {{}, "cannot keep the account that was in " + dataDir.string() + " aside: " + error};
        output += "The player this folder had is kept in " + kept.filename().string() + ".\n";
    }
    // ec is not looked at; the write that follows is the step whose result decides.
    fs::create_directories(dataDir, ec);
    if (StoreWriter::Result written = WriteGamesAccount(dataDir, account); written.outcome != StoreWriter::Outcome::Done)
        return {{}, "cannot write the account into " + dataDir.string() + ": " + written.reason};
    // The account is already written, so a failed call here costs only the name in the message,
    // not the link.
    GamesSession session(api, account);
    const std::string name = Text(session.Call("GET", "/v1/players/me").body, "name");
    output += dataDir.string() + " now plays as " + (name.empty() ? std::string("the linked player") : name) +
              "; its next sign-in loads the saved game.\n";
    return {output, {}};
}

// Joins what the server holds with the submission counts kept in the folder. A failed request ends
// the job with an error, so data that could not be read does not pass for an empty section.
GamesToolResult DumpServerGames(const GamesServerUrl& url, const fs::path& dataDir) {
    GamesServerApi api(url);
    Signed player = SignedIn(api, dataDir);
    if (!player.session) return {{}, player.error};
    GamesSession& session = *player.session;

    const GamesAnswer me = session.Call("GET", "/v1/players/me");
    if (!me.Ok()) return {{}, Failed("read the player", me)};
    const GamesAnswer achievements = session.Call("GET", "/v1/achievements");
    if (!achievements.Ok()) return {{}, Failed("read the achievements", achievements)};
    const GamesAnswer games = session.Call("GET", "/v1/saved-games");
    if (!games.Ok()) return {{}, Failed("read the saved games", games)};

    // The counts come from this folder's records for the signed-in player, not from the server; a
    // board without a record gets 0.
    const std::map<std::string, int> submitted = GamesOutbox::ReadSubmissions(dataDir, session.Account().playerId);
    using Ordered = nlohmann::ordered_json;
    // ordered_json keeps the order of insertion, so the std::map is what sorts the ids; the fields
    // within an entry stay in the order written here.
    std::map<std::string, Ordered> boards;
    if (me.body.contains("leaderboards") && me.body["leaderboards"].is_object())
        for (const auto& [id, entry] : me.body["leaderboards"].items()) {
            auto count = submitted.find(id);
            boards[id] = {{"best", Number(entry, "best")},
                          {"submissions", count == submitted.end() ? 0 : count->second}};
        }
    // Achievements with no reports, or with a count that is missing or not an integer, are left
    // out.
    std::map<std::string, Ordered> reported;
    if (achievements.body.contains("achievements") && achievements.body["achievements"].is_array())
        for (const Json& item : achievements.body["achievements"])
            if (Number(item, "reports") > 0) reported[Text(item, "id")] = {{"reports", Number(item, "reports")}};
    std::map<std::string, Ordered> saved;
    if (games.body.contains("savedGames") && games.body["savedGames"].is_array())
        for (const Json& item : games.body["savedGames"]) {
            const std::string name = Text(item, "name");
            // The list supplies only the names; data, description, played time and cover come from
            // one GET for each game. PathPart keeps a name such as "a/b" one path step, as
            // "a%2Fb".
            const GamesAnswer game = session.Call("GET", "/v1/saved-games/" + GamesWire::PathPart(name));
            if (!game.Ok()) return {{}, Failed("read the saved game " + name, game)};
            std::optional<std::vector<std::uint8_t>> data = GamesWire::DecodeBase64(Text(game.body, "data"));
            if (!data) return {{}, "the saved game " + name + " came with data that is no base64"};
            saved[name] = {{"data", std::string(data->begin(), data->end())},
                           {"description", Text(game.body, "description")},
                           {"playedTimeMs", Number(game.body, "playedTimeMs")},
                           {"hasCover", !Text(game.body, "cover").empty()}};
        }
    // Each section begins as an empty object, so one without entries prints as {} and does not go
    // missing.
    Ordered dump = {{"leaderboards", Ordered::object()}, {"achievements", Ordered::object()},
                    {"savedGames", Ordered::object()}};
    for (auto& [id, entry] : boards) dump["leaderboards"][id] = std::move(entry);
    for (auto& [id, entry] : reported) dump["achievements"][id] = std::move(entry);
    for (auto& [name, entry] : saved) dump["savedGames"][name] = std::move(entry);
    // Saved-game data is whatever bytes the game wrote; bytes that are not UTF-8 print as U+FFFD.
    return {dump.dump(-1, ' ', false, Ordered::error_handler_t::replace) + "\n", {}};
}

// Works in two steps: the board's top tells which player holds the rank, and that player's id
// leads to the replay. On success the output is the replay's raw bytes, with nothing added, so its
// length has to be used and not a closing zero.
GamesToolResult FetchBoardReplay(const GamesServerUrl& url, const std::string& board, int rank) {
    // Checked before any request, because the rank becomes the limit of the first one.
    if (rank < 1 || rank > kDeepestWatchedRank)
        return {{},
                "rank " + std::to_string(rank) + " cannot be watched: ranks 1 to " +
                    std::to_string(kDeepestWatchedRank) + " can"};
    GamesServerApi api(url);
    const std::string path = "/v1/leaderboards/" + GamesWire::PathPart(board);
    // Asks for just enough rows to reach the rank: rank 3 sends limit=3.
    const GamesAnswer top = api.Send("GET", path + "/top?limit=" + std::to_string(rank));
    if (top.status == 404) return {{}, "the games server has no board " + board};
    if (!top.Ok()) return {{}, Failed("read the top of " + board, top)};
    // Points into top.body, so top has to live as long as entry is used. The row is found by its
    // rank field and not by its place in the array.
    const Json* entry = nullptr;
    if (top.body.is_object() && top.body.contains("entries") && top.body["entries"].is_array())
        for (const Json& item : top.body["entries"])
            if (Number(item, "rank") == rank) entry = &item;
    if (!entry) return {{}, "the board " + board + " has no entry at rank " + std::to_string(rank)};
    const std::string player = Text(*entry, "playerId");
    // A flag that is missing or not a boolean counts as no replay, and the second request is then
    // not sent.
    const bool hasReplay = entry->contains("hasReplay") && (*entry)["hasReplay"].is_boolean() &&
                           (*entry)["hasReplay"].get<bool>();
    const std::string whose = "rank " + std::to_string(rank) + " of " + board;
    if (!hasReplay || player.empty()) return {{}, "no replay is kept with " + whose};
    const GamesAnswer replay = api.Send("GET", path + "/replays/" + GamesWire::PathPart(player));
    // The replay may go away between the two requests, so a 404 here gets the same message as a
    // row without one.
    if (replay.status == 404) return {{}, "no replay is kept with " + whose};
    if (!replay.Ok()) return {{}, Failed("read the replay of " + whose, replay)};
    std::optional<std::vector<std::uint8_t>> bytes = GamesWire::DecodeBase64(Text(replay.body, "replay"));
    if (!bytes) return {{}, "the replay of " + whose + " came as no base64"};
    return {std::string(bytes->begin(), bytes->end()), {}};
}
