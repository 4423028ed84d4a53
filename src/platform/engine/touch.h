// Touch input: fingers on the screen, delivered as touch-start, touch-down and touch-up.
//
// Screen positions are fractions of the screen: x from 0 (left) to 1 (right), y from 0 (top) to
// 1 (bottom). The backend puts, moves and lifts fingers at any time; the input stage of each frame
// delivers what happened since the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

/// What a touch notification tells: the finger, where it is and the object under it (or null).
struct Gesture {
    int finger = 0;
    float x = 0, y = 0;
    SceneObject* pickedObject = nullptr;
};

/// Makes its object pickable by touches inside a rectangle of the screen, in screen fractions.
class HitArea : public Component {
public:
    HitArea();
    HitArea(float x0, float y0, float x1, float y1);
    ~HitArea() override;

    float xMin = 0, yMin = 0, xMax = 1, yMax = 1;
    /// Whether the point lies inside (left and top edges included, right and bottom excluded).
    bool Contains(float x, float y) const { return x >= xMin && x < xMax && y >= yMin && y < yMax; }

protected:
    void ActiveChanged(bool active) override;

private:
    friend class TouchInput;
    TouchInput* registeredIn_ = nullptr;
    std::uint64_t serial_;  // later areas win where areas overlap
};

/// A touch notification with subscribers keyed by owner; a raise calls those subscribed when it
/// began that are still subscribed, in the order they subscribed.
class TouchEvent {
public:
    using Handler = std::function<void(const Gesture&)>;
    /// Subscribes the handler under the owner (an owner may hold several).
    void Add(const void* owner, Handler handler);
    /// Removes every handler of the owner.
    void Remove(const void* owner);
    std::size_t Count() const { return list_ ? list_->size() : 0; }
    void Raise(const Gesture& gesture) const;
    /// Sets what is told of each raise after its subscribers have been (a flight recorder): it is
    /// no subscriber, so Count leaves it out. An empty handler stops it.
    void SetObserver(Handler observer) { observer_ = std::move(observer); }

private:
    struct Entry {
        const void* owner;
        Handler handler;
        bool removed = false;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<const List> list_;
    Handler observer_;
};

/// The engine's touch input.
class TouchInput {
public:
    explicit TouchInput(Engine& engine);
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    TouchEvent touchStart;  ///< a finger landed (raised before its first touch-down)
    TouchEvent touchDown;   ///< once a frame for every finger on the screen, the landing frame too
    TouchEvent touchUp;     ///< a finger left the screen, wherever it was

    /// A finger lands at the point; an id already down is moved there instead.
    void PutFinger(int id, float x, float y);
    void MoveFinger(int id, float x, float y);
    void LiftFinger(int id);
    void LiftAll();
    /// Whether the finger is on the screen (put and not lifted).
    bool IsDown(int id) const;
    std::size_t FingerCount() const;

    /// Tells whether a point lies on a shown widget; a finger landing there picks nothing while
    /// it stays down, since the widget takes it.
    void SetWidgetHitTest(std::function<bool(float x, float y)> hitTest);
    /// The object whose active hit area holds the point (the later made where they overlap), or null.
    SceneObject* Pick(float x, float y) const;

    /// The input stage of a frame: delivers this frame's notifications.
    void Dispatch();

private:
    friend class HitArea;
    struct Finger {
        int id = 0;
        float x = 0, y = 0;
        bool landed = true;     // touch-start not yet delivered
        bool lifted = false;    // touch-up not yet delivered
        bool onWidget = false;  // landed on a widget: picks nothing
    };
    Finger* Held(int id);
    const Finger* Held(int id) const;
    void Deliver(const Finger& finger);

    std::vector<Finger> fingers_;  // in landing order
    std::vector<HitArea*> areas_;  // active areas, in order of serial
    std::function<bool(float, float)> widgetHitTest_;
};
