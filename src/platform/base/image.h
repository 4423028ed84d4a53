// PNG encoding of a texture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

/// The texture as PNG file bytes; empty when the texture is empty or its bytes do not match its size.
std::vector<std::uint8_t> EncodePng(const Texture& texture);
