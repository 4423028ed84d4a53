// The memory benchmark's reference: SDL alone opening a window with a renderer as the game's backend
// opens them, in a program that links nothing else. Prints "RSS_KB PEAK_KB".
#include <cstdio>

#include "platform/sdl/bare_window.h"
#include "resident.h"

int main() {
    if (!ChooseVideoDriver()) return 1;
    BareWindow window;
    if (!window.Open(SdlBackendOptions{})) return 1;
    const Resident r = OwnResident();
    std::printf("%ld %ld\n", r.rssKb, r.peakKb);
    return 0;
}
