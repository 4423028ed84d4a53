/*
 * Keeps the player's account record on disk and hands it out only once its id and secret have
 * passed the form checks. Reading goes through ParseGamesAccount, and text it refuses is reported
 * as a problem instead. The functions share nothing but the file, so KeepGamesAccountAside must
 * run before WriteGamesAccount if the old account is to survive.
 */
#include "platform/games/games_account.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/store/sqlite_file.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kPlayerOnly = fs::perms::owner_read | fs::perms::owner_write;

/// Whether the text has the form of a player id (32 lowercase hex digits) or a secret (43
/// URL-safe base64 symbols): anything else in the file is no account of the server's.
bool IsHex32(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The symbols are the URL-safe set, so '+', '/' and '=' padding are refused.
bool IsSecret(const std::string& text) {
    if (text.size() != 43) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
            return false;
    return true;
}

// Tries the bare suffix, then .2, .3 and so on: with account.json.unlinked taken, the result is
// account.json.unlinked.2. Links are not followed, so even a dangling one counts as taken.
fs::path FreeName(const fs::path& file, const std::string& suffix) {
    std::error_code ec;
    fs::path target = file.string() + suffix;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)) && !ec; ++n)
        target = file.string() + suffix + "." + std::to_string(n);
    return target;
}

}  // namespace

std::optional<GamesAccount> ParseGamesAccount(std::string_view text) {
    std::optional<Json> parsed = ParseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    GamesAccount account;
    auto id = parsed->find("playerId"), secret = parsed->find("secret");
    if (id == parsed->end() || secret == parsed->end() || !id->is_string() || !secret->is_string())
        return std::nullopt;
    account.playerId = id->get<std::string>();
    account.secret = secret->get<std::string>();
    if (!IsHex32(account.playerId) || !IsSecret(account.secret)) return std::nullopt;
    return account;
}

GamesAccountRead ReadGamesAccount(const fs::path& dataDir, bool mend) {
    GamesAccountRead read;
    const fs::path file = dataDir / kGamesAccountFile;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file leaves problem empty, which sets it apart from one that is there but
    // unusable.
    if (!fs::exists(status)) return read;
    if (!fs::is_regular_file(status)) {
        read.problem = file.string() + " is not a file";
        return read;
    }
    // Any group or other bit triggers this: 0644 becomes 0600, while 0400 stays as it is.
    if (mend && (status.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
        // Copied in by hand, perhaps: the secret is the player's alone.
        fs::permissions(file, kPlayerOnly, fs::perm_options::replace, ec);
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened stays in place, since nothing shows that it is damaged.
    if (!in && !in.eof()) {
        read.problem = "cannot read " + file.string();
        return read;
    }
    if ((read.account = ParseGamesAccount(text.str()))) return read;
    read.problem = file.string() + " holds no games-server account";
    if (!mend) return read;
    const fs::path target = SqliteFile::FreeCorruptName(file);
    fs::rename(file, target, ec);
    // keptAs stays empty when the rename fails; problem is set either way.
    if (!ec) read.keptAs = target;
    return read;
}

StoreWriter::Result WriteGamesAccount(const fs::path& dataDir, const GamesAccount& account) {
    OrderedJson record;
    record["playerId"] = account.playerId;
    record["secret"] = account.secret;
    // The temporary file is made with mode 0600 and renamed whole over the old one.
    return WriteFileAtomically(dataDir / kGamesAccountFile, ToCompactJson(record) + "\n");
}

fs::path KeepGamesAccountAside(const fs::path& dataDir, std::string& error) {
    const fs::path file = dataDir / kGamesAccountFile;
    std::error_code ec;
    // With nothing to move, error is left untouched, so pass it in empty to tell this case from a
    // failed rename.
    if (!fs::exists(fs::symlink_status(file, ec))) return {};
    const fs::path target = FreeName(file, ".unlinked");
    fs::rename(file, target, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return target;
}
