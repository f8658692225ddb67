/*
 * Plays the game's sounds through the browser's Web Audio. The JavaScript functions own the audio
 * context, the sample buffers and the playing sources, keyed by the clip and voice numbers that
 * the C++ device hands out. WAV clips are decoded on loading; Ogg Vorbis clips are queued and
 * decoded in slices by update, and clips absent from the preloaded data are first fetched from the
 * page's server. A voice asked for before its clip is ready waits until finishDecode has handed
 * over the samples. swAudioOpen has to succeed before the other functions are used, since they
 * rely on the state it creates.
 */
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

// clang-format off
EM_JS(int, swAudioOpen, (), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    const audio = { context: new Context(), buffers: {}, voices: {}, held: false };
    Module.swAudio = audio;
    // Browsers hold sound back until the player touches the page; the first tap or key frees it.
    const unlock = () => {
        if (audio.context.state !== "running" && !audio.held) audio.context.resume();
    };
    for (const type of ["pointerdown", "touchend", "mousedown", "keydown"]) {
        // Capturing lets the unlock run before a handler on the page can stop the event. The
        // listeners stay installed, so a later tap can also revive a context that has stopped
        // running.
        document.addEventListener(type, unlock, { capture: true, passive: true });
    }
    // A game in a hidden tab (another app in front, a locked phone) or under the page's
    // "Turn your phone upright" card is silent until it is back.
    audio.hold = () => {
        const held = document.hidden || !!Module.swSideways;
        if (held && !audio.held) {
            // The held flag makes repeated calls harmless: a second call while held would
            // otherwise find the context already suspended and record that it need not be resumed.
            // It also keeps unlock from starting sound during the hold.
            audio.held = true;
            audio.resumeOnShow = audio.context.state === "running";
            audio.context.suspend();
        } else if (!held && audio.held) {
            audio.held = false;
            // Resumes only what was running before the hold. A page opened in a hidden tab was not
            // running, so it stays silent on return until the first tap unlocks it.
            if (audio.resumeOnShow) audio.context.resume();
        }
    };
    document.addEventListener("visibilitychange", audio.hold);
    audio.hold();
    return 1;
});

EM_JS(int, swAudioRunning, (), {
    return Module.swAudio && Module.swAudio.context.state === "running" ? 1 : 0;
});

// Copies planar floats out of the program's memory into a browser buffer, so the caller may free
// its samples as soon as this returns.
EM_JS(void, swAudioBuffer, (int id, const float* samples, int frames, int channels, int rate), {
    const audio = Module.swAudio;
    const buffer = audio.context.createBuffer(channels, frames, rate);
    for (let c = 0; c < channels; ++c) {
        // The pointer is a byte address while HEAPF32 counts four-byte floats, hence the shift.
        // For samples = 4096, frames = 100 and c = 1 the slice runs from 1124 up to 1224.
        buffer.copyToChannel(HEAPF32.subarray((samples >> 2) + c * frames, (samples >> 2) + (c + 1) * frames), c);
    }
    audio.buffers[id] = buffer;
});

// A Web Audio source can be started only once, so each voice gets a new source and gain, while the
// buffer is shared between voices of the same clip. The volume is fixed here at the start. On a
// context that is still suspended, the source begins to sound once the context resumes.
EM_JS(void, swAudioPlay, (int voice, int id, int loop, float volume), {
    const audio = Module.swAudio;
    const source = audio.context.createBufferSource();
    source.buffer = audio.buffers[id];
    source.loop = !!loop;
    const gain = audio.context.createGain();
    gain.gain.value = volume;
    source.connect(gain).connect(audio.context.destination);
    source.onended = () => { delete audio.voices[voice]; };
    audio.voices[voice] = source;
    source.start();
});

EM_JS(void, swAudioStop, (int voice), {
    const source = Module.swAudio.voices[voice];
    if (source) {
        // Removed before stopping; the ended event that follows deletes the same key again, which
        // does nothing. A voice that has already ended or was never started is not found and is
        // ignored.
        delete Module.swAudio.voices[voice];
        source.stop();
    }
});
// clang-format on

// Sound as the browser takes it: one block of floats per channel.
struct Pcm {
    std::vector<float> samples;  // channel after channel
    int frames = 0;
    int channels = 0;
    int rate = 0;
};

// Reads a little-endian number, highest byte first. The bytes 44 AC 00 00 (hex) give 0xAC44 =
// 44100. Without the unsigned cast, a byte of 0x80 or more could be sign-extended and spoil the
// upper bits. The caller must make sure that width bytes exist at the position.
std::uint32_t little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// 8- or 16-bit PCM in a RIFF WAVE file.
std::optional<Pcm> decodeWave(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    int channels = 0;
    int rate = 0;
    int bits = 0;
    // Walks the chunks that follow the 12-byte header, each an id of four characters, a four-byte
    // length and a body. Unknown chunks are skipped, and the walk ends when fewer than eight bytes
    // are left for a chunk header.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t length = little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            if (little(bytes, body, 2) != 1) {
                return std::nullopt;  // not plain PCM
            }
            channels = static_cast<int>(little(bytes, body + 2, 2));
            rate = static_cast<int>(little(bytes, body + 4, 4));
            bits = static_cast<int>(little(bytes, body + 14, 2));
        } else if (id == "data") {
            // The format chunk must come before the data: until it is read these values are 0 and
            // the file is refused. The checks also guarantee that the frame size computed below is
            // not zero.
            if (channels < 1 || channels > 8 || rate < 3000 || rate > 384000 ||
                (bits != 8 && bits != 16)) {
                return std::nullopt;
            }
            // A length that claims more than the file holds is cut to the bytes present, and a
            // partial frame at the end is dropped by the division: 10 bytes of 16-bit stereo make
            // 2 frames of 4 bytes.
            const std::size_t available = std::min(length, bytes.size() - body);
            const std::size_t step = static_cast<std::size_t>(channels) * (bits / 8);
            Pcm pcm;
            pcm.channels = channels;
            pcm.rate = rate;
            pcm.frames = static_cast<int>(available / step);
            pcm.samples.resize(static_cast<std::size_t>(pcm.frames) * channels);
            for (int f = 0; f < pcm.frames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    const std::size_t from = body + static_cast<std::size_t>(f) * step +
                                             static_cast<std::size_t>(c) * (bits / 8);
                    // Both widths are scaled to -1 up to just under 1. Eight-bit samples are
                    // unsigned with silence at 128, so 0 gives -1 and 192 gives 0.5; sixteen-bit
                    // samples are signed, so 16384 gives 0.5.
                    const float value =
                        bits == 8 ? (static_cast<float>(static_cast<unsigned char>(bytes[from])) -
                                     128.0f) /
                                        128.0f
                                  : static_cast<float>(
                                        static_cast<std::int16_t>(little(bytes, from, 2))) /
                                        32768.0f;
                    // Turns interleaved samples into one block per channel, as swAudioBuffer
                    // expects. In 16-bit stereo with 100 frames, frame 3 of channel 1 is read at
                    // byte 14 of the body and stored at index 103.
                    pcm.samples[static_cast<std::size_t>(c) * pcm.frames + f] = value;
                }
            }
            return pcm;
        }
        // RIFF chunks are padded to an even size, and the padding is not part of the length: a
        // body of 5 bytes is followed by one more.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

// An Ogg Vorbis clip decoded a little each frame: half a minute of music takes longer to decode
// than a frame lasts.
struct VorbisDecode {
    int clip = 0;
    // Has to stay unchanged and in place while the decoder is open, because stb_vorbis reads from
    // this memory without copying it. The queue therefore holds the whole struct by pointer, and
    // the destructor closes the decoder before the string is freed.
    std::string bytes;  // the decoder reads from here
    stb_vorbis* decoder = nullptr;
    unsigned frames = 0;  // the stream's length
    Pcm pcm;
    // Decoded samples grow here separately for each channel, because the chunks arrive for all
    // channels at once while the browser wants the channels one after another.
    std::vector<std::vector<float>> channels;
    ~VorbisDecode() {
        if (decoder != nullptr) {
            stb_vorbis_close(decoder);
        }
    }
};

// Decoding stops for the frame once it has taken this long.
constexpr double kDecodeBudgetMs = 3.0;
// Frames per channel in one decoding step. The time budget is checked only between steps, so a
// larger step lets a frame overrun further; at 44100 Hz one step is about 93 ms of sound.
constexpr int kDecodeChunk = 4096;

// A clip's handle on the browser side. The id is given out at once, but a buffer exists under it
// only when ready is true, so playback has to check that first.
class WebClip final : public AudioClip {
  public:
    WebClip(std::string name, double length, int id, bool ready)
        : AudioClip(std::move(name), length), id_(id), ready_(ready) {}
    int id() const { return id_; }
    bool ready() const { return ready_; }
    void setReady() { ready_ = true; }
    using AudioClip::setLength;

  private:
    int id_;
    bool ready_;
};

class WebAudioDevice final : public AudioDevice {
  public:
    explicit WebAudioDevice(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}

    // Tries the WAV file, then the Ogg file, and asks the server only if neither exists; a file
    // that exists but cannot be read is not fetched. The outcome is cached even when it is null,
    // so a failed sound is neither read nor logged again.
    std::shared_ptr<AudioClip> loadClip(const std::string& resourcePath) override {
        if (auto cached = cache_.find(resourcePath); cached != cache_.end()) {
            return cached->second;
        }
        // Without a slash the search returns npos, and adding 1 wraps to 0, so "click" stays whole
        // while "music/theme" becomes "theme".
        const std::string name = resourcePath.substr(resourcePath.find_last_of('/') + 1);
        std::shared_ptr<AudioClip> clip;
        bool found = false;
        for (const char* ending : {".wav", ".ogg"}) {
            const std::string path = Files::combine(assetsDir_, resourcePath + ending);
            auto bytes = Files::readAll(path);
            if (!bytes) {
                continue;
            }
            // Set before decoding, so that an unreadable file still counts as found.
            found = true;
            if (std::string(ending) == ".ogg") {
                clip = startVorbis(name, std::move(*bytes));
            } else if (auto pcm = decodeWave(*bytes)) {
                const int id = nextClip_++;
                // The browser copies the samples during this call, so the clip is ready
                // immediately and the decoded block can be dropped.
                swAudioBuffer(id, pcm->samples.data(), pcm->frames, pcm->channels, pcm->rate);
                clip = std::make_shared<WebClip>(name, static_cast<double>(pcm->frames) / pcm->rate,
                                                 id, true);
            }
            if (clip) {
                break;
            }
            logError("could not read the sound " + path);
        }
        if (!clip && !found) {
            clip = fetchLate(name, resourcePath);
        }
        cache_[resourcePath] = clip;
        return clip;
    }

    // Registers the voice before deciding whether the browser plays it. A short sound dropped
    // because audio is locked therefore still gets a number and counts as playing for its length.
    // Returns 0 when there is no clip or it is of another kind.
    int play(const std::shared_ptr<AudioClip>& clip, bool loop, float volume) override {
        auto* web = dynamic_cast<WebClip*>(clip.get());
        if (web == nullptr) {
            return 0;
        }
        const int voice = nextVoice_++;
        voices_[voice] = {clip, loop, now_};
        if (!web->ready()) {
            waiting_[voice] = volume;  // started when its clip is decoded
        } else if (loop || swAudioRunning()) {
            // A short sound asked for while sound is still locked is dropped, not saved up to
            // burst out at the first tap; music starts and is heard once sound is free.
            swAudioPlay(voice, web->id(), loop ? 1 : 0, volume);
        }
        return voice;
    }

    void stop(int voice) override {
        // Erased first so that music stopped while its clip is still being decoded does not start
        // when the decoding ends.
        waiting_.erase(voice);
        if (voices_.erase(voice) > 0) {
            swAudioStop(voice);
        }
    }

    // Judged by the game's clock, not by asking the browser. A clip of 1.5 seconds started at 10.0
    // counts as playing until 11.5; a loop counts until it is stopped.
    bool isPlaying(int voice) override {
        auto found = voices_.find(voice);
        return found != voices_.end() && (found->second.loop || now_ - found->second.startedAt <
                                                                    found->second.clip->length());
    }

    void update(double realTime) override {
        // Must come before decodeSome, since finishDecode compares this time with the start of
        // each waiting voice to tell whether a short sound is already over.
        now_ = realTime;
        decodeSome();
        std::erase_if(voices_, [this](const auto& entry) {
            return !entry.second.loop &&
                   now_ - entry.second.startedAt >= entry.second.clip->length();
        });
    }

    // A sound kept out of the preloaded data (the music, so the first screen comes sooner) has
    // arrived from the page's folder.
    void lateArrived(const std::shared_ptr<WebClip>& clip, std::string bytes) {
        // Taken before the bytes are moved away, for the log line below.
        const std::size_t size = bytes.size();
        std::unique_ptr<VorbisDecode> decode = openVorbis(std::move(bytes));
        if (!decode) {
            logError("could not read the sound " + clip->name() + " that came from the page");
            return;
        }
        logInfo("Sound " + clip->name() + " arrived (" + std::to_string(size) + " bytes)");
        decode->clip = clip->id();
        // The clip was made with length 0; the real one is known from here on, before any samples
        // are decoded.
        clip->setLength(static_cast<double>(decode->frames) / decode->pcm.rate);
        decodes_.push_back({clip, std::move(decode)});
    }

    std::shared_ptr<bool> alive() const { return alive_; }

  private:
    // Takes over the bytes and opens a decoder on them, without decoding the clip yet. Returns
    // null when the data is no Vorbis stream, the rate is below 3000 or the length is unknown or
    // zero; dropping the struct then closes a decoder that was opened.
    std::unique_ptr<VorbisDecode> openVorbis(std::string bytes) {
        auto decode = std::make_unique<VorbisDecode>();
        decode->bytes = std::move(bytes);
        int error = 0;
        decode->decoder =
            stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(decode->bytes.data()),
                                   static_cast<int>(decode->bytes.size()), &error, nullptr);
        if (decode->decoder == nullptr) {
            return nullptr;
        }
        const stb_vorbis_info info = stb_vorbis_get_info(decode->decoder);
        decode->frames = stb_vorbis_stream_length_in_samples(decode->decoder);
        if (info.channels < 1 || info.sample_rate < 3000 || decode->frames == 0) {
            return nullptr;
        }
        decode->pcm.channels = info.channels;
        decode->pcm.rate = static_cast<int>(info.sample_rate);
        decode->channels.resize(static_cast<std::size_t>(info.channels));
        return decode;
    }

    std::shared_ptr<AudioClip> startVorbis(const std::string& name, std::string bytes) {
        std::unique_ptr<VorbisDecode> decode = openVorbis(std::move(bytes));
        if (!decode) {
            return nullptr;
        }
        decode->clip = nextClip_++;
        // The length comes from the stream's header data and the decoder's count, so voice timing
        // works while the samples are still pending: 441000 frames at 44100 Hz are 10 seconds.
        auto clip = std::make_shared<WebClip>(
            name, static_cast<double>(decode->frames) / decode->pcm.rate, decode->clip, false);
        decodes_.push_back({clip, std::move(decode)});
        return clip;
    }

    // Asks the page's server for a sound missing from the preloaded data; it plays once it has
    // come and been decoded (music that waits for it starts then).
    std::shared_ptr<AudioClip> fetchLate(const std::string& name, const std::string& resourcePath);

    // Decodes the waiting clips for a few milliseconds; a finished one starts what waits for it.
    void decodeSome() {
        const double until = emscripten_get_now() + kDecodeBudgetMs;
        while (!decodes_.empty() && emscripten_get_now() < until) {
            // Works on the front clip until it is complete, so clips become ready in the order
            // they were queued. These are references into the queue and are not to be used after
            // the erase below.
            auto& [clip, decode] = decodes_.front();
            std::vector<float> chunk(static_cast<std::size_t>(decode->pcm.channels) * kDecodeChunk);
            std::vector<float*> outputs;
            for (int c = 0; c < decode->pcm.channels; ++c) {
                // One destination per channel inside a single block: channel 0 starts at 0,
                // channel 1 at 4096.
                outputs.push_back(chunk.data() + static_cast<std::size_t>(c) * kDecodeChunk);
            }
            const int got = stb_vorbis_get_samples_float(decode->decoder, decode->pcm.channels,
                                                         outputs.data(), kDecodeChunk);
            for (int c = 0; c < decode->pcm.channels; ++c) {
                decode->channels[static_cast<std::size_t>(c)].insert(
                    decode->channels[static_cast<std::size_t>(c)].end(), outputs[c],
                    outputs[c] + got);
            }
            // The decoder returns the frames written per channel, and 0 once the stream has
            // nothing more. Only then is the clip finished; otherwise the loop goes on as long as
            // the budget allows.
            if (got > 0) {
                continue;
            }
            finishDecode(static_cast<WebClip&>(*clip), *decode);
            decodes_.erase(decodes_.begin());
        }
    }

    void finishDecode(WebClip& clip, VorbisDecode& decode) {
        Pcm& pcm = decode.pcm;
        // Uses the number of frames actually decoded, not the length announced by the stream, so
        // the buffer size matches the samples.
        pcm.frames = static_cast<int>(decode.channels[0].size());
        if (pcm.frames == 0) {
            logError("could not decode the sound " + clip.name());
            return;
        }
        for (auto& channel : decode.channels) {
            // Appends the channels in order, which gives the planar layout that swAudioBuffer
            // slices by frames.
            pcm.samples.insert(pcm.samples.end(), channel.begin(), channel.end());
            channel = {};
        }
        swAudioBuffer(clip.id(), pcm.samples.data(), pcm.frames, pcm.channels, pcm.rate);
        clip.setReady();
        // The buffer has to exist before this loop starts voices on it. Voices waiting for other
        // clips are left alone, and the iterator is taken from erase because removing an entry
        // invalidates the old one.
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            auto voice = voices_.find(it->first);
            if (voice != voices_.end() && voice->second.clip.get() == &clip) {
                const bool loop = voice->second.loop;
                // A short sound that would have ended by now is not started late.
                if (loop || (swAudioRunning() && now_ - voice->second.startedAt < clip.length())) {
                    swAudioPlay(it->first, clip.id(), loop ? 1 : 0, it->second);
                }
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string assetsDir_;
    // Decoding queue, first in, first out. Each entry shares ownership of its clip, so the clip
    // lives until its decoding is done.
    std::vector<std::pair<std::shared_ptr<AudioClip>, std::unique_ptr<VorbisDecode>>> decodes_;
    std::map<int, float> waiting_;  // voices whose clip is still being decoded, with their volume
    std::map<std::string, std::shared_ptr<AudioClip>> cache_;  // none: missing or unreadable
    int nextClip_ = 1;
    // Shared with pending fetches, which can finish after the device is destroyed; the destructor
    // sets it to false and the copies they hold keep the flag itself readable.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  public:
    ~WebAudioDevice() override { *alive_ = false; }
};

// What a fetch carries until it completes. The device pointer does not own anything and may be
// used only while deviceAlive holds true.
struct LateSound {
    WebAudioDevice* device;
    std::shared_ptr<bool> deviceAlive;
    std::shared_ptr<WebClip> clip;
    std::string url;
};

// Serves both success and failure. Taking the pointer into a unique_ptr frees the record on either
// path, and the flag is checked before the device is touched.
void lateSoundDone(emscripten_fetch_t* fetch) {
    std::unique_ptr<LateSound> late(static_cast<LateSound*>(fetch->userData));
    if (*late->deviceAlive) {
        if (fetch->status == 200) {
            // The response is copied into a string because closing the fetch below releases its
            // data.
            late->device->lateArrived(
                late->clip, std::string(fetch->data, static_cast<std::size_t>(fetch->numBytes)));
        } else {
            logError("could not fetch the sound " + late->url + " (HTTP status " +
                     std::to_string(fetch->status) + "); playing without it");
        }
    }
    emscripten_fetch_close(fetch);
}

std::shared_ptr<AudioClip> WebAudioDevice::fetchLate(const std::string& name,
                                                     const std::string& resourcePath) {
    // The length is 0 until the data arrives. A short sound played in the meantime therefore
    // counts as over at once, whereas a loop keeps its voice and starts when the decoding is
    // finished.
    auto clip = std::make_shared<WebClip>(name, 0, nextClip_++, false);
    auto late = std::make_unique<LateSound>(
        LateSound{this, alive_, clip, Files::combine("assets", resourcePath + ".ogg")});
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = lateSoundDone;
    attr.onerror = lateSoundDone;
    attr.userData = late.get();
    const std::string url = late->url;
    // If the request cannot even be started, the unique_ptr still owns the record and frees it on
    // return. The null result is then cached by loadClip.
    if (emscripten_fetch(&attr, url.c_str()) == nullptr) {
        logError("could not ask for the sound " + url);
        return nullptr;
    }
    (void)late.release();  // lateSoundDone takes it back
    return clip;
}

}  // namespace

// Opens the browser's audio context first and builds the device only if that worked. Without Web
// Audio it returns null and sets the error text; on success the text is left untouched.
std::unique_ptr<AudioDevice> openAudioDevice(const std::string& assetsDir, std::string& error) {
    if (swAudioOpen() == 0) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebAudioDevice>(assetsDir);
}

}  // namespace sw::platform::web
