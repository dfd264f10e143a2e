#pragma once
// Converts one media file to a container and codecs given by an export record: demux, decode,
// scale or resample, encode and mux, on the calling thread.

#include <cstdint>
#include <functional>
#include <string>

#include "veska/mdes.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVAudioFifo;
struct SwsContext;
struct SwrContext;

namespace veska {

class Transcoder {
public:
    // Called after every decoded frame with the position reached, in milliseconds from the
    // start of the source; returning false abandons the conversion.
    using Tick = std::function<bool(int64_t positionMs)>;

    // Returned by Run when the tick abandoned the conversion.
    static constexpr int kAbandoned = 1;

    Transcoder(std::string source, const tagMdesExportSetting& setting);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    // Writes the whole conversion to outputPath (created or truncated): 0, kAbandoned, or a
    // negative engine code. The caller removes the file when the result is not 0.
    int Run(const std::string& outputPath, const Tick& tick);

private:
    // One converted stream: its decoder, encoder and the conversion between them.
    struct Lane {
        int inIndex = -1;
        AVStream* in = nullptr;
        AVCodecContext* dec = nullptr;
        AVCodecContext* enc = nullptr;
        AVStream* out = nullptr;
        int64_t startTs = 0;  // the source's start in the input stream's time base
        int64_t nextPts = 0;  // in the encoder's time base (frames or samples)
        SwsContext* sws = nullptr;
        AVFrame* scaled = nullptr;
        SwrContext* swr = nullptr;
        int inRate = 0;  // the input the resampler was built for
        int inFormat = -1;
        int inChannels = 0;
        AVAudioFifo* fifo = nullptr;
        int frameSize = 0;  // samples per audio frame given to the encoder
    };

    int OpenInput();
    int OpenDecoder(Lane& lane, int index);
    int OpenVideoEncoder();
    int OpenAudioEncoder();
    int AddOutputStream(Lane& lane);
    int DecodePacket(Lane& lane, const AVPacket* packet, const Tick& tick);
    int VideoFrame(AVFrame* frame);
    int ConfigureResampler(const AVFrame* frame);
    int AudioFrame(const AVFrame* frame, bool flush);
    int EmitAudio(bool flush);
    int Encode(Lane& lane, AVFrame* frame);
    int64_t PositionMs(const Lane& lane, const AVFrame* frame) const;
    void FreeLane(Lane& lane);

    std::string m_source;
    tagMdesExportSetting m_setting;
    AVFormatContext* m_input = nullptr;
    AVFormatContext* m_output = nullptr;
    AVPacket* m_encoded = nullptr;
    Lane m_video;
    Lane m_audio;
};

}  // namespace veska
