// The game's pictures, drawn by code at start-up: the menus' sprites, the rocket, the skies, the
// finish line and the cloud save's cover. Each is made once and shared.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace Sprites {

/// A gold star, 128 x 128, for won levels ("star").
std::shared_ptr<const Texture> Star();
/// The outline of a star not won yet, 128 x 128 ("star_empty").
std::shared_ptr<const Texture> EmptyStar();
/// A padlock for locked levels, 128 x 128 ("lock").
std::shared_ptr<const Texture> Lock();
/// The firework rocket, nose up, 64 x 160 ("rocket"): draw it on a quad of the same 2 : 5 shape.
std::shared_ptr<const Texture> Rocket();
/// Four skies, 270 x 480 (9 : 16), night to dusk, named "sky1" to "sky4".
std::vector<std::shared_ptr<const Texture>> Skies();
/// A chequered finish strip, 256 x 32, two rows of sixteen squares ("finish").
std::shared_ptr<const Texture> FinishLine();
/// The help screen's two tips, 360 x 70: hold a side to steer ("tip_steer"), reach the finish ("tip_finish").
std::shared_ptr<const Texture> SteerTip();
std::shared_ptr<const Texture> FinishTip();
/// The game's icon, size x size ("icon"), for the window and the desktop's menus: drawn afresh
/// for each size, so the small ones stay sharp.
std::shared_ptr<const Texture> Icon(int size);
/// The cover of the cloud saved game: the rocket over a dusk sky, 256 x 144 ("cover").
std::shared_ptr<const Texture> CloudSaveCover();

}  // namespace Sprites

/// Puts the menus' pictures in the widgets' atlas: "star", "star_empty", "lock", "rocket", "finish",
/// "tip_steer" and "tip_finish".
void AddSprites(WidgetSystem& widgets);
