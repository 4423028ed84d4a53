/*
 * Supplies what saving progress needs around the data itself: a readable time stamp, the length of
 * the session, a check of raw bytes and the running game's stage model. The functions keep no
 * state of their own, and those that ask the engine answer with zero or null when there is none.
 */
#include "services/saved_game_meta.h"

#include <cmath>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "core/game_master.h"
#include "platform/engine/engine.h"

std::string LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown user locale keeps the classic form.
    }
    out << std::put_time(&local, "%x %X");
    return out.str();
}

std::chrono::seconds SecondsSinceLaunch() {
    if (!Engine::HasCurrent()) return std::chrono::seconds(0);
    const double seconds = Engine::Current().SecondsSinceLaunch();
    // Written as a negation so that NaN is caught too, since converting it to an integer is
    // undefined. Otherwise fractions are dropped: 12.9 gives 12.
    if (!(seconds > 0)) return std::chrono::seconds(0);
    return std::chrono::seconds(static_cast<std::int64_t>(std::floor(seconds)));
}

bool IsUtf8(const std::vector<std::uint8_t>& bytes) {
    // Smallest code point allowed for each sequence length, indexed by that length; the first two
    // entries are never used. The bytes C0 AF decode to 0x2F in two bytes, below 0x80, and are
    // refused as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t point = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the data, before the loop reads past it.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

StageManager* RunningStages() {
    if (!Engine::HasCurrent() || !Engine::Current().FindObjectOfType<GameMaster>()) return nullptr;
    GameMaster* hub = GameMaster::Instance();
    return hub ? hub->stageManager : nullptr;
}
