/*
 * Maps the engine's codec ids and container names onto FFmpeg encoders and muxers through fixed
 * tables searched linearly. Id 0 takes the container's own default codec, a listed id takes the
 * encoder of that name, and anything else, -1 included, finds nothing.
 */
#include "veska/codecs.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "veska/mdes.h"

namespace veska {

namespace {

struct CodecRow {
    int id;
    const char* encoder;  // FFmpeg encoder name
};

const CodecRow kVideo[] = {
    {MDES_VCODEC_H264, "libx264"}, {MDES_VCODEC_MPEG4, "mpeg4"}, {MDES_VCODEC_VP8, "libvpx"},
    {MDES_VCODEC_FLV1, "flv"},     {MDES_VCODEC_H263, "h263"},
};
const CodecRow kAudio[] = {
    {MDES_ACODEC_AAC, "aac"},
    {MDES_ACODEC_MP3, "libmp3lame"},
    {MDES_ACODEC_VORBIS, "libvorbis"},
};
// Only these short names reach av_guess_format, so no other muxer can be chosen.
const char* const kFormats[] = {"mp4", "mov", "matroska", "webm", "avi",
                                "flv", "3gp", "mp3",      "ipod", "ogg"};

template <size_t N>
const char* EncoderName(const CodecRow (&rows)[N], int id)
{
    for (const CodecRow& row : rows)
        if (row.id == id) return row.encoder;
    return nullptr;
}

const AVCodec* FindEncoder(const char* name, AVCodecID fallback, int id)
{
    // A container without a default codec of this kind gives null for id 0.
    if (id == 0) return fallback == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(fallback);
    // An id without a row, such as -1, yields a null name and so no encoder.
    return name ? avcodec_find_encoder_by_name(name) : nullptr;
}

}  // namespace

const AVOutputFormat* FindOutputFormat(const char* name)
{
    // name must be non-null and NUL-terminated, since it goes to strcmp.
    for (const char* known : kFormats)
        if (std::strcmp(known, name) == 0) return av_guess_format(known, nullptr, nullptr);
    return nullptr;
}

const AVCodec* FindVideoEncoder(int id, const AVOutputFormat* format)
{
    // format is dereferenced for every id, so it must be non-null even when a listed codec is
    // asked for.
    return FindEncoder(EncoderName(kVideo, id), format->video_codec, id);
}

const AVCodec* FindAudioEncoder(int id, const AVOutputFormat* format)
{
    return FindEncoder(EncoderName(kAudio, id), format->audio_codec, id);
}

bool IsKnownVideoCodec(int id)
{
    // -1 and 0 have no table row but are accepted as valid settings.
    return id == -1 || id == 0 || EncoderName(kVideo, id) != nullptr;
}

bool IsKnownAudioCodec(int id)
{
    return id == -1 || id == 0 || EncoderName(kAudio, id) != nullptr;
}

}  // namespace veska
