/*
 * Probes media files through libavformat and checks and sizes their export settings.
 * OpenConversionInput admits only the file protocol and the listed demuxers, and ProbeMedia uses
 * it to fill a Media with its path, first video size and rate, whether it has sound, and its
 * duration. CheckSetting validates an export record field by field and stops at the first fault.
 * EstimateEncodedSize turns a probed Media and its setting into a byte count, falling back to the
 * probed values and fixed defaults where the setting leaves a value at zero.
 */
#include "veska/media.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "veska/codecs.h"
#include "veska/errors.h"
#include "veska/units.h"

namespace veska {

namespace {

// The fixed-size text fields are accepted only with a terminator inside the array, so reading them
// as C strings later stays within the array.
bool IsTerminated(const char* text, size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

// The bit rate the encoder will aim at when the settings leave it open: about a tenth of a bit
// per pixel for video, 128 kbit/s for audio.
constexpr double kBitsPerPixel = 0.1;
constexpr int64_t kDefaultAudioBitRate = 128000;
// Used only when neither the setting nor the probe gives a frame rate.
constexpr double kDefaultFrameRate = 25.0;
// The summed bit rate is multiplied by this before the conversion to bytes.
constexpr double kMuxOverhead = 1.02;

}  // namespace

// Demuxer names as libavformat spells them; the mov demuxer answers to each of its names.
const char* const kConversionInputFormats =
    "flv,live_flv,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,mpegts,mpeg,ogg,wav,mp3,aac,"
    "flac,rm,nut";

int OpenConversionInput(AVFormatContext** input, const std::string& path)
{
    AVDictionary* options = nullptr;
    // avformat_open_input takes the options it knows out of the dictionary, so it is freed below
    // whatever the result.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kConversionInputFormats, 0);
    // The prefix keeps a name such as "http:x" or "subfile,..." a plain file name.
    const std::string url = "file:" + path;
    const int r = avformat_open_input(input, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // On failure avformat_open_input frees the context and leaves *input null, so the caller has
    // nothing to close.
    return r < 0 ? -MDES_ERR_OPEN_FILE : 0;
}

int ProbeMedia(const std::string& path, Media* media)
{
    AVFormatContext* input = nullptr;
    if (OpenConversionInput(&input, path) < 0) return -MDES_ERR_OPEN_FILE;
    // The input is closed on this path too, so a file that opens but cannot be read leaks nothing.
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return -MDES_ERR_OPEN_FILE;
    }
    media->path = path;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        // Only the first video stream that is not an attached picture gives the size and rate, so
        // cover art never counts as video; any audio stream sets hasAudio.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && !media->hasVideo) {
            media->hasVideo = true;
            media->width = par->width;
            media->height = par->height;
            const AVRational rate =
                av_guess_frame_rate(input, const_cast<AVStream*>(stream), nullptr);
            // Stays 0 when libavformat cannot tell the rate; 30000/1001, for example, gives about
            // 29.97.
            media->frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            media->hasAudio = true;
        }
    }
    // An unknown or non-positive duration leaves durationMs as it was.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        media->durationMs = ToMilliseconds(input->duration, kAvTimeBase);
    avformat_close_input(&input);
    return media->hasVideo || media->hasAudio ? 0 : -MDES_ERR_NO_MEDIA_STREAM;
}

int CheckSetting(const tagMdesExportSetting& setting)
{
    // Each check returns its own code, so the order decides which fault is reported first.
    if (!IsTerminated(setting.szFormat, sizeof setting.szFormat) ||
        !IsTerminated(setting.szExt, sizeof setting.szExt))
        return -MDES_ERR_INVALID_PARAM;
    if (!FindOutputFormat(setting.szFormat)) return -MDES_ERR_UNKNOWN_FORMAT;
    if (!IsKnownVideoCodec(setting.nVideoCodec) || !IsKnownAudioCodec(setting.nAudioCodec))
        return -MDES_ERR_MEDIA_NOT_SUPPORTED;
    if (setting.nVideoCodec == -1 && setting.nAudioCodec == -1) return -MDES_ERR_INVALID_PARAM;
    // Zero passes and means the source value; EstimateEncodedSize falls back to the probed size
    // when a dimension is 0.
    if (setting.nWidth < 0 || setting.nHeight < 0 || setting.nChannels < 0 ||
        setting.nSampleRate < 0 || setting.nWidth > 16384 || setting.nHeight > 16384 ||
        setting.nChannels > 8 || setting.nSampleRate > 384000)
        return -MDES_ERR_INVALID_PARAM;
    return 0;
}

// Example: 1280x720 at 25 fps with no bit rates set, plus sound, gives 2,304,000 + 128,000 =
// 2,432,000 bit/s; times 1.02 and over 8 that is 310,080 bytes/s, so 10,000 ms comes to 3,100,800
// bytes.
int64_t EstimateEncodedSize(const Media& media)
{
    const tagMdesExportSetting& s = media.setting;
    double bitsPerSecond = 0;
    // A codec of -1 leaves that stream out of the estimate, as does a stream the file lacks.
    if (media.hasVideo && s.nVideoCodec != -1) {
        if (s.nVideoBitRate > 0) {
            bitsPerSecond += s.nVideoBitRate;
        } else {
            const double w = s.nWidth > 0 ? s.nWidth : media.width;
            const double h = s.nHeight > 0 ? s.nHeight : media.height;
            // The setting's rate comes first, then the probed rate, then 25.
            const double fps = s.dFrameRate > 0      ? s.dFrameRate
                               : media.frameRate > 0 ? media.frameRate
                                                     : kDefaultFrameRate;
            bitsPerSecond += w * h * fps * kBitsPerPixel;
        }
    }
    if (media.hasAudio && s.nAudioCodec != -1)
        bitsPerSecond += s.nAudioBitRate > 0 ? s.nAudioBitRate : kDefaultAudioBitRate;
    // The result is truncated toward zero, and a duration of 0 makes it 0.
    return static_cast<int64_t>(bitsPerSecond * kMuxOverhead / 8.0 *
                                static_cast<double>(media.durationMs) / 1000.0);
}

}  // namespace veska
