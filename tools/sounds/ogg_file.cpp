/*
 * Encodes mono samples to Ogg Vorbis in memory and decodes such files again. writeOggVorbis drives
 * one Encoder in a fixed order: start() once, feed() for each chunk, an empty feed() to close the
 * stream, then bytes(). Samples become blocks, packets and finally pages, which pile up in bytes_,
 * so the output is written only after encoding has finished. readOggVorbis is independent of
 * Encoder and pulls samples until the stream ends or fails.
 */
#include "ogg_file.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

#include "wav_file.h"

namespace sw::sounds {
namespace {

// Any fixed number will do; a random one would make every run's file differ.
constexpr int kStreamSerial = 0x53775769;

// The libvorbis state of one encoding, released in reverse order of creation.
class Encoder {
  public:
    Encoder() {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~Encoder() {
        if (streamReady_) {
            ogg_stream_clear(&stream_);
        }
        if (blockReady_) {
            vorbis_block_clear(&block_);
        }
        if (dspReady_) {
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    // The block points to the dsp state and that to the info, so a copy would share their memory
    // and free it twice.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Must succeed before feed() is called. An early return leaves the later states unmade, and
    // the ready flags tell the destructor so.
    std::optional<std::string> start(int sampleRate, float quality) {
        if (vorbis_encode_init_vbr(&info_, 1, sampleRate, quality) != 0) {
            return "libvorbis refuses mono at " + std::to_string(sampleRate) + " Hz";
        }
        vorbis_comment_add_tag(&comment_, "ENCODER", "strokewise-sounds");
        if (vorbis_analysis_init(&dsp_, &info_) != 0) {
            return "libvorbis cannot start the encoder";
        }
        dspReady_ = true;
        vorbis_block_init(&dsp_, &block_);
        blockReady_ = true;
        ogg_stream_init(&stream_, kStreamSerial);
        streamReady_ = true;

        ogg_packet header;
        ogg_packet commentHeader;
        ogg_packet codeHeader;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &commentHeader, &codeHeader);
        // Vorbis requires the three headers first and in this order: identification, comment,
        // setup.
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &commentHeader);
        ogg_stream_packetin(&stream_, &codeHeader);
        // The headers end a page of their own, so audio starts on a fresh page.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0) {
            keep(page);
        }
        return std::nullopt;
    }

    // Hands samples to the encoder; an empty span ends the stream.
    void feed(std::span<const double> samples) {
        if (!samples.empty()) {
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(samples.size()));
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // Samples beyond full scale are cut to it here, so the encoder never sees a value
                // outside -1 to 1.
                buffer[0][i] = static_cast<float>(std::clamp(samples[i], -1.0, 1.0));
            }
        }
        // A count of 0 tells libvorbis that the stream is over, so no samples may be fed after it.
        vorbis_analysis_wrote(&dsp_, static_cast<int>(samples.size()));
        drain();
    }

    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    void drain() {
        // One feed can complete several blocks or none; libvorbis holds back samples until it has
        // enough for the next. Packets are fetched through the bitrate calls, which is why
        // vorbis_analysis gets no packet to fill.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) != 0) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) {
                    keep(page);
                }
            }
        }
        ogg_page page;
        // Takes out the page that pageout holds back as too short, so no packet is left waiting.
        // After the closing feed this brings the end of the stream into bytes_.
        while (ogg_stream_flush(&stream_, &page) != 0) {
            keep(page);
        }
    }

    // The page only points into the stream's own buffers, which later calls reuse, so its bytes
    // are copied at once, header before body.
    void keep(const ogg_page& page) {
        bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
        bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
    }

    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool dspReady_ = false;
    bool blockReady_ = false;
    bool streamReady_ = false;
    std::vector<unsigned char> bytes_;
};

}  // namespace

std::optional<std::string> writeOggVorbis(const std::filesystem::path& path,
                                          std::span<const double> samples, int sampleRate,
                                          float quality) {
    Encoder encoder;
    if (auto failure = encoder.start(sampleRate, quality)) {
        return failure;
    }
    constexpr std::size_t kChunk = 4096;
    // 10000 samples go in as 4096, 4096 and 1808. With no samples the loop is skipped and the file
    // holds an empty stream.
    for (std::size_t at = 0; at < samples.size(); at += kChunk) {
        encoder.feed(samples.subspan(at, std::min(kChunk, samples.size() - at)));
    }
    encoder.feed({});

    return writeBytes(path, encoder.bytes());
}

// sampleRate is set as soon as the file opens, even if decoding fails later, and is left untouched
// if it does not open.
std::optional<std::vector<double>> readOggVorbis(const std::filesystem::path& path,
                                                 int& sampleRate) {
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) {
        return std::nullopt;
    }
    const vorbis_info* info = ov_info(&file, -1);
    sampleRate = info != nullptr ? static_cast<int>(info->rate) : 0;
    const int channels = info != nullptr ? info->channels : 0;
    std::vector<double> samples;
    bool failed = channels <= 0;
    while (!failed) {
        float** pcm = nullptr;
        int section = 0;
        // Gives up to 1024 samples per channel in memory owned by the decoder and good only until
        // the next call. Zero is the end; a negative count is a gap or damage and rejects the
        // whole clip, since skipping it would shift all later samples.
        const long count = ov_read_float(&file, &pcm, 1024, &section);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            failed = true;
            break;
        }
        for (long i = 0; i < count; ++i) {
            // Only the first channel is kept, which is the whole signal for the mono files written
            // above.
            samples.push_back(pcm[0][i]);
        }
    }
    // Reached on success and failure alike, hence the breaks above instead of returns; it also
    // closes the file.
    ov_clear(&file);
    if (failed) {
        return std::nullopt;
    }
    return samples;
}

}  // namespace sw::sounds
