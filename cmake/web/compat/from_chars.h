// std::from_chars for float and double (C++17, <charconv>), where the standard library has only
// the integer ones: the browser toolchain's libc++ does. What the standard one accepts is matched
// here, no more: an optional minus, digits with an optional point, an optional exponent, or inf,
// infinity, nan and nan(...); no leading blank, plus sign or 0x. The matched text is then read by
// strtod, which is exact and, in that libc, knows no locale but the C one.
#pragma once

#include <charconv>

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {
namespace from_chars_detail {
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsHexDigit(char c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline bool IsNanChar(char c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}

/// Whether [first, last) starts with word, letters in either case.
inline bool StartsWithWord(const char* first, const char* last, const char* word) {
    const size_t n = strlen(word);
    if (static_cast<size_t>(last - first) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((first[i] | 0x20) != word[i]) return false;
    return true;
}

/// Where the number at first ends under fmt, or first when none starts there.
inline const char* Match(const char* first, const char* last, chars_format fmt, bool& special) {
    const char* p = first;
    special = false;
    if (p != last && *p == '-') ++p;
    if (StartsWithWord(p, last, "infinity")) return special = true, p + 8;
    if (StartsWithWord(p, last, "inf")) return special = true, p + 3;
    if (StartsWithWord(p, last, "nan")) {
        special = true;
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && IsNanChar(*q)) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        return p;
    }
    const bool hex = fmt == chars_format::hex;
    auto digit = hex ? IsHexDigit : IsDigit;
    const char* digits = p;
    while (p != last && digit(*p)) ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && digit(*p)) ++p;
        any = any || p != fraction;
    }
    if (!any) return first;
    const bool scientific = (static_cast<int>(fmt) & static_cast<int>(chars_format::scientific)) != 0;
    const bool fixed = (static_cast<int>(fmt) & static_cast<int>(chars_format::fixed)) != 0;
    const char mark = hex ? 'p' : 'e';
    if (p != last && (*p | 0x20) == mark && (scientific || hex)) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && IsDigit(*q)) ++q;
        if (q != exponent) return q;
    }
    // Scientific alone asks for the exponent; fixed and general go without one.
    if (!hex && scientific && !fixed) return first;
    return p;
}

template <class T>
from_chars_result Parse(const char* first, const char* last, T& value, chars_format fmt) {
    bool special = false;
    const char* end = Match(first, last, fmt, special);
    if (end == first) return {first, errc::invalid_argument};
    string text(first, end);
    if (fmt == chars_format::hex && !special) {
        // strtod reads hexadecimal with its prefix, after the sign.
        text.insert(text[0] == '-' ? 1 : 0, "0x");
    }
    errno = 0;
    char* stop = nullptr;
    const T parsed = sizeof(T) == sizeof(float) ? strtof(text.c_str(), &stop) : strtod(text.c_str(), &stop);
    // Too large, or so small that nothing but zero is left of it: out of range, value untouched.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}
}  // namespace from_chars_detail

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return from_chars_detail::Parse(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return from_chars_detail::Parse(first, last, value, fmt);
}
}  // namespace std
#endif
