#include "platform/sdl/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapTrim::EndFrame() {
    if (++frame_ % kFrames != 0) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
