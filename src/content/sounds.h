// The game's sounds, made by code at start-up: music loops, jingles and effects.
#pragma once

#include <memory>

#include "platform/engine/audio.h"

namespace Sounds {
std::shared_ptr<const SoundClip> MenuLoop();
std::shared_ptr<const SoundClip> InFlightLoop();
std::shared_ptr<const SoundClip> WinJingle();
std::shared_ptr<const SoundClip> LossJingle();
std::shared_ptr<const SoundClip> Explosion();
std::shared_ptr<const SoundClip> WinPanelChime();
std::shared_ptr<const SoundClip> MarathonPanelChime();
/// A short soft tick: the focus of keys and pads moved.
std::shared_ptr<const SoundClip> FocusTick();
/// The tick of a pressed button, toggle or pop-up list.
std::shared_ptr<const SoundClip> Click();
/// Two dull knocks: a level that is still locked.
std::shared_ptr<const SoundClip> LockedKnock();
/// The ping of the win screen's star 1, 2 or 3 popping in, each higher than the one before.
std::shared_ptr<const SoundClip> StarPop(int star);
}  // namespace Sounds
