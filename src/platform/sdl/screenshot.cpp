// The screenshot: the current frame drawn by SDL's software renderer into memory, saved as PNG.
#include <SDL.h>

#include <fstream>

#include "platform/base/image.h"
#include "platform/base/log.h"
#include "platform/sdl/frame_drawer.h"
#include "platform/sdl/sdl_backend.h"

// A width or height of 0 or less leaves the surface null and ends here with false. Every later
// exit has already freed what was made before it.
bool SaveScreenshot(Engine& engine, const std::filesystem::path& file, int width, int height) {
    SDL_Surface* surface = width > 0 && height > 0
                               ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)
                               : nullptr;
    if (!surface) {
        Log::Error(std::string("cannot make the screenshot's surface: ") + SDL_GetError());
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("cannot make the screenshot's renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return false;
    }
    Texture picture;
    picture.name = file.filename().string();
    picture.width = width;
    picture.height = height;
    // Four bytes a pixel, so 720 x 1280 takes 3,686,400 bytes. Each factor is widened before
    // multiplying, as the product could overflow an int.
    picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    bool read = false;
    {
        // The drawer lives in its own block so that it is gone before the renderer it draws with
        // is destroyed.
        FrameDrawer drawer(renderer, FrameDrawer::Speed::Smooth);
        drawer.Draw(engine, FitCanvas(width, height));
        // The pitch of width * 4 matches the tightly packed buffer. The result is only noted here,
        // so that success and failure share the clean-up below.
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), width * 4) == 0;
    }
    // The renderer draws into the surface, so it has to go first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    if (!read) {
        Log::Error(std::string("cannot read the screenshot back: ") + SDL_GetError());
        return false;
    }
    const std::vector<std::uint8_t> png = EncodePng(picture);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (png.empty() ||
        !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        Log::Error("cannot write the screenshot " + file.string());
        return false;
    }
    return true;
}
