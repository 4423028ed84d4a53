// The screenshot: the current frame drawn by SDL's software renderer into memory, saved as PNG.
#include <SDL.h>

#include <fstream>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/sdl/frame_drawer.h"
#include "platform/sdl/sdl_backend.h"

bool SaveScreenshot(Engine& engine, const std::filesystem::path& file) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kScreenshotWidth, kScreenshotHeight, 32, SDL_PIXELFORMAT_RGBA32);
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
    picture.width = kScreenshotWidth;
    picture.height = kScreenshotHeight;
    picture.rgba.resize(static_cast<std::size_t>(kScreenshotWidth) * kScreenshotHeight * 4);
    bool read = false;
    {
        FrameDrawer drawer(renderer, FrameDrawer::Speed::Smooth);
        drawer.Draw(engine, FitCanvas(kScreenshotWidth, kScreenshotHeight));
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(),
                                    kScreenshotWidth * 4) == 0;
    }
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
