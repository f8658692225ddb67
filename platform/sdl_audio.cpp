#include <SDL.h>
#include <SDL_mixer.h>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "platform/window.h"

namespace sw::platform {

namespace {

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

class MixerClip final : public AudioClip {
  public:
    MixerClip(std::string name, double length, ChunkPtr chunk)
        : AudioClip(std::move(name), length), chunk_(std::move(chunk)) {}
    Mix_Chunk* chunk() const { return chunk_.get(); }

  private:
    ChunkPtr chunk_;
};

// alsa-lib prints a dozen lines of its own to standard error when a machine has no sound card,
// outside the game's log format; the failure is reported in one log line instead.
class QuietStandardError {
  public:
    QuietStandardError() {
#if defined(__unix__)
        // Text buffered before this point is written while the real standard error is still in
        // place.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without both descriptors the redirection is skipped, as there would be no way back or
        // nowhere to send the output.
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
#endif
    }
    ~QuietStandardError() {
#if defined(__unix__)
        if (saved_ >= 0) {
            // Anything still buffered from the quiet stretch must leave before the real stream
            // returns, or it would show up there.
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
#endif
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

// The audio subsystem and the opened mixer, closed in reverse when the device goes.
class MixerSession {
  public:
    MixerSession() {
        // Covers both steps below and ends with the constructor, so standard error is back before
        // the caller can report error().
        const QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = std::string("could not start audio: ") + SDL_GetError();
            return;
        }
        // Each flag is set only after its step succeeded, so the destructor undoes just what was
        // done, also after an early return.
        subsystem_ = true;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            error_ = std::string("could not open the sound device: ") + Mix_GetError();
            return;
        }
        open_ = true;
    }
    ~MixerSession() {
        if (open_) {
            Mix_HaltChannel(-1);
            Mix_CloseAudio();
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    MixerSession(const MixerSession&) = delete;
    MixerSession& operator=(const MixerSession&) = delete;
    bool ok() const { return open_; }
    const std::string& error() const { return error_; }

  private:
    bool subsystem_ = false;
    bool open_ = false;
    std::string error_;
};

// The open mixer of a device that is gone, silent, for the next device to take: closing it waits
// for SDL's sound thread to play out its buffers (some 70 ms), which quitting must not. A program
// that ends with it open lets the system end that thread; nothing of ours is left for it to read.
std::unique_ptr<MixerSession>& parkedSession() {
    static auto* session = new std::unique_ptr<MixerSession>();  // kept to the very end
    return *session;
}

// A voice is one playing of a clip on a mixer channel. Channels are reused once their sound ends,
// so each channel remembers which voice it plays now: a stale voice never stops a newer sound.
class MixerAudioDevice final : public AudioDevice {
  public:
    MixerAudioDevice(std::unique_ptr<MixerSession> session, std::string assetsDir)
        : session_(std::move(session)), assetsDir_(std::move(assetsDir)) {
        channelVoice_.assign(static_cast<std::size_t>(Mix_AllocateChannels(16)), 0);
        // The format really opened, which may differ from the one asked for; lengthOf depends on
        // it.
        Mix_QuerySpec(&frequency_, &format_, &channels_);
    }

    ~MixerAudioDevice() override {
        Mix_HaltChannel(-1);
        // Clips may outlive the device in the hands of the game; their chunks are freed then,
        // which SDL_mixer allows once no channel plays them.
        if (session_->ok()) {
            parkedSession() = std::move(session_);
        }
    }

    std::shared_ptr<AudioClip> loadClip(const std::string& resourcePath) override {
        if (auto cached = cache_.find(resourcePath); cached != cache_.end()) {
            return cached->second;
        }
        // Without a slash find_last_of answers npos, and npos + 1 is 0, so the whole path is the
        // name; "ui/click" gives "click".
        const std::string name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
        for (const char* ending : {".wav", ".ogg"}) {
            const std::string path = Files::combine(assetsDir_, resourcePath + ending);
            // Reading the file only tells whether it is there. A .wav wins over an .ogg, and a
            // file that is there but does not decode ends the search.
            if (!Files::readAll(path)) {
                continue;
            }
            ChunkPtr chunk(Mix_LoadWAV(path.c_str()));
            if (!chunk) {
                logError("could not load the sound " + path + ": " + Mix_GetError());
                return nullptr;
            }
            const double length = lengthOf(*chunk);
            auto clip = std::make_shared<MixerClip>(name, length, std::move(chunk));
            cache_[resourcePath] = clip;
            return clip;
        }
        return nullptr;
    }

    int play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        auto* mixerClip = dynamic_cast<MixerClip*>(clip.get());
        if (mixerClip == nullptr) {
            return 0;
        }
        int channel = Mix_GroupAvailable(-1);
        if (channel < 0) {
            // No channel is free: doubling them, 16 to 32 the first time, leaves the sounds
            // already playing alone.
            const int count = static_cast<int>(channelVoice_.size());
            channelVoice_.resize(static_cast<std::size_t>(Mix_AllocateChannels(count * 2)), 0);
            channel = Mix_GroupAvailable(-1);
        }
        if (channel < 0) {
            return 0;
        }
        // A channel keeps its volume between sounds, so it is set for each one; 0.5 becomes 64 of
        // 128.
        Mix_Volume(channel,
                   static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        if (Mix_PlayChannel(channel, mixerClip->chunk(), loop ? -1 : 0) < 0) {
            logError(std::string("could not play the sound ") + clip->name() + ": " +
                     Mix_GetError());
            return 0;
        }
        const int voice = nextVoice_++;
        channelVoice_[static_cast<std::size_t>(channel)] = voice;
        voices_[voice] = {clip, loop, now_};
        voiceChannel_[voice] = channel;
        return voice;
    }

    void stop(int voice) override {
        if (auto channel = channelOf(voice)) {
            Mix_HaltChannel(*channel);
        }
        forget(voice);
    }

    bool isPlaying(int voice) override {
        const auto channel = channelOf(voice);
        // Mix_Playing also counts paused channels, so a pause does not make update drop voices.
        return channel && Mix_Playing(*channel) != 0;
    }

    void setPaused(bool paused) override {
        if (paused != paused_) {
            if (paused) {
                Mix_Pause(-1);
            } else {
                Mix_Resume(-1);
            }
        }
        AudioDevice::setPaused(paused);
    }

    void update(double realTime) override {
        now_ = realTime;
        // Collected first, since forget erases from the map being walked.
        std::vector<int> finished;
        for (const auto& [voice, entry] : voices_) {
            if (!isPlaying(voice)) {
                finished.push_back(voice);
            }
        }
        for (int voice : finished) {
            forget(voice);
        }
    }

  private:
    // The channel a voice still owns, if it owns one.
    std::optional<int> channelOf(int voice) const {
        auto found = voiceChannel_.find(voice);
        if (found == voiceChannel_.end()) {
            return std::nullopt;
        }
        const auto channel = static_cast<std::size_t>(found->second);
        // If voice 3 ended on channel 0 and voice 7 took it over, the slot holds 7 and voice 3
        // gets none.
        if (channel >= channelVoice_.size() || channelVoice_[channel] != voice) {
            return std::nullopt;
        }
        return found->second;
    }

    void forget(int voice) {
        // The slot must be cleared before the erase below, because channelOf needs the
        // voiceChannel_ entry. A slot taken by a newer voice is left as it is.
        if (auto channel = channelOf(voice)) {
            channelVoice_[static_cast<std::size_t>(*channel)] = 0;
        }
        voiceChannel_.erase(voice);
        voices_.erase(voice);
    }

    // Loading converts a clip to the device's format, so its size divides by that byte rate: 44100
    // Hz, 16-bit stereo is 176400 bytes a second, and a chunk of 88200 bytes lasts 0.5 s.
    double lengthOf(const Mix_Chunk& chunk) const {
        const int bytesPerSample = SDL_AUDIO_BITSIZE(format_) / 8;
        const double bytesPerSecond = static_cast<double>(frequency_) * channels_ * bytesPerSample;
        return bytesPerSecond > 0 ? chunk.alen / bytesPerSecond : 0.0;
    }

    // Declared first and so destroyed last of these members: clips held only by the cache are
    // freed while the mixer is still open.
    std::unique_ptr<MixerSession> session_;
    std::string assetsDir_;
    std::map<std::string, std::shared_ptr<AudioClip>> cache_;
    std::vector<int> channelVoice_;  // per channel: the voice on it, 0 for none
    std::map<int, int> voiceChannel_;
    int frequency_ = 44100;
    Uint16 format_ = MIX_DEFAULT_FORMAT;
    int channels_ = 2;
};

}  // namespace

std::unique_ptr<AudioDevice> openAudioDevice(const std::string& assetsDir, std::string& error) {
    std::unique_ptr<MixerSession> session = std::move(parkedSession());
    if (!session) {
        session = std::make_unique<MixerSession>();
    }
    if (!session->ok()) {
        error = session->error();
        return nullptr;
    }
    return std::make_unique<MixerAudioDevice>(std::move(session), assetsDir);
}

}  // namespace sw::platform
