// The game scene "DizodaRuzide": one flight.
#include "content/scenes.h"

void BuildGameScene(Engine& engine) {
    SceneObject& camera = engine.CreateObject("MainCamera");
    camera.transform().SetPosition({0, 0, -10});
    camera.Add<Camera>();
}
