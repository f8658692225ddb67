/*
 * Builds a complete WAV image in memory, a 44-byte header followed by the samples, then hands it
 * to a general byte writer. The size check comes first, so oversized input fails before the target
 * file is touched.
 */
#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace sw::sounds {
namespace {

// WAV is little-endian whatever the host is, so bytes are laid out by hand.
void putU16(std::vector<unsigned char>& out, std::uint32_t value) {
    // Low byte first: 0x1234 is stored as 34 12.
    out.push_back(static_cast<unsigned char>(value & 0xFFu));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFFu));
}

void putU32(std::vector<unsigned char>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFFu);
    putU16(out, value >> 16);
}

void putTag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    // The array has five elements because of the literal's terminating zero, which is left out.
    out.insert(out.end(), tag, tag + 4);
}

std::int16_t toPcm16(double sample) {
    // Without the clamp, 1.5 would scale to about 49151 and not fit 16 bits. Full scale is
    // symmetric, from -32767 to 32767.
    const double clipped = std::clamp(sample, -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(clipped * 32767.0));
}

}  // namespace

std::optional<std::string> writeWav(const std::filesystem::path& path,
                                    std::span<const double> samples, int sampleRate) {
    constexpr std::uint32_t channels = 1;
    constexpr std::uint32_t bitsPerSample = 16;
    constexpr std::uint32_t blockAlign = channels * bitsPerSample / 8;
    const std::uint64_t dataBytes64 = samples.size() * blockAlign;
    // The RIFF size field counts the 36 header bytes after it plus the data, and that sum must fit
    // 32 bits.
    if (dataBytes64 > 0xFFFFFFFFull - 36) {
        return "too many samples for one WAV file";
    }
    const auto dataBytes = static_cast<std::uint32_t>(dataBytes64);
    const auto rate = static_cast<std::uint32_t>(sampleRate);

    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    putTag(bytes, "RIFF");
    putU32(bytes, 36 + dataBytes);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    // Length of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    putU32(bytes, 16);
    putU16(bytes, 1);  // integer PCM
    putU16(bytes, channels);
    putU32(bytes, rate);
    putU32(bytes, rate * blockAlign);
    putU16(bytes, blockAlign);
    putU16(bytes, bitsPerSample);
    putTag(bytes, "data");
    putU32(bytes, dataBytes);
    for (double sample : samples) {
        putU16(bytes, static_cast<std::uint16_t>(toPcm16(sample)));
    }

    return writeBytes(path, bytes);
}

std::optional<std::string> writeBytes(const std::filesystem::path& path,
                                      const std::vector<unsigned char>& bytes) {
    // Binary mode stops newline translation from altering sample bytes. Opening already empties an
    // existing file, so a later failure does not bring it back.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return "cannot open " + path.string() + " for writing";
    }
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so a late write error shows in the check below.
    file.close();
    if (!file) {
        return "cannot write " + path.string();
    }
    return std::nullopt;
}

}  // namespace sw::sounds
