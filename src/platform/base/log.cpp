/*
 * Passes log lines through one spdlog logger to a changing set of sinks: the console, files and
 * in-memory captures. Information, warnings and errors meet in Write, the first two only when no
 * Quiet is open on the calling thread. Sinks join and leave the logger's own list, which spdlog
 * does not lock, so that must not overlap with logging on another thread.
 */
#include "platform/base/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace Log {

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
    explicit Sink(Keep keep) : keep(keep) {}

    const Keep keep;
    std::vector<Entry> entries;
    std::unordered_set<std::string> seen;  // Distinct: the level's letter and the text of each entry kept

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Critical entries count as errors, and anything below a warning as information.
        Level level = msg.level >= spdlog::level::err    ? Level::Error
                      : msg.level == spdlog::level::warn ? Level::Warning
                                                         : Level::Info;
        std::string text(msg.payload.data(), msg.payload.size());
        // The level's number picks the letter, so the string must follow the order of Level. A
        // warning "x" is remembered as "wx" and an error "x" as "ex", so both are kept.
        if (keep == Keep::Distinct && !seen.insert("iwe"[static_cast<int>(level)] + text).second) return;
        entries.push_back({level, std::move(text)});
    }
    void flush_() override {}
};

namespace {

std::shared_ptr<spdlog::sinks::sink> gConsole;
// A count rather than a flag, so that closing an inner scope leaves the outer one in force.
thread_local int tQuiet = 0;  // Quiet scopes open on this thread

spdlog::logger& Logger() {
    // Built on first use without sinks, so entries go nowhere until one is added.
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = std::make_shared<spdlog::logger>("skyrocket");
        l->set_level(spdlog::level::info);
        l->flush_on(spdlog::level::info);
        return l;
    }();
    return *logger;
}

void Write(spdlog::level::level_enum level, std::string_view text) {
    // The text is an argument, not the format, so braces in it are printed as they stand.
    Logger().log(level, "{}", text);
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink, const char* pattern) {
    sink->set_pattern(pattern);
    Logger().sinks().push_back(std::move(sink));
}

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    auto& sinks = Logger().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

}  // namespace

void Info(std::string_view text) {
    if (tQuiet == 0) Write(spdlog::level::info, text);
}
void Warning(std::string_view text) {
    if (tQuiet == 0) Write(spdlog::level::warn, text);
}

Quiet::Quiet() { ++tQuiet; }
Quiet::~Quiet() { --tQuiet; }
void Error(std::string_view text) { Write(spdlog::level::err, text); }

bool ToFile(const std::string& path) {
    try {
        // The sink opens its file before AddSink runs, so a failure leaves the logger's list as it
        // was.
        AddSink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path), "[%l] %v");
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

void ToConsole(bool on) {
    if (on && !gConsole) {
        gConsole = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        AddSink(gConsole, "[%l] %v");
    } else if (!on && gConsole) {
        RemoveSink(gConsole);
        gConsole.reset();
    }
    // Undoes a narrower level left by the other overload, even when the console was already on.
    if (gConsole) gConsole->set_level(spdlog::level::trace);
}

void ToConsole(Level from) {
    // This must come first: it makes sure gConsole exists and resets its level, which the next
    // statement then narrows.
    ToConsole(true);
    gConsole->set_level(from == Level::Error     ? spdlog::level::err
                        : from == Level::Warning ? spdlog::level::warn
                                                 : spdlog::level::trace);
}

Capture::Capture(Keep keep) : sink_(std::make_shared<Sink>(keep)) { AddSink(sink_, "%v"); }
Capture::~Capture() { RemoveSink(sink_); }

const std::vector<Entry>& Capture::Entries() const { return sink_->entries; }

bool Capture::Contains(std::string_view text) const {
    return std::any_of(sink_->entries.begin(), sink_->entries.end(),
                       [&](const Entry& e) { return e.text == text; });
}

std::vector<std::string> Capture::Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : sink_->entries) texts.push_back(e.text);
    return texts;
}

void Capture::Clear() {
    sink_->entries.clear();
    // If seen were kept, a Distinct capture would go on dropping texts that are no longer in
    // entries.
    sink_->seen.clear();
}

}  // namespace Log
