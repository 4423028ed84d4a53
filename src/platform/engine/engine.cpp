/*
 * Runs the game frame by frame over scenes made of objects and their components. RunFrame moves
 * the clock, then passes through fixed stages, from a pending scene load through starts, fixed
 * steps, input, frame calls, routines and tweens to drawing and removal. Switching an object on or
 * off spreads down its tree through RefreshActive, and the notices it sends create, enable and
 * disable behaviours. MarkEnabled keeps the ordered list that most stages walk. Destroy only marks
 * objects; their memory goes in RemoveDestroyed, at a frame's end or during a scene load.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"
#include "platform/engine/tween.h"
#include "platform/engine/widgets.h"

namespace {
Engine* gCurrent = nullptr;
std::uint64_t gRuns = 0;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// --- Maths ---------------------------------------------------------------------------------------

Vec3 Vec3::Lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// --- Components and behaviours -------------------------------------------------------------------

Engine& Component::GetEngine() const { return object_->GetEngine(); }

struct Behaviour::RunningRoutine {
    Routine routine;
    // Set instead of erasing the entry while routines are being resumed, because the routine
    // asking for the stop may be the one running.
    bool cancelled = false;
};

Behaviour::~Behaviour() = default;

std::size_t Behaviour::RunningRoutines() const {
    return std::count_if(routines_.begin(), routines_.end(),
                         [](const auto& r) { return !r->cancelled && !r->routine.Done(); });
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before creation, or on an inactive object, only the flag changes; NotifyActive reads it when
    // the object becomes active.
    if (!created_ || !Object().ActiveInHierarchy() || Object().Destroyed()) return;
    if (enabled && !notifiedEnabled_) {
        GetEngine().MarkEnabled(this, true);
        OnEnabled();
    } else if (!enabled && notifiedEnabled_) {
        // Routines are kept here, unlike when the object goes inactive: ResumeRoutines skips a
        // disabled behaviour, so they wait until it is enabled again.
        GetEngine().MarkEnabled(this, false);
        OnDisabled();
    }
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled_ && Object().ActiveInHierarchy() && !Object().Destroyed();
}

void Behaviour::StartRoutine(Routine routine) {
    if (routine.Done()) return;
    // The waits read the clock through this pointer, so it has to be set before the first resume
    // reaches one.
    routine.handle_.promise().engine = &GetEngine();
    routine.handle_.resume();  // up to the first wait, as a call would
    if (routine.Done()) return;
    auto entry = std::make_shared<RunningRoutine>();
    entry->routine = std::move(routine);
    routines_.push_back(std::move(entry));
}

void Behaviour::StopAllRoutines() {
    if (resuming_) {
        // Clearing the list here would destroy the coroutine that is executing at this moment.
        for (auto& r : routines_) r->cancelled = true;  // the resume loop drops them
    } else {
        routines_.clear();
    }
}

// --- Drawn data ----------------------------------------------------------------------------------

// Stamped in the active notice, which also reaches an effect added to an object that is already
// active (a spawned template's).
void ParticleEffect::ActiveChanged(bool active) {
    if (active) startedAt = GetEngine().Time().time;
}

// --- Routines ------------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. Nothing leaves this handler, so a failed routine simply
        // ends and the frame goes on.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine failed: ") + e.what());
    } catch (...) {
        Log::Error("routine failed");
    }
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    resumeFrame = engine->Time().frameCount + 1;
    // A time that has long passed, so only the frame number holds the routine back.
    resumeTime = -1e300;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Seconds wait) {
    resumeFrame = engine->Time().frameCount + 1;
    // Scaled time, so the wait stands still while timeScale is 0. A wait of 0.5 begun at time 2.0
    // ends in the first frame at 2.5 or later; a wait of 0 still lasts until the next frame.
    resumeTime = engine->Time().time + wait.seconds;
    return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        // Emptying the other handle leaves one owner, so the coroutine is destroyed once.
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// --- Transform -----------------------------------------------------------------------------------

namespace {
// Turns a vector about the z axis by degrees, leaving z alone: (1, 0) turned by 90 becomes about
// (0, 1).
Vec3 RotateZ(Vec3 v, float degrees) {
    if (degrees == 0) return v;
    double r = degrees * kPi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), v.z};
}
}  // namespace

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    object_->BumpTransforms();
}

void Transform::SetLocalEuler(Vec3 e) {
    localEuler_ = e;
    object_->BumpTransforms();
}

Vec3 Transform::Position() const {
    const SceneObject* parent = object_->Parent();
    if (!parent) return localPosition_;
    const Transform& pt = parent->transform();
    // Only the parent's z angle turns the offset; its x and y angles do not move children. With a
    // parent at (10, 0) turned by 90, a local (2, 0) lands at about (10, 2).
    return pt.Position() + RotateZ(localPosition_, pt.Euler().z);
}

void Transform::SetPosition(Vec3 world) {
    const SceneObject* parent = object_->Parent();
    if (!parent) {
        SetLocalPosition(world);
        return;
    }
    const Transform& pt = parent->transform();
    // The inverse of Position: take off the parent's place first, then turn back by its angle.
    // Turning first would rotate the parent's place as well.
    SetLocalPosition(RotateZ(world - pt.Position(), -pt.Euler().z));
}

Vec3 Transform::Euler() const {
    const SceneObject* parent = object_->Parent();
    if (!parent) return localEuler_;
    // Angles add up axis by axis and are not wrapped, so 350 under a parent at 20 reads 370.
    return parent->transform().Euler() + localEuler_;
}

void Transform::SetEuler(Vec3 world) {
    const SceneObject* parent = object_->Parent();
    SetLocalEuler(parent ? world - parent->transform().Euler() : world);
}

void Transform::Rotate(Vec3 euler) { SetLocalEuler(localEuler_ + euler); }

std::uint64_t Transform::Revision() const { return revision_; }

// --- Scene objects -------------------------------------------------------------------------------

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {
    transform_.object_ = this;
}

SceneObject::~SceneObject() = default;

std::string SceneObject::ToString() const { return name_ + " (SceneObject)"; }

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    // Registered even on an inactive object, so a behaviour's place in the order comes from when
    // it was attached, not from when it was first enabled.
    if (behaviour) engine_.RegisterBehaviour(behaviour);
    // During a scene build the notices wait for NotifyBuilt, so OnCreated runs with the whole
    // scene in place. On an inactive object they wait until it becomes active.
    if (engine_.building_ || !activeInHierarchy_ || destroyed_) return;
    NotifyActive(*c);
}

void SceneObject::NotifyActive(Component& c) {
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        // Creation depends on the object being active, not on enabled_: a disabled behaviour still
        // gets OnCreated, once.
        if (!b->created_) {
            b->created_ = true;
            b->OnCreated();
        }
        // OnCreated may have switched the object off again.
        if (b->enabled_ && !b->notifiedEnabled_ && activeInHierarchy_) {
            // Marked before the call, so an OnEnabled that disables its own behaviour gets a
            // matching OnDisabled from SetEnabled.
            engine_.MarkEnabled(b, true);
            b->OnEnabled();
        }
    } else if (!c.activeNotified_) {
        c.activeNotified_ = true;
        c.ActiveChanged(true);
    }
}

void SceneObject::NotifyDestroyed() {
    for (auto& c : components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->created_) b->OnDestroyed();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(!engine_.building_);
}

void SceneObject::RefreshActive(bool notify) {
    // An object is active only when it and all its ancestors are switched on. A child that is on
    // under a parent that is off stays inactive, and comes on when the parent does.
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now != activeInHierarchy_) {
        // Stored before notifying, so handlers see the new state and a nested SetActive compares
        // against it.
        activeInHierarchy_ = now;
        if (notify) {
            if (now)
                NotifyBecameActive();
            else
                NotifyBecameInactive();
        }
    }
    // Children may change under a notification; walk a copy.
    std::vector<SceneObject*> children = children_;
    for (SceneObject* child : children) child->RefreshActive(notify);
}

void SceneObject::NotifyBecameActive() {
    if (destroyed_) return;
    // By index: a notification may add components to this object.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) NotifyActive(*components_[i]);
}

void SceneObject::NotifyBecameInactive() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            b->StopAllRoutines();
            // The flag makes a second notice harmless; the engine's destructor sends one to every
            // object, active or not.
            if (b->notifiedEnabled_) {
                engine_.MarkEnabled(b, false);
                b->OnDisabled();
            }
        } else if (c->activeNotified_) {
            c->activeNotified_ = false;
            c->ActiveChanged(false);
        }
    }
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent_ == parent) return;
    if (parent_) std::erase(parent_->children_, this);
    // The local position is kept, so the object's world place shifts with its new parent. The
    // parent must not be a descendant of this object, or the walks along the tree would never end.
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    RefreshActive(!engine_.building_);
    BumpTransforms();
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (SceneObject* child : children_)
        if (child->name_ == name && !child->destroyed_) return child;
    return nullptr;
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (SceneObject* child : children_) {
        if (child->destroyed_) continue;
        // Depth first: a match deep under the first child wins over a later direct child. Inactive
        // objects are found too.
        if (child->name_ == name) return child;
        if (SceneObject* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

void SceneObject::KeepAcrossLoads() {
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    // The mark sits on the root, so the whole tree stays, including objects put under it later.
    root->kept_ = true;
}

bool SceneObject::KeptAcrossLoads() const {
    const SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->kept_;
}

void SceneObject::BumpTransforms() {
    // A world position depends on every ancestor, so a change here also counts as a change for the
    // whole subtree.
    ++transform_.revision_;
    for (SceneObject* child : children_) child->BumpTransforms();
}

// --- Engine --------------------------------------------------------------------------------------

Engine::Engine()
    : physics_(std::make_unique<PhysicsWorld>(*this)),
      touch_(std::make_unique<TouchInput>(*this)),
      tweens_(std::make_unique<TweenRunner>(*this)),
      widgets_(std::make_unique<WidgetSystem>(*this)),
      audio_(MakeSilentAudio()),
      previous_(gCurrent),
      runId_(++gRuns) {
    gCurrent = this;
}

Engine::~Engine() {
    // The application ends: every object is disabled, then destroyed, in creation order. Objects
    // still count as alive while they are being disabled, so disable reactions can reach the hub.
    std::size_t count = objects_.size();
    // By index up to the old count, because a reaction may create objects and make the list grow.
    for (std::size_t i = 0; i < count; ++i) objects_[i]->NotifyBecameInactive();
    for (auto& o : objects_) o->destroyed_ = true;
    for (std::size_t i = 0; i < count; ++i) objects_[i]->NotifyDestroyed();
    // Objects go while the subsystems still exist, since a component's destructor may call into
    // them, as AudioSource's does with the audio device.
    objects_.clear();
    behaviours_.clear();
    enabled_.clear();
    tweens_.reset();
    physics_.reset();
    // Engines nest: destroyed in the reverse order of their making, each hands back the one that
    // was current before it.
    gCurrent = previous_;
}

Engine& Engine::Current() {
    assert(gCurrent && "no engine");
    return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }

void Engine::SetAudioDevice(std::unique_ptr<AudioDevice> device) { audio_ = std::move(device); }

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    scenes_.push_back({std::move(name), std::move(builder)});
}

void Engine::Launch() {
    assert(!scenes_.empty());
    if (backend_) launchedAt_ = backend_->Now();
    BuildScene(0);
}

double Engine::SecondsSinceLaunch() const {
    // Without a time from the backend, the sum of the frame steps stands in.
    if (!backend_ || !launchedAt_) return clock_.unscaledTime;
    const std::optional<std::chrono::steady_clock::time_point> now = backend_->Now();
    if (!now) return clock_.unscaledTime;
    return std::chrono::duration<double>(*now - *launchedAt_).count();
}

void Engine::LoadScene(std::string_view name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            // Only noted here; DoPendingLoad acts on it at the start of a frame, so the calling
            // object survives its own call. A later request replaces an earlier one.
            pendingLoad_ = static_cast<int>(i);
            return;
        }
    Log::Error("no scene named " + std::string(name));
}

void Engine::LoadScene(int position) {
    if (position >= 0 && position < static_cast<int>(scenes_.size())) pendingLoad_ = position;
}

int Engine::ActiveScenePosition() const {
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == activeScene_) return static_cast<int>(i);
    return -1;
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    alive_.insert(&ref);
    objects_.push_back(std::move(object));
    if (parent) ref.SetParent(parent);
    return ref;
}

SceneObject& Engine::Spawn(const Prefab& prefab, Vec3 position, std::string name) {
    SceneObject& object = CreateObject(std::move(name));
    // Placed before the prefab runs, because outside a scene build each component is notified as
    // it is attached and may read the position.
    object.transform().SetPosition(position);
    prefab(object);
    return object;
}

void Engine::Destroy(SceneObject& object) {
    if (object.destroyed_) return;
    // activeInHierarchy_ stays true on purpose: RemoveDestroyed uses it to tell which marked
    // objects still need their notices.
    object.destroyed_ = true;
    anyDestroyed_ = true;
    for (SceneObject* child : object.children_) Destroy(*child);
}

SceneObject* Engine::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->tag == tag) return o.get();
    return nullptr;
}

bool Engine::Alive(const SceneObject* object) const {
    // The address is looked up before the pointer is followed, so a pointer to an object already
    // removed may be passed.
    return object && alive_.contains(object) && !object->destroyed_;
}

bool Engine::KeyReleased(Key key) const {
    return std::find(keysThisFrame_.begin(), keysThisFrame_.end(), key) != keysThisFrame_.end();
}

// Queued for the next frame, so all stages of one frame see the same keys.
void Engine::ReleaseKey(Key key) { keysNextFrame_.push_back(key); }

void Engine::OpenLink(const std::string& url) {
    openedLinks_.push_back(url);
    if (backend_) backend_->OpenLink(url);
}

bool Engine::CanOpenLink(std::string_view scheme) const {
    if (backend_) return backend_->CanOpenLink(scheme);
    return std::find(linkSchemes_.begin(), linkSchemes_.end(), scheme) != linkSchemes_.end();
}

void Engine::RegisterBehaviour(Behaviour* b) {
    b->order_ = ++behavioursMade_;
    behaviours_.push_back(b);
}

void Engine::MarkEnabled(Behaviour* b, bool enabled) {
    if (b->notifiedEnabled_ == enabled) return;
    b->notifiedEnabled_ = enabled;
    auto byOrder = [](const Behaviour* x, const Behaviour* y) { return x->order_ < y->order_; };
    // The list stays sorted by order_. With 1, 2 and 3 enabled, switching 2 off and on puts it
    // back between 1 and 3 rather than at the end.
    auto at = std::lower_bound(enabled_.begin(), enabled_.end(), b, byOrder);
    if (enabled) {
        enabled_.insert(at, b);
        if (!b->started_) startPending_ = true;
    } else if (at != enabled_.end() && *at == b) {
        enabled_.erase(at);
    }
}

const std::vector<Behaviour*>& Engine::LiveBehaviours(std::vector<Behaviour*>& buffer) const {
    // A copy, because callbacks enable and disable behaviours and so change enabled_. Callers test
    // notifiedEnabled_ again for those switched off during the walk; those switched on wait for
    // the next walk.
    buffer.assign(enabled_.begin(), enabled_.end());
    return buffer;
}

void Engine::BuildScene(std::size_t position) {
    // Marks where the new scene's objects begin, so objects kept from the last scene are not
    // notified again.
    std::size_t first = objects_.size();
    building_ = true;
    scenes_[position].builder(*this);
    building_ = false;
    activeScene_ = scenes_[position].name;
    ++sceneLoads_;
    NotifyBuilt(first);
}

void Engine::NotifyBuilt(std::size_t firstObject) {
    // Objects created by these notifications notify themselves as they are made.
    std::size_t end = objects_.size();
    for (std::size_t i = firstObject; i < end; ++i) {
        SceneObject* o = objects_[i].get();
        // An earlier notice may already have switched this object on; the flags in NotifyActive
        // keep it from being told twice.
        if (o->activeInHierarchy_) o->NotifyBecameActive();
    }
}

void Engine::DoPendingLoad() {
    if (pendingLoad_ < 0) return;
    std::size_t position = static_cast<std::size_t>(pendingLoad_);
    // Cleared before the build, so a load requested by the new scene is kept for the next frame.
    pendingLoad_ = -1;
    std::vector<SceneObject*> leaving;
    for (auto& o : objects_)
        if (!o->KeptAcrossLoads() && !o->destroyed_) leaving.push_back(o.get());
    // All are marked before the first notice, so no reaction finds a leaving object through Find
    // or Alive.
    for (SceneObject* o : leaving) o->destroyed_ = true;
    for (SceneObject* o : leaving) o->NotifyBecameInactive();
    for (SceneObject* o : leaving) o->NotifyDestroyed();
    for (SceneObject* o : leaving) o->activeInHierarchy_ = false;  // notified: nothing more to send
    // Needed even when nobody called Destroy, or RemoveDestroyed would return at once.
    anyDestroyed_ = true;
    RemoveDestroyed();
    BuildScene(position);
}

void Engine::RemoveDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    // Notify what a frame's Destroy() calls marked, then drop every marked object.
    for (auto& o : objects_) {
        if (!o->destroyed_ || !o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = false;
        o->NotifyBecameInactive();
        o->NotifyDestroyed();
    }
    // Has to come before the objects are erased, since the test follows each behaviour to its
    // object.
    std::erase_if(behaviours_, [](Behaviour* b) { return b->Object().destroyed_; });
    for (auto& o : objects_)
        if (o->destroyed_) {
            if (o->parent_ && !o->parent_->destroyed_) std::erase(o->parent_->children_, o.get());
            alive_.erase(o.get());
        }
    std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

void Engine::StartPending() {
    // Behaviours enabled while others start (a level switched on) start in the same stage.
    if (!startPending_) return;
    // Cleared before the walk: enabling a behaviour the walk has already passed sets it again, and
    // that one starts next frame.
    startPending_ = false;
    // By index, because OnStarted may attach behaviours and make the list grow.
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (!b->started_ && b->notifiedEnabled_ && !b->Object().destroyed_) {
            b->started_ = true;
            b->OnStarted();
        }
    }
}

void Engine::FixedSteps() {
    fixedAccumulator_ += clock_.deltaTime;
    const float frameDelta = clock_.deltaTime;
    int steps = 0;
    // The slack lets a step run when rounding leaves the sum a hair short. With a step of 0.02, a
    // frame of 0.05 runs two steps and carries 0.01 over. A step of 0 or less runs none, where the
    // loop would otherwise spin up to its cap.
    while (fixedAccumulator_ + 1e-9 >= clock_.fixedDeltaTime && clock_.fixedDeltaTime > 0) {
        if (steps == kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;  // capped catch-up: drop what a slow frame could not simulate
            break;
        }
        fixedAccumulator_ -= clock_.fixedDeltaTime;
        ++steps;
        // Code called from a fixed step reads the step's length as deltaTime; the frame's own
        // value is put back after the loop.
        clock_.deltaTime = clock_.fixedDeltaTime;
        for (Behaviour* b : LiveBehaviours(fixedBuffer_))
            if (b->notifiedEnabled_ && !b->Object().destroyed_) b->OnFixedStep();
        physics_->Step(clock_.fixedDeltaTime);
    }
    clock_.deltaTime = frameDelta;
}

void Engine::ResumeRoutines() {
    const std::uint64_t frame = clock_.frameCount;
    const double now = clock_.time;
    for (Behaviour* b : LiveBehaviours(routineBuffer_)) {
        if (b->routines_.empty() || !b->notifiedEnabled_) continue;
        b->resuming_ = true;
        // By index, because a resumed routine may start another. The new one waits for a later
        // frame, so this loop does not resume it again.
        for (std::size_t i = 0; i < b->routines_.size(); ++i) {
            auto& entry = *b->routines_[i];
            if (entry.cancelled || entry.routine.Done()) continue;
            auto& promise = entry.routine.handle_.promise();
            if (frame < promise.resumeFrame || now < promise.resumeTime) continue;
            entry.routine.handle_.resume();
        }
        b->resuming_ = false;
        std::erase_if(b->routines_, [](const auto& r) { return r->cancelled || r->routine.Done(); });
    }
}

void Engine::RunFrame(float dt) {
    if (backend_) backend_->BeginFrame(*this);
    // A held frame only draws: the clock stands still and queued keys wait for the next frame that
    // runs.
    if (hold_ && hold_()) {
        if (backend_) backend_->Draw(*this);
        return;
    }
    keysThisFrame_ = std::move(keysNextFrame_);
    keysNextFrame_.clear();
    clock_.unscaledDeltaTime = dt;
    clock_.frameTimeScale = clock_.timeScale;
    // Fixed for the whole frame, so a new timeScale set during it counts from the next one. At
    // scale 0.5 a dt of 0.02 gives 0.01 here, while unscaled time gains the full 0.02.
    clock_.deltaTime = dt * clock_.timeScale;
    clock_.unscaledTime += dt;
    clock_.time += clock_.deltaTime;
    ++clock_.frameCount;

    DoPendingLoad();  // 1
    StartPending();   // 2
    FixedSteps();     // 3
    for (auto& pump : inputPumps_) pump();  // 4
    touch_->Dispatch();
    widgets_->Dispatch();
    for (Behaviour* b : LiveBehaviours(frameBuffer_))  // 5
        if (b->notifiedEnabled_ && !b->Object().destroyed_) b->OnFrame();
    ResumeRoutines();                          // 6
    tweens_->Advance(clock_.deltaTime);        // 7
    if (backend_) backend_->Draw(*this);       // 8
    // After every stage, so pointers to objects destroyed this frame stay valid until the frame is
    // over.
    RemoveDestroyed();
}

bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Asked before each frame, so a condition that already holds runs none. After the last
        // frame, or a quit, it is asked once more and that answer is returned.
        if (done()) return true;
        RunFrame();
        if (quitRequested_) return done();
    }
    return done();
}
