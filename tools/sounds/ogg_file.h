#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::sounds {

// Encodes mono samples as Ogg Vorbis at a variable-bitrate quality (-0.1 .. 1.0, libvorbis's
// scale). The stream serial number is fixed, so the same samples always give the same bytes.
// Returns the reason on failure.
std::optional<std::string> writeOggVorbis(const std::filesystem::path& path,
                                          std::span<const double> samples, int sampleRate,
                                          float quality);

// Decodes an Ogg Vorbis file back to mono samples in [-1, 1]; none when it cannot be read.
std::optional<std::vector<double>> readOggVorbis(const std::filesystem::path& path,
                                                 int& sampleRate);

}  // namespace sw::sounds
