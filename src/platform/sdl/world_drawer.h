// The world as the camera sees it, out to the window's edges: the sky over the whole view, the
// star field, every active renderer, the exhaust trails, the debris and every playing burst of sparks.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/engine/effects.h"
#include "platform/engine/engine.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/painter.h"
#include "platform/sdl/texture_cache.h"

/// Draws the scene through its camera into the letterbox of one SDL renderer.
///
/// In this order: the sky renderers (layer Renderer::kSkyLayer and below) over the play column and
/// mirrored out to the window's edges,
/// the star field, the other renderers by layer, then the trails, the debris and the sparks. While
/// a full-screen Backdrop panel is shown, the renderers and trails are left out, so that no shape of
/// the world shows through it. With the effects off there is no star field, trail, debris or shake.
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
        SDL_FRect clip{};                    // the view's rectangle in the window: all of it
        SDL_FRect column{};                  // the play column's, the canvas's place
    };
    struct Drawn {
        int layer;
        int order;
        const Renderer* renderer;
    };
    /// What one pass over the scene found for this frame.
    void Collect(const Engine& engine);
    void DrawSky(const Renderer& renderer, const View& view);
    void DrawRenderer(const Renderer& renderer, const View& view);
    void DrawStarField(const View& view, double time);
    void DrawTrails(const View& view, double time);
    void DrawDebris(const View& view, double time);
    void DrawSparks(const View& view, double time);
    /// The sum of the shakes playing at `time`, in world units.
    void Shake(double time, float& dx, float& dy) const;
    /// Appends a quad of the object: centre, half sizes and rotation in world terms.
    void PushQuad(const View& view, float x, float y, float halfW, float halfH, float radians, SDL_Color top,
                  SDL_Color bottom);
    void Flush(SDL_Texture* texture);
    /// Appends a glowing spark (a square of the glow picture), handing the sparks to the GPU
    /// whenever a batch is full.
    void PushSpark(const View& view, float x, float y, float size, Color colour);
    /// Hands the sparks appended so far to the GPU.
    void FlushSparks();

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    Painter& painter_;
    SDL_Texture* glow_ = nullptr;  // a white glow fading out, for sparks and stars
    const Camera* camera_ = nullptr;
    bool covered_ = false;
    std::vector<Drawn> drawn_;
    std::vector<const ParticleEffect*> sparks_;
    std::vector<const Trail*> trails_;
    std::vector<Trail::Note> notes_;  // one trail's live notes, oldest first
    std::vector<const CameraShake*> shakes_;
    std::vector<const Debris*> debris_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};
