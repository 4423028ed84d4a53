// The engine layer: scene objects, behaviours, scenes, the clock, timed routines and the frame loop.
//
// [SECTION] Maths and plain data
// [SECTION] Components and behaviours
// [SECTION] Scene objects
// [SECTION] Timed routines
// [SECTION] Drawn data (renderer, material, camera, particle effect; the picture is in image.h)
// [SECTION] The engine: scenes, finding, the clock, the loop
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base/image.h"

class Engine;
class SceneObject;
class Behaviour;
class PhysicsWorld;
class TouchInput;
class TweenRunner;
class WidgetSystem;
class AudioDevice;
class Collider;

// [SECTION] Maths and plain data ---------------------------------------------------------------

/// A point or direction in world units; the game plays in the x-y plane, z is depth.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    /// a + (b - a) * t with t limited to 0..1.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t);
};

/// A colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
};

/// Keys the game asks about; the backends map their own keys onto these.
enum class Key {
    Back,
    Left,
    Right,
    Pause,        ///< pause a flight (the window lost the focus)
    PauseResume,  ///< pause a flight, or resume the paused one
    Retry,        ///< fly the level again: after a crash, or from the pause screen
    NextLevel,    ///< the next level, from the win screen
    Mute,         ///< every sound off, or back on
    Speed1,       ///< watching a replay: at its own pace
    Speed2,       ///< watching a replay: twice as fast
    Speed4,       ///< watching a replay: four times as fast
};

// [SECTION] Components and behaviours ----------------------------------------------------------

/// Anything attached to a scene object. Plain data components derive from this directly.
class Component {
public:
    virtual ~Component() = default;
    SceneObject& Object() const { return *object_; }
    Engine& GetEngine() const;

protected:
    /// Told when its object becomes active or inactive in the hierarchy (and inactive before it
    /// goes away). Physics adds and removes bodies here.
    virtual void ActiveChanged(bool /*active*/) {}

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool activeNotified_ = false;
};

/// Something that takes part in a contact: the other object and its collider.
struct Contact {
    SceneObject* other = nullptr;
    Collider* otherCollider = nullptr;
};

class Routine;

/// Game logic attached to an object. The engine calls the notifications; all do nothing by default.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    virtual void OnCreated() {}             ///< once, when its object is first active
    virtual void OnEnabled() {}             ///< each time it becomes active and enabled
    virtual void OnStarted() {}             ///< once, before its first frame
    virtual void OnFrame() {}               ///< every frame while active and enabled
    virtual void OnFixedStep() {}           ///< every fixed step while active and enabled
    virtual void OnDisabled() {}            ///< each time it stops being active and enabled
    virtual void OnDestroyed() {}           ///< once, when its object goes away
    virtual void OnContact(const Contact&) {}    ///< a contact of its object's collider began
    virtual void OnTrigger(Collider& /*entering*/) {}  ///< a collider entered its object's trigger

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Active in the hierarchy and enabled: the state in which it receives notifications.
    bool IsActiveAndEnabled() const;

    /// Runs the routine now up to its first wait; later steps resume in the loop's routine stage.
    void StartRoutine(Routine routine);
    void StopAllRoutines();
    std::size_t RunningRoutines() const;

private:
    friend class Engine;
    friend class SceneObject;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool notifiedEnabled_ = false;  // whether OnEnabled was the last of OnEnabled/OnDisabled sent
    std::uint64_t order_ = 0;       // creation order, which every stage of the loop keeps
    struct RunningRoutine;
    std::vector<std::shared_ptr<RunningRoutine>> routines_;
    bool resuming_ = false;
};

// [SECTION] Scene objects ----------------------------------------------------------------------

/// Position and rotation of an object, relative to its parent. Rotations are Euler angles in degrees;
/// only the roll about z turns children, which is all a game in the x-y plane needs.
class Transform {
public:
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Vec3 LocalEuler() const { return localEuler_; }
    void SetLocalEuler(Vec3 e);

    Vec3 Position() const;  ///< world position
    void SetPosition(Vec3 world);
    Vec3 Euler() const;  ///< world Euler angles
    void SetEuler(Vec3 world);
    /// Adds a rotation about the object's own axes.
    void Rotate(Vec3 euler);

    SceneObject& Object() const { return *object_; }
    /// Bumped on every change of this transform or a parent's, so physics knows what moved.
    std::uint64_t Revision() const;

private:
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    Vec3 localPosition_;
    Vec3 localEuler_;
    std::uint64_t revision_ = 0;
};

/// An object of a scene: a name, a tag, an active flag, a place in the hierarchy and components.
class SceneObject {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    /// The engine's text form of the object: its name followed by the kind.
    std::string ToString() const;

    std::string tag;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Switches the object on or off; behaviours down the hierarchy are enabled or disabled.
    void SetActive(bool active);

    SceneObject* Parent() const { return parent_; }
    void SetParent(SceneObject* parent);
    const std::vector<SceneObject*>& Children() const { return children_; }
    /// The direct child with this name, or null.
    SceneObject* FindChild(std::string_view name) const;
    /// The first object with this name in the subtree below this one, or null.
    SceneObject* FindDescendant(std::string_view name) const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* Get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetAll() const {
        std::vector<T*> found;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    Engine& GetEngine() const { return engine_; }
    /// Marks the object (its root) to survive scene loads.
    void KeepAcrossLoads();
    bool KeptAcrossLoads() const;
    /// Whether the object is marked for destruction at the end of the frame.
    bool Destroyed() const { return destroyed_; }

private:
    friend class Engine;
    friend class Transform;
    void Attach(std::unique_ptr<Component> component);
    void RefreshActive(bool notify);
    void NotifyBecameActive();
    void NotifyBecameInactive();
    /// OnCreated and OnEnabled for a behaviour, the active notice for any other component.
    void NotifyActive(Component& component);
    /// OnDestroyed for every behaviour that was created.
    void NotifyDestroyed();
    void BumpTransforms();

    Engine& engine_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool kept_ = false;
    bool destroyed_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// [SECTION] Timed routines ---------------------------------------------------------------------

/// Awaited in a routine: go on in the next frame.
struct NextFrame {};
/// Awaited in a routine: go on once this many seconds of scaled game time have passed.
struct Seconds {
    float seconds = 0;
};

/// A C++20 coroutine run by the engine across frames. Owned by the behaviour that started it.
class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(Seconds wait);

        Engine* engine = nullptr;
        std::uint64_t resumeFrame = 0;  // not before this frame
        double resumeTime = 0;          // not before this scaled time
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    ~Routine();

    bool Done() const { return !handle_ || handle_.done(); }

private:
    friend class Behaviour;
    friend class Engine;
    Handle handle_;
};

// [SECTION] Drawn data -------------------------------------------------------------------------

/// How a renderer looks: a picture and a tint.
struct Material {
    std::shared_ptr<const Texture> mainTexture;
    Color color;
};

/// Draws its object as a box, a circle or a textured quad of the given size, centred on the object.
class Renderer : public Component {
public:
    enum class Shape { Box, Circle, Quad };
    Shape shape = Shape::Box;
    float width = 1, height = 1;
    int layer = 0;  ///< drawn in ascending layer order
    /// Layers at or below this are the sky (its colours change with height only): drawn first,
    /// covering the play column whatever the camera looks at, and mirrored out to the window's edges.
    static constexpr int kSkyLayer = -100;
    bool enabled = true;
    Material material;
};

/// An orthographic camera looking down -z at the x-y plane.
class Camera : public Component {
public:
    float viewHeight = 16;  ///< world units from the bottom to the top of the view
    int depth = 0;          ///< cameras draw in ascending depth
};

/// A burst of sparks drawn while its object is active: fireworks and the rocket's explosion.
class ParticleEffect : public Component {
public:
    Color color{1, 0.8f, 0.3f, 1};
    int sparks = 48;
    float speed = 4;        ///< world units a second
    float lifetime = 1.2f;  ///< seconds a burst lasts; bursts repeat while looping
    bool loop = false;
    float delay = 0;        ///< seconds after the start before the first burst
    double startedAt = -1;  ///< scaled time at which the object became active

protected:
    void ActiveChanged(bool active) override;
};

// [SECTION] The engine ---------------------------------------------------------------------------

/// The system's side of a platform: what the window build adds to the headless engine.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void BeginFrame(Engine&) {}  ///< pump the platform's events into input
    virtual void Draw(Engine&) {}
    virtual void OpenLink(const std::string& url) = 0;
    /// Whether the system has a program for links of this scheme ("appstream", "market"); as
    /// far as it is known yet, never waiting to find out.
    virtual bool CanOpenLink(std::string_view scheme) const = 0;
    /// From now on the window's input goes to this engine (the one it was made with at first);
    /// what was held down is let go on the engine before, which must still exist.
    virtual void SendInputTo(Engine&) {}
    /// The platform's clock of real time, for a backend that runs in real time; nothing where
    /// time is only simulated (headless).
    virtual std::optional<std::chrono::steady_clock::time_point> Now() const { return std::nullopt; }
};

/// The engine's times, all in seconds.
struct Clock {
    double time = 0;            ///< scaled time since launch
    double unscaledTime = 0;    ///< real (or, headless, simulated) time since launch
    float deltaTime = 0;        ///< scaled length of this frame; the fixed step's during a fixed step
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float frameTimeScale = 1;   ///< the time scale this frame began with, which its deltaTime took
    std::uint64_t frameCount = 0;
};

/// Builds a scene's objects into the engine.
using SceneBuilder = std::function<void(Engine&)>;
/// A template that Spawn copies: it fills a fresh object.
using Prefab = std::function<void(SceneObject&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine that game code runs in (the last one constructed and not yet destroyed).
    static Engine& Current();
    /// Whether an engine exists (game code may run after the last one is gone, during shutdown).
    static bool HasCurrent();
    /// Tells one run of the game from another within a process (tests start many).
    std::uint64_t RunId() const { return runId_; }

    // Scenes ---------------------------------------------------------------------------------
    /// Adds a scene to the end of the scene list.
    void RegisterScene(std::string name, SceneBuilder builder);
    /// Builds the first scene of the list at once, as the platform does at launch.
    void Launch();
    /// Requests a load; it happens at the start of the next frame.
    void LoadScene(std::string_view name);
    void LoadScene(int position);
    /// Name and list position of the scene loaded last.
    const std::string& ActiveSceneName() const { return activeScene_; }
    int ActiveScenePosition() const;
    std::uint64_t SceneLoads() const { return sceneLoads_; }

    // Objects --------------------------------------------------------------------------------
    /// A new empty object, active, at the origin, under parent (or at the root).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// A fresh object filled by the template, placed at position.
    SceneObject& Spawn(const Prefab& prefab, Vec3 position, std::string name = "Spawned");
    /// Removes the object and its children at the end of the frame.
    void Destroy(SceneObject& object);

    SceneObject* Find(std::string_view name) const;         ///< active objects only
    SceneObject* FindWithTag(std::string_view tag) const;   ///< active objects only
    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->Destroyed())
                if (T* t = o->Get<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> found;
        for (auto& o : objects_)
            if (o->ActiveInHierarchy() && !o->Destroyed())
                if (T* t = o->Get<T>()) found.push_back(t);
        return found;
    }
    /// Whether the object is still alive in the engine.
    bool Alive(const SceneObject* object) const;
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }

    // Time and input -------------------------------------------------------------------------
    Clock& Time() { return clock_; }
    const Clock& Time() const { return clock_; }
    void SetTimeScale(float scale) { clock_.timeScale = scale; }
    /// Whether the key was released during this frame.
    bool KeyReleased(Key key) const;
    /// Reports the key released; it counts in the next frame's input stage.
    void ReleaseKey(Key key);

    // The platform ---------------------------------------------------------------------------
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    /// Asks the system to open a link; headless it is only recorded.
    void OpenLink(const std::string& url);
    const std::vector<std::string>& OpenedLinks() const { return openedLinks_; }
    /// Whether a link of this scheme can be opened: the backend's answer, headless those set by
    /// SetLinkSchemes (none unless told).
    bool CanOpenLink(std::string_view scheme) const;
    void SetLinkSchemes(std::vector<std::string> schemes) { linkSchemes_ = std::move(schemes); }
    void SetBackend(Backend* backend) { backend_ = backend; }
    /// Seconds since Launch: of real time where the backend keeps it, else of the simulated
    /// frames (headless, as unscaledTime).
    double SecondsSinceLaunch() const;
    /// While hold answers true, a frame only takes the platform's events and draws: nothing of
    /// the game runs and no time passes for it, as an app stands still under a phone's
    /// full-screen ad. Null for none.
    void SetHold(std::function<bool()> hold) { hold_ = std::move(hold); }

    PhysicsWorld& Physics() { return *physics_; }
    TouchInput& Touch() { return *touch_; }
    TweenRunner& Tweens() { return *tweens_; }
    WidgetSystem& Widgets() { return *widgets_; }
    AudioDevice& Audio() { return *audio_; }
    void SetAudioDevice(std::unique_ptr<AudioDevice> device);

    /// Polled once a frame in the input stage: the online services' completions.
    void AddInputPump(std::function<void()> pump) { inputPumps_.push_back(std::move(pump)); }

    // The loop -------------------------------------------------------------------------------
    /// Runs one frame of dt seconds of unscaled time; headless a frame is 1/60 s.
    void RunFrame(float dt = 1.0f / 60.0f);
    /// Runs frames until the predicate holds or the frame limit is reached; true if it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    static constexpr int kMaxFixedStepsPerFrame = 5;
    /// Scaled time not yet taken by a fixed step: where the next frame's fixed steps fall. A
    /// replay starts its flight from the value the flight started with.
    double FixedAccumulator() const { return fixedAccumulator_; }
    void SetFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }

private:
    friend class SceneObject;
    friend class Behaviour;
    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    void DoPendingLoad();
    void BuildScene(std::size_t position);
    void NotifyBuilt(std::size_t firstObject);
    void StartPending();
    void FixedSteps();
    void ResumeRoutines();
    void RemoveDestroyed();
    void RegisterBehaviour(Behaviour* b);
    /// Records that OnEnabled (true) or OnDisabled (false) was just sent to the behaviour.
    void MarkEnabled(Behaviour* b, bool enabled);
    /// A copy of the enabled behaviours, in creation order, in a buffer kept between frames.
    const std::vector<Behaviour*>& LiveBehaviours(std::vector<Behaviour*>& buffer) const;

    std::vector<SceneEntry> scenes_;
    std::string activeScene_;
    int pendingLoad_ = -1;
    std::uint64_t sceneLoads_ = 0;
    bool building_ = false;

    std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order
    std::vector<Behaviour*> behaviours_;                 // creation order
    std::vector<Behaviour*> enabled_;                    // those enabled, creation order
    std::vector<Behaviour*> fixedBuffer_, frameBuffer_, routineBuffer_;
    std::uint64_t behavioursMade_ = 0;
    bool startPending_ = false;  // some enabled behaviour has not started yet
    bool anyDestroyed_ = false;

    Clock clock_;
    double fixedAccumulator_ = 0;
    std::vector<Key> keysThisFrame_, keysNextFrame_;
    bool quitRequested_ = false;
    std::vector<std::string> openedLinks_;
    std::vector<std::string> linkSchemes_;
    Backend* backend_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> launchedAt_;
    std::function<bool()> hold_;
    std::vector<std::function<void()>> inputPumps_;

    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TouchInput> touch_;
    std::unique_ptr<TweenRunner> tweens_;
    std::unique_ptr<WidgetSystem> widgets_;
    std::unique_ptr<AudioDevice> audio_;
    Engine* previous_ = nullptr;
    std::uint64_t runId_ = 0;
    std::unordered_set<const SceneObject*> alive_;
};
