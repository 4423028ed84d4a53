/*
 * Flips isOn at each click and shows the new state's picture.
 */
#include "ui/toggle_sprite.h"

#include "platform/engine/widgets.h"

void ToggleSprite::OnClick() {
    if (sprite) sprite->SetSpriteName(isOn ? spriteName_Off : spriteName_On);
    isOn = !isOn;
}
