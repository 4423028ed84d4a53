/*
 * Turns a saved game into the highest progress score it can account for. OpenLevelsOf reduces the
 * JSON record to three clamped counts, and ProgressBound sums the best points of the levels they
 * open.
 */
#include "server/check/progress_bound.h"

#include <algorithm>
#include <string_view>

#include "platform/base/json.h"

namespace {

constexpr std::int32_t kLevelsPerStage = 16;
constexpr std::int64_t kBestPointsPerLevelNumber = 149;  // (150 - 1 attempt) at NORMAL
constexpr const char* kCountMembers[] = {"levelsUnlocked", "levels2Unlocked", "levels3Unlocked"};

}  // namespace

OpenLevels OpenLevelsOf(const std::optional<Bytes>& savedGame) {
    const OpenLevels fresh{1, 0, 0};
    if (!savedGame) return fresh;
    const std::string_view text(reinterpret_cast<const char*>(savedGame->data()), savedGame->size());
    const auto record = ParseJson(text);
    if (!record || !record->is_object()) return fresh;
    OpenLevels open{0, 0, 0};
    for (std::size_t stage = 0; stage < open.size(); ++stage) {
        const auto member = record->find(kCountMembers[stage]);
        if (member == record->end()) continue;  // the game reads a missing count as 0
        // One bad count discards the whole record, including counts already read from it, and
        // leaves level 1 alone open.
        if (!member->is_number_integer()) return fresh;
        // As the game reads it: a count below 0 or past 32 bits makes the record unreadable.
        if (member->is_number_unsigned()
                ? member->get<std::uint64_t>() > INT32_MAX
                : member->get<std::int64_t>() < 0 || member->get<std::int64_t>() > INT32_MAX)
            return fresh;
        // A count past the stage's end is cut, not refused: 20 becomes 16.
        open[stage] =
            static_cast<std::int32_t>(std::min<std::int64_t>(member->get<std::int64_t>(), kLevelsPerStage));
    }
    open[0] = std::max(open[0], 1);
    return open;
}

std::int64_t ProgressBound(const OpenLevels& open) {
    std::int64_t bound = 0;
    for (std::size_t stage = 0; stage < open.size(); ++stage) {
        // Levels are numbered on across stages, so index 1 starts at level 17. Counts {16, 1, 0}
        // give 149 x (136 + 17) = 22,797.
        const std::int64_t first = static_cast<std::int64_t>(stage) * kLevelsPerStage + 1;
        for (std::int64_t level = first; level < first + open[stage]; ++level)
            bound += kBestPointsPerLevelNumber * level;
    }
    return bound;
}
