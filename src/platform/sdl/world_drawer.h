// The world as the camera sees it, out to the window's edges: every active renderer (sky first) and
// every playing burst of sparks.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/engine.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/painter.h"
#include "platform/sdl/texture_cache.h"

/// Draws the scene through its camera into the letterbox of one SDL renderer.
class WorldDrawer {
public:
    /// Draws plain shapes with the painter's white and disc textures.
    WorldDrawer(SDL_Renderer* renderer, TextureCache& textures, Painter& painter);
    ~WorldDrawer();
    WorldDrawer(const WorldDrawer&) = delete;
    WorldDrawer& operator=(const WorldDrawer&) = delete;

    /// Draws the world seen by the active camera of highest depth across the whole window, at the
    /// scale at which the view fits the letterbox's canvas; nothing without a camera.
    void Draw(const Engine& engine, const Letterbox& box);

private:
    /// The camera's view in window pixels.
    struct View {
        float centreX = 0, centreY = 0;  // window pixels of the camera's position
        float cameraX = 0, cameraY = 0;  // world units
        float pixelsPerUnit = 1;
        float halfWidth = 0, halfHeight = 0;  // window pixels
    };
    struct Drawn {
        int layer;
        int order;
        const Renderer* renderer;
    };
    void DrawRenderer(const Renderer& renderer, const View& view);
    /// A backdrop with its mirrored copies out to the window's edges.
    void DrawBackdrop(const Renderer& renderer, const View& view);
    void DrawSparks(const Engine& engine, const View& view);
    /// Appends a quad of the object: centre, half sizes and rotation in world terms.
    void PushQuad(const View& view, float x, float y, float halfW, float halfH, float radians, SDL_Color top,
                  SDL_Color bottom);
    void Flush(SDL_Texture* texture);

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    Painter& painter_;
    SDL_Texture* glow_ = nullptr;  // a white glow fading out, for sparks
    std::vector<Drawn> drawn_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};
