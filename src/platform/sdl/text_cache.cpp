#include "platform/sdl/text_cache.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/log.h"

namespace {

constexpr int kMinPixels = 8;
constexpr std::uint64_t kUnusedFrames = 300;

/// The font files, read once for the whole run.
struct FontFiles {
    std::vector<char> regular, bold;
};

std::vector<char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The first font file named `name` under the system's font folder, else any with `hint` in its
/// name, else any TrueType file.
std::filesystem::path SearchFonts(const std::string& name, const std::string& hint) {
    const std::filesystem::path root = "/usr/share/fonts";
    std::filesystem::path hinted, any;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".ttf") continue;
        const std::string file = it->path().filename().string();
        if (file == name) return it->path();
        if (hinted.empty() && file.find(hint) != std::string::npos) hinted = it->path();
        if (any.empty()) any = it->path();
    }
    return hinted.empty() ? any : hinted;
}

std::vector<char> LoadFont(const std::string& name, const std::string& hint) {
    const std::filesystem::path known = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
    std::vector<char> bytes = ReadFile(known);
    if (!bytes.empty()) return bytes;
    const std::filesystem::path found = SearchFonts(name, hint);
    if (!found.empty()) bytes = ReadFile(found);
    if (!bytes.empty()) Log::Warning("font " + name + " not found; using " + found.string());
    return bytes;
}

const FontFiles& Fonts() {
    static const FontFiles files = [] {
        FontFiles f;
        f.regular = LoadFont("DejaVuSans.ttf", "Sans");
        f.bold = LoadFont("DejaVuSans-Bold.ttf", "Bold");
        if (f.bold.empty()) f.bold = f.regular;
        if (f.regular.empty()) Log::Error("no font found: texts are not drawn (install fonts-dejavu-core)");
        return f;
    }();
    return files;
}

std::uint64_t Hash(std::string_view text, int pixels, bool bold, int align, int boxWidth, int boxHeight) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (char c : text) mix(static_cast<unsigned char>(c));
    mix(static_cast<std::uint64_t>(pixels) << 1 | (bold ? 1u : 0u));
    mix(static_cast<std::uint64_t>(align));
    mix(static_cast<std::uint64_t>(boxWidth) << 32 | static_cast<std::uint32_t>(boxHeight));
    return h;
}

int WrappedAlign(TextAlign align) {
    switch (align) {
        case TextAlign::Left:
            return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlign::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlign::Center:
            break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) Log::Error(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
}

TextCache::~TextCache() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.image.texture);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::Font(int pixels, bool bold) {
    const int key = pixels * 2 + (bold ? 1 : 0);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = nullptr;
    const std::vector<char>& bytes = bold ? Fonts().bold : Fonts().regular;
    if (ttfReady_ && !bytes.empty()) {
        font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, pixels);
        if (!font) Log::Error(std::string("cannot open the font: ") + TTF_GetError());
    }
    fonts_.emplace(key, font);  // a failure is remembered too, so it is reported once
    return font;
}

TextImage TextCache::Get(std::string_view text, const TextStyle& style, float scale, float boxWidth,
                         float boxHeight) {
    if (text.empty() || scale <= 0) return {};
    const int pixels =
        std::max(kMinPixels, static_cast<int>(std::lround(static_cast<float>(style.fontSize) * scale)));
    const int w = std::max(1, static_cast<int>(std::lround(boxWidth)));
    const int h = std::max(1, static_cast<int>(std::lround(boxHeight)));
    const int align = static_cast<int>(style.align);
    const std::uint64_t key = Hash(text, pixels, style.bold, align, w, h);
    auto [first, last] = entries_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        Entry& e = it->second;
        if (e.text == text && e.fontPixels == pixels && e.bold == style.bold && e.align == align &&
            e.boxWidth == w && e.boxHeight == h) {
            e.lastUsed = frame_;
            return e.image;
        }
    }
    if (entries_.size() >= kMaxEntries) EvictOldest();
    Entry entry;
    entry.text = std::string(text);
    entry.image = Render(text, style, pixels, w, h);
    entry.fontPixels = pixels;
    entry.bold = style.bold;
    entry.align = align;
    entry.boxWidth = w;
    entry.boxHeight = h;
    entry.lastUsed = frame_;
    TextImage image = entry.image;
    entries_.emplace(key, std::move(entry));
    return image;
}

TextImage TextCache::Render(std::string_view text, const TextStyle& style, int pixels, int boxWidth,
                            int boxHeight) {
    scratch_.assign(text);
    const SDL_Color white{255, 255, 255, 255};
    const bool canWrap = text.find(' ') != std::string_view::npos;
    // A line a little smaller reads better than two; past that the text wraps at spaces, then shrinks.
    const int startPixels = pixels;
    SDL_Surface* surface = nullptr;
    for (int attempt = 0; attempt < 32 && !surface; ++attempt) {
        TTF_Font* font = Font(pixels, style.bold);
        if (!font) return {};
        int w = 0, h = 0;
        TTF_SizeUTF8(font, scratch_.c_str(), &w, &h);
        const bool smallest = pixels <= kMinPixels;
        const bool wrapping = canWrap && pixels * 5 < startPixels * 4;
        if ((w <= boxWidth && h <= boxHeight * 3 / 2) || smallest) {
            surface = TTF_RenderUTF8_Blended(font, scratch_.c_str(), white);
        } else if (wrapping && w > boxWidth) {
            TTF_SetFontWrappedAlign(font, WrappedAlign(style.align));
            surface =
                TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), white, static_cast<Uint32>(boxWidth));
            if (surface && (surface->w > boxWidth || surface->h > boxHeight * 8 / 5)) {
                SDL_FreeSurface(surface);
                surface = nullptr;
            }
        }
        if (surface) break;
        // Back to full size once for wrapping, then smaller steps again.
        if (canWrap && pixels * 5 < startPixels * 4 && pixels != startPixels && attempt < 3) {
            pixels = startPixels;
        }
        pixels = std::max(kMinPixels, pixels * 9 / 10);
    }
    if (!surface) return {};
    TextImage image;
    image.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    image.width = surface->w;
    image.height = surface->h;
    SDL_FreeSurface(surface);
    if (!image.texture) return {};
    SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
    return image;
}

void TextCache::EvictOldest() {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (oldest == entries_.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    if (oldest == entries_.end()) return;
    SDL_DestroyTexture(oldest->second.image.texture);
    entries_.erase(oldest);
}

void TextCache::EndFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kUnusedFrames) {
            SDL_DestroyTexture(it->second.image.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}
