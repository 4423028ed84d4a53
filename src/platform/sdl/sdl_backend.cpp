// The window build's backend: the window and its renderer, the sound card, and the frame's
// two verbs, BeginFrame (events in) and Draw (the frame out).
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/sdl/event_pump.h"
#include "platform/sdl/frame_drawer.h"
#include "platform/sdl/game_window.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/link_handlers.h"
#include "platform/sdl/mixer_audio.h"

namespace {

constexpr Uint32 kVideo = SDL_INIT_VIDEO;
constexpr Uint32 kPads = SDL_INIT_GAMECONTROLLER;

/// Hands the picture to the window manager as the window's icon; SDL keeps its own copy.
void SetIcon(SDL_Window* window, const Texture& icon) {
    if (icon.width < 1 || icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Warning(std::string("cannot set the window's icon: ") + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(Engine& engine) : router_(engine), events_(router_, window_) {}

    ~SdlBackend() override {
        // The sound card's opener must be done before any subsystem is let go.
        if (card_) SettleMixerAudio(*card_, true);
        card_.reset();
        drawer_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        window_.Close();
        if (padsReady_) SDL_QuitSubSystem(kPads);
        if (videoReady_) SDL_QuitSubSystem(kVideo);
    }

    /// Opens the window and its renderer; false (logged) when there is no display.
    bool Open(const SdlBackendOptions& options) {
        if (SDL_InitSubSystem(kVideo) < 0) {
            Log::Error(std::string("cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        videoReady_ = true;
        // SDL falls back on drivers that show nothing; a player without a display gets told so.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
        const bool invisible =
            driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (invisible && !(chosen && *chosen)) {
            Log::Error(std::string("no display to open the window on (SDL found only its ") + driver +
                       " driver)");
            return false;
        }
        // Without this SDL would present software frames through a GL texture after all.
        if (options.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The game draws RGBA pictures only, which GL's fixed pipeline draws as well; SDL's shader
        // programs (for video formats the game never uses) would cost a GL driver on the CPU
        // megabytes to compile.
        SDL_SetHint(SDL_HINT_RENDER_OPENGL_SHADERS, "0");
        if (!window_.Open(options, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)) {
            Log::Error(std::string("cannot open the window: ") + SDL_GetError());
            return false;
        }
        if (options.icon) SetIcon(window_.Sdl(), *options.icon);
        paced_ = options.vsync;
        const Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!options.software) {
            renderer_ = SDL_CreateRenderer(window_.Sdl(), -1, flags);
            if (!renderer_)
                Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() +
                             "); drawing in software");
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_.Sdl(), -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            Log::Error(std::string("cannot make a renderer: ") + SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            Log::Info(std::string("window open, drawn by the ") + info.name + " renderer");
            // A display of 60 frames a second or fewer holds the frames by its vsync alone: a
            // limiter as well would beat against it.
            SDL_DisplayMode mode;
            const bool synced = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                                SDL_GetWindowDisplayMode(window_.Sdl(), &mode) == 0 && mode.refresh_rate > 0 &&
                                mode.refresh_rate <= 61;
            if (synced) paced_ = false;
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.Sdl(), &w, &h);
        router_.SetWindowSize(w, h);
        drawer_.emplace(renderer_, FrameDrawer::Speed::Fast);
        return true;
    }

    /// Opens the sound card in the background and gives the engine its device.
    void StartSound(Engine& engine) {
        MixerAudio audio = StartMixerAudio();
        card_ = std::move(audio.card);
        engine.SetAudioDevice(std::move(audio.device));
    }

    void BeginFrame(Engine& engine) override {
        if (paced_) WaitForFrameStart();
        if (card_ && !soundSettled_) soundSettled_ = SettleMixerAudio(*card_);
        // Gamepads start once the sound card's opener is done with SDL, off the way to the menu.
        // They are a bonus: without them the game plays on.
        if (soundSettled_ && !padsTried_) {
            padsTried_ = true;
            padsReady_ = SDL_InitSubSystem(kPads) == 0;
        }
        events_.Pump(engine);
        window_.Tend();
    }

    void Draw(Engine& engine) override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        drawer_->Draw(engine, FitCanvas(w, h), router_.Hover());
        SDL_RenderPresent(renderer_);
    }

    void SendInputTo(Engine& engine) override { router_.Retarget(engine); }

    void OpenLink(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Error(std::string("cannot open the link: ") + SDL_GetError());
    }

    bool CanOpenLink(std::string_view scheme) const override { return links_.Has(scheme); }

    std::optional<std::chrono::steady_clock::time_point> Now() const override {
        return std::chrono::steady_clock::now();
    }

private:
    /// Holds frames to 60 a second. Each frame is 1/60 s of game time whatever it takes, so a frame
    /// that ran late is not made up with a burst of quick ones: the count starts again from now.
    void WaitForFrameStart() {
        using Clock = std::chrono::steady_clock;
        constexpr auto kFrame = std::chrono::nanoseconds(1'000'000'000 / 60);
        auto now = Clock::now();
        if (now < nextFrame_) {
            std::this_thread::sleep_until(nextFrame_);
            now = nextFrame_;
        }
        nextFrame_ = now - nextFrame_ > kFrame ? now + kFrame : nextFrame_ + kFrame;
    }

    InputRouter router_;
    GameWindow window_;
    EventPump events_;
    bool videoReady_ = false;
    bool padsTried_ = false;
    bool padsReady_ = false;
    bool paced_ = true;
    std::chrono::steady_clock::time_point nextFrame_{};
    std::shared_ptr<SoundCard> card_;
    bool soundSettled_ = false;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<FrameDrawer> drawer_;
    // The schemes of the game's store links: the phone store's, and the desktop's software centre.
    LinkHandlers links_{{"market", "appstream"}};
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(Engine& engine, const SdlBackendOptions& options) {
    auto backend = std::make_unique<SdlBackend>(engine);
    if (!backend->Open(options)) return nullptr;
    backend->StartSound(engine);
    return backend;
}
