#include "platform/sdl/texture_cache.h"

#include "platform/base/log.h"

namespace {

/// Frames a texture may go undrawn before it is dropped (it is made again if needed).
constexpr std::uint64_t kUnusedFrames = 600;
constexpr int kPixelArtSize = 32;

}  // namespace

void KeepTexturing(SDL_Texture* made) {
    // Other renderers answer that they have no GL texture to bind, which changes nothing.
    if (made) SDL_GL_BindTexture(made, nullptr, nullptr);
}

TextureCache::TextureCache(SDL_Renderer* renderer, bool smooth) : renderer_(renderer), smooth_(smooth) {}

TextureCache::~TextureCache() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::Get(const std::shared_ptr<const Texture>& texture) {
    return texture ? Lookup(*texture, &texture) : nullptr;
}

SDL_Texture* TextureCache::Get(const Texture& texture) {
    return Lookup(texture, nullptr);
}

SDL_Texture* TextureCache::Lookup(const Texture& texture, const std::shared_ptr<const Texture>* shared) {
    auto it = entries_.find(&texture);
    if (it != entries_.end()) {
        Entry& e = it->second;
        // A picture freed and another made at the same address must not show the old one.
        const bool stale =
            (e.shared && e.owner.expired()) || e.width != texture.width || e.height != texture.height;
        if (!stale) {
            e.lastUsed = frame_;
            return e.texture;
        }
        SDL_DestroyTexture(e.texture);
        entries_.erase(it);
    }
    // Four bytes a pixel: a 16 x 16 picture must hold 1024. SDL_UpdateTexture reads that many
    // without knowing the vector's length, so any other size is refused.
    const auto expected =
        static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4;
    if (texture.width <= 0 || texture.height <= 0 || texture.rgba.size() != expected) return nullptr;
    SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          texture.width, texture.height);
    if (!made) {
        Log::Error("cannot make a texture of " + texture.name + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(made, nullptr, texture.rgba.data(), texture.width * 4);
    KeepTexturing(made);
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    // Tiny pictures are pixel art: smoothing them would blur them away.
    const bool tiny = texture.width <= kPixelArtSize && texture.height <= kPixelArtSize;
    SDL_SetTextureScaleMode(made, tiny || !smooth_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    Entry entry;
    entry.texture = made;
    if (shared) entry.owner = *shared;
    // Kept apart from `owner` because an empty weak pointer also counts as expired, which would
    // make a picture passed by reference look stale on every lookup.
    entry.shared = shared != nullptr;
    entry.width = texture.width;
    entry.height = texture.height;
    entry.lastUsed = frame_;
    entries_.emplace(&texture, std::move(entry));
    return made;
}

void TextureCache::EndFrame() {
    ++frame_;
    // The sweep runs once in 60 frames, so an unused texture can outstay its limit by up to that
    // long.
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        if ((e.shared && e.owner.expired()) || frame_ - e.lastUsed > kUnusedFrames) {
            SDL_DestroyTexture(e.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}
