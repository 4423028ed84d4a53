// The C++20 stand-ins of cmake/web/compat/ against what the standard asks of them. Built for the
// desktop it checks the standard library's own (and so the table); built for the web, the
// stand-ins. Prints each failure and ends non-zero on any.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/atomic_shared_ptr.h"
#include "compat/bit_cast.h"
#include "compat/coroutine.h"
#include "compat/from_chars.h"

namespace {
// Raised only through Check and read by main, which makes it the exit status, so one failure does
// not stop the checks after it.
int failures = 0;

void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
}

// --- from_chars ----------------------------------------------------------------------------------
struct Case {
    // A row holds the text and all three results expected of it. A refused text expects length 0
    // and an untouched value; one out of range still counts its characters, so "1e400" expects 5
    // with the value left alone.
    const char* text;
    std::chars_format format;
    std::errc error;
    int length;  // characters read
    double value;
};

// No row expects -7 from a successful read, so a reader that writes to the value on failure is
// noticed.
constexpr double kUntouched = -7.0;  // what the value holds before the call
constexpr double kInf = HUGE_VAL;
constexpr auto kGeneral = std::chars_format::general;
constexpr auto kFixed = std::chars_format::fixed;
constexpr auto kScientific = std::chars_format::scientific;
constexpr auto kHex = std::chars_format::hex;
// A value-initialised errc is zero, which is how from_chars reports success.
constexpr std::errc kOk{};
constexpr std::errc kInvalid = std::errc::invalid_argument;
constexpr std::errc kRange = std::errc::result_out_of_range;

// The reader takes the longest valid prefix and ignores the rest: "123.456e-2abc" stops after 10
// characters, and "1e" gives 1 because an exponent without digits is not part of the number. A
// "0x" prefix is never accepted, even in hex, so "0x10" reads just the "0". The scientific format
// requires an exponent, while fixed stops before one.
const Case kDoubles[] = {
    {"1.5", kGeneral, kOk, 3, 1.5},
    {"-0.25", kGeneral, kOk, 5, -0.25},
    {"0.1", kGeneral, kOk, 3, 0.1},
    {"0.30000000000000004", kGeneral, kOk, 19, 0.30000000000000004},
    {"1.7976931348623157e308", kGeneral, kOk, 22, 1.7976931348623157e308},
    {"4.9e-324", kGeneral, kOk, 8, 4.9e-324},
    {"1e10", kGeneral, kOk, 4, 1e10},
    {"1E-3", kGeneral, kOk, 4, 1e-3},
    {".5", kGeneral, kOk, 2, 0.5},
    {"5.", kGeneral, kOk, 2, 5.0},
    {"123.456e-2abc", kGeneral, kOk, 10, 1.23456},
    {"1,5", kGeneral, kOk, 1, 1.0},
    {"1e", kGeneral, kOk, 1, 1.0},
    {"1e+", kGeneral, kOk, 1, 1.0},
    {"0x1p3", kGeneral, kOk, 1, 0.0},
    {"007", kGeneral, kOk, 3, 7.0},
    {"inf", kGeneral, kOk, 3, kInf},
    {"-Infinity", kGeneral, kOk, 9, -kInf},
    {"infinit", kGeneral, kOk, 3, kInf},
    {"1e400", kGeneral, kRange, 5, kUntouched},
    {"-1e400", kGeneral, kRange, 6, kUntouched},
    {"1e-400", kGeneral, kRange, 6, kUntouched},
    {"", kGeneral, kInvalid, 0, kUntouched},
    {" 1", kGeneral, kInvalid, 0, kUntouched},
    {"+1", kGeneral, kInvalid, 0, kUntouched},
    {"-", kGeneral, kInvalid, 0, kUntouched},
    {".", kGeneral, kInvalid, 0, kUntouched},
    {"e5", kGeneral, kInvalid, 0, kUntouched},
    {"in", kGeneral, kInvalid, 0, kUntouched},
    {"1e5", kFixed, kOk, 1, 1.0},
    {"2.5", kFixed, kOk, 3, 2.5},
    {"1.5e1", kScientific, kOk, 5, 15.0},
    {"1.5", kScientific, kInvalid, 0, kUntouched},
    {"1.8p1", kHex, kOk, 5, 3.0},
    {"ff", kHex, kOk, 2, 255.0},
    {"-A.8", kHex, kOk, 4, -10.5},
    {"0x10", kHex, kOk, 1, 0.0},
};

void CheckDoubles() {
    for (const Case& c : kDoubles) {
        // Set again for each row; otherwise the result of the row before would hide a write on
        // failure.
        double value = kUntouched;
        const std::size_t size = std::strlen(c.text);
        auto [end, error] = std::from_chars(c.text, c.text + size, value, c.format);
        const std::string what = std::string("from_chars(\"") + c.text + "\") ";
        Check(error == c.error, what + "error " + std::to_string(static_cast<int>(error)));
        Check(end - c.text == c.length, what + "read " + std::to_string(end - c.text));
        // Comparing bits also tells 0.0 from -0.0, which == would not. The message prints six
        // decimals, so a tiny value such as 4.9e-324 shows there as 0.000000.
        Check(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(c.value),
              what + "gave " + std::to_string(value));
    }
    // NaN has no place in the table: it equals nothing, and its bits may differ between libraries.
    // Reading *end is allowed because each text is a literal ending in NUL, and finding that NUL
    // shows the whole text was read.
    for (const char* text : {"nan", "-nan", "nan(123)", "NaN(abc_1)"}) {
        double value = 0;
        auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
        Check(error == kOk && *end == '\0' && std::isnan(value), std::string("from_chars(\"") + text + "\")");
    }
    // Without the closing parenthesis the bracketed part does not count, so the match falls back
    // to the three characters of "nan".
    const char* open = "nan(12";
    double value = 0;
    Check(std::from_chars(open, open + 6, value).ptr == open + 3 && std::isnan(value),
          "from_chars(\"nan(12\")");
    // The end of the range is the end: digits past it are not read.
    const char* longer = "12345";
    Check(std::from_chars(longer, longer + 2, value).ptr == longer + 2 && value == 12.0,
          "from_chars of a part");
}

void CheckFloats() {
    float value = -7.0f;
    const char* tenth = "0.1";
    // 0x3DCCCCCD is the float nearest to 0.1.
    Check(std::from_chars(tenth, tenth + 3, value).ec == kOk &&
              std::bit_cast<std::uint32_t>(value) == 0x3DCCCCCDu,
          "from_chars(\"0.1\") as float");
    // Rounded once, from the text, not through a double.
    const char* twice = "1.00000005960464477550";
    // The text lies just above 1 + 2^-24, the midpoint between 1.0f and the next float, so it must
    // round up to 0x3F800001. A double would first round it to the midpoint itself, and the tie
    // would then go to even, giving 0x3F800000.
    Check(std::from_chars(twice, twice + std::strlen(twice), value).ec == kOk &&
              std::bit_cast<std::uint32_t>(value) == 0x3F800001u,
          "from_chars of a float halfway case");
    const char* big = "3.5e38";
    value = -7.0f;
    // 3.5e38 fits a double but is above the largest float, about 3.4028e38, so narrowing a double
    // result would give infinity instead of the range error.
    Check(std::from_chars(big, big + 6, value).ec == kRange && value == -7.0f,
          "from_chars(\"3.5e38\") as float");
}

// --- bit_cast ------------------------------------------------------------------------------------
void CheckBitCast() {
    // As static_asserts these also require bit_cast to work in constant expressions, which a plain
    // memcpy could not do.
    static_assert(std::bit_cast<std::uint32_t>(1.0f) == 0x3F800000u);
    static_assert(std::bit_cast<float>(0x40490FDBu) == 3.14159274f);
    Check(std::bit_cast<std::uint64_t>(-0.0) == 0x8000000000000000u, "bit_cast(-0.0)");
}

// --- atomic<shared_ptr> --------------------------------------------------------------------------
void CheckAtomicSharedPtr() {
    using List = std::vector<int>;
    std::atomic<std::shared_ptr<const List>> list;
    Check(!list.load(), "an empty atomic shared_ptr");
    // The compare-and-swap loop the game's events update their subscribers with.
    for (int i = 1; i <= 3; ++i) {
        // Loaded once per update: a failed exchange writes the current list into seen, so the next
        // try starts from fresh contents. On the first update seen is null and the copy starts
        // empty.
        std::shared_ptr<const List> seen = list.load();
        for (;;) {
            auto next = std::make_shared<List>(seen ? *seen : List{});
            next->push_back(i);
            // The weak form may fail for no reason even on one thread, so it needs the loop. Each
            // try builds a new list, as the pointer was moved away and a published list is never
            // changed.
            if (list.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) break;
        }
    }
    Check(*list.load() == List{1, 2, 3}, "three updates");
    // The exchange compares pointers, not contents, so this separate list cannot match the one
    // held.
    std::shared_ptr<const List> stale = std::make_shared<const List>(List{9});
    const auto now = list.load();
    Check(!list.compare_exchange_strong(stale, std::make_shared<const List>()),
          "an exchange from a stale list");
    Check(stale == now, "a failed exchange hands back the list held");
    auto old = list.exchange(std::make_shared<const List>(List{4}));
    Check(old == now && *list.load() == List{4}, "exchange");
    list.store(nullptr);
    Check(!list.load(), "store");
}

// --- coroutines ----------------------------------------------------------------------------------
// A routine that yields the numbers it is given, one per resume.
struct Steps {
    struct promise_type {
        int value = 0;
        // Steps has no destructor, so whoever holds the handle must call destroy once; copies of
        // Steps share the same frame.
        Steps get_return_object() { return Steps{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Nothing of the body runs before the first resume, not even the construction of its
        // locals.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Staying suspended at the end keeps the frame alive, so done() and destroy() remain valid
        // after the body has finished.
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(int v) {
            value = v;
            return {};
        }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

// The flag is held by reference inside the frame, so the caller's bool must outlive the routine.
Steps Count(int n, bool& destroyed) {
    struct Mark {
        bool& destroyed;
        // Runs when the body ends, before the final suspension, or when destroy() is called on a
        // frame waiting at co_yield.
        ~Mark() { destroyed = true; }
    } mark{destroyed};
    for (int i = 1; i <= n; ++i) co_yield i * 10;
}

void CheckCoroutines() {
    bool destroyed = false;
    Steps steps = Count(3, destroyed);
    std::vector<int> seen;
    // done() is tested before the promise is read, so the fourth resume, which runs off the end,
    // adds no value. Resuming once more after that would be undefined.
    for (steps.handle.resume(); !steps.handle.done(); steps.handle.resume())
        seen.push_back(steps.handle.promise().value);
    Check(seen == std::vector<int>{10, 20, 30}, "a routine's steps");
    std::coroutine_handle<> any = steps.handle;
    Check(any == std::coroutine_handle<>::from_address(steps.handle.address()) && any.done(),
          "a handle of any promise");
    Check(std::coroutine_handle<Steps::promise_type>::from_promise(steps.handle.promise()) == steps.handle,
          "a handle from its promise");
    steps.handle.destroy();
    Check(destroyed, "destroying a finished routine ends its locals");

    destroyed = false;
    Steps early = Count(5, destroyed);
    // One resume is needed so that the local exists: destroying the frame before it would leave
    // the flag false.
    early.handle.resume();
    early.handle.destroy();
    Check(destroyed, "destroying a suspended routine ends its locals");

    std::coroutine_handle<> noop = std::noop_coroutine();
    // Resuming the no-op routine does nothing and it never counts as done, so this may be repeated
    // freely.
    noop.resume();
    Check(noop && !noop.done(), "the no-op routine");
}
}  // namespace

int main() {
    CheckDoubles();
    CheckFloats();
    CheckBitCast();
    CheckAtomicSharedPtr();
    CheckCoroutines();
    std::printf("compat_check: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
