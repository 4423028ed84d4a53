#include "script.h"

#include <charconv>
#include <cmath>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

/// Splits off the first word; the rest keeps its inner spacing.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : Trim(s.substr(end));
    return word;
}

std::optional<double> Number(std::string_view word, bool whole) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || ptr != word.data() + word.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    if (whole && value != std::floor(value)) return std::nullopt;
    if (value > 1e7) return std::nullopt;
    return value;
}

using Kind = ScriptCommand::Kind;

std::optional<ScriptError> ParseLine(std::string_view rest, int line, std::vector<ScriptCommand>& out) {
    auto fail = [&](std::string message) { return ScriptError{line, std::move(message)}; };
    std::string_view verb = NextWord(rest);
    ScriptCommand c{Kind::Frames, line, {}, {}, 0};
    auto needNoMore = [&]() -> std::optional<ScriptError> {
        if (!rest.empty()) return fail("unexpected \"" + std::string(rest) + "\" after " + std::string(verb));
        return std::nullopt;
    };
    if (verb == "frames" || verb == "wait") {
        bool frames = verb == "frames";
        std::string_view arg = NextWord(rest);
        auto n = Number(arg, frames);
        if (!n) return fail(std::string(verb) + " needs a " + (frames ? "whole number" : "number of seconds"));
        c.kind = frames ? Kind::Frames : Kind::Wait;
        c.number = *n;
        if (auto e = needNoMore()) return e;
    } else if (verb == "click") {
        c.kind = Kind::Click;
        c.name = NextWord(rest);
        if (c.name.empty()) return fail("click needs a name");
        if (auto e = needNoMore()) return e;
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
        if (!seconds || *seconds <= 0) return fail("within needs a number of seconds and an expectation");
        if (NextWord(rest) != "expect") return fail("within needs an expectation after its seconds");
        std::vector<ScriptCommand> expectation;
        if (auto e = ParseLine("expect " + std::string(rest), line, expectation)) return e;
        expectation.front().within = *seconds;
        out.push_back(std::move(expectation.front()));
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
            return fail("unknown expectation \"" + std::string(what) + "\"");
        }
    } else {
        return fail("unknown command \"" + std::string(verb) + "\"");
    }
    out.push_back(std::move(c));
    return std::nullopt;
}

}  // namespace

ParsedScript ParseScript(std::string_view text) {
    ParsedScript parsed;
    int line = 0;
    while (!text.empty() || line == 0) {
        ++line;
        std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string_view content = Trim(raw);
        if (std::size_t hash = content.find(" #"); hash != std::string_view::npos)
            content = Trim(content.substr(0, hash));
        if (content.empty() || content.front() == '#') {
            if (text.empty()) break;
            continue;
        }
        if (auto error = ParseLine(content, line, parsed.commands)) {
            parsed.error = error;
            return parsed;
        }
        if (text.empty()) break;
    }
    return parsed;
}

std::string ScriptFailure::Message() const {
    return "script line " + std::to_string(line) + ": expected " + expected + ", found " + found;
}
