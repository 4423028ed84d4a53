// Writes the game's icon into a desktop icon theme's folders at build time, from the same picture
// the window shows:
//   write_icons THEME_DIR SIZE...    writes THEME_DIR/SIZExSIZE/apps/skyrocket.png for each SIZE
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "content/sprites.h"
#include "platform/base/image.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: write_icons THEME_DIR SIZE...\n";
        return 2;
    }
    const std::filesystem::path theme = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view text = argv[i];
        int size = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        // from_chars stops at the first character that is no digit, so the test of `end` refuses
        // "48x", while `ec` catches an empty argument or a number too large for int. The sizes are
        // handled one by one: those before a bad one are already written.
        if (ec != std::errc{} || end != text.data() + text.size() || size < 1 || size > 1024) {
            std::cerr << "write_icons: " << text << " is not an icon size\n";
            return 2;
        }
        const auto folder = theme / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        const auto png = EncodePng(*Sprites::Icon(size));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::ofstream out(folder / "skyrocket.png", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The error of create_directories is not read, because a missing folder leaves the stream
        // failed from its opening and shows here. The flush comes before the test since a full
        // disk may only show once the buffer is written out.
        if (png.empty() || !out.flush()) {
            std::cerr << "write_icons: cannot write " << (folder / "skyrocket.png").string() << "\n";
            return 1;
        }
    }
    return 0;
}
