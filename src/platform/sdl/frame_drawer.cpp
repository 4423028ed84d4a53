#include "platform/sdl/frame_drawer.h"

FrameDrawer::FrameDrawer(SDL_Renderer* renderer)
    : renderer_(renderer),
      white_(MakeWhiteTexture(renderer)),
      textures_(renderer),
      texts_(renderer),
      painter_(renderer, texts_, white_),
      world_(renderer, textures_, white_),
      widgets_(textures_) {}

FrameDrawer::~FrameDrawer() {
    if (white_) SDL_DestroyTexture(white_);
}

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
}
