#include "platform/sdl/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

HeapTrim::HeapTrim() {
#if defined(__GLIBC__)
    // Left to itself, the allocator raises its large-block size to that of each large block freed
    // (the driver's textures and buffers), up to megabytes; the blocks freed later stay in the
    // arena of the thread that made them, where a trim does not reach them. Fixed, a large block
    // goes back to the system the moment it is freed.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kLargeBlock));
#endif
}

void HeapTrim::EndFrame() {
    if (++frame_ % kFrames != 0) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
