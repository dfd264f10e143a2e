/*
 * Copies streams from one to four inputs into one new file without re-encoding. It takes the first
 * video stream that is not an attached picture and the audio stream of the last input that has
 * one, then picks MP4 when both codecs fit it and Matroska otherwise. The final name is claimed
 * before any writing, the muxer writes under a temporary name beside it, and a rename publishes
 * the result only at the end. Packets from all inputs are merged in time order, one held per
 * input, and shifted so that the output starts at zero. A failure after the claim removes both the
 * temporary file and the claimed one.
 */
#include "veska/streamcopy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "veska/errors.h"
#include "veska/media.h"
#include "veska/units.h"

namespace veska {

namespace {

// Closes an opened input whenever CopyStreams returns, so every early error return releases the
// inputs already opened.
struct InputFree {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using Input = std::unique_ptr<AVFormatContext, InputFree>;

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The codecs copied into MP4 as they are; any other codec in a chosen stream sends the whole
// output to Matroska.
bool FitsMp4(AVCodecID id)
{
    switch (id) {
        case AV_CODEC_ID_H264:
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_AV1:
        case AV_CODEC_ID_MPEG4:
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_MP3:
        case AV_CODEC_ID_AC3:
        case AV_CODEC_ID_EAC3:
        case AV_CODEC_ID_ALAC:
            return true;
        default:
            return false;
    }
}

// One stream copied: where it comes from and where it goes.
struct Lane {
    // Owned by the opened vector; null means no stream of this kind was chosen.
    AVFormatContext* input = nullptr;
    int inputIndex = -1;
    // Packets are matched by input and stream index together, because two inputs can both have a
    // stream 0.
    size_t source = 0;  // index into the inputs
    AVStream* output = nullptr;
};

}  // namespace

int CopyStreams(const std::vector<std::string>& inputs, const std::string& outputStem,
                std::string& path)
{
    if (inputs.empty() || inputs.size() > 4 || outputStem.empty()) return -MDES_ERR_INVALID_PARAM;
    std::vector<Input> opened;
    for (const std::string& name : inputs) {
        AVFormatContext* input = nullptr;
        // Each input goes into opened right after opening, so it is also closed when the stream
        // probe that follows fails.
        if (OpenConversionInput(&input, name) < 0) return -MDES_ERR_OPEN_FILE;
        opened.emplace_back(input);
        if (avformat_find_stream_info(input, nullptr) < 0) return -MDES_ERR_OPEN_FILE;
    }
    Lane video, audio;
    for (size_t i = 0; i < opened.size(); ++i) {
        AVFormatContext* input = opened[i].get();
        const int v = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int a = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // Only the first input with usable video supplies it. For inputs [clip.ts with video and
        // sound, voice.m4a], video comes from input 0 and sound from input 1.
        if (v >= 0 && video.input == nullptr &&
            !(input->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = {input, v, i, nullptr};
        // A separate sound file comes after the pictures; its sound wins over a muxed one.
        if (a >= 0) audio = {input, a, i, nullptr};
    }
    if (video.input == nullptr && audio.input == nullptr) return -MDES_ERR_NO_MEDIA_STREAM;
    bool mp4 = true;
    for (const Lane* lane : {&video, &audio}) {
        // For example, H.264 with FLAC fails the check, so the output becomes .mkv.
        if (lane->input && !FitsMp4(lane->input->streams[lane->inputIndex]->codecpar->codec_id))
            mp4 = false;
    }
    path = outputStem + (mp4 ? ".mp4" : ".mkv");
    // The name is claimed first: an existing file is someone's and stays as it is.
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL makes this fail when the name exists. The empty file then holds the name until the
    // rename replaces it.
    if (claim < 0) return -MDES_ERR_CREATE_OUTPUT;
    ::close(claim);
    const std::string temporary = outputStem + ".copying";
    // The muxer opens the file again by this name to move the index to the front.
    const std::string url = "file:" + temporary;

    AVFormatContext* output = nullptr;
    int result = 0;
    if (avformat_alloc_output_context2(&output, nullptr, mp4 ? "mp4" : "matroska", url.c_str()) <
            0 ||
        !output) {
        ::unlink(path.c_str());
        return -MDES_ERR_CREATE_OUTPUT;
    }
    // Closes the output if it was opened, frees the context, removes both files and returns code.
    // It frees output, so it must not run after the context is freed below.
    auto fail = [&](int code) {
        if (output->pb) avio_closep(&output->pb);
        avformat_free_context(output);
        ::unlink(temporary.c_str());
        ::unlink(path.c_str());
        return code;
    };
    std::vector<Lane*> lanes;
    for (Lane* lane : {&video, &audio}) {
        if (!lane->input) continue;
        AVStream* in = lane->input->streams[lane->inputIndex];
        lane->output = avformat_new_stream(output, nullptr);
        if (!lane->output || avcodec_parameters_copy(lane->output->codecpar, in->codecpar) < 0)
            return fail(-MDES_ERR_ALLOC_MEMORY);
        // With the tag zeroed, the muxer picks its own container's tag for the codec instead of
        // keeping the source container's.
        lane->output->codecpar->codec_tag = 0;
        // Only a hint: avformat_write_header may change it, which is why packets are later
        // rescaled to output->time_base as it stands then.
        lane->output->time_base = in->time_base;
        lanes.push_back(lane);
    }
    AVDictionary* options = nullptr;
    if (mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    if (avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
        av_dict_free(&options);
        return fail(-MDES_ERR_CREATE_OUTPUT);
    }
    result = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (result < 0) return fail(-MDES_ERR_WRITE_HEADER);

    // The output starts at zero, as the parts' first media time (a transport stream starts
    // well after zero) would otherwise become a gap at the front.
    int64_t origin = INT64_MAX;
    // The earliest start among the chosen streams: with video starting at 10 s and sound at 10.2
    // s, origin is 10 s, so video starts at 0 and sound at 0.2 s.
    for (const Lane* l : lanes) {
        const AVStream* in = l->input->streams[l->inputIndex];
        if (in->start_time != AV_NOPTS_VALUE)
            origin = std::min(origin, av_rescale_q(in->start_time, in->time_base, kAvTimeBase));
    }
    // With no start time known, nothing is shifted.
    if (origin == INT64_MAX) origin = 0;

    // Packets go out in time order across the inputs, one waiting packet per input, so the
    // muxer never buffers a whole stream.
    std::vector<std::unique_ptr<AVPacket, PacketFree>> waiting(opened.size());
    std::vector<bool> ended(opened.size(), false);
    // Null for a stream that is not copied; refill drops such packets.
    auto lane = [&](size_t source, int stream) -> Lane* {
        for (Lane* l : lanes)
            if (l->source == source && l->inputIndex == stream) return l;
        return nullptr;
    };
    // Reads until a packet of a copied stream is waiting or the input ends. A read error counts as
    // the end; false only when a packet cannot be allocated.
    auto refill = [&](size_t i) {
        while (!ended[i] && !waiting[i]) {
            std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
            if (!packet) return false;
            if (av_read_frame(opened[i].get(), packet.get()) < 0) {
                ended[i] = true;
                break;
            }
            if (lane(i, packet->stream_index)) waiting[i] = std::move(packet);
        }
        return true;
    };
    for (;;) {
        size_t next = opened.size();
        int64_t earliest = 0;
        for (size_t i = 0; i < opened.size(); ++i) {
            if (!refill(i)) return fail(-MDES_ERR_ALLOC_MEMORY);
            if (!waiting[i]) continue;
            const AVPacket* packet = waiting[i].get();
            const AVStream* in = opened[i]->streams[packet->stream_index];
            // The decode time comes first, because the muxer needs it to rise; pts is the
            // fallback.
            const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            const int64_t at =
                ts == AV_NOPTS_VALUE ? INT64_MIN : av_rescale_q(ts, in->time_base, kAvTimeBase);
            // The strict comparison keeps the lower input on ties. With input 0 at 2.00 s and
            // input 1 at 1.98 s, input 1's packet is written first.
            if (next == opened.size() || at < earliest) {
                next = i;
                earliest = at;
            }
        }
        if (next == opened.size()) break;
        std::unique_ptr<AVPacket, PacketFree> packet = std::move(waiting[next]);
        Lane* target = lane(next, packet->stream_index);
        av_packet_rescale_ts(packet.get(), opened[next]->streams[packet->stream_index]->time_base,
                             target->output->time_base);
        // The origin is converted to this stream's time base: 10 s at 1/90000 gives a shift of
        // 900000.
        const int64_t shift = av_rescale_q(origin, kAvTimeBase, target->output->time_base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
        packet->stream_index = target->output->index;
        // A byte position in the input means nothing in the output.
        packet->pos = -1;
        // The write takes the packet's data and leaves it blank; the unique_ptr then frees the
        // empty packet.
        if (av_interleaved_write_frame(output, packet.get()) < 0) return fail(-MDES_ERR);
    }
    if (av_write_trailer(output) < 0) return fail(-MDES_ERR);
    if (avio_closep(&output->pb) < 0) return fail(-MDES_ERR);
    avformat_free_context(output);
    output = nullptr;
    // The rename replaces the claimed empty file, so the final name shows either that empty file
    // or the complete one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        ::unlink(path.c_str());
        return -MDES_ERR_CREATE_OUTPUT;
    }
    return 0;
}

}  // namespace veska
