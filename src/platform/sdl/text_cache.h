// Text for the widgets: the game's fonts rasterised glyph by glyph into one atlas texture, and the
// laid-out texts kept as quads of that atlas.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/widgets.h"

/// How a text is laid out in its box.
struct TextStyle {
    int fontSize = 32;  ///< canvas pixels
    bool bold = false;
    TextAlign align = TextAlign::Center;
};

/// One glyph of a laid-out text: where it lands (window pixels from the layout's top left) and
/// where it lies in the atlas (atlas pixels).
struct GlyphQuad {
    float x = 0, y = 0, w = 0, h = 0;
    float u = 0, v = 0;
};

/// A text laid out to fit its box, white on transparent; tint it with the vertex colours.
struct TextLayout {
    int width = 0, height = 0;  ///< window pixels
    std::vector<GlyphQuad> glyphs;
};

/// Lays texts out in DejaVu Sans (regular and bold) for one SDL renderer. Each glyph is rasterised
/// once per size into an atlas that grows as needed, so every text of a frame draws from one
/// texture, and a GL driver on the CPU holds one picture rather than one per text.
class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The text fitted into a box of boxWidth x boxHeight window pixels: one line when it fits (a
    /// little smaller if need be), else wrapped at spaces, shrunk until it fits. Empty for empty text
    /// or without a font. The layout stays valid until the next Get.
    const TextLayout& Get(std::string_view text, const TextStyle& style, float scale, float boxWidth,
                          float boxHeight);
    /// The atlas the layouts' glyphs lie in, and its size in pixels; null without a font.
    SDL_Texture* Atlas() const { return atlas_; }
    int AtlasWidth() const { return atlasWidth_; }
    int AtlasHeight() const { return atlasHeight_; }
    /// Called once a drawn frame: drops layouts long undrawn.
    void EndFrame();
    std::size_t Size() const { return layouts_.size(); }

    static constexpr std::size_t kMaxLayouts = 400;
    /// A font ready for measuring and rasterising.
    struct Face;

private:
    struct Glyph {
        int atlasX = 0, atlasY = 0, width = 0, height = 0;  // in the atlas
        int offsetX = 0, offsetY = 0;                       // from the pen, the baseline's point
        float advance = 0;
    };
    struct Entry {
        std::string text;
        int pixels = 0, align = 0, boxWidth = 0, boxHeight = 0;
        bool bold = false;
        std::uint64_t lastUsed = 0;
        TextLayout layout;
    };
    /// The lines of a text at a size: the text broken at spaces where a line would pass `wrapWidth`
    /// (0: one line), and the widest line's width.
    std::vector<std::string_view> Lines(std::string_view text, const Face& face, int pixels, int wrapWidth,
                                        float& widest) const;
    float LineWidth(std::string_view line, const Face& face, int pixels) const;
    TextLayout Layout(std::string_view text, const TextStyle& style, int pixels, int boxWidth, int boxHeight);
    const Glyph* GlyphOf(const Face& face, bool bold, std::uint32_t codepoint, int pixels);
    /// Room in the atlas for a w x h glyph, growing it (or starting it afresh) when full.
    bool Place(int w, int h, int& x, int& y);
    void MakeAtlas(int width, int height);
    void ClearAll();

    SDL_Renderer* renderer_;
    std::unique_ptr<Face> regular_, bold_;
    SDL_Texture* atlas_ = nullptr;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    std::vector<std::uint8_t> coverage_;  // the atlas's alpha, kept to fill a grown atlas
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;  // key: codepoint, pixels and weight
    std::unordered_multimap<std::uint64_t, Entry> layouts_;
    std::vector<std::uint32_t> scratch_;  // one glyph as ARGB, for the upload
    std::uint64_t frame_ = 0;
    std::uint64_t generation_ = 0;  // bumped when the atlas starts afresh
    TextLayout none_;
};
