/*
 * Turns script text into set-up values and a flat list of commands, stopping at the first line
 * that does not parse. Each line is stripped of blanks and remarks, split into a verb and its
 * rest, and sent to the set-up or the command reader. Repeats stay in the flat list as pairs that
 * hold each other's index, so a run can jump without searching. Loading from a file adds the read
 * errors and puts the file and line in front of a parse error.
 */
#include "script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// The carriage return is stripped only at the back, where a CRLF line leaves it once the text is
// split at the newline.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

/// Splits off the first word; the rest keeps its inner spacing.
std::string_view NextWord(std::string_view& s) {
    // From "type name  Ann Lee" this returns "type" and leaves "name  Ann Lee". On empty input the
    // word is empty, which is how callers notice a missing argument.
    s = Trim(s);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : Trim(s.substr(end));
    return word;
}

std::string Quoted(std::string_view s) { return "\"" + Excerpt(s) + "\""; }

// Reads a number from 0 to 1e7 that must fill the whole word: "5x" and an empty word fail.
// from_chars also accepts "inf" and "nan", hence the finite test. With `whole`, "2.5" fails but
// "1e3" passes as 1000. The upper limit keeps the later casts to long in range.
std::optional<double> Number(std::string_view word, bool whole) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || ptr != word.data() + word.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    if (whole && value != std::floor(value)) return std::nullopt;
    if (value > 1e7) return std::nullopt;
    return value;
}

// Reads an integer in the exact range of T: from_chars reports overflow, and takes no minus sign
// for an unsigned type. The seed needs this rather than Number, since a double cannot hold every
// 64-bit value.
template <class T>
std::optional<T> Whole(std::string_view word) {
    T value{};
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || ptr != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

using Kind = ScriptCommand::Kind;

/// Reads one script line into the set-up or the commands.
class LineReader {
public:
    explicit LineReader(ParsedScript& out) : out_(out) {}

    std::optional<ScriptError> Read(std::string_view rest, int line);
    /// The error for a repeat left open at the end of the script.
    std::optional<ScriptError> Finish() const;

private:
    std::optional<ScriptError> ReadSetUp(std::string_view verb, std::string_view rest, int line);
    std::optional<ScriptError> ReadCommand(std::string_view verb, std::string_view rest, int line);

    // Written to as lines are read, so the script must outlive its reader.
    ParsedScript& out_;
    // Zero means no playing line yet, which works because lines are numbered from 1.
    int firstPlayingLine_ = 0;
    // Indices into out_.commands of the repeats still waiting for their end, innermost last.
    // Indices stay valid when the vector grows; pointers would not.
    std::vector<std::size_t> openRepeats_;
};

std::optional<ScriptError> LineReader::Read(std::string_view rest, int line) {
    std::string_view verb = NextWord(rest);
    if (verb == "seed" || verb == "signin" || verb == "setting" || verb == "device") {
        if (firstPlayingLine_ != 0)
            return ScriptError{line, std::string(verb) +
                                         " sets up the run before the game starts: put it above line " +
                                         std::to_string(firstPlayingLine_) + ", the first that plays"};
        return ReadSetUp(verb, rest, line);
    }
    if (firstPlayingLine_ == 0) firstPlayingLine_ = line;
    return ReadCommand(verb, rest, line);
}

std::optional<ScriptError> LineReader::Finish() const {
    if (openRepeats_.empty()) return std::nullopt;
    return ScriptError{out_.commands[openRepeats_.back()].line, "repeat has no end"};
}

// A second seed or signin replaces the first, settings pile up in script order, and a second
// device is an error.
std::optional<ScriptError> LineReader::ReadSetUp(std::string_view verb, std::string_view rest, int line) {
    auto fail = [&](std::string message) { return ScriptError{line, std::move(message)}; };
    ScriptSetUp& setUp = out_.setUp;
    if (verb == "seed") {
        auto seed = Whole<std::uint64_t>(NextWord(rest));
        if (!seed || !rest.empty()) return fail("seed needs a whole number from 0 to 18446744073709551615");
        setUp.seed = *seed;
    } else if (verb == "signin") {
        std::string_view answer = NextWord(rest);
        if ((answer != "accept" && answer != "refuse") || !rest.empty())
            return fail("signin needs accept or refuse");
        setUp.acceptSignIn = answer == "accept";
    } else if (verb == "setting") {
        std::string_view kind = NextWord(rest);
        ScriptSetUp::Setting setting;
        setting.key = NextWord(rest);
        // The value is all that remains of the line, so a text may hold spaces, while for an int
        // the check below refuses "5 6".
        setting.value = rest;
        setting.isText = kind == "text";
        if ((kind != "int" && kind != "text") || setting.key.empty() || setting.value.empty())
            return fail("setting needs int or text, a key and a value");
        if (!setting.isText && !Whole<int>(setting.value))
            return fail("setting int needs a 32-bit whole number, not " + Quoted(setting.value));
        setUp.settings.push_back(std::move(setting));
    } else {
        if (rest.empty()) return fail("device needs a script file");
        if (setUp.device) return fail("a script sets up one other device only");
        setUp.device = std::string(rest);
        setUp.deviceLine = line;
    }
    return std::nullopt;
}

std::optional<ScriptError> LineReader::ReadCommand(std::string_view verb, std::string_view rest, int line) {
    auto fail = [&](std::string message) { return ScriptError{line, std::move(message)}; };
    ScriptCommand c{Kind::Frames, line, {}, {}, 0};
    auto needNoMore = [&]() -> std::optional<ScriptError> {
        if (!rest.empty()) return fail("unexpected " + Quoted(rest) + " after " + std::string(verb));
        return std::nullopt;
    };
    // Must come before the general wait, which would refuse "games" as a number.
    if (verb == "wait" && rest == "games") {
        c.kind = Kind::WaitGames;
    } else if (verb == "frames" || verb == "wait" || verb == "repeat") {
        bool whole = verb != "wait";
        std::string_view arg = NextWord(rest);
        auto n = Number(arg, whole);
        if (!n) return fail(std::string(verb) + " needs a " + (whole ? "whole number" : "number of seconds"));
        c.kind = verb == "frames" ? Kind::Frames : verb == "wait" ? Kind::Wait : Kind::Repeat;
        c.number = *n;
        if (auto e = needNoMore()) return e;
        // The size now is the index this command gets when it is appended at the bottom of the
        // method.
        if (c.kind == Kind::Repeat) openRepeats_.push_back(out_.commands.size());
    } else if (verb == "end") {
        if (openRepeats_.empty()) return fail("end without a repeat");
        if (auto e = needNoMore()) return e;
        c.kind = Kind::End;
        // Links the pair both ways. For repeat, click, end at indices 0, 1, 2, the End stores 0
        // and the Repeat stores 2. The End itself is not appended yet, so the current size is its
        // index.
        c.end = openRepeats_.back();
        openRepeats_.pop_back();
        out_.commands[c.end].end = out_.commands.size();
    } else if (verb == "click") {
        c.kind = Kind::Click;
        c.name = NextWord(rest);
        if (c.name.empty()) return fail("click needs a name");
        if (auto e = needNoMore()) return e;
    } else if (verb == "type") {
        c.kind = Kind::Type;
        c.name = NextWord(rest);
        // The text may be empty, unlike for choose: typing nothing is a valid command.
        c.text = rest;
        if (c.name.empty()) return fail("type needs a text field's name and the text");
    } else if (verb == "choose") {
        c.kind = Kind::Choose;
        c.name = NextWord(rest);
        c.text = rest;
        if (c.name.empty() || c.text.empty()) return fail("choose needs a list name and a value");
    } else if (verb == "press") {
        c.kind = Kind::Press;
        c.name = NextWord(rest);
        if (c.name != "left" && c.name != "right") return fail("press needs left or right");
        if (auto e = needNoMore()) return e;
    } else if (verb == "lift" || verb == "fly" || verb == "crash") {
        c.kind = verb == "lift" ? Kind::Lift : verb == "fly" ? Kind::Fly : Kind::Crash;
        if (auto e = needNoMore()) return e;
    } else if (verb == "key") {
        c.kind = Kind::KeyBack;
        if (NextWord(rest) != "back") return fail("key needs back");
        if (auto e = needNoMore()) return e;
    } else if (verb == "within") {
        auto seconds = Number(NextWord(rest), false);
        // Zero is refused because a `within` of 0 in the command means the expectation must hold
        // at once.
        if (!seconds || *seconds <= 0) return fail("within needs a number of seconds and an expectation");
        if (NextWord(rest) != "expect") return fail("within needs an expectation after its seconds");
        // The nested call parses the expectation and appends it, so on success the last command is
        // the one that gets the time limit. Returning here keeps `c` from being appended as well.
        if (auto e = ReadCommand("expect", rest, line)) return e;
        out_.commands.back().within = *seconds;
        return std::nullopt;
    } else if (verb == "expect") {
        std::string_view what = NextWord(rest);
        if (what == "panel" || what == "game" || what == "rocket") {
            c.kind = what == "panel" ? Kind::ExpectPanel : what == "game" ? Kind::ExpectGame : Kind::ExpectRocket;
            c.name = NextWord(rest);
            if (c.name.empty()) return fail("expect " + std::string(what) + " needs a name");
            if (auto e = needNoMore()) return e;
        } else if (what == "label" || what == "setting") {
            c.kind = what == "label" ? Kind::ExpectLabel : Kind::ExpectSetting;
            c.name = NextWord(rest);
            // A label may be expected to be empty, so only the setting insists on a value.
            c.text = rest;
            if (c.name.empty()) return fail("expect " + std::string(what) + " needs a name");
            if (what == "setting" && c.text.empty()) return fail("expect setting needs a value");
        } else if (what == "log") {
            c.kind = Kind::ExpectLog;
            c.text = rest;
            if (c.text.empty()) return fail("expect log needs a text");
        } else if (what == "steer") {
            c.kind = Kind::ExpectSteer;
            c.name = NextWord(rest);
            if (c.name != "left" && c.name != "right" && c.name != "none")
                return fail("expect steer needs left, right or none");
            if (auto e = needNoMore()) return e;
        } else {
            return fail("unknown expectation " + Quoted(what));
        }
    } else {
        return fail("unknown command " + Quoted(verb));
    }
    // Reached only when the line parsed in full; a line in error appends nothing.
    out_.commands.push_back(std::move(c));
    return std::nullopt;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ParsedScript ParseScript(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    ParsedScript parsed;
    LineReader reader(parsed);
    int line = 0;
    while (!text.empty()) {
        // Counted before blank lines and remarks are skipped, so messages give the number an
        // editor shows.
        ++line;
        std::size_t end = text.find('\n');
        std::string_view content = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A remark after a command needs a space before its hash: "click play # start" becomes
        // "click play", while "click a#b" stays whole. The cut applies inside texts too.
        if (std::size_t hash = content.find(" #"); hash != std::string_view::npos)
            content = Trim(content.substr(0, hash));
        if (content.empty() || content.front() == '#') continue;
        if (auto error = reader.Read(content, line)) {
            parsed.error = error;
            return parsed;
        }
    }
    parsed.error = reader.Finish();
    return parsed;
}

ScriptLoad LoadScript(const std::filesystem::path& file) {
    ScriptLoad load;
    std::error_code ec;
    // Tested first because some platforms open a folder as a stream and fail only on reading. With
    // the error code a failed test throws nothing, and the open below reports the trouble.
    if (std::filesystem::is_directory(file, ec)) {
        load.error = "skyrocket: the script " + file.string() + " is a folder, not a file";
        return load;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Tests the stream, not the text: an empty file is a valid script without commands, while a
    // file that did not open also yields empty text.
    if (!in.is_open() || in.bad()) {
        load.error = "skyrocket: cannot read the script " + file.string();
        return load;
    }
    ParsedScript parsed = ParseScript(text);
    if (parsed.error) {
        load.error = ScriptPlace(file, parsed.error->line) + ": " + parsed.error->message;
        return load;
    }
    load.script = Script{file, std::move(parsed.setUp), std::move(parsed.commands)};
    return load;
}

std::string ScriptPlace(const std::filesystem::path& file, int line) {
    return file.string() + ":" + std::to_string(line);
}

std::string Excerpt(std::string_view text) {
    // Counted in characters, so a cut never splits one: UTF-8 continuation bytes start with 10.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut falls where character 201 starts, so a text of exactly 200 characters comes back
        // whole and without dots.
        if (++characters > kExcerptLength) return std::string(text.substr(0, i)) + "...";
    }
    return std::string(text);
}

std::string ScriptFailure::Message(const std::filesystem::path& file) const {
    return ScriptPlace(file, line) + ": " + message;
}
