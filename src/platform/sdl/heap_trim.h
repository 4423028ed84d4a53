// Giving back to the system the memory a window's frames freed: a GL driver on the CPU frees large
// blocks after drawing, which the allocator would otherwise keep resident for the rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>

/// Keeps large blocks out of the heap, and once in a while, between frames, returns the freed pages
/// of the heap to the system.
class HeapTrim {
public:
    /// Fixes the allocator's large-block size at kLargeBlock for the rest of the run.
    HeapTrim();

    /// Called once a drawn frame; trims every kFrames frames, so each trim has little to do.
    void EndFrame();

    static constexpr std::uint64_t kFrames = 300;          // five seconds at 60 frames a second
    // Above the blocks the driver takes and gives back every frame: at the allocator's own first
    // choice, 128 KiB, the menu's frames would map and unmap them each time and take three times
    // the CPU.
    static constexpr std::size_t kLargeBlock = 1024 * 1024;

private:
    std::uint64_t frame_ = 0;
};
