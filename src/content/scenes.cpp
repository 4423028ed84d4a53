/*
 * Ties three scene names to their builder functions; the order of registration sets their list
 * positions.
 */
#include "content/scenes.h"

#include "core/game_constants.h"

void RegisterScenes(Engine& engine) {
    engine.RegisterScene(GameConstants::SCENE_LOAD, BuildStartScene);
    engine.RegisterScene(GameConstants::SCENE_MAIN, BuildMenuScene);
    engine.RegisterScene(GameConstants::SCENE_GAME, BuildGameScene);
}
