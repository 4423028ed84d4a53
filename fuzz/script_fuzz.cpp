// Feeds arbitrary text to the script parser: it names a bad line or parses, never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedScript parsed = ParseScript(text);
    if (parsed.error && parsed.error->line < 1) std::abort();
    for (const ScriptCommand& c : parsed.commands)
        if (c.line < 1 || c.number < 0) std::abort();
    return 0;
}
