#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace sw::sounds {

// Writes mono 16-bit PCM. Samples are clipped to [-1, 1]. Returns the reason on failure.
std::optional<std::string> writeWav(const std::filesystem::path& path,
                                    std::span<const double> samples, int sampleRate);

}  // namespace sw::sounds
