// The ghost: the best flight of a level flown again beside the rocket as a translucent rocket; and
// the settings switch that turns it off.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/engine.h"
#include "replay/replay.h"

class Toggle;

/// The switch setting of the ghost: an integer in which only 1 (the default) means on.
inline constexpr const char* kGhostSetting = "tq_ghost";

/// Flies a kept flight's path beside the rocket: step for step with the flight now flown, from
/// the first fixed step of the scene, so that a pause holds both. It has no body: nothing meets
/// it, and the flight is the same with or without it. Only in LEVELS mode, only a flight of this
/// level and difficulty recorded by this build, and only while the switch is on.
class Ghost : public Behaviour {
public:
    /// How far the picture lets the world show through.
    static constexpr float kAlpha = 0.35f;

    /// Chooses the flight from the ghost source and shows the picture at its start, or hides it.
    void OnEnabled() override;
    void OnFixedStep() override;

    /// The flight it flies (null: none, the picture is hidden).
    const Replay* Flight() const { return flight_.get(); }
    /// Where the flight was after this many fixed steps, and the roll it then had.
    static Vec3 PlaceAt(const Replay& flight, std::uint32_t steps, float* roll = nullptr);

    SceneObject* picture = nullptr;  ///< the drawn rocket, a child object; the scene sets it

private:
    void Place();

    std::shared_ptr<const Replay> flight_;
    std::uint32_t steps_ = 0;
};

/// Keeps a settings-screen toggle in line with the ghost's switch: shown, it takes the stored
/// value; flipped, it stores the new one.
class GhostSwitch : public Behaviour {
public:
    void OnEnabled() override;
    /// The toggle's change handler.
    void OnChanged();
};

/// Adds to a game scene what records its flight and flies the ghost: built last, after the
/// scene's controller and rocket.
void AddFlightRecording(Engine& engine, int ghostLayer);
