// Fuzzes the reader of the game's own saved game of level results (services/progress_save.h).
//
// Every input is the saved game's data as a service would hand it over. The reader must never
// crash; what it accepts holds only valid levels, each once and in order, and writes back to the
// same levels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/base/log.h"
#include "services/progress_save.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Log::Capture quiet;
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto read = ProgressRecordFromBytes(bytes);
    if (!read) return 0;
    std::int32_t previous = 0;
    for (const StageManager::Level& level : *read) {
        if (level.id <= previous || level.id > 48) std::abort();
        if (level.starsCollected < 0 || level.starsCollected > 3 || level.attempts < 1) std::abort();
        if (level.difficulty != StageManager::Difficulty::EASY &&
            level.difficulty != StageManager::Difficulty::NORMAL)
            std::abort();
        previous = level.id;
    }
    const std::string text = ProgressRecordToJson(*read);
    const auto again = ProgressRecordFromBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (!again || *again != *read) std::abort();
    return 0;
}
