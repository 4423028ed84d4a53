/*
 * Drains SDL's event queue on each Pump and turns the events it knows into calls on the input
 * router, the window or the engine. Key events are first offered to the text edit and reach the
 * game's own bindings only when it leaves them. Remembered between events are the pointer each
 * finger owns, the keys the edit took, the open pads and the side each stick axis leans to. Once
 * the queue is empty, the router's editing state decides whether SDL text input is on.
 */
#include "platform/sdl/event_pump.h"

namespace {

// The stick holds a zone past the first value and lets go inside the second, so it does not chatter.
constexpr Sint16 kStickHold = 16000;
// Between the two values the earlier side stays; StickSide applies this.
constexpr Sint16 kStickRelease = 8000;

}  // namespace

EventPump::EventPump(InputRouter& router, GameWindow& window) : router_(router), window_(window) {}

EventPump::~EventPump() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

void EventPump::Pump(Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, engine);
    // Text arrives only while a field is being edited, so that an input method stays out of a flight.
    const bool editing = router_.Editing();
    // Compared after the events, since one of them may have begun or ended an edit. SDL is called
    // only when the two states differ.
    if (editing != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (editing)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
}

// Gives the pointer number of a finger, or -1 when it has none. Pointer 0 belongs to the mouse, so
// fingers start at 1. Known fingers are looked up first, so that a finger does not take a second
// slot.
int EventPump::FingerPointer(SDL_FingerID id, bool landing) {
    for (int i = 1; i < InputRouter::kMaxPointers; ++i)
        if (fingerUsed_[static_cast<std::size_t>(i)] && fingers_[static_cast<std::size_t>(i)] == id) return i;
    // Only a landing finger may take a slot. One that landed while all were taken stays ignored
    // through its motion and its release.
    if (!landing) return -1;
    for (int i = 1; i < InputRouter::kMaxPointers; ++i)
        if (!fingerUsed_[static_cast<std::size_t>(i)]) {
            fingerUsed_[static_cast<std::size_t>(i)] = true;
            fingers_[static_cast<std::size_t>(i)] = id;
            return i;
        }
    return -1;
}

void EventPump::Handle(const SDL_Event& event, Engine& engine) {
    int w = 0, h = 0;
    switch (event.type) {
        case SDL_QUIT:
            engine.Quit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) router_.FocusLost();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                router_.SetWindowSize(event.window.data1, event.window.data2);
            window_.Handle(event.window);
            break;
        // A touch screen also sends mouse events of its own; its finger events are used instead.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                router_.PointerDown(0, static_cast<float>(event.button.x),
                                    static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                router_.PointerUp(0);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                router_.PointerMove(0, static_cast<float>(event.motion.x),
                                    static_cast<float>(event.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int pointer = FingerPointer(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (pointer < 0) break;
            // Finger positions arrive as fractions of the window, while the router takes the same
            // units as the mouse: 0.5 across a window 1280 wide becomes 640.
            SDL_GetWindowSize(window_.Sdl(), &w, &h);
            const float x = event.tfinger.x * static_cast<float>(w),
                        y = event.tfinger.y * static_cast<float>(h);
            if (event.type == SDL_FINGERDOWN) router_.PointerDown(pointer, x, y);
            if (event.type == SDL_FINGERMOTION) router_.PointerMove(pointer, x, y);
            if (event.type == SDL_FINGERUP) {
                router_.PointerUp(pointer);
                // Freed after PointerUp, so the next finger to land can take this number.
                fingerUsed_[static_cast<std::size_t>(pointer)] = false;
            }
            break;
        }
        case SDL_TEXTINPUT:
            router_.Text(event.text.text);
            break;
        case SDL_KEYDOWN:
            // An edit that takes the key keeps it from the game's bindings.
            if (!EditKey(event.key.keysym, true)) Key(event.key.keysym, true, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            if (!EditKey(event.key.keysym, false)) Key(event.key.keysym, false, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // SDL gives a device index when a pad is added but an instance id when it is removed,
            // which is why the removal below compares the ids of the open pads.
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    // Erasing invalidates the iterator, so the loop must end here.
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // The pad's id is not passed on: all open pads act as one.
            PadButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            PadAxis(event.caxis.axis, event.caxis.value);
            break;
        default:
            break;
    }
}

bool EventPump::EditKey(const SDL_Keysym& key, bool down) {
    // A release goes where its press went. If the edit took the press, the release is swallowed
    // even when the edit has ended since; a key held from before the edit still reaches Key, which
    // lets go of its zone.
    if (!down) {
        auto held = std::find(editKeys_.begin(), editKeys_.end(), key.sym);
        if (held == editKeys_.end()) return false;
        editKeys_.erase(held);
        return true;
    }
    // F11 is left to Key, so the full-screen switch works during an edit too.
    if (!router_.Editing() || key.sym == SDLK_F11) return false;
    // Repeats arrive as further presses; the key is listed once, so one release clears it.
    if (std::find(editKeys_.begin(), editKeys_.end(), key.sym) == editKeys_.end()) editKeys_.push_back(key.sym);
    switch (key.sym) {
        case SDLK_BACKSPACE:
            // The leading :: names the global enum, which this method's own name would otherwise
            // hide.
            router_.Edit(::EditKey::Erase);  // repeats while held
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_TAB:
            router_.Edit(::EditKey::Submit);
            break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            router_.Edit(::EditKey::Cancel);
            break;
        default:
            break;  // letters come as text; steering and shortcuts wait for the edit's end
    }
    return true;
}

void EventPump::Key(const SDL_Keysym& key, bool down, bool repeat) {
    // The router hears of real presses and releases only, and before any focus move the same key
    // causes.
    if (!repeat) router_.KeyChanged(key.sym, down);
    // A held key repeats: the focus walks on while it is held (unless it was held since the
    // flight), but nothing else is pressed again.
    const bool pressed = down && !repeat;
    switch (key.sym) {
        case SDLK_LEFT:
        case SDLK_RIGHT: {
            const bool left = key.sym == SDLK_LEFT;
            // Runs for press and release alike, so the zone is let go when the key comes up. The
            // focus below moves on the press and its repeats.
            if (!repeat) router_.HoldZone(left ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::ArrowKey, down);
            if (down) router_.KeyMovesFocus(key.sym, left ? FocusMove::Previous : FocusMove::Next, repeat);
            break;
        }
        case SDLK_UP:
        case SDLK_DOWN:
            if (down) router_.KeyMovesFocus(key.sym, key.sym == SDLK_UP ? FocusMove::Up : FocusMove::Down, repeat);
            break;
        case SDLK_TAB:
            if (down)
                router_.KeyMovesFocus(key.sym, (key.mod & KMOD_SHIFT) != 0 ? FocusMove::Previous : FocusMove::Next,
                                      repeat);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Alt turns Enter into the full-screen switch, so it must be tested before the plain
            // press.
            if (pressed && (key.mod & KMOD_ALT) != 0)
                window_.ToggleFullscreen();
            else if (pressed)
                router_.Press();
            break;
        case SDLK_SPACE:
            if (pressed) router_.Press();
            break;
        case SDLK_F11:
            if (pressed) window_.ToggleFullscreen();
            break;
        case SDLK_a:
        case SDLK_d:
            if (!repeat)
                router_.HoldZone(key.sym == SDLK_a ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::LetterKey, down);
            break;
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            // Goes back on release. The Escape or Backspace used in an edit has its release
            // swallowed by EditKey, so closing an edit does not also leave the screen.
            if (!down) router_.Back();
            break;
        case SDLK_1:
        case SDLK_KP_1:
        case SDLK_2:
        case SDLK_KP_2:
        case SDLK_4:
        case SDLK_KP_4:
            if (pressed)
                router_.Shortcut(key.sym == SDLK_1 || key.sym == SDLK_KP_1   ? ::Key::Speed1
                                 : key.sym == SDLK_2 || key.sym == SDLK_KP_2 ? ::Key::Speed2
                                                                             : ::Key::Speed4);
            break;
        case SDLK_p:
        case SDLK_r:
        case SDLK_n:
        case SDLK_m: {
            const ::Key shortcut = key.sym == SDLK_p   ? ::Key::PauseResume
                                   : key.sym == SDLK_r ? ::Key::Retry
                                   : key.sym == SDLK_n ? ::Key::NextLevel
                                                       : ::Key::Mute;
            if (pressed) router_.Shortcut(shortcut);
            break;
        }
        default:
            break;
    }
}

void EventPump::PadButton(Uint8 button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: {
            const bool left = button == SDL_CONTROLLER_BUTTON_DPAD_LEFT;
            // The holder names the input that holds the zone, and press and release must pass the
            // same one.
            router_.HoldZone(left ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::DPad, down);
            if (down) router_.MoveFocus(left ? FocusMove::Previous : FocusMove::Next);
            break;
        }
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            if (down) router_.MoveFocus(button == SDL_CONTROLLER_BUTTON_DPAD_UP ? FocusMove::Up : FocusMove::Down);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            if (down) router_.Press();
            break;
        case SDL_CONTROLLER_BUTTON_B:
            if (!down) router_.Back();
            break;
        case SDL_CONTROLLER_BUTTON_START:
            if (down) router_.Shortcut(::Key::PauseResume);
            break;
        default:
            break;
    }
}

// Gives -1, 0 or 1 for a stick value and the side before it. From the centre, 12000 is still 0;
// 17000 gives 1; back at 12000 it stays 1, and at 7000 it returns to 0.
int EventPump::StickSide(Sint16 value, int before) {
    if (value <= -kStickHold) return -1;
    if (value >= kStickHold) return 1;
    if (value > -kStickRelease && value < kStickRelease) return 0;
    return before;
}

void EventPump::PadAxis(Uint8 axis, Sint16 value) {
    if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        const int side = StickSide(value, stickY_);
        // The focus moves once when the stick reaches a side, not on every value that follows, and
        // not on its return to the centre.
        if (side != stickY_ && side != 0) router_.MoveFocus(side < 0 ? FocusMove::Up : FocusMove::Down);
        stickY_ = side;
        return;
    }
    if (axis != SDL_CONTROLLER_AXIS_LEFTX) return;
    const int side = StickSide(value, stickX_);
    if (side == stickX_) return;
    // The old side is released before the new one is held, because a fast flick can go from one
    // side to the other without a value near the centre.
    if (stickX_ != 0)
        router_.HoldZone(stickX_ < 0 ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::Stick, false);
    if (side != 0) {
        router_.HoldZone(side < 0 ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::Stick, true);
        router_.MoveFocus(side < 0 ? FocusMove::Previous : FocusMove::Next);
    }
    stickX_ = side;
}
