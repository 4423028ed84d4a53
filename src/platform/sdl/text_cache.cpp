/*
 * Turns texts into glyph rectangles that all lie in one texture, the atlas. Get returns a finished
 * layout or has Layout choose a size, break the lines and ask GlyphOf for each glyph, which is
 * rasterised on first use into room found by Place. The atlas grows as it fills; once it is full
 * at its largest size, ClearAll empties it along with the glyphs and layouts, and generation_
 * tells Get that places collected before then are void. EndFrame counts the frames by which unused
 * layouts age.
 */
#include "platform/sdl/text_cache.h"

#include <fcntl.h>
#include <stb/stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/sdl/texture_cache.h"

namespace {

// Get never asks for less, and Layout accepts this size whether or not the text fits, which ends
// its search.
constexpr int kMinPixels = 8;
// Five seconds at 60 frames a second.
constexpr std::uint64_t kUnusedFrames = 300;
// The first atlas is wide and low: a window's texts at one size fill about half a square one, and
// every pixel of it is held twice, by the driver and in `coverage_`.
constexpr int kFirstAtlasWidth = 512, kFirstAtlasHeight = 256, kLargestAtlas = 2048;
constexpr int kPad = 1;  // clear pixels around each glyph, so a smoothed copy takes nothing from its neighbour

/// A font file mapped into memory for the whole run: only the pages of the glyphs drawn are read in.
struct MappedFont {
    // Null when no font could be mapped; OpenFace then makes no face.
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Gives an empty MappedFont on failure, including for an empty file, which mmap would refuse.
MappedFont Map(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    MappedFont font;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        void* at = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        // mmap reports failure as MAP_FAILED, which is not null, so a plain null test would miss
        // it.
        if (at != MAP_FAILED) font = {static_cast<const unsigned char*>(at), static_cast<std::size_t>(info.st_size)};
    }
    // The mapping outlives the descriptor, so closing it here takes nothing from the font.
    close(fd);
    return font;
}

/// The first font file named `name` under the system's font folder, else any with `hint` in its
/// name, else any TrueType file.
std::filesystem::path SearchFonts(const std::string& name, const std::string& hint) {
    const std::filesystem::path root = "/usr/share/fonts";
    std::filesystem::path hinted, any;
    std::error_code ec;
    // The error code keeps an unreadable folder from throwing; an error ends the walk, and the
    // best file found so far is still used.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".ttf") continue;
        const std::string file = it->path().filename().string();
        // Only the exact name ends the search early. The other two choices keep the first match
        // met, and the order of a directory walk is unspecified.
        if (file == name) return it->path();
        if (hinted.empty() && file.find(hint) != std::string::npos) hinted = it->path();
        if (any.empty()) any = it->path();
    }
    return hinted.empty() ? any : hinted;
}

// Tries the usual folder first, so the walk through all fonts happens only when the file cannot be
// mapped from there.
MappedFont LoadFont(const std::string& name, const std::string& hint) {
    MappedFont font = Map(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name);
    if (font.data) return font;
    const std::filesystem::path found = SearchFonts(name, hint);
    if (!found.empty()) font = Map(found);
    if (font.data) Log::Warning("font " + name + " not found; using " + found.string());
    return font;
}

/// The font files, mapped once for the whole run.
struct FontFiles {
    MappedFont regular, bold;
};

const FontFiles& Fonts() {
    // A local static is set up once, even with several threads, so all caches share these
    // mappings. Nothing unmaps them: each Face reads its font through a pointer into them.
    static const FontFiles files = [] {
        FontFiles f;
        f.regular = LoadFont("DejaVuSans.ttf", "Sans");
        f.bold = LoadFont("DejaVuSans-Bold.ttf", "Bold");
        // Without a bold file, bold texts are drawn with the regular one.
        if (!f.bold.data) f.bold = f.regular;
        if (!f.regular.data) Log::Error("no font found: texts are not drawn (install fonts-dejavu-core)");
        return f;
    }();
    return files;
}

// Folds everything a layout depends on into one number. Different inputs can still give the same
// number, so Get compares the fields themselves before it takes an entry.
std::uint64_t Hash(std::string_view text, int pixels, bool bold, int align, int boxWidth, int boxHeight) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (char c : text) mix(static_cast<unsigned char>(c));
    // Size and weight share one value: 20 pixels gives 40 in regular and 41 in bold.
    mix(static_cast<std::uint64_t>(pixels) << 1 | (bold ? 1u : 0u));
    mix(static_cast<std::uint64_t>(align));
    // Width goes in the upper half and height in the lower, so a 300 x 40 box differs from a 40 x
    // 300 one.
    mix(static_cast<std::uint64_t>(boxWidth) << 32 | static_cast<std::uint32_t>(boxHeight));
    return h;
}

/// The code point starting at `at` (UTF-8), moving `at` past it; U+FFFD for a broken sequence.
std::uint32_t NextCodepoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    // The number of bytes that follow the lead byte; -1 marks a stray continuation byte (0x80 to
    // 0xBF).
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC two bytes follow, the mask is
    // 0x0F and cp starts at 2; the loop then makes it 0x82 and 0x20AC, the euro sign.
    std::uint32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so it is read next as a lead byte.
        // The lead itself was consumed, so callers looping over a text always move on.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        cp = cp << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return cp;
}

}  // namespace

/// A font ready for measuring and rasterising.
struct TextCache::Face {
    stbtt_fontinfo info{};
    // The descent is normally negative, so subtracting it in LineHeight adds the part below the
    // baseline.
    int ascent = 0, descent = 0, lineGap = 0;  // font units

    float Scale(int pixels) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixels)); }
    // Rounded up to whole pixels, so that every baseline in Layout falls on a whole pixel.
    int LineHeight(int pixels) const {
        return static_cast<int>(std::ceil(static_cast<float>(ascent - descent + lineGap) * Scale(pixels)));
    }
};

namespace {

// The face keeps pointing into the file's bytes, so they must stay mapped as long as it is used.
std::unique_ptr<TextCache::Face> OpenFace(const MappedFont& file) {
    if (!file.data) return nullptr;
    auto face = std::make_unique<TextCache::Face>();
    const int offset = stbtt_GetFontOffsetForIndex(file.data, 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, file.data, offset)) {
        Log::Error("cannot read the font file");
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    return face;
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    regular_ = OpenFace(Fonts().regular);
    bold_ = OpenFace(Fonts().bold);
    // Without a regular face there is no atlas either, and Get answers every text with the empty
    // layout.
    if (regular_) MakeAtlas(kFirstAtlasWidth, kFirstAtlasHeight);
}

TextCache::~TextCache() {
    if (atlas_) SDL_DestroyTexture(atlas_);
}

// Replaces the atlas by one at least as large, carrying over the coverage so that glyphs keep
// their coordinates. Rows are copied one by one because the width may change: the pixel at x 10, y
// 3 moves from index 1546 at width 512 to 3082 at width 1024. A pointer to the old texture is dead
// afterwards.
void TextCache::MakeAtlas(int width, int height) {
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < atlasHeight_; ++y)
        std::copy_n(&coverage_[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlasWidth_)], atlasWidth_,
                    &grown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)]);
    coverage_ = std::move(grown);
    if (atlas_) SDL_DestroyTexture(atlas_);
    atlasWidth_ = width;
    atlasHeight_ = height;
    atlas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    // With atlas_ null, Place refuses new glyphs and Get returns the empty layout.
    if (!atlas_) {
        Log::Error(std::string("cannot make the text atlas: ") + SDL_GetError());
        return;
    }
    SDL_SetTextureBlendMode(atlas_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(atlas_, SDL_ScaleModeLinear);
    KeepTexturing(atlas_);
    std::vector<std::uint32_t> pixels(coverage_.size());
    // Pixels are white with the coverage as alpha, so a tint gives the text its colour. Clear
    // pixels are white too, or smoothing would blend dark into the glyphs' edges.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00FFFFFFu | static_cast<std::uint32_t>(coverage_[i]) << 24;
    SDL_UpdateTexture(atlas_, nullptr, pixels.data(), width * 4);
}

// Voids every glyph pointer and layout reference handed out before. The atlas keeps its size.
void TextCache::ClearAll() {
    ++generation_;
    glyphs_.clear();
    layouts_.clear();
    // Has to come before MakeAtlas, which copies this coverage and uploads it to the new texture.
    std::fill(coverage_.begin(), coverage_.end(), std::uint8_t{0});
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    MakeAtlas(atlasWidth_, atlasHeight_);
}

// Finds room on shelves filled from left to right and stacked downwards; x and y receive the
// glyph's own corner, inside its clear border. False means there is no atlas, or no room even at
// the largest size.
bool TextCache::Place(int w, int h, int& x, int& y) {
    if (!atlas_) return false;
    while (true) {
        if (shelfX_ + w + 2 * kPad > atlasWidth_) {  // the shelf is full: a new one below it
            shelfY_ += shelfHeight_;
            shelfX_ = shelfHeight_ = 0;
        }
        // A 20 x 30 glyph takes 22 x 32 with its border: in an empty atlas it lands at 1, 1, and
        // the next one starts from shelfX_ 22. The tallest glyph sets the shelf's height.
        if (w + 2 * kPad <= atlasWidth_ && shelfY_ + h + 2 * kPad <= atlasHeight_) {
            x = shelfX_ + kPad;
            y = shelfY_ + kPad;
            shelfX_ += w + 2 * kPad;
            shelfHeight_ = std::max(shelfHeight_, h + 2 * kPad);
            return true;
        }
        if (atlasWidth_ >= kLargestAtlas && atlasHeight_ >= kLargestAtlas) return false;
        // Square first, then twice as wide and high: the glyphs keep their places, new shelves go
        // below them.
        const int old = atlasHeight_;
        // The sizes run 512 x 256, 512 x 512, 1024 x 1024, 2048 x 2048, after which the check
        // above ends the loop.
        const int width = atlasHeight_ < atlasWidth_ ? atlasWidth_ : atlasWidth_ * 2;
        Log::Info("the text atlas grows to " + std::to_string(width) + " x " + std::to_string(atlasHeight_ * 2) +
                  " pixels");
        MakeAtlas(width, atlasHeight_ * 2);
        shelfX_ = shelfHeight_ = 0;
        // The new shelf starts at the old bottom edge, below every glyph placed so far.
        shelfY_ = old;
    }
}

// Returns the glyph, rasterising it on first use at this size and weight. The pointer is void
// after a ClearAll, which a later call can trigger.
const TextCache::Glyph* TextCache::GlyphOf(const Face& face, bool bold, std::uint32_t codepoint, int pixels) {
    // The code point fills the low 32 bits, the size starts at bit 32 and the weight is the top
    // bit, so no two glyphs share a key.
    const std::uint64_t key =
        (bold ? 1ull << 63 : 0) | static_cast<std::uint64_t>(pixels) << 32 | static_cast<std::uint64_t>(codepoint);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    const float scale = face.Scale(pixels);
    const int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(codepoint));
    Glyph glyph;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
    glyph.advance = static_cast<float>(advance) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face.info, index, scale, scale, &x0, &y0, &x1, &y1);
    glyph.width = std::max(0, x1 - x0);
    glyph.height = std::max(0, y1 - y0);
    // Offsets run from the pen on the baseline to the bitmap's top left corner, with y downwards,
    // so offsetY is negative for a glyph that rises above the line.
    glyph.offsetX = x0;
    glyph.offsetY = y0;
    // A space has an advance but no bitmap. It is stored without taking room in the atlas, and
    // Layout only moves its pen for it.
    if (glyph.width > 0 && glyph.height > 0) {
        if (!Place(glyph.width, glyph.height, glyph.atlasX, glyph.atlasY)) {
            // The atlas is at its largest and full: start it afresh with what the coming frames draw.
            ClearAll();
            // A second refusal means that even an emptied atlas cannot take the glyph.
            if (!Place(glyph.width, glyph.height, glyph.atlasX, glyph.atlasY)) return nullptr;
        }
        // Taken only after Place, because growing the atlas replaces the coverage_ buffer.
        std::uint8_t* at = &coverage_[static_cast<std::size_t>(glyph.atlasY) * static_cast<std::size_t>(atlasWidth_) +
                                      static_cast<std::size_t>(glyph.atlasX)];
        // With the atlas width as stride, the glyph is drawn straight into its rectangle of the
        // copy in memory; the texture then gets the same pixels through scratch_.
        stbtt_MakeGlyphBitmap(&face.info, at, glyph.width, glyph.height, atlasWidth_, scale, scale, index);
        scratch_.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                scratch_[static_cast<std::size_t>(y * glyph.width + x)] =
                    0x00FFFFFFu | static_cast<std::uint32_t>(at[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlasWidth_) +
                                                                static_cast<std::size_t>(x)])
                                      << 24;
        const SDL_Rect rect{glyph.atlasX, glyph.atlasY, glyph.width, glyph.height};
        SDL_UpdateTexture(atlas_, &rect, scratch_.data(), glyph.width * 4);
    }
    // Stored last, since a ClearAll on the way would have emptied glyphs_ again.
    return &glyphs_.emplace(key, glyph).first->second;
}

// Measures from the font's metrics alone, so sizes that Layout tries and rejects put no glyphs in
// the atlas. Advances and kerning must be added up as Layout's pen does, or aligned lines would be
// off.
float TextCache::LineWidth(std::string_view line, const Face& face, int pixels) const {
    const float scale = face.Scale(pixels);
    float width = 0;
    int previous = 0;
    for (std::size_t at = 0; at < line.size();) {
        const int index = stbtt_FindGlyphIndex(&face.info, static_cast<int>(NextCodepoint(line, at)));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
        if (previous) width += static_cast<float>(stbtt_GetGlyphKernAdvance(&face.info, previous, index)) * scale;
        width += static_cast<float>(advance) * scale;
        previous = index;
    }
    return width;
}

// The lines are views into the given text, which must outlive them. A wrap width of 0 or less
// keeps the text on one line.
std::vector<std::string_view> TextCache::Lines(std::string_view text, const Face& face, int pixels, int wrapWidth,
                                               float& widest) const {
    std::vector<std::string_view> lines;
    widest = 0;
    if (wrapWidth <= 0) {
        lines.push_back(text);
        widest = LineWidth(text, face, pixels);
        return lines;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        // The longest run of whole words from `start` that fits; a word longer than the line stands alone.
        std::size_t end = start, next = start;
        while (next < text.size()) {
            std::size_t wordEnd = text.find(' ', next);
            if (wordEnd == std::string_view::npos) wordEnd = text.size();
            // The first word is taken unmeasured, so each line makes progress. For "one two three"
            // with room for "one two", end stops at 7, the third word is refused and the next line
            // starts at 8.
            if (end > start && LineWidth(text.substr(start, wordEnd - start), face, pixels) > static_cast<float>(wrapWidth))
                break;
            end = wordEnd;
            next = wordEnd + 1;
        }
        const std::string_view line = text.substr(start, end - start);
        lines.push_back(line);
        widest = std::max(widest, LineWidth(line, face, pixels));
        // Skips the space at which the line was broken; the limit keeps start inside the text
        // after the last word.
        start = std::min(text.size(), end + 1);
    }
    return lines;
}

TextLayout TextCache::Layout(std::string_view text, const TextStyle& style, int pixels, int boxWidth, int boxHeight) {
    const Face* face = style.bold && bold_ ? bold_.get() : regular_.get();
    if (!face) return {};
    const bool canWrap = text.find(' ') != std::string_view::npos;
    // One line, a little smaller if need be (down to four fifths); then lines broken at spaces; then
    // smaller still until it fits or the smallest size is reached.
    std::vector<std::string_view> lines;
    float widest = 0;
    int size = pixels;
    bool fitted = false;
    for (int step = 0; step < 3 && !fitted; ++step) {
        // A 20 pixel text is tried at 20, 18 and 16.
        size = std::max(kMinPixels, pixels * (10 - step) / 10);
        lines = Lines(text, *face, size, 0, widest);
        // A line may be half as high again as its box, since its height includes leading: a box of
        // 20 accepts up to 30.
        fitted = widest <= static_cast<float>(boxWidth) && face->LineHeight(size) <= boxHeight * 3 / 2;
    }
    // Wrapping begins again at the full size, so a text with spaces is broken into lines before it
    // shrinks below four fifths.
    if (!fitted) size = pixels;
    while (!fitted) {
        lines = Lines(text, *face, size, canWrap ? boxWidth : 0, widest);
        const int height = face->LineHeight(size) * static_cast<int>(lines.size());
        // For a box 50 high, one line may take 75 and several lines together 80.
        const int room = lines.size() > 1 ? boxHeight * 8 / 5 : boxHeight * 3 / 2;
        fitted = size <= kMinPixels || (widest <= static_cast<float>(boxWidth) && height <= room);
        // Whole-number division makes the size smaller each time: 20, 18, 16, 14, 12, 10, 9, 8.
        if (!fitted) size = std::max(kMinPixels, size * 9 / 10);
    }

    TextLayout layout;
    const int lineHeight = face->LineHeight(size);
    const float scale = face->Scale(size);
    layout.width = static_cast<int>(std::ceil(widest));
    layout.height = lineHeight * static_cast<int>(lines.size());
    const int ascent = static_cast<int>(std::lround(static_cast<float>(face->ascent) * scale));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const float width = LineWidth(line, *face, size);
        float pen = 0;
        // Lines are aligned within the widest line, not within the box: a 60 wide line in a 100
        // wide layout starts at 20. Placing the layout in its box is left to the caller.
        if (style.align == TextAlign::Center) pen = std::round((static_cast<float>(layout.width) - width) / 2);
        if (style.align == TextAlign::Right) pen = static_cast<float>(layout.width) - width;
        // With a line height of 24 and an ascent of 19, the second line's baseline is at 43, and a
        // glyph with offsetY -14 has its top at 29.
        const int baseline = static_cast<int>(i) * lineHeight + ascent;
        int previous = 0;
        for (std::size_t at = 0; at < line.size();) {
            const std::uint32_t cp = NextCodepoint(line, at);
            const int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
            if (previous) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&face->info, previous, index)) * scale;
            previous = index;
            const Glyph* glyph = GlyphOf(*face, face == bold_.get(), cp, size);
            // One glyph without room gives up the whole text, so a layout is never returned with
            // letters missing for that reason.
            if (!glyph) return {};
            // Only the glyph's place is rounded to a whole pixel. The pen keeps its fraction, so
            // rounding errors do not add up along the line.
            if (glyph->width > 0)
                layout.glyphs.push_back({std::round(pen) + static_cast<float>(glyph->offsetX),
                                         static_cast<float>(baseline + glyph->offsetY), static_cast<float>(glyph->width),
                                         static_cast<float>(glyph->height), static_cast<float>(glyph->atlasX),
                                         static_cast<float>(glyph->atlasY)});
            pen += glyph->advance;
        }
    }
    return layout;
}

// The box is in the same pixels as the scaled font size. The reference holds until its entry is
// dropped, which a later Get for another text can do, so use it before asking again.
const TextLayout& TextCache::Get(std::string_view text, const TextStyle& style, float scale, float boxWidth,
                                 float boxHeight) {
    if (text.empty() || scale <= 0 || !regular_ || !atlas_) return none_;
    // A font size of 16 at scale 1.5 is laid out at 24 pixels.
    const int pixels =
        std::max(kMinPixels, static_cast<int>(std::lround(static_cast<float>(style.fontSize) * scale)));
    const int w = std::max(1, static_cast<int>(std::lround(boxWidth)));
    const int h = std::max(1, static_cast<int>(std::lround(boxHeight)));
    const int align = static_cast<int>(style.align);
    const std::uint64_t key = Hash(text, pixels, style.bold, align, w, h);
    // Several entries may share a hash, so each one under this key is compared in full.
    auto [first, last] = layouts_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        Entry& e = it->second;
        if (e.text == text && e.pixels == pixels && e.bold == style.bold && e.align == align && e.boxWidth == w &&
            e.boxHeight == h) {
            // Marks the layout as in use, which keeps it from the sweep in EndFrame.
            e.lastUsed = frame_;
            return e.layout;
        }
    }
    if (layouts_.size() >= kMaxLayouts) layouts_.clear();  // laid out again as they are drawn
    Entry entry;
    entry.text = std::string(text);
    entry.pixels = pixels;
    entry.bold = style.bold;
    entry.align = align;
    entry.boxWidth = w;
    entry.boxHeight = h;
    entry.lastUsed = frame_;
    // Only ClearAll changes this number. If it differs after Layout, some of the collected glyph
    // places belong to the emptied atlas.
    const std::uint64_t generation = generation_;
    entry.layout = Layout(text, style, pixels, w, h);
    if (generation_ != generation) {
        // A full atlas was started afresh while this text was laid out: lay it out again in the new one.
        entry.layout = Layout(text, style, pixels, w, h);
    }
    // Added only once the layout is final, because a ClearAll during Layout empties layouts_ too.
    return layouts_.emplace(key, std::move(entry))->second.layout;
}

void TextCache::EndFrame() {
    ++frame_;
    // Sweeping once in 60 frames keeps the cost low, so a layout may outstay its limit a little:
    // one last used in frame 10 survives the sweep at 300, being 290 frames old, and goes at 360.
    // Its glyphs stay in the atlas.
    if (frame_ % 60 != 0) return;
    for (auto it = layouts_.begin(); it != layouts_.end();) {
        if (frame_ - it->second.lastUsed > kUnusedFrames)
            it = layouts_.erase(it);
        else
            ++it;
    }
}
