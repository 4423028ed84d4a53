// Feeds arbitrary bytes to the replay reader, as a whole file and, with its length and checksum
// made right, as a file's body: it reads a replay or refuses with a reason, never crashes. A replay
// that reads writes back to the same replay; a short one is also flown, which may only end or not.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "replay/replay.h"
#include "replay/replay_run.h"

namespace {

constexpr std::string_view kHead("SKYRPLAY\x01", 9);

std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Append32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

/// The bytes as the body of a file whose header and checksum are right.
std::string AsBody(std::string_view bytes) {
    // A whole file in the corpus gives its own body.
    if (bytes.substr(0, kHead.size()) == kHead && bytes.size() >= kHead.size() + 8)
        bytes = bytes.substr(kHead.size() + 4, bytes.size() - kHead.size() - 8);
    std::string file(kHead);
    Append32(file, static_cast<std::uint32_t>(bytes.size()));
    file.append(bytes);
    Append32(file, Crc32(file));
    return file;
}

void Check(std::string_view bytes) {
    ReplayRead read = ReadReplay(bytes);
    if (!read.replay) {
        if (read.error == ReplayError::None || read.message.empty()) std::abort();
        return;
    }
    ReplayRead again = ReadReplay(WriteReplay(*read.replay));
    if (!again.replay || !(*again.replay == *read.replay)) std::abort();
    if (read.replay->ending.frames <= 240 && read.replay->random.draws <= 100'000) {
        ReplayRun run(std::make_shared<const Replay>(std::move(*read.replay)), /*anyBuild=*/true);
        run.FlyToEnd();
        if (!run.Over()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Log::Quiet quiet;  // the flights' own log lines
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(AsBody(bytes));
    return 0;
}
