// The game scene "DizodaRuzide": one flight, built from the levels file.
#include <algorithm>
#include <cstdint>
#include <string>

#include "content/levels.h"
#include "content/scenes.h"
#include "content/sky.h"
#include "content/sounds.h"
#include "content/sprites.h"
#include "core/finish_collision_handler.h"
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/rocket_collision_handler.h"
#include "flight/move_in_x.h"
#include "flight/rocket_controller.h"
#include "flight/rotate_in_z.h"
#include "flight/smooth_follow2.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/effects.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"
#include "replay/ghost.h"

namespace {

using T = FlightTuning;

// Tints for obstacles without and with motion. BuildObstacle picks one of the first three; the
// exhaust flame takes the last.
constexpr Color kStillColor{0.55f, 0.62f, 0.78f, 1};
constexpr Color kSlideColor{0.95f, 0.55f, 0.20f, 1};
constexpr Color kSpinColor{0.85f, 0.30f, 0.75f, 1};
constexpr Color kExhaustColor{1.0f, 0.65f, 0.15f, 1};

constexpr int kSkyLayer = Renderer::kSkyLayer, kFinishLayer = -1, kObstacleLayer = 0, kGhostLayer = 3,
              kExhaustLayer = 4, kRocketLayer = 5;

/// The level records the scene is built from; a file that did not load leaves 48 open levels.
const std::vector<LevelData>& SceneLevels() {
    // Built once, on the first call, and kept for the life of the program, because callers get a
    // reference to it rather than a copy.
    static const std::vector<LevelData> fallback = [] {
        std::vector<LevelData> open(T::kLevelCount);
        for (int i = 0; i < T::kLevelCount; ++i) {
            // Levels count from 1 while the vector counts from 0, so index 0 holds level 1. With
            // no obstacles set, each fallback level is just a clear climb to its finish at 40.
            open[static_cast<std::size_t>(i)].level = i + 1;
            open[static_cast<std::size_t>(i)].length = 40;
        }
        return open;
    }();
    const LevelsLoad& load = GameLevels();
    if (load.Ok()) return load.levels;
    // The scene can be built many times in one run, so this flag keeps the load error to a single
    // log line.
    static bool told = false;
    if (!told) {
        told = true;
        Log::Error(load.error);
    }
    return fallback;
}

// Makes one obstacle as a child of its level, with a collider and a picture of the same size, and
// adds a mover for each motion its record has. `index` serves only to give the object a distinct
// name.
void BuildObstacle(Engine& engine, SceneObject& level, const LevelObstacle& data, int index) {
    SceneObject& obstacle = engine.CreateObject("Obstacle" + std::to_string(index), &level);
    obstacle.tag = GameConstants::TAG_ENEMY;
    // Positions and rotation are local, so an obstacle's coordinates count from the level's
    // origin, which BuildLevel puts at the spawn point.
    obstacle.transform().SetLocalPosition({data.x, data.y, 0});
    obstacle.transform().SetLocalEuler({0, 0, data.rotation});

    Renderer& renderer = obstacle.Add<Renderer>();
    renderer.layer = kObstacleLayer;
    // Spin is tested before slide: an obstacle that does both is drawn in kSpinColor, yet still
    // gets both movers below.
    renderer.material.color = data.spin ? kSpinColor : data.slide ? kSlideColor : kStillColor;
    if (data.shape == LevelObstacle::Shape::Circle) {
        obstacle.Add<CircleCollider>(data.radius);
        renderer.shape = Renderer::Shape::Circle;
        // The collider takes a radius and the picture a full width, hence the doubling: a radius
        // of 0.75 is drawn 1.5 wide. Changing one without the other makes crashes disagree with
        // what the player sees.
        renderer.width = renderer.height = 2 * data.radius;
    } else {
        obstacle.Add<BoxCollider>(data.width, data.height);
        renderer.shape = Renderer::Shape::Box;
        renderer.width = data.width;
        renderer.height = data.height;
    }

    if (data.slide) {
        MoveInX& slide = obstacle.Add<MoveInX>();
        slide.MoveToX = data.slide->moveToX;
        slide.MoveToY = data.slide->moveToY;
        slide.MoveTime = data.slide->moveTime;
        slide.looptype = data.slide->loop;
        slide.easeType = data.slide->ease;
    }
    if (data.spin) {
        RotateInZ& spin = obstacle.Add<RotateInZ>();
        spin.RotateTo = data.spin->rotateTo;
        spin.RotationTime = data.spin->rotationTime;
        spin.looptype = data.spin->loop;
        spin.easeType = data.spin->ease;
        spin.rotationType =
            data.spin->clockwise ? RotateInZ::RotationType::CLOCKWISE : RotateInZ::RotationType::ANTI_CLOCKWISE;
    }
}

// Builds a whole level under one parent object, so that switching the parent switches its
// obstacles and finish together.
SceneObject& BuildLevel(Engine& engine, const LevelData& data, Vec3 spawn) {
    SceneObject& level = engine.CreateObject("GameLevel" + std::to_string(data.level));
    level.transform().SetPosition(spawn);
    int index = 0;
    for (const LevelObstacle& obstacle : data.obstacles) BuildObstacle(engine, level, obstacle, ++index);

    // The finish: a trigger band whose lower edge is the level's length, and the drawn line.
    SceneObject& finish = engine.CreateObject("Finish", &level);
    finish.transform().SetLocalPosition({0, data.length, 0});
    BoxCollider& band = finish.Add<BoxCollider>(T::kFinishWidth, T::kFinishHeight);
    band.isTrigger = true;
    // Lifts the band by half its height so that it starts at the finish instead of straddling it:
    // for a length of 40 it reaches from 40 to 40 + kFinishHeight. The drawn line is a separate
    // child and stays at 40.
    band.offset = {0, T::kFinishHeight / 2, 0};
    finish.Add<FinishCollisionHandler>();
    SceneObject& quad = engine.CreateObject("Quad", &finish);
    Renderer& line = quad.Add<Renderer>();
    line.shape = Renderer::Shape::Quad;
    line.width = T::kViewWidth;
    line.height = 0.5f;
    line.layer = kFinishLayer;
    line.material.mainTexture = Sprites::FinishLine();

    // All levels are built at the same spawn point and would overlap if active together, so each
    // starts switched off.
    level.SetActive(false);
    return level;
}

// Assembles the rocket from a root, which carries the body, collider and steering, and three
// children for the picture, the exhaust and the explosion. The touch zones must exist already, as
// the controller keeps pointers to them. The name "rocket" matters: the level check finds the
// object by it.
SceneObject& BuildRocket(Engine& engine, Vec3 spawn, SceneObject& moveLeft, SceneObject& moveRight) {
    SceneObject& rocket = engine.CreateObject("rocket");
    rocket.tag = GameConstants::TAG_ROCKET;
    rocket.transform().SetPosition(spawn);
    RigidBody& body = rocket.Add<RigidBody>();
    body.SetUseGravity(false);
    rocket.Add<CircleCollider>(T::kRocketRadius);
    AudioSource& explosion = rocket.Add<AudioSource>();
    explosion.clip = Sounds::Explosion();

    RocketController& controller = rocket.Add<RocketController>();
    controller.speedHorizontal = T::kSpeedHorizontal;
    controller.tilt = T::kTilt;
    controller.boundary = {T::kBoundaryXMin, T::kBoundaryXMax, T::kBoundaryZMin, T::kBoundaryZMax};
    controller.MoveRight = &moveRight;
    controller.MoveLeft = &moveLeft;

    SceneObject& picture = engine.CreateObject("RocketQuad", &rocket);
    Renderer& drawn = picture.Add<Renderer>();
    drawn.shape = Renderer::Shape::Quad;
    drawn.width = T::kRocketPictureWidth;
    drawn.height = T::kRocketPictureHeight;
    drawn.layer = kRocketLayer;
    drawn.material.mainTexture = Sprites::Rocket();

    SceneObject& exhaust = engine.CreateObject("RocketExhaust", &rocket);
    // Puts the flame's centre 0.2 below the picture's lower edge. At 0.45 tall it reaches 0.225 up
    // from there, so it overlaps the picture by 0.025 and no gap shows.
    exhaust.transform().SetLocalPosition({0, -T::kRocketPictureHeight / 2 - 0.2f, 0});
    Renderer& flame = exhaust.Add<Renderer>();
    flame.shape = Renderer::Shape::Circle;
    flame.width = 0.3f;
    flame.height = 0.45f;
    flame.layer = kExhaustLayer;
    flame.material.color = kExhaustColor;
    exhaust.Add<Trail>();

    SceneObject& explode = engine.CreateObject("RocketExplode", &rocket);
    ParticleEffect& burst = explode.Add<ParticleEffect>();
    burst.color = {1, 0.55f, 0.2f, 1};
    burst.sparks = 64;
    burst.speed = 3;
    burst.lifetime = 1.0f;
    explode.Add<CameraShake>();
    explode.Add<Debris>();
    // Switched off once its effects are set up, so the burst, shake and debris wait for a crash.
    explode.SetActive(false);

    // Added after the three children because it needs a pointer to each, to treat picture, exhaust
    // and explosion separately.
    RocketCollisionHandler& crash = rocket.Add<RocketCollisionHandler>();
    crash.rocketExplode = &explode;
    crash.rocketQuad = &picture;
    crash.rocketExhaust = &exhaust;
    return rocket;
}

/// The fireworks camera with its effects around it; all off.
Camera& BuildFireworks(Engine& engine, std::vector<SceneObject*>& effects) {
    // The effects are children of this camera, so their positions are offsets from it and they
    // move with it.
    SceneObject& object = engine.CreateObject("FireworksCamera");
    object.transform().SetPosition({0, 0, T::kCameraZ});
    Camera& camera = object.Add<Camera>();
    camera.viewHeight = T::kViewHeight;
    camera.depth = 1;
    struct Burst {
        Vec3 at;
        Color color;
    };
    // Each effect is a volley: its own burst, then two more beside it a moment later, in other colours.
    const Burst bursts[] = {
        {{-2.0f, 3.0f, 0}, {1.0f, 0.85f, 0.3f, 1}},
        {{2.2f, 4.0f, 0}, {0.4f, 0.8f, 1.0f, 1}},
        {{0.0f, 5.5f, 0}, {1.0f, 0.35f, 0.6f, 1}},
        {{-1.0f, 1.5f, 0}, {0.5f, 1.0f, 0.5f, 1}},
        {{1.2f, 2.0f, 0}, {0.9f, 0.5f, 1.0f, 1}},
    };
    constexpr int kBursts = sizeof(bursts) / sizeof(bursts[0]);
    struct Follow {
        Vec3 offset;
        float delay, lifetime;
    };
    const Follow follows[] = {{{3.0f, 1.6f, 0}, 0.45f, 1.6f}, {{-2.6f, -1.0f, 0}, 0.9f, 1.3f}};
    int index = 0;
    for (const Burst& b : bursts) {
        SceneObject& fx = engine.CreateObject("Firework" + std::to_string(++index), &object);
        fx.transform().SetLocalPosition(b.at);
        ParticleEffect& effect = fx.Add<ParticleEffect>();
        effect.color = b.color;
        effect.sparks = 72;
        effect.speed = 3.5f;
        effect.lifetime = 1.4f;
        effect.loop = true;
        int k = 0;
        for (const Follow& f : follows) {
            SceneObject& more = engine.CreateObject(fx.Name() + "Volley" + std::to_string(++k), &fx);
            // The offset counts from the first burst, not from the camera: the first firework at
            // (-2, 3) has its first follow-up at (1, 4.6).
            more.transform().SetLocalPosition(f.offset);
            ParticleEffect& next = more.Add<ParticleEffect>();
            // `index` is already one past this burst's own position, so the follow-ups take the
            // colours two and three places on, wrapping at the end. The first firework (index 1)
            // uses entries 2 and 3, the fifth uses 6 % 5 = 1 and 2; none repeats its own colour.
            next.color = bursts[(index + k) % kBursts].color;
            next.sparks = 60;
            next.speed = 3.0f;
            next.lifetime = f.lifetime;
            next.delay = f.delay;
            next.loop = true;
        }
        fx.SetActive(false);
        // Only the five parent effects are handed out; the follow-ups hang beneath them and need
        // no entry of their own.
        effects.push_back(&fx);
    }
    object.SetActive(false);
    return camera;
}

}  // namespace

// Creates the flight's objects in order of dependence: touch zones before the rocket that steers
// by them, the rocket before the camera that follows it. The GameController is created early, and
// its fields are filled near the end, when everything they point to exists.
void BuildGameScene(Engine& engine) {
    const std::vector<LevelData>& levels = SceneLevels();
    const Vec3 spawn{0, 0, 0};

    SceneObject& controllerObject = engine.CreateObject("GameController");
    GameController& controller = controllerObject.Add<GameController>();

    SceneObject& spawnPoint = engine.CreateObject("RocketSpawnPoint");
    spawnPoint.transform().SetPosition(spawn);

    // The two touch zones: the left and right halves of the screen.
    SceneObject& moveLeft = engine.CreateObject("MoveLeft");
    // The zones leave the top row to the pause button.
    moveLeft.Add<HitArea>(0.0f, 0.12f, 0.5f, 1.0f);
    SceneObject& moveRight = engine.CreateObject("MoveRight");
    moveRight.Add<HitArea>(0.5f, 0.12f, 1.0f, 1.0f);

    SceneObject& rocket = BuildRocket(engine, spawn, moveLeft, moveRight);

    SceneObject& mainCamera = engine.CreateObject("MainCamera");
    // The camera starts at the same height and distance that SmoothFollow2 is given below, so the
    // flight opens with the view already in place.
    mainCamera.transform().SetPosition({spawn.x, spawn.y + T::kCameraHeight, T::kCameraZ});
    Camera& camera = mainCamera.Add<Camera>();
    camera.viewHeight = T::kViewHeight;
    SmoothFollow2& follow = mainCamera.Add<SmoothFollow2>();
    follow.target = &rocket.transform();
    follow.distance = T::kCameraZ;
    follow.height = T::kCameraHeight;
    follow.damping = T::kCameraDamping;

    // The sky rides on the camera, so it always fills the view.
    SceneObject& sky = engine.CreateObject("SkyBG", &mainCamera);
    // Cancels the camera's own z, leaving the sky at world z = 5 whatever kCameraZ is, apart from
    // the z = 0 plane where the rocket and levels are placed.
    sky.transform().SetLocalPosition({0, 0, -T::kCameraZ + 5});
    Renderer& skyRenderer = sky.Add<Renderer>();
    skyRenderer.shape = Renderer::Shape::Quad;
    // Slightly larger than the view, by a quarter unit at each side and half a unit above and
    // below, so the sky's edges stay out of sight.
    skyRenderer.width = T::kViewWidth + 0.5f;
    skyRenderer.height = T::kViewHeight + 1;
    skyRenderer.layer = kSkyLayer;
    skyRenderer.material.color = {1, 1, 1, 1};
    // The check guards front(), which is undefined on an empty vector; without pictures the sky
    // stays an untextured white quad.
    if (!Sky::Pictures().empty()) skyRenderer.material.mainTexture = Sky::Pictures().front();

    std::vector<SceneObject*> effects;
    Camera& fireworks = BuildFireworks(engine, effects);

    controller.AllLevels.reserve(levels.size());
    // Keeps the order of the records, so in the fallback set level n sits at index n - 1. The
    // controller receives pointers to the levels, all still switched off.
    for (const LevelData& level : levels) controller.AllLevels.push_back(&BuildLevel(engine, level, spawn));
    controller.SkyBG = &sky;
    controller.FireworksCamera = &fireworks;
    controller.AllExlposionparticles = std::move(effects);
    controller.MainCamera = &camera;
    controller.RocketSpawnPoint = &spawnPoint;

    // Last, so that it sees the flight the objects above fly.
    AddFlightRecording(engine, kGhostLayer);
}
