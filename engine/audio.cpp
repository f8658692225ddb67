/*
 * Measures sound files, plays clips on a device that makes no sound, and lets an AudioSource drive
 * the runtime's device. The silent device models a voice as a clip and a start time, so voices end
 * only as update moves its clock forward. Lengths are worked out from container headers without
 * decoding audio. Voice number 0 means no voice, both as a result of play and inside AudioSource.
 */
#include "engine/audio.h"

#include <cstdint>
#include <cstring>

#include "engine/files.h"
#include "engine/runtime.h"

namespace sw {

std::vector<std::string> AudioDevice::playingClips() {
    std::vector<std::string> names;
    for (auto& [voice, entry] : voices_) {
        // A voice that has run out can stay in the map until the next update, so presence alone
        // does not prove it is playing.
        if (isPlaying(voice)) {
            names.push_back(entry.clip->name());
        }
    }
    return names;
}

namespace {
// Works from the highest byte down: the bytes 44 AC 00 00 give 0xAC44, or 44100. The caller must
// make sure that at + width lies within bytes.
std::uint32_t readLittle(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        // Without the cast, a byte of 0x80 or more could be sign-extended where char is signed,
        // setting all the higher bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}
}  // namespace

std::optional<double> waveLength(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    std::uint32_t byteRate = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t length = readLittle(bytes, at + 4, 4);
        if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
            byteRate = readLittle(bytes, at + 8 + 8, 4);
        } else if (id == "data") {
            // A data chunk ahead of the format chunk, or a byte rate of 0, gives no length instead
            // of a division by zero.
            if (byteRate == 0) {
                return std::nullopt;
            }
            // A truncated file counts only the bytes present. 88200 bytes at 176400 bytes per
            // second last 0.5 seconds.
            const std::size_t available = std::min<std::size_t>(length, bytes.size() - at - 8);
            return static_cast<double>(available) / byteRate;
        }
        // Chunks are padded to an even size: a length of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

std::optional<double> oggVorbisLength(const std::string& bytes) {
    // Each Ogg page: "OggS", version, flags, a 64-bit granule position (for Vorbis, the sample
    // count decoded by the page's end), serial, sequence, checksum, then the segment table.
    constexpr std::size_t kPageHeader = 27;
    std::uint32_t sampleRate = 0;
    std::uint64_t samples = 0;
    bool sawAudio = false;
    std::size_t at = 0;
    while (at + kPageHeader <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        if (at + kPageHeader + segments > bytes.size()) {
            return std::nullopt;
        }
        std::size_t bodyLength = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            // The body's size is the sum of the table's entries: 255, 255 and 40 make 550 bytes.
            bodyLength += static_cast<unsigned char>(bytes[at + kPageHeader + i]);
        }
        const std::size_t body = at + kPageHeader + segments;
        if (body + bodyLength > bytes.size()) {
            return std::nullopt;
        }
        if (at == 0) {
            // The identification header: 1, "vorbis", version, channels, sample rate.
            if (bodyLength < 16 || bytes.compare(body, 7, "\x01vorbis") != 0) {
                return std::nullopt;
            }
            sampleRate = readLittle(bytes, body + 12, 4);
        }
        const std::uint64_t granule =
            readLittle(bytes, at + 6, 4) | (std::uint64_t{readLittle(bytes, at + 10, 4)} << 32);
        // All bits set marks a page on which no packet ends, so it carries no position. Positions
        // are running totals, so the last one replaces the earlier ones.
        if (granule != ~std::uint64_t{0}) {
            samples = granule;
            sawAudio = true;
        }
        at = body + bodyLength;
    }
    if (sampleRate == 0 || !sawAudio) {
        return std::nullopt;
    }
    // 96000 samples at 48000 per second give 2 seconds.
    return static_cast<double>(samples) / sampleRate;
}

std::shared_ptr<AudioClip> SilentAudioDevice::loadClip(const std::string& resourcePath) {
    if (auto cached = cache_.find(resourcePath); cached != cache_.end()) {
        return cached->second;
    }
    const std::string name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
    // The .wav file wins where both exist.
    for (const char* ending : {".wav", ".ogg"}) {
        const std::string path = Files::combine(assetsDir_, resourcePath + ending);
        if (auto bytes = Files::readAll(path)) {
            // The contents decide which reader succeeds, not the ending. If neither does, the clip
            // counts as 1 second long, so it still ends.
            const double length =
                waveLength(*bytes).value_or(oggVorbisLength(*bytes).value_or(1.0));
            auto clip = std::make_shared<AudioClip>(name, length);
            cache_[resourcePath] = clip;
            return clip;
        }
    }
    // A miss is not cached, so a later call looks for the files again.
    return nullptr;
}

int SilentAudioDevice::play(const std::shared_ptr<AudioClip>& clip, bool loop, float /*volume*/) {
    if (!clip) {
        return 0;
    }
    const int voice = nextVoice_++;
    voices_[voice] = {clip, loop, now_};
    return voice;
}

void SilentAudioDevice::stop(int voice) {
    voices_.erase(voice);
}

bool SilentAudioDevice::isPlaying(int voice) {
    auto found = voices_.find(voice);
    if (found == voices_.end()) {
        return false;
    }
    // A looping voice lasts until stop erases it. A 1-second clip started at 3.0 is playing at 3.5
    // and over at 4.0.
    return found->second.loop || now_ - found->second.startedAt < found->second.clip->length();
}

void SilentAudioDevice::update(double realTime) {
    now_ = realTime;
    // The exact opposite of the test in isPlaying, so removing a voice here does not change that
    // method's answer.
    std::erase_if(voices_, [this](const auto& entry) {
        return !entry.second.loop && now_ - entry.second.startedAt >= entry.second.clip->length();
    });
}

// voice_ is not copied: two sources holding the same number could stop each other's sound.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      rolloff(other.rolloff) {}

void AudioSource::play() {
    // voice_ holds one number, so overwriting it would leave the old voice, perhaps a looping one,
    // with no way to stop it from here. Without a clip, play only stops.
    stop();
    if (clip) {
        voice_ = runtime().audio().play(clip, loop, volume);
    }
}

void AudioSource::stop() {
    if (voice_ != 0) {
        runtime().audio().stop(voice_);
        voice_ = 0;
    }
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && runtime().audio().isPlaying(voice_);
}

}  // namespace sw
