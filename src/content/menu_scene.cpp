// The menu scene "MainMenu": the backdrop behind the menu panels.
#include "content/scenes.h"

// The sky stands 17 units high against the camera's 16, both centred on y 0, so it runs half a
// unit past the view above and below and shows no edge.
void BuildMenuScene(Engine& engine) {
    SceneObject& camera = engine.CreateObject("MenuCamera");
    camera.transform().SetPosition({0, 0, -10});
    camera.Add<Camera>().viewHeight = 16;

    SceneObject& sky = engine.CreateObject("MenuSky");
    sky.transform().SetPosition({0, 0, 5});
    Renderer& renderer = sky.Add<Renderer>();
    renderer.shape = Renderer::Shape::Quad;
    renderer.width = 9.5f;
    renderer.height = 17;
    renderer.layer = -100;
    renderer.material.color = {0.1f, 0.12f, 0.35f, 1};
}
