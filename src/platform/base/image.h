// A picture in memory and its PNG encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A picture in memory, RGBA, 8 bits a channel, rows top to bottom.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The texture as PNG file bytes; empty when the texture is empty or its bytes do not match its size.
std::vector<std::uint8_t> EncodePng(const Texture& texture);
