#include "platform/sdl/frame_drawer.h"

namespace {

bool Smooth(SDL_Renderer* renderer, FrameDrawer::Speed speed) {
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return speed == FrameDrawer::Speed::Smooth || !software;
}

}  // namespace

FrameDrawer::FrameDrawer(SDL_Renderer* renderer, Speed speed)
    : renderer_(renderer),
      textures_(renderer, Smooth(renderer, speed)),
      texts_(renderer),
      painter_(renderer, texts_, Smooth(renderer, speed)),
      world_(renderer, textures_, painter_),
      widgets_(textures_) {}

void FrameDrawer::Draw(Engine& engine, const Letterbox& box, CanvasPoint hover) {
    const SDL_Color bars = ToSdl(kBars);
    SDL_SetRenderDrawColor(renderer_, bars.r, bars.g, bars.b, bars.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    painter_.Begin(box);
    painter_.FillRect({0, 0, kCanvasWidth, kCanvasHeight}, kEmptySky);
    world_.Draw(engine, box);
    widgets_.Draw(engine, painter_, hover);
    overlays_.Draw(painter_);
    textures_.EndFrame();
    texts_.EndFrame();
    trim_.EndFrame();
}
