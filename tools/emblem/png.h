#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw::emblem {

// Writes `size` × `size` straight ARGB pixels as an RGBA PNG file; answers whether it could.
bool writePng(const std::string& path, const std::vector<std::uint32_t>& argb, int size);

}  // namespace sw::emblem
