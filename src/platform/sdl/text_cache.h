// Text for the widgets: the game's fonts through SDL2_ttf, and the rendered lines kept as textures.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/widgets.h"

/// A rendered text, white on transparent; tint it with the texture's colour and alpha mods.
struct TextImage {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  ///< window pixels
};

/// How a text is laid out in its box.
struct TextStyle {
    int fontSize = 32;  ///< canvas pixels
    bool bold = false;
    TextAlign align = TextAlign::Center;
};

/// Renders texts with DejaVu Sans (regular and bold) for one SDL renderer and keeps the results,
/// so a text that stays the same is rendered once; the least recently drawn go first.
class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The text fitted into a box of boxWidth x boxHeight window pixels: one line when it fits, else
    /// wrapped at spaces, shrunk until it fits. Nothing (a null texture) for empty text or no font.
    TextImage Get(std::string_view text, const TextStyle& style, float scale, float boxWidth,
                  float boxHeight);
    /// Called once a drawn frame: drops texts long undrawn.
    void EndFrame();
    std::size_t Size() const { return entries_.size(); }

    static constexpr std::size_t kMaxEntries = 160;

private:
    struct Entry {
        std::string text;
        TextImage image;
        int fontPixels = 0, align = 0, boxWidth = 0, boxHeight = 0;
        bool bold = false;
        std::uint64_t lastUsed = 0;
    };
    TTF_Font* Font(int pixels, bool bold);
    TextImage Render(std::string_view text, const TextStyle& style, int pixels, int boxWidth, int boxHeight);
    void EvictOldest();

    SDL_Renderer* renderer_;
    bool ttfReady_ = false;
    std::unordered_map<int, TTF_Font*> fonts_;  // key: pixels * 2 + bold
    std::unordered_multimap<std::uint64_t, Entry> entries_;
    std::string scratch_;  // the text with a terminating zero, for SDL2_ttf
    std::uint64_t frame_ = 0;
};
