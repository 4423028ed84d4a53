// The sky pictures behind a flight, made by code: night gradients with stars.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace Sky {
/// The sky pictures for GameMaster.AllSkyTextures, made on first use and shared afterwards.
const std::vector<std::shared_ptr<const Texture>>& Pictures();
}  // namespace Sky
