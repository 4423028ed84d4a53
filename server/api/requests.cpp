/*
 * Turns JSON bodies, an If-Match header and a limit parameter into checked values, or throws a
 * BadRequest Refusal through Bad. Each body goes into a BodyReader, which checks the JSON type of
 * a member as it is taken and remembers that it was read. Finish then refuses whatever was not
 * read, so optional members have to be taken before it is called. Checks that need the finished
 * value, such as a score's range, come after Finish.
 */
#include "server/api/requests.h"

#include <charconv>
#include <limits>
#include <set>

#include "platform/base/display_name.h"
#include "platform/base/json.h"
#include "platform/base/utf8.h"
#include "server/core/refusal.h"
#include "server/core/secrets.h"

namespace {

// Callers use a value straight after the check that guards it, for example by dereferencing an
// optional, which works only because this throws and does not return.
[[noreturn]] void Bad(const std::string& text) {
    throw Refusal(RefusalKind::BadRequest, text);
}

/// A request body: one JSON object, read member by member. Every member read is ticked off, so
/// that Finish can refuse the ones the endpoint does not know.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) {
        auto parsed = ParseJson(body);
        if (!parsed) Bad("the body is not JSON");
        if (!parsed->is_object()) Bad("the body is not a JSON object");
        // From here on json_ is known to be an object, which is what lets Member look names up and
        // Finish walk its items.
        json_ = std::move(*parsed);
    }

    // Asking does not tick the member off: one that is found here but not read afterwards is still
    // refused by Finish.
    bool Has(const char* member) { return json_.contains(member); }

    std::string Text(const char* member) {
        const Json& value = Member(member);
        if (!value.is_string()) Bad(std::string("\"") + member + "\" is not a text");
        std::string text = value.get<std::string>();
        if (text.find('\0') != std::string::npos)
            Bad(std::string("\"") + member + "\" holds a NUL character");
        return text;
    }

    std::int64_t Integer(const char* member) {
        const Json& value = Member(member);
        if (!value.is_number_integer()) Bad(std::string("\"") + member + "\" is not an integer");
        // The JSON library keeps large positive integers as unsigned. Without this check
        // 9223372036854775808, one above the signed maximum, would turn negative in the conversion
        // below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            Bad(std::string("\"") + member + "\" is out of range");
        return value.get<std::int64_t>();
    }

    double Number(const char* member) {
        const Json& value = Member(member);
        // Whole numbers pass too, so both 50 and 50.5 are read as a double.
        if (!value.is_number()) Bad(std::string("\"") + member + "\" is not a number");
        return value.get<double>();
    }

    Bytes Base64(const char* member, std::size_t maxBytes) {
        const std::string text = Text(member);
        // Bounds the text before anything is decoded. For 262144 bytes the bound is 262146 / 3 * 4
        // = 349528 symbols, which can still decode to 262146 bytes, so the exact size is checked
        // again after decoding.
        if (text.size() > (maxBytes + 2) / 3 * 4) Bad(std::string("\"") + member + "\" is too large");
        auto bytes = DecodeBase64(text);
        if (!bytes) Bad(std::string("\"") + member + "\" is not base64");
        if (bytes->size() > maxBytes) Bad(std::string("\"") + member + "\" is too large");
        return *bytes;
    }

    /// Reads the optional "playerId" member into the request.
    void Player(NamedPlayer& request) {
        if (!Has("playerId")) return;
        request.playerId = Text("playerId");
        if (!IsPlayerIdForm(*request.playerId)) Bad("\"playerId\" is not a player id");
    }

    /// Refuses any member that was not read.
    void Finish() {
        for (const auto& [key, value] : json_.items())
            if (!read_.contains(key)) Bad("unknown member \"" + key + "\"");
    }

private:
    // Every typed read goes through here, so a member is ticked off before its type is checked.
    // The reference points into json_ and lasts as long as the reader.
    const Json& Member(const char* member) {
        auto found = json_.find(member);
        if (found == json_.end()) Bad(std::string("\"") + member + "\" is missing");
        read_.insert(member);
        return *found;
    }

    Json json_;
    std::set<std::string, std::less<>> read_;
};

// Gives the name as CheckDisplayName returns it, which need not be the text that was sent.
std::string CheckedName(BodyReader& body) {
    DisplayName checked = CheckDisplayName(body.Text("name"));
    if (!checked.problem.empty()) Bad(checked.problem);
    return std::move(checked.name);
}

std::size_t CodePoints(std::string_view text) {
    // NextCodePoint moves `at` forward. Counting code points rather than bytes keeps the
    // description limit the same for every script: "é" as one code point takes two bytes but
    // counts once.
    std::size_t count = 0, at = 0;
    while (at < text.size() && NextCodePoint(text, at)) ++count;
    return count;
}

}  // namespace

std::optional<std::string> NameProblem(std::string_view name) {
    DisplayName checked = CheckDisplayName(name);
    if (checked.problem.empty()) return std::nullopt;
    return checked.problem;
}

bool IsSavedGameName(std::string_view name) {
    // Only ASCII passes the loop below, so the size in bytes is also the number of characters.
    if (name.empty() || name.size() > Limits::kSavedGameNameCharacters) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

NameRequest ReadNameRequest(std::string_view body) {
    BodyReader reader(body);
    NameRequest request;
    request.name = CheckedName(reader);
    reader.Player(request);
    reader.Finish();
    return request;
}

SessionRequest ReadSessionRequest(std::string_view body) {
    BodyReader reader(body);
    // Braced initializers run from left to right, so when both members are missing the refusal
    // names "playerId".
    SessionRequest request{reader.Text("playerId"), reader.Text("secret")};
    reader.Finish();
    if (!IsPlayerIdForm(request.playerId)) Bad("\"playerId\" is not a player id");
    if (!IsSecretForm(request.secret)) Bad("\"secret\" is not a secret");
    return request;
}

LinkRequest ReadLinkRequest(std::string_view body) {
    BodyReader reader(body);
    const std::string typed = reader.Text("code");
    reader.Finish();
    auto code = NormalizeLinkCode(typed);
    if (!code) Bad("\"code\" is not a link code");
    return {*code};
}

ScoreRequest ReadScoreRequest(std::string_view body, const Board& board) {
    BodyReader reader(body);
    ScoreRequest request;
    request.score = reader.Integer("score");
    if (reader.Has("replay")) {
        // A progress score sums many levels' wins: no one flight shows it, and a board's replays
        // are anyone's to download.
        if (!board.marathon) Bad("a progress score is sent without a replay");
        request.replay = reader.Base64("replay", Limits::kReplayBytes);
    }
    reader.Player(request);
    reader.Finish();
    // Both ends of the board's range are allowed. The range is checked after Finish, so an unknown
    // member is reported before a score out of range.
    if (request.score < board.minScore || request.score > board.maxScore)
        Bad("the score is outside the board's range, " + std::to_string(board.minScore) + " to " +
            std::to_string(board.maxScore));
    return request;
}

ProgressRequest ReadProgressRequest(std::string_view body) {
    BodyReader reader(body);
    ProgressRequest request;
    request.percent = reader.Number("percent");
    reader.Player(request);
    reader.Finish();
    // Written as a negated range so that a NaN, for which every comparison is false, would be
    // refused as well.
    if (!(request.percent >= 0.0 && request.percent <= 100.0)) Bad("\"percent\" is outside 0 to 100");
    return request;
}

SavedGameRequest ReadSavedGameRequest(std::string_view body) {
    BodyReader reader(body);
    SavedGameRequest request;
    SavedGameWrite& write = request.write;
    write.data = reader.Base64("data", Limits::kSavedDataBytes);
    write.description = reader.Text("description");
    write.playedTimeMs = reader.Integer("playedTimeMs");
    if (reader.Has("cover")) write.cover = reader.Base64("cover", Limits::kCoverBytes);
    reader.Player(request);
    // The copy as GET gave it carries its version; a client may send it back as it is.
    if (reader.Has("version")) request.version = reader.Integer("version");
    reader.Finish();
    if (CodePoints(write.description) > Limits::kDescriptionCharacters)
        Bad("the description is longer than 200 characters");
    if (write.playedTimeMs < 0) Bad("\"playedTimeMs\" is negative");
    return request;
}

std::int64_t ReadIfMatch(std::string_view header) {
    // Takes off one pair of quotes, so "7" in quotes and a bare 7 both give 7. A lone quote is too
    // short to be a pair and fails in the parse below, as does a weak tag such as W/"7".
    if (header.size() >= 2 && header.front() == '"' && header.back() == '"')
        header = header.substr(1, header.size() - 2);
    std::int64_t version = -1;
    // from_chars stops at the first character that is no digit and skips no white space, so the
    // end must be compared: 7x parses as 7 but leaves the x over. A number too large for 64 bits
    // is reported in ec.
    auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), version);
    if (header.empty() || ec != std::errc() || end != header.data() + header.size() || version < 0)
        Bad("If-Match is not a saved-game version");
    return version;
}

int ReadEntryLimit(const std::optional<std::string>& text) {
    // Only an absent parameter gets the default. One that is present but empty, as in "limit=", is
    // refused below.
    if (!text) return Limits::kDefaultEntries;
    int limit = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
    if (text->empty() || ec != std::errc() || end != text->data() + text->size() || limit < 1 ||
        limit > Limits::kMaxEntries)
        Bad("limit must be a whole number from 1 to 100");
    return limit;
}
