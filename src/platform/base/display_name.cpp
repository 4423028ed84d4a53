/*
 * Decides whether a name may be shown to other players, and separately trims white space from
 * typed text. The check decodes the bytes strictly, composes them to NFC, examines each code point
 * and finally tests the name as a whole. The first failure returns an empty name with its reason.
 * Success returns the composed text, whose bytes can differ from the input. The check refuses
 * spaces at the ends, so a caller that wants to tolerate them has to trim first.
 */
#include "platform/base/display_name.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/base/utf8.h"

namespace {

bool IsSpace(char32_t c) {
    // Tabs and line breaks are controls by category, not space separators, so they have to be
    // listed by hand.
    return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

bool IsVariationSelector(char32_t c) {
    // These are default-ignorable, yet they choose the look of the character before them, as
    // U+FE0F does after an emoji, so CharacterProblem spares them. IsVisible does not count them.
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

/// Why the character may not be in a name, or nothing.
const char* CharacterProblem(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return "the name holds a control character or a line break";
        case UTF8PROC_CATEGORY_CF:
            return "the name holds an invisible formatting character";
        case UTF8PROC_CATEGORY_CO:
            return "the name holds a private-use character";
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_CS:
            return "the name holds an unassigned character or a non-character";
        default:
            break;
    }
    // Fillers that draw nothing (the Hangul fillers, say) are letters by category.
    if (utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable && !IsVariationSelector(c))
        return "the name holds an invisible character";
    return nullptr;
}

/// Whether the character shows something by itself: a letter, digit, sign or symbol.
bool IsVisible(char32_t c) {
    // Its category is a symbol, so the switch below would count it as visible.
    if (c == 0x2800) return false;  // the blank Braille pattern
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
        case UTF8PROC_CATEGORY_SM:
        case UTF8PROC_CATEGORY_SC:
        case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_SO:
            return true;
        // Spaces and combining marks end here, so a name made only of them is refused.
        default:
            return false;
    }
}

/// The text in NFC; nothing when it is not UTF-8.
std::optional<std::string> Composed(std::string_view text) {
    utf8proc_uint8_t* mapped = nullptr;
    // Without the null-terminated option utf8proc goes by the length given, so the view needs no
    // closing zero.
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
        &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // The library allocates the result with malloc, so free must release it. Taking ownership
    // before the length test covers both returns.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
    if (length < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

}  // namespace

DisplayName CheckDisplayName(std::string_view name) {
    DisplayName checked;
    // Our own reader first: it refuses overlong forms and surrogates, and NUL is a control.
    for (std::size_t at = 0; at < name.size();)
        if (!NextCodePoint(name, at)) return {"", "the name is not UTF-8"};
    auto composed = Composed(name);
    if (!composed) return {"", "the name is not UTF-8"};
    std::size_t characters = 0;
    bool visible = false;
    char32_t first = 0, last = 0;
    for (std::size_t at = 0; at < composed->size();) {
        // The composed text is valid UTF-8, so the result is used without a test. The call also
        // moves at forward, which is the loop's only step.
        const char32_t c = *NextCodePoint(*composed, at);
        if (const char* problem = CharacterProblem(c)) return {"", problem};
        if (characters++ == 0) first = c;
        last = c;
        visible = visible || IsVisible(c);
    }
    if (characters == 0) return {"", "the name is empty"};
    // Counting follows composition: an e with a separate acute accent (U+0301) becomes one code
    // point and counts once.
    if (characters > kDisplayNameCharacters) return {"", "the name is longer than 24 characters"};
    if (IsSpace(first) || IsSpace(last)) return {"", "the name begins or ends with a space"};
    if (!visible) return {"", "the name has nothing to see: only spaces, marks or invisible characters"};
    checked.name = std::move(*composed);
    return checked;
}

std::string_view TrimDisplayName(std::string_view typed) {
    // From the front: whole characters while they are spaces.
    for (std::size_t at = 0, before = 0; at < typed.size(); before = at) {
        const auto c = NextCodePoint(typed, at);
        if (!c || !IsSpace(*c)) {
            // NextCodePoint has already moved at past this character, so before marks its start.
            // For two spaces and "ab", before is 2 when the a is read, and "ab" remains. Bytes
            // that do not decode also stop the trimming and are left in place.
            typed.remove_prefix(before);
            break;
        }
        if (at == typed.size()) return {};
    }
    // From the back: step to each character's lead byte.
    while (!typed.empty()) {
        std::size_t lead = typed.size() - 1;
        // A UTF-8 character has at most four bytes, so this steps back over three continuation
        // bytes at most. For U+3000, bytes E3 80 80, it steps back two.
        while (lead > 0 && typed.size() - lead < 4 &&
               (static_cast<unsigned char>(typed[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t at = lead;
        const auto c = NextCodePoint(typed, at);
        // The decoded character must end exactly at the end of the text. Otherwise a space
        // followed by a stray continuation byte would be removed along with that byte.
        if (!c || at != typed.size() || !IsSpace(*c)) break;
        typed.remove_suffix(typed.size() - lead);
    }
    return typed;
}
