// Giving back to the system the memory a window's frames freed: a GL driver on the CPU frees large
// blocks after drawing, which the allocator would otherwise keep resident for the rest of the run.
#pragma once

#include <cstdint>

/// Once in a while, between frames, returns the freed pages of the heap to the system.
class HeapTrim {
public:
    /// Called once a drawn frame; trims every kFrames frames, so each trim has little to do.
    void EndFrame();

    static constexpr std::uint64_t kFrames = 300;  // five seconds at 60 frames a second

private:
    std::uint64_t frame_ = 0;
};
