#include "platform/sdl/event_pump.h"

namespace {

// The stick holds a zone past the first value and lets go inside the second, so it does not chatter.
constexpr Sint16 kStickHold = 16000;
constexpr Sint16 kStickRelease = 8000;

}  // namespace

EventPump::EventPump(InputRouter& router) : router_(router) {}

EventPump::~EventPump() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

void EventPump::Pump(Engine& engine, SDL_Window* window) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event, engine, window);
}

int EventPump::FingerPointer(SDL_FingerID id, bool landing) {
    for (int i = 1; i < InputRouter::kMaxPointers; ++i)
        if (fingerUsed_[static_cast<std::size_t>(i)] && fingers_[static_cast<std::size_t>(i)] == id) return i;
    if (!landing) return -1;
    for (int i = 1; i < InputRouter::kMaxPointers; ++i)
        if (!fingerUsed_[static_cast<std::size_t>(i)]) {
            fingerUsed_[static_cast<std::size_t>(i)] = true;
            fingers_[static_cast<std::size_t>(i)] = id;
            return i;
        }
    return -1;
}

void EventPump::Handle(const SDL_Event& event, Engine& engine, SDL_Window* window) {
    int w = 0, h = 0;
    switch (event.type) {
        case SDL_QUIT:
            engine.Quit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) router_.FocusLost();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                router_.SetWindowSize(event.window.data1, event.window.data2);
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
            SDL_GetWindowSize(window, &w, &h);
            const float x = event.tfinger.x * static_cast<float>(w),
                        y = event.tfinger.y * static_cast<float>(h);
            if (event.type == SDL_FINGERDOWN) router_.PointerDown(pointer, x, y);
            if (event.type == SDL_FINGERMOTION) router_.PointerMove(pointer, x, y);
            if (event.type == SDL_FINGERUP) {
                router_.PointerUp(pointer);
                fingerUsed_[static_cast<std::size_t>(pointer)] = false;
            }
            break;
        }
        case SDL_KEYDOWN:
            if (!event.key.repeat) Key(event.key.keysym.sym, true);
            break;
        case SDL_KEYUP:
            Key(event.key.keysym.sym, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            PadAxis(event.caxis.axis, event.caxis.value);
            break;
        default:
            break;
    }
}

void EventPump::Key(SDL_Keycode key, bool down) {
    switch (key) {
        case SDLK_LEFT:
            router_.HoldZone(ZoneSide::Left, ZoneHolder::ArrowKey, down);
            break;
        case SDLK_a:
            router_.HoldZone(ZoneSide::Left, ZoneHolder::LetterKey, down);
            break;
        case SDLK_RIGHT:
            router_.HoldZone(ZoneSide::Right, ZoneHolder::ArrowKey, down);
            break;
        case SDLK_d:
            router_.HoldZone(ZoneSide::Right, ZoneHolder::LetterKey, down);
            break;
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            if (!down) router_.Back();
            break;
        default:
            break;
    }
}

void EventPump::PadButton(Uint8 button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            router_.HoldZone(ZoneSide::Left, ZoneHolder::DPad, down);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            router_.HoldZone(ZoneSide::Right, ZoneHolder::DPad, down);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            if (!down) router_.Back();
            break;
        case SDL_CONTROLLER_BUTTON_START:
            if (!down) router_.Pause();
            break;
        default:
            break;
    }
}

void EventPump::PadAxis(Uint8 axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX) return;
    int stick = stick_;
    if (value <= -kStickHold)
        stick = -1;
    else if (value >= kStickHold)
        stick = 1;
    else if (value > -kStickRelease && value < kStickRelease)
        stick = 0;
    if (stick == stick_) return;
    if (stick_ != 0)
        router_.HoldZone(stick_ < 0 ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::Stick, false);
    if (stick != 0) router_.HoldZone(stick < 0 ? ZoneSide::Left : ZoneSide::Right, ZoneHolder::Stick, true);
    stick_ = stick;
}
