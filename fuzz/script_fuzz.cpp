// Feeds arbitrary text to the script parser: it names a bad line or parses, never crashes; a
// message quotes at most a short excerpt, and every repeat is paired with its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedScript parsed = ParseScript(text);
    if (parsed.error) {
        if (parsed.error->line < 1) std::abort();
        // One quoted excerpt of kExcerptLength characters of at most 4 bytes, and the words around it.
        if (parsed.error->message.size() > 4 * kExcerptLength + 200) std::abort();
        return 0;
    }
    using Kind = ScriptCommand::Kind;
    for (std::size_t i = 0; i < parsed.commands.size(); ++i) {
        const ScriptCommand& c = parsed.commands[i];
        if (c.line < 1 || c.number < 0) std::abort();
        if (c.kind == Kind::Repeat || c.kind == Kind::End) {
            if (c.end >= parsed.commands.size()) std::abort();
            const ScriptCommand& other = parsed.commands[c.end];
            if (other.end != i || other.kind != (c.kind == Kind::Repeat ? Kind::End : Kind::Repeat))
                std::abort();
            if ((c.kind == Kind::Repeat) != (c.end > i)) std::abort();
        }
    }
    return 0;
}
