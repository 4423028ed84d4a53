/*
 * Finger changes are recorded as they are reported and turned into notifications once a frame.
 * PutFinger, MoveFinger and LiftFinger only edit fingers_; Dispatch then copies that list, drops
 * the lifted fingers and raises the events with the object that Pick finds. Hit areas join and
 * leave the list Pick searches as their objects become active or inactive. Subscriber lists are
 * replaced rather than edited, so handlers may change them in the middle of a raise.
 */
#include "platform/engine/touch.h"

#include <algorithm>

namespace {
std::uint64_t gAreaSerials = 0;
}  // namespace

// --- HitArea --------------------------------------------------------------------------------------

HitArea::HitArea() : serial_(++gAreaSerials) {}

HitArea::HitArea(float x0, float y0, float x1, float y1)
    : xMin(x0), yMin(y0), xMax(x1), yMax(y1), serial_(++gAreaSerials) {}

HitArea::~HitArea() {
    // Skipped when the TouchInput went first, since its destructor clears registeredIn_.
    if (registeredIn_) std::erase(registeredIn_->areas_, this);
}

void HitArea::ActiveChanged(bool active) {
    TouchInput& touch = GetEngine().Touch();
    if (active) {
        if (registeredIn_) return;
        auto& areas = touch.areas_;
        // Keeps areas_ ascending by serial even when an older area is switched back on: serial 2
        // joining 1 and 3 lands between them.
        auto at = std::upper_bound(areas.begin(), areas.end(), serial_,
                                   [](std::uint64_t s, const HitArea* a) { return s < a->serial_; });
        areas.insert(at, this);
        registeredIn_ = &touch;
    } else if (registeredIn_) {
        std::erase(registeredIn_->areas_, this);
        registeredIn_ = nullptr;
    }
}

// --- TouchEvent -----------------------------------------------------------------------------------

void TouchEvent::Add(const void* owner, Handler handler) {
    // A raise under way may be walking the old list, so a grown copy replaces it; both lists share
    // the entries themselves.
    auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
    next->push_back(std::make_shared<Entry>(Entry{owner, std::move(handler)}));
    list_ = std::move(next);
}

void TouchEvent::Remove(const void* owner) {
    if (!list_) return;
    auto next = std::make_shared<List>();
    for (const auto& entry : *list_) {
        if (entry->owner == owner)
            entry->removed = true;  // a raise under way skips it from now on
        else
            next->push_back(entry);
    }
    list_ = std::move(next);
}

void TouchEvent::Raise(const Gesture& gesture) const {
    std::shared_ptr<const List> list = list_;  // handlers may subscribe or unsubscribe
    if (list)
        for (const auto& entry : *list)
            if (!entry->removed) entry->handler(gesture);
    if (observer_) {
        const Handler observer = observer_;  // it may stop itself
        observer(gesture);
    }
}

// --- TouchInput -----------------------------------------------------------------------------------

TouchInput::TouchInput(Engine&) {}

TouchInput::~TouchInput() {
    for (HitArea* area : areas_) area->registeredIn_ = nullptr;
}

TouchInput::Finger* TouchInput::Held(int id) {
    // A lifted finger awaiting its touch-up is passed over, so an id lifted and put again between
    // two frames becomes a second entry, and both are delivered in order.
    for (Finger& f : fingers_)
        if (f.id == id && !f.lifted) return &f;
    return nullptr;
}

const TouchInput::Finger* TouchInput::Held(int id) const {
    for (const Finger& f : fingers_)
        if (f.id == id && !f.lifted) return &f;
    return nullptr;
}

void TouchInput::PutFinger(int id, float x, float y) {
    if (Finger* f = Held(id)) {
        f->x = x;
        f->y = y;
        return;
    }
    Finger f;
    f.id = id;
    f.x = x;
    f.y = y;
    // Asked only at landing; sliding on or off a widget later changes nothing.
    f.onWidget = widgetHitTest_ && widgetHitTest_(x, y);
    fingers_.push_back(f);
}

void TouchInput::MoveFinger(int id, float x, float y) {
    if (Finger* f = Held(id)) {
        f->x = x;
        f->y = y;
    }
}

void TouchInput::LiftFinger(int id) {
    if (Finger* f = Held(id)) f->lifted = true;
}

void TouchInput::LiftAll() {
    for (Finger& f : fingers_) f.lifted = true;
}

bool TouchInput::IsDown(int id) const {
    return Held(id) != nullptr;
}

std::size_t TouchInput::FingerCount() const {
    return std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.lifted; });
}

void TouchInput::SetWidgetHitTest(std::function<bool(float x, float y)> hitTest) {
    widgetHitTest_ = std::move(hitTest);
}

SceneObject* TouchInput::Pick(float x, float y) const {
    // Runs from the highest serial down, so the first match is the latest made.
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
        const HitArea* area = *it;
        SceneObject& object = area->Object();
        if (object.ActiveInHierarchy() && !object.Destroyed() && area->Contains(x, y)) return &object;
    }
    return nullptr;
}

void TouchInput::Deliver(const Finger& finger) {
    Gesture gesture{finger.id, finger.x, finger.y, finger.onWidget ? nullptr : Pick(finger.x, finger.y)};
    if (finger.landed) touchStart.Raise(gesture);
    // A tap that lands and lifts within one frame still gets one touch-down between its start and
    // its up; a finger lifted in a later frame gets only the touch-up.
    if (!finger.lifted || finger.landed) touchDown.Raise(gesture);
    if (finger.lifted) touchUp.Raise(gesture);
}

void TouchInput::Dispatch() {
    if (fingers_.empty()) return;
    // Fingers put or lifted by a handler count from the next frame on.
    std::vector<Finger> frame = fingers_;
    // Done before delivery, so during a finger's touch-up IsDown is already false unless the id
    // was put again.
    std::erase_if(fingers_, [](const Finger& f) { return f.lifted; });
    for (Finger& f : fingers_) f.landed = false;
    for (const Finger& f : frame) Deliver(f);
}
