// A button that flips between two pictures.
#pragma once

#include <string>

#include "platform/engine/engine.h"

class Sprite;

/// Shows spriteName_On or spriteName_Off on its sprite, flipping at each click of its button.
class ToggleSprite : public Behaviour {
public:
    Sprite* sprite = nullptr;
    bool isOn = false;
    std::string spriteName_On;
    std::string spriteName_Off;

    void OnClick();
};
