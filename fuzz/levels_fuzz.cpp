// Feeds arbitrary text to the levels file reader: it loads or gives one error line, never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/levels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LevelsLoad load = ParseLevels(text);
    if (!load.Ok() && load.error.find('\n') != std::string::npos) std::abort();
    return 0;
}
