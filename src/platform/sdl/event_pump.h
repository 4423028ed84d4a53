// The window's events, from SDL to the input router: mouse, touch screen, keys and gamepads.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/sdl/game_window.h"
#include "platform/sdl/input_router.h"

/// Reads SDL's events each frame and tells the router, the window and the engine what they mean.
class EventPump {
public:
    EventPump(InputRouter& router, GameWindow& window);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    /// Handles every event waiting.
    void Pump(Engine& engine);

private:
    void Handle(const SDL_Event& event, Engine& engine);
    void Key(const SDL_Keysym& key, bool down, bool repeat);
    /// A key while a text field is being edited; true when the edit took it.
    bool EditKey(const SDL_Keysym& key, bool down);
    void PadButton(Uint8 button, bool down);
    void PadAxis(Uint8 axis, Sint16 value);
    /// Where the stick points along one axis, with a gap between holding and letting go so that
    /// it does not chatter: -1, 0 or 1, from the value and where it pointed before.
    static int StickSide(Sint16 value, int before);
    /// The router's pointer number of a touch-screen finger (1 and up), taking a free one when new.
    int FingerPointer(SDL_FingerID id, bool landing);

    InputRouter& router_;
    GameWindow& window_;
    std::array<SDL_FingerID, InputRouter::kMaxPointers> fingers_{};  // slot 0 is the mouse
    std::array<bool, InputRouter::kMaxPointers> fingerUsed_{};
    std::vector<SDL_GameController*> pads_;
    int stickX_ = 0;  // -1 held left, 1 held right, 0 centred
    int stickY_ = 0;  // -1 up, 1 down
    // Keys that went down during an edit: their release belongs to the edit too, so that the
    // Escape that cancelled it is not also the back button.
    std::vector<SDL_Keycode> editKeys_;
};
