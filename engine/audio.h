#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"

namespace sw {

// A loaded sound. Platforms keep their own data behind it.
class AudioClip {
  public:
    AudioClip(std::string name, double lengthSeconds)
        : name_(std::move(name)), length_(lengthSeconds) {}
    virtual ~AudioClip() = default;
    const std::string& name() const { return name_; }
    double length() const { return length_; }

  protected:
    // For a device that learns the length only once the clip's data has come.
    void setLength(double lengthSeconds) { length_ = lengthSeconds; }

  private:
    std::string name_;
    double length_;
};

// The sound device. A voice is one playing of a clip.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Loads "sound/click" from the assets folder (any of the known file endings); none if absent.
    virtual std::shared_ptr<AudioClip> loadClip(const std::string& resourcePath) = 0;
    virtual int play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) = 0;
    // Called once a frame with the real time, so voices can finish.
    virtual void update(double /*realTime*/) {}
    // Names of the clips that are sounding now.
    std::vector<std::string> playingClips();
    // Holds every voice where it is (a minimised window) and lets them go on again.
    virtual void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

  protected:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        bool loop = false;
        double startedAt = 0;
    };
    std::map<int, Voice> voices_;
    int nextVoice_ = 1;
    double now_ = 0;
    bool paused_ = false;
};

// Plays nothing but keeps the books: what plays, and for how long a one-shot clip would sound.
// Used under --headless, in tests, and when no sound device can be opened.
class SilentAudioDevice : public AudioDevice {
  public:
    explicit SilentAudioDevice(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}
    std::shared_ptr<AudioClip> loadClip(const std::string& resourcePath) override;
    int play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override;
    void stop(int voice) override;
    bool isPlaying(int voice) override;
    void update(double realTime) override;

  private:
    std::string assetsDir_;
    std::map<std::string, std::shared_ptr<AudioClip>> cache_;
};

// The length in seconds of a RIFF WAVE file's sound, none if the bytes are no such file.
std::optional<double> waveLength(const std::string& bytes);
// The length in seconds of an Ogg Vorbis file's sound (its last granule position over its sample
// rate), none if the bytes are no such file.
std::optional<double> oggVorbisLength(const std::string& bytes);

enum class RolloffMode { Logarithmic, Linear };

// A component that plays one clip at a time through the Runtime's audio device.
class AudioSource : public ComponentOf<AudioSource> {
  public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    float minDistance = 1;
    float maxDistance = 500;
    RolloffMode rolloff = RolloffMode::Logarithmic;

    void play();  // from the start of the clip, stopping what this source played before
    void stop();
    bool isPlaying() const;

    void onDestroy() override { stop(); }

  private:
    int voice_ = 0;
};

}  // namespace sw
