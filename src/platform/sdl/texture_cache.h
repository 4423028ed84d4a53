// The renderer's copies of the engine's pictures, one SDL texture per Texture made on first use,
// and the one rule for making any texture on this renderer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/engine/engine.h"

/// SDL's GL renderer without shaders switches texturing off as it makes a texture, yet goes on
/// believing it on, and would then draw the next pictures as plain white. Binding the new texture
/// switches it on again, in step with what SDL believes: call this right after making a texture.
void KeepTexturing(SDL_Texture* made);

/// SDL textures of the engine's Textures for one SDL renderer, dropped when their picture goes
/// away or has not been drawn for a while.
class TextureCache {
public:
    /// `smooth`: scaled pictures are smoothed (linear), else take the nearest pixel.
    TextureCache(SDL_Renderer* renderer, bool smooth);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture of a shared picture; null for an empty or malformed one.
    SDL_Texture* Get(const std::shared_ptr<const Texture>& texture);
    /// The texture of a picture someone else keeps alive (the sprite atlas).
    SDL_Texture* Get(const Texture& texture);
    /// Called once a drawn frame: drops textures whose picture is gone or long unused.
    void EndFrame();
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::weak_ptr<const Texture> owner;  // empty for pictures kept alive elsewhere
        bool shared = false;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };
    SDL_Texture* Lookup(const Texture& texture, const std::shared_ptr<const Texture>* shared);

    SDL_Renderer* renderer_;
    bool smooth_;
    std::unordered_map<const Texture*, Entry> entries_;
    std::uint64_t frame_ = 0;
};
