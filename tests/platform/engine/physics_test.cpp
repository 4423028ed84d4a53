#include "platform/engine/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/tween.h"

namespace {

/// Keeps the contacts and trigger entries its object is told about.
class Recorder : public Behaviour {
public:
    std::vector<Contact> contacts;
    std::vector<Collider*> entries;
    std::function<void(const Contact&)> onContact;
    std::function<void(Collider&)> onTrigger;

    void OnContact(const Contact& contact) override {
        contacts.push_back(contact);
        if (onContact) onContact(contact);
    }
    void OnTrigger(Collider& entering) override {
        entries.push_back(&entering);
        if (onTrigger) onTrigger(entering);
    }
};

/// Sets its body's velocity on every fixed step, as the rocket's steering does.
class Thruster : public Behaviour {
public:
    Vec3 velocity{0, 3, 0};
    void OnFixedStep() override {
        auto* body = Object().Get<RigidBody>();
        if (!body->IsKinematic()) body->SetVelocity(velocity);
    }
};

struct PhysicsTest : ::testing::Test {
    Engine engine;

    /// Builds the scene with the builder, launches it and runs the first frame.
    void Build(std::function<void(Engine&)> builder) {
        engine.RegisterScene("physics", std::move(builder));
        engine.Launch();
        engine.RunFrame();
    }
    void RunSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.RunFrame();
    }
    SceneObject& Obstacle(Engine& e, std::string name, Vec3 at, float w, float h) {
        SceneObject& o = e.CreateObject(std::move(name));
        o.tag = "Enemy";
        o.transform().SetPosition(at);
        o.Add<BoxCollider>(w, h);
        o.Add<Recorder>();
        return o;
    }
    SceneObject& Rocket(Engine& e, Vec3 at, bool gravity) {
        SceneObject& r = e.CreateObject("rocket");
        r.tag = "Rocket";
        r.transform().SetPosition(at);
        r.Add<RigidBody>().SetUseGravity(gravity);
        r.Add<BoxCollider>(0.5f, 1.0f);
        r.Add<Recorder>();
        return r;
    }
    RigidBody& BodyOf(const char* name) { return *engine.Find(name)->Get<RigidBody>(); }
    Recorder& RecorderOf(const char* name) { return *engine.Find(name)->Get<Recorder>(); }
};

TEST_F(PhysicsTest, GravityPullsOnlyDynamicBodiesThatUseIt) {
    struct Case {
        bool useGravity;
        bool kinematic;
        bool falls;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        Engine e;
        e.RegisterScene("s", [&](Engine& en) {
            SceneObject& o = en.CreateObject("body");
            o.transform().SetPosition({1, 10, 4});
            auto& rb = o.Add<RigidBody>();
            rb.SetUseGravity(c.useGravity);
            rb.SetKinematic(c.kinematic);
            o.Add<CircleCollider>(0.5f);
        });
        e.Launch();
        for (int i = 0; i < 60; ++i) e.RunFrame();  // 1 s: 50 fixed steps
        SceneObject& o = *e.Find("body");
        RigidBody& rb = *o.Get<RigidBody>();
        SCOPED_TRACE(::testing::Message() << "gravity " << c.useGravity << " kinematic " << c.kinematic);
        if (c.falls) {
            EXPECT_NEAR(rb.Position().y, 10 - 0.5 * 9.81, 0.3);
            EXPECT_NEAR(rb.Velocity().y, -9.81, 0.05);
        } else {
            EXPECT_EQ(rb.Position().y, 10);
            EXPECT_EQ(rb.Velocity().y, 0);
        }
        // The transform follows the body; z stays the object's own.
        EXPECT_EQ(o.transform().Position(), rb.Position());
        EXPECT_EQ(o.transform().Position().z, 4);
        EXPECT_EQ(o.transform().Position().x, 1);
    }
}

TEST_F(PhysicsTest, KinematicFreezesTheBodyWhereItStands) {
    Build([&](Engine& e) { Rocket(e, {0, 10, 0}, true); });
    RunSeconds(0.5);
    RigidBody& rb = BodyOf("rocket");
    ASSERT_LT(rb.Velocity().y, -3);
    rb.SetKinematic(true);
    EXPECT_TRUE(rb.IsKinematic());
    EXPECT_EQ(rb.Velocity(), Vec3{});
    Vec3 frozenAt = rb.Position();
    rb.SetVelocity({5, 5, 0});  // physics no longer moves it
    RunSeconds(1);
    EXPECT_EQ(rb.Position(), frozenAt);
    EXPECT_EQ(rb.Velocity(), Vec3{});
    // The game may still place it; switching back lets gravity take it again from there.
    rb.SetPosition({2, 20, 0});
    RunSeconds(0.2);
    EXPECT_EQ(engine.Find("rocket")->transform().Position(), (Vec3{2, 20, 0}));
    rb.SetKinematic(false);
    RunSeconds(0.5);
    EXPECT_LT(rb.Position().y, 19);
    EXPECT_EQ(rb.Position().x, 2);
}

TEST_F(PhysicsTest, OnlyActiveObjectsHaveBodies) {
    Build([&](Engine& e) {
        SceneObject& level = e.CreateObject("level");
        SceneObject& wall = Obstacle(e, "wall", {0, 5, 0}, 2, 1);
        wall.SetParent(&level);
        SceneObject& finish = e.CreateObject("finish", &level);
        finish.Add<BoxCollider>(4, 1).isTrigger = true;
        SceneObject& off = Obstacle(e, "off", {0, 8, 0}, 2, 1);
        off.SetActive(false);
        Rocket(e, {0, 0, 0}, false);
    });
    PhysicsWorld& world = engine.Physics();
    EXPECT_EQ(world.BodyCount(), 3u);  // wall, finish, rocket

    SceneObject& level = *engine.Find("level");
    level.SetActive(false);
    EXPECT_EQ(world.BodyCount(), 1u);
    EXPECT_FALSE(level.FindChild("wall")->Get<Collider>()->InWorld());
    level.SetActive(true);
    EXPECT_EQ(world.BodyCount(), 3u);

    SceneObject* off = nullptr;
    for (auto& o : engine.Objects())
        if (o->Name() == "off") off = o.get();
    off->SetActive(true);
    EXPECT_EQ(world.BodyCount(), 4u);

    // Made during play, collider first: one body that carries the collider.
    SceneObject& late = engine.CreateObject("late");
    late.Add<BoxCollider>(1, 1);
    EXPECT_EQ(world.BodyCount(), 5u);
    late.Add<RigidBody>();
    EXPECT_EQ(world.BodyCount(), 5u);
    EXPECT_EQ(late.Get<Collider>()->AttachedRigidBody(), late.Get<RigidBody>());

    engine.Destroy(level);
    engine.Destroy(late);
    engine.RunFrame();
    EXPECT_EQ(world.BodyCount(), 2u);  // off, rocket
}

TEST_F(PhysicsTest, ContactIsDeliveredToBothObjectsOncePerBeginning) {
    Build([&](Engine& e) {
        Obstacle(e, "wall", {0, 3, 0}, 4, 1);
        Rocket(e, {0, 0, 0}, false).Add<Thruster>();
    });
    Recorder& rocket = RecorderOf("rocket");
    Recorder& wall = RecorderOf("wall");
    ASSERT_TRUE(engine.RunUntil([&] { return !rocket.contacts.empty(); }, 120));
    ASSERT_EQ(rocket.contacts.size(), 1u);
    ASSERT_EQ(wall.contacts.size(), 1u);
    EXPECT_EQ(rocket.contacts[0].other, engine.Find("wall"));
    EXPECT_EQ(rocket.contacts[0].otherCollider, engine.Find("wall")->Get<Collider>());
    EXPECT_EQ(wall.contacts[0].other, engine.Find("rocket"));
    EXPECT_EQ(wall.contacts[0].otherCollider, engine.Find("rocket")->Get<Collider>());

    // Pressing on against the wall is one contact, however long it lasts.
    RunSeconds(1);
    EXPECT_EQ(rocket.contacts.size(), 1u);
    EXPECT_LT(BodyOf("rocket").Position().y, 2.3f);

    // Backing off and coming again begins a second one.
    engine.Find("rocket")->Get<Thruster>()->velocity = {0, -3, 0};
    RunSeconds(0.5);
    engine.Find("rocket")->Get<Thruster>()->velocity = {0, 3, 0};
    RunSeconds(1);
    EXPECT_EQ(rocket.contacts.size(), 2u);
    EXPECT_EQ(wall.contacts.size(), 2u);
}

TEST_F(PhysicsTest, HandlersMayFreezeBodiesAndSwitchObjectsOff) {
    Build([&](Engine& e) {
        SceneObject& level = e.CreateObject("level");
        Obstacle(e, "wall", {0, 3, 0}, 4, 1).SetParent(&level);
        Obstacle(e, "wall2", {0.5f, 3, 0}, 4, 1).SetParent(&level);  // hit in the same step
        Rocket(e, {0, 0, 0}, false).Add<Thruster>();
    });
    Recorder& rocket = RecorderOf("rocket");
    RigidBody& body = BodyOf("rocket");
    SceneObject& level = *engine.Find("level");
    // As a crash does: gravity on, frozen; and the level goes away at once.
    rocket.onContact = [&](const Contact&) {
        body.SetUseGravity(true);
        body.SetKinematic(true);
        level.SetActive(false);
    };
    ASSERT_TRUE(engine.RunUntil([&] { return !rocket.contacts.empty(); }, 120));
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_EQ(engine.Physics().BodyCount(), 1u);
    Vec3 frozenAt = body.Position();
    RunSeconds(1);
    EXPECT_EQ(body.Position(), frozenAt);
    EXPECT_EQ(body.Velocity(), Vec3{});
    // Both contacts began in one step and both reached the rocket; the second wall was already
    // switched off when its turn came, so at most the first one heard of its contact.
    EXPECT_EQ(rocket.contacts.size(), 2u);
    std::size_t wallsTold = 0;
    for (SceneObject* wall : level.Children()) wallsTold += wall->Get<Recorder>()->contacts.size();
    EXPECT_LE(wallsTold, 1u);
}

TEST_F(PhysicsTest, TriggerEntryIsDeliveredToTheTriggerWithTheEnteringCollider) {
    Build([&](Engine& e) {
        SceneObject& level = e.CreateObject("level");
        SceneObject& finish = e.CreateObject("finish", &level);
        finish.transform().SetPosition({0, 3, 0});
        finish.Add<BoxCollider>(6, 0.5f).isTrigger = true;
        finish.Add<Recorder>();
        Rocket(e, {0, 0, 0}, false).Add<Thruster>();
    });
    Recorder& finish = RecorderOf("finish");
    Recorder& rocket = RecorderOf("rocket");
    SceneObject& level = *engine.Find("level");
    finish.onTrigger = [&](Collider& entering) {
        // As a marathon finish does: the level goes off and the rocket goes back down.
        level.SetActive(false);
        entering.AttachedRigidBody()->SetPosition({0, 0, 0});
    };
    ASSERT_TRUE(engine.RunUntil([&] { return !finish.entries.empty(); }, 120));
    ASSERT_EQ(finish.entries.size(), 1u);
    EXPECT_EQ(finish.entries[0], engine.Find("rocket")->Get<Collider>());
    EXPECT_TRUE(rocket.contacts.empty());
    EXPECT_TRUE(rocket.entries.empty());
    EXPECT_EQ(BodyOf("rocket").Position().y, 0);
    EXPECT_EQ(engine.Physics().BodyCount(), 1u);

    // Switched on again, the trigger reports the next pass, which it does not stop.
    finish.onTrigger = nullptr;
    level.SetActive(true);
    RunSeconds(2);
    EXPECT_EQ(finish.entries.size(), 2u);
    EXPECT_GT(BodyOf("rocket").Position().y, 4);
    EXPECT_TRUE(rocket.contacts.empty());
}

TEST_F(PhysicsTest, SkipsBehavioursThatAreNotEnabled) {
    Build([&](Engine& e) {
        Obstacle(e, "wall", {0, 3, 0}, 4, 1).Get<Recorder>()->SetEnabled(false);
        Rocket(e, {0, 0, 0}, false).Add<Thruster>();
    });
    Recorder& rocket = RecorderOf("rocket");
    ASSERT_TRUE(engine.RunUntil([&] { return !rocket.contacts.empty(); }, 120));
    EXPECT_TRUE(RecorderOf("wall").contacts.empty());
}

TEST_F(PhysicsTest, TweenMovedColliderIsMetWhereItHasMoved) {
    Build([&](Engine& e) {
        SceneObject& platform = Obstacle(e, "platform", {10, 0, 0}, 4, 1);
        e.Tweens().MoveLocalX(platform, 10, 0, 0.2f);
        Rocket(e, {0, 4, 0}, true);
    });
    RunSeconds(2);
    // Resting on the platform's top (0.5) with its own half height (0.5) below its centre.
    EXPECT_NEAR(BodyOf("rocket").Position().y, 1.0, 0.05);
    EXPECT_EQ(RecorderOf("rocket").contacts.size(), 1u);
    EXPECT_EQ(RecorderOf("platform").contacts.size(), 1u);
}

TEST_F(PhysicsTest, ColliderFollowsItsObjectsRollAndSize) {
    // A bar 10 wide at y 0; a body falling at x 3 lands on it unless the bar stands upright
    // (turned after the scene was built) or has been made too narrow to reach it (resized, then
    // switched off and on).
    struct Case {
        const char* what;
        float roll;
        float width;
        bool lands;
    } cases[] = {{"flat", 0, 10, true}, {"upright", 90, 10, false}, {"narrowed", 0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.RegisterScene("s", [](Engine&) {});
        e.Launch();
        SceneObject& bar = e.CreateObject("bar");
        auto& box = bar.Add<BoxCollider>();  // made during play, sized afterwards
        box.width = 10;
        box.height = 0.2f;
        SceneObject& body = e.CreateObject("body");
        body.transform().SetPosition({3, 2, 0});
        body.Add<RigidBody>();
        body.Add<CircleCollider>(0.25f);
        for (int i = 0; i < 5; ++i) e.RunFrame();  // a few steps in the world as first built
        bar.transform().SetLocalEuler({0, 0, c.roll});
        if (box.width != c.width) {
            box.width = c.width;
            bar.SetActive(false);
            bar.SetActive(true);
        }
        for (int i = 0; i < 90; ++i) e.RunFrame();
        float y = body.Get<RigidBody>()->Position().y;
        if (c.lands)
            EXPECT_NEAR(y, 0.35, 0.05);
        else
            EXPECT_LT(y, -1);
    }
}

}  // namespace
