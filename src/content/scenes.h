// The game's three scenes, built in code: the start-up scene, the menu backdrop and the game scene.
#pragma once

#include "platform/engine/engine.h"

/// Registers "loadMain", "MainMenu" and "DizodaRuzide" at positions 0, 1 and 2 of the scene list.
void RegisterScenes(Engine& engine);

/// The hub's object and the screen manager's object with every panel; both survive scene loads.
void BuildStartScene(Engine& engine);
/// The menu's backdrop: a camera on a sky.
void BuildMenuScene(Engine& engine);
/// A flight: the rocket, the 48 levels, the cameras and the fireworks.
void BuildGameScene(Engine& engine);
