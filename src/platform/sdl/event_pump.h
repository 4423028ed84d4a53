// The window's events, from SDL to the input router: mouse, touch screen, keys and gamepads.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "platform/engine.h"
#include "platform/sdl/input_router.h"

/// Reads SDL's events each frame and tells the router and the engine what they mean.
class EventPump {
public:
    explicit EventPump(InputRouter& router);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    /// Handles every event waiting; `window` gives the size that touch positions are fractions of.
    void Pump(Engine& engine, SDL_Window* window);

private:
    void Handle(const SDL_Event& event, Engine& engine, SDL_Window* window);
    void Key(SDL_Keycode key, bool down);
    void PadButton(Uint8 button, bool down);
    void PadAxis(Uint8 axis, Sint16 value);
    /// The router's pointer number of a touch-screen finger (1 and up), taking a free one when new.
    int FingerPointer(SDL_FingerID id, bool landing);

    InputRouter& router_;
    std::array<SDL_FingerID, InputRouter::kMaxPointers> fingers_{};  // slot 0 is the mouse
    std::array<bool, InputRouter::kMaxPointers> fingerUsed_{};
    std::vector<SDL_GameController*> pads_;
    int stick_ = 0;  // -1 held left, 1 held right, 0 centred
};
