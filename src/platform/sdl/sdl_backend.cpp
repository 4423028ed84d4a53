// The window build's backend: the window and its renderer, the sound card, and the frame's
// two verbs, BeginFrame (events in) and Draw (the frame out).
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstring>
#include <optional>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/sdl/event_pump.h"
#include "platform/sdl/frame_drawer.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/mixer_audio.h"

namespace {

constexpr Uint32 kVideo = SDL_INIT_VIDEO;
constexpr Uint32 kPads = SDL_INIT_GAMECONTROLLER;

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(Engine& engine) : router_(engine), events_(router_) {}

    ~SdlBackend() override {
        // The sound card's opener must be done before any subsystem is let go.
        if (card_) SettleMixerAudio(*card_, true);
        card_.reset();
        drawer_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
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
        window_ = SDL_CreateWindow("Skyrocket", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                   options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            Log::Error(std::string("cannot open the window: ") + SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 180, 320);
        const Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!options.software) {
            renderer_ = SDL_CreateRenderer(window_, -1, flags);
            if (!renderer_)
                Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() +
                             "); drawing in software");
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            Log::Error(std::string("cannot make a renderer: ") + SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_, &info) == 0)
            Log::Info(std::string("window open, drawn by the ") + info.name + " renderer");
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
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
        if (card_ && !soundSettled_) soundSettled_ = SettleMixerAudio(*card_);
        // Gamepads start once the sound card's opener is done with SDL, off the way to the menu.
        // They are a bonus: without them the game plays on.
        if (soundSettled_ && !padsTried_) {
            padsTried_ = true;
            padsReady_ = SDL_InitSubSystem(kPads) == 0;
        }
        events_.Pump(engine, window_);
    }

    void Draw(Engine& engine) override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        drawer_->Draw(engine, FitCanvas(w, h), router_.Hover());
        SDL_RenderPresent(renderer_);
    }

    void OpenLink(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Error(std::string("cannot open the link: ") + SDL_GetError());
    }

private:
    InputRouter router_;
    EventPump events_;
    bool videoReady_ = false;
    bool padsTried_ = false;
    bool padsReady_ = false;
    std::shared_ptr<SoundCard> card_;
    bool soundSettled_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<FrameDrawer> drawer_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(Engine& engine, const SdlBackendOptions& options) {
    auto backend = std::make_unique<SdlBackend>(engine);
    if (!backend->Open(options)) return nullptr;
    backend->StartSound(engine);
    return backend;
}
