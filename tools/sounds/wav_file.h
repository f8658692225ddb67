#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::sounds {

// Writes mono 16-bit PCM. Samples are clipped to [-1, 1]. Returns the reason on failure.
std::optional<std::string> writeWav(const std::filesystem::path& path,
                                    std::span<const double> samples, int sampleRate);

// Writes the bytes as the whole file. Returns the reason on failure.
std::optional<std::string> writeBytes(const std::filesystem::path& path,
                                      const std::vector<unsigned char>& bytes);

}  // namespace sw::sounds
