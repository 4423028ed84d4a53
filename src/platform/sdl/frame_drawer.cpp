/*
 * Draws a frame from back to front: sky, world, widgets, focus ring, overlays. The caches and the
 * painter are shared by the drawers, and the letterbox goes to the painter before anything is
 * drawn with it. The caches' EndFrame calls come last, when nothing more is drawn.
 */
#include "platform/sdl/frame_drawer.h"

#include <cmath>

namespace {

// A renderer that gives no information counts as not software, and so smooths.
bool Smooth(SDL_Renderer* renderer, FrameDrawer::Speed speed) {
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return speed == FrameDrawer::Speed::Smooth || !software;
}

}  // namespace

// Members are built in declaration order, so the caches and the painter must stay declared before
// the drawers constructed from them.
FrameDrawer::FrameDrawer(SDL_Renderer* renderer, Speed speed)
    : renderer_(renderer),
      textures_(renderer, Smooth(renderer, speed)),
      texts_(renderer),
      painter_(renderer, texts_, Smooth(renderer, speed)),
      world_(renderer, textures_, painter_),
      widgets_(textures_) {}

void FrameDrawer::Draw(Engine& engine, const Letterbox& box, CanvasPoint hover) {
    // The world fills the whole window, beside the canvas too; the widgets keep to the canvas.
    const SDL_Color sky = ToSdl(kEmptySky);
    SDL_SetRenderDrawColor(renderer_, sky.r, sky.g, sky.b, sky.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    painter_.Begin(box);
    world_.Draw(engine, box);
    widgets_.Draw(engine, painter_, hover);
    DrawFocus(engine);
    overlays_.Draw(painter_);
    textures_.EndFrame();
    texts_.EndFrame();
    trim_.EndFrame();
}

void FrameDrawer::DrawFocus(Engine& engine) {
    WidgetSystem& widgets = engine.Widgets();
    const Widget* focus = widgets.Focus();
    if (!focus) return;
    // A slow pulse, so the eye finds it without it shouting.
    const float pulse = 0.8f + 0.2f * static_cast<float>(std::sin(engine.Time().unscaledTime * 4.0));
    const auto* list = dynamic_cast<const PopupList*>(focus);
    const int item = widgets.FocusItem();
    if (list && list->open && item >= 0) {
        Outline(list->ItemRect(static_cast<std::size_t>(item)), 4, Fade(kFocus, pulse));
        return;
    }
    Outline(focus->rect, 5, Fade(kFocus, pulse));
    // For a widget at x = 100 the halo covers 94 to 97 and the main ring 100 to 105, leaving a gap
    // of 3.
    constexpr float kHalo = 6;
    Outline({focus->rect.x - kHalo, focus->rect.y - kHalo, focus->rect.w + 2 * kHalo, focus->rect.h + 2 * kHalo}, 3,
            Fade(kFocus, 0.35f * pulse));
}

// The side bars fit between the top and bottom ones, so a translucent colour is not blended twice
// at the corners.
void FrameDrawer::Outline(Rect r, float width, Color color) {
    painter_.FillRect({r.x, r.y, r.w, width}, color);
    painter_.FillRect({r.x, r.y + r.h - width, r.w, width}, color);
    painter_.FillRect({r.x, r.y + width, width, r.h - 2 * width}, color);
    painter_.FillRect({r.x + r.w - width, r.y + width, width, r.h - 2 * width}, color);
}
