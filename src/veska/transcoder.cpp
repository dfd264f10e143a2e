/*
 * Re-encodes one source file to the given export settings. Run opens the first video stream that
 * is not an attached picture and the first audio stream, each only when the settings enable that
 * kind, then builds encoders and a muxer for the chosen format. It then reads packets, decodes
 * them, converts each frame and encodes it, writing packets as they come. Video is made constant
 * rate by placing each frame on the nearest output tick, and audio passes through a resampler into
 * a FIFO that is cut into encoder-sized frames. Once the input ends, the decoders, the resampler
 * with its FIFO and the encoders are drained in that order before the trailer. The tick callback
 * gets each frame's position and can abandon the run, and the destructor frees whatever was built,
 * whichever step failed.
 */
#include "veska/transcoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "veska/codecs.h"
#include "veska/errors.h"
#include "veska/media.h"
#include "veska/units.h"

namespace veska {

namespace {

// Used when neither the settings nor the probe give a usable rate.
constexpr AVRational kDefaultFrameRate{25, 1};
constexpr int kMaxAudioChannels = 2;
constexpr int64_t kDefaultAudioBitRate = 128000;
// Bits per pixel per frame: 1280×720 at 25 frames/s gives 1280·720·25·0.1 = 2304000 bit/s.
constexpr double kBitsPerPixel = 0.1;  // video bit rate when the settings give neither rate
// A timestamp jump in the source must not turn into minutes of repeated frames.
constexpr int64_t kMaxRepeatedFrames = 600;

// Returns wanted when the codec lists no rates; otherwise the listed rate nearest to it, with the
// earlier entry winning a tie. For the list 48000, 44100, 32000 and wanted 22050, the distances
// are 25950, 22050 and 9950, so 32000 is chosen.
int ClosestSampleRate(const AVCodec* codec, int wanted)
{
    if (!codec->supported_samplerates) return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* rate = codec->supported_samplerates; *rate; ++rate)
        if (std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
    return best;
}

}  // namespace

Transcoder::Transcoder(std::string source, const tagMdesExportSetting& setting)
    : m_source(std::move(source)), m_setting(setting)
{
}

// Run may stop at any step, so each release here also copes with a member that was never set.
Transcoder::~Transcoder()
{
    FreeLane(m_video);
    FreeLane(m_audio);
    if (m_output) {
        // A format flagged AVFMT_NOFILE never opened pb, so there is nothing to close.
        if (!(m_output->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_output->pb);
        avformat_free_context(m_output);
    }
    avformat_close_input(&m_input);
    av_packet_free(&m_encoded);
}

// sws_freeContext and av_audio_fifo_free leave the pointer set, so it is cleared by hand.
void Transcoder::FreeLane(Lane& lane)
{
    avcodec_free_context(&lane.dec);
    avcodec_free_context(&lane.enc);
    sws_freeContext(lane.sws);
    lane.sws = nullptr;
    av_frame_free(&lane.scaled);
    swr_free(&lane.swr);
    if (lane.fifo) av_audio_fifo_free(lane.fifo);
    lane.fifo = nullptr;
}

int Transcoder::OpenInput()
{
    if (OpenConversionInput(&m_input, m_source) < 0) return -MDES_ERR_OPEN_FILE;
    if (avformat_find_stream_info(m_input, nullptr) < 0) return -MDES_ERR_OPEN_FILE;
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVStream* stream = m_input->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // A codec setting of -1 turns a kind off; only the first stream of each kind is taken.
        if (type == AVMEDIA_TYPE_VIDEO && m_video.inIndex < 0 && m_setting.nVideoCodec != -1 &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // A stream that cannot be decoded fails the whole run rather than being skipped.
            if (OpenDecoder(m_video, static_cast<int>(i)) < 0) return -MDES_ERR_OPEN_VIDEO_STREAM;
        } else if (type == AVMEDIA_TYPE_AUDIO && m_audio.inIndex < 0 &&
                   m_setting.nAudioCodec != -1) {
            if (OpenDecoder(m_audio, static_cast<int>(i)) < 0) return -MDES_ERR_OPEN_AUDIO_STREAM;
        }
    }
    if (m_video.inIndex < 0 && m_audio.inIndex < 0) return -MDES_ERR_NO_MEDIA_STREAM;
    return 0;
}

int Transcoder::OpenDecoder(Lane& lane, int index)
{
    lane.inIndex = index;
    lane.in = m_input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(lane.in->codecpar->codec_id);
    if (!decoder) return -1;
    lane.dec = avcodec_alloc_context3(decoder);
    if (!lane.dec || avcodec_parameters_to_context(lane.dec, lane.in->codecpar) < 0) return -1;
    lane.dec->pkt_timebase = lane.in->time_base;
    lane.dec->thread_count = 0;  // as many as the machine has, like the ffmpeg command
    if (avcodec_open2(lane.dec, decoder, nullptr) < 0) return -1;
    // The container's start, rescaled to the stream's base, so positions and output pts begin at
    // zero. A start of 1.4 s at 1/90000 gives a startTs of 126000.
    const int64_t start = m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0;
    lane.startTs = av_rescale_q(start, kAvTimeBase, lane.in->time_base);
    return 0;
}

// Copies the opened encoder's parameters, so it must follow avcodec_open2, which fills in the
// global header data. The stream's time base is only a hint; Encode rescales each packet to
// whatever the muxer settles on.
int Transcoder::AddOutputStream(Lane& lane)
{
    lane.out = avformat_new_stream(m_output, nullptr);
    if (!lane.out) return -MDES_ERR_ALLOC_MEMORY;
    if (avcodec_parameters_from_context(lane.out->codecpar, lane.enc) < 0) return -MDES_ERR;
    lane.out->time_base = lane.enc->time_base;
    lane.out->sample_aspect_ratio = lane.enc->sample_aspect_ratio;
    return 0;
}

int Transcoder::OpenVideoEncoder()
{
    const AVCodec* codec = FindVideoEncoder(m_setting.nVideoCodec, m_output->oformat);
    if (!codec) return -MDES_ERR_OPEN_ENCODER;
    AVCodecContext* dec = m_video.dec;
    AVCodecContext* enc = m_video.enc = avcodec_alloc_context3(codec);
    if (!enc) return -MDES_ERR_ALLOC_MEMORY;

    // 4:2:0 encoders need even sizes.
    enc->width = (m_setting.nWidth > 0 ? m_setting.nWidth : dec->width) & ~1;
    enc->height = (m_setting.nHeight > 0 ? m_setting.nHeight : dec->height) & ~1;
    enc->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;

    AVRational rate = m_setting.dFrameRate > 0 ? av_d2q(m_setting.dFrameRate, 65535)
                                               : av_guess_frame_rate(m_input, m_video.in, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = kDefaultFrameRate;
    enc->framerate = rate;
    // A base of one over the rate makes each output tick one frame, so nextPts counts frames.
    enc->time_base = av_inv_q(rate);

    // Without an aspect in the settings the source's display aspect is kept.
    AVRational sourceSar =
        dec->sample_aspect_ratio.num > 0 ? dec->sample_aspect_ratio : AVRational{1, 1};
    // The display aspect is turned into a sample aspect for the output size. A source of 720×576
    // with a sample aspect of 16/15 gives 1.333; at 640×480 that makes 1.333·480/640 = 1, and at
    // 1280×576 it makes 0.6, or 3/5.
    const double aspect = m_setting.dAspect > 0
                              ? m_setting.dAspect
                              : av_q2d(sourceSar) * dec->width / std::max(dec->height, 1);
    enc->sample_aspect_ratio = av_d2q(aspect * enc->height / std::max(enc->width, 1), 255);

    // A bit rate wins over a quality value, and a quality value wins over the derived rate.
    if (m_setting.nVideoBitRate > 0) {
        enc->bit_rate = m_setting.nVideoBitRate;
    } else if (m_setting.nVideoQuality > 0) {
        // Encoders without a crf option fall back to a fixed quantizer scale.
        if (av_opt_set_int(enc->priv_data, "crf", m_setting.nVideoQuality, 0) < 0) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = FF_QP2LAMBDA * m_setting.nVideoQuality;
        }
    } else {
        enc->bit_rate =
            static_cast<int64_t>(enc->width * enc->height * av_q2d(rate) * kBitsPerPixel);
    }
    if (m_setting.nCodecLevel != -1) {
        // The low 16 bits carry the level and the bits above carry the profile; a zero part keeps
        // the encoder's default. 0x00020010 gives profile 2 and level 16.
        if (m_setting.nCodecLevel & 0xFFFF) enc->level = m_setting.nCodecLevel & 0xFFFF;
        if (m_setting.nCodecLevel >> 16) enc->profile = m_setting.nCodecLevel >> 16;
    }
    // VP8's default "good" deadline at speed 1 is several times slower than real time.
    av_opt_set(enc->priv_data, "deadline", "good", AV_OPT_SEARCH_CHILDREN);
    // These set results are not checked, so encoders without the options go on as before.
    av_opt_set_int(enc->priv_data, "cpu-used", 5, AV_OPT_SEARCH_CHILDREN);
    enc->thread_count = 0;
    // Containers that keep codec setup in their header need it apart from the stream.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) return -MDES_ERR_OPEN_VIDEO_CODEC;

    return AddOutputStream(m_video);
}

int Transcoder::OpenAudioEncoder()
{
    const AVCodec* codec = FindAudioEncoder(m_setting.nAudioCodec, m_output->oformat);
    if (!codec) return -MDES_ERR_OPEN_ENCODER;
    AVCodecContext* dec = m_audio.dec;
    AVCodecContext* enc = m_audio.enc = avcodec_alloc_context3(codec);
    if (!enc) return -MDES_ERR_ALLOC_MEMORY;

    enc->sample_rate = ClosestSampleRate(
        codec, m_setting.nSampleRate > 0 ? m_setting.nSampleRate : dec->sample_rate);
    // The settings' or the source's count, capped at two and at least one: a 6-channel source is
    // encoded as stereo.
    const int channels =
        std::min(m_setting.nChannels > 0 ? m_setting.nChannels : dec->ch_layout.nb_channels,
                 kMaxAudioChannels);
    av_channel_layout_default(&enc->ch_layout, std::max(channels, 1));
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    enc->bit_rate = m_setting.nAudioBitRate > 0 ? m_setting.nAudioBitRate : kDefaultAudioBitRate;
    // Audio pts count samples, which is what EmitAudio adds to nextPts.
    enc->time_base = AVRational{1, enc->sample_rate};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0) return -MDES_ERR_OPEN_AUDIO_CODEC;

    // The FIFO starts at 1024 samples and grows as samples are written into it.
    m_audio.fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024);
    if (!m_audio.fifo) return -MDES_ERR_ALLOC_MEMORY;
    // Encoders with a variable frame size, or those that report no size, get 1024-sample frames.
    m_audio.frameSize =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || enc->frame_size <= 0
            ? 1024
            : enc->frame_size;
    return AddOutputStream(m_audio);
}

int Transcoder::Run(const std::string& outputPath, const Tick& tick)
{
    int r = OpenInput();
    if (r < 0) return r;
    const AVOutputFormat* format = FindOutputFormat(m_setting.szFormat);
    if (!format) return -MDES_ERR_UNKNOWN_FORMAT;
    // The output context must exist before the encoders, which are chosen against its format and
    // read its global-header flag.
    if (avformat_alloc_output_context2(&m_output, format, nullptr, outputPath.c_str()) < 0)
        return -MDES_ERR_SET_MUXER;
    // A stream the container cannot carry is a settings fault, reported before any work.
    if (m_video.inIndex >= 0 && (r = OpenVideoEncoder()) < 0) return r;
    if (m_audio.inIndex >= 0 && (r = OpenAudioEncoder()) < 0) return r;
    if (!(format->flags & AVFMT_NOFILE) &&
        avio_open(&m_output->pb, outputPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return -MDES_ERR_CREATE_OUTPUT;
    if (avformat_write_header(m_output, nullptr) < 0) return -MDES_ERR_WRITE_HEADER;

    m_encoded = av_packet_alloc();
    AVPacket* packet = av_packet_alloc();
    if (!m_encoded || !packet) {
        av_packet_free(&packet);
        return -MDES_ERR_ALLOC_MEMORY;
    }
    // A read error ends reading just as the end of the file does; packets of streams not taken are
    // skipped.
    while (r >= 0 && av_read_frame(m_input, packet) >= 0) {
        if (packet->stream_index == m_video.inIndex)
            r = DecodePacket(m_video, packet, tick);
        else if (packet->stream_index == m_audio.inIndex)
            r = DecodePacket(m_audio, packet, tick);
        av_packet_unref(packet);
        if (r == kAbandoned) break;
    }
    av_packet_free(&packet);
    // A failure or an abandoned run returns here without draining, leaving the output unfinished;
    // the destructor then frees everything.
    if (r != 0) return r;

    // Drain the decoders, the resampler and the encoders.
    if (m_video.dec && (r = DecodePacket(m_video, nullptr, tick)) != 0) return r;
    if (m_audio.dec && (r = DecodePacket(m_audio, nullptr, tick)) != 0) return r;
    if (m_audio.enc && (r = AudioFrame(nullptr, true)) < 0) return r;
    if (m_video.enc && (r = Encode(m_video, nullptr)) < 0) return r;
    if (m_audio.enc && (r = Encode(m_audio, nullptr)) < 0) return r;
    if (av_write_trailer(m_output) < 0) return -MDES_ERR;
    if (!(format->flags & AVFMT_NOFILE) && avio_closep(&m_output->pb) < 0) return -MDES_ERR;
    return 0;
}

int Transcoder::DecodePacket(Lane& lane, const AVPacket* packet, const Tick& tick)
{
    // A null packet puts the decoder into draining.
    int r = avcodec_send_packet(lane.dec, packet);
    // A damaged packet is dropped like the ffmpeg command does; the stream goes on.
    if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF) return -MDES_ERR;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return -MDES_ERR_ALLOC_MEMORY;
    int result = 0;
    while (result == 0) {
        r = avcodec_receive_frame(lane.dec, frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            // A damaged frame is skipped and receiving goes on.
            if (r == AVERROR_INVALIDDATA) continue;
            result = -MDES_ERR;
            break;
        }
        // Read before the frame is unreferenced.
        const int64_t position = PositionMs(lane, frame);
        result = &lane == &m_video ? VideoFrame(frame) : AudioFrame(frame, false);
        av_frame_unref(frame);
        // The tick comes after each frame is handled, and a false return abandons the run.
        if (result == 0 && !tick(position)) result = kAbandoned;
    }
    av_frame_free(&frame);
    return result;
}

int64_t Transcoder::PositionMs(const Lane& lane, const AVFrame* frame) const
{
    const int64_t ts = frame->best_effort_timestamp;
    // A frame without any timestamp reports position 0.
    if (ts == AV_NOPTS_VALUE) return 0;
    return ToMilliseconds(ts - lane.startTs, lane.in->time_base);
}

int Transcoder::VideoFrame(AVFrame* frame)
{
    Lane& lane = m_video;
    // Constant frame rate out: each source frame is placed at the output tick nearest its
    // time, repeated to fill a gap and dropped when that tick is already taken.
    int64_t target = lane.nextPts;
    // With a 1/25 output base, a frame 0.52 s after the start lands on tick 13. With nextPts at 10
    // it is sent 4 times, as 10 through 13; a frame landing on 12 once nextPts is 14 is dropped. A
    // frame without a timestamp goes once, at nextPts.
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        target = av_rescale_q_rnd(
            frame->best_effort_timestamp - lane.startTs, lane.in->time_base, lane.enc->time_base,
            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (target < lane.nextPts) return 0;
    const int64_t copies = std::min(target - lane.nextPts + 1, kMaxRepeatedFrames);
    // Beyond the cap the gap is skipped: for target 10000 and nextPts 10 there are 600 copies,
    // with nextPts moved to 9401 so the last lands on 10000.
    if (copies < target - lane.nextPts + 1) lane.nextPts = target + 1 - copies;

    AVFrame* picture = frame;
    const AVCodecContext* enc = lane.enc;
    // Scaling happens only when size or format differ from the encoder's; the scaled frame is
    // allocated once at the encoder's size and reused.
    if (frame->width != enc->width || frame->height != enc->height ||
        frame->format != enc->pix_fmt) {
        // Built from each frame's own size and format: a stream may change them midway.
        lane.sws = sws_getCachedContext(
            lane.sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            enc->width, enc->height, enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!lane.sws) return -MDES_ERR;
        if (!lane.scaled) {
            lane.scaled = av_frame_alloc();
            if (!lane.scaled) return -MDES_ERR_ALLOC_MEMORY;
            lane.scaled->format = enc->pix_fmt;
            lane.scaled->width = enc->width;
            lane.scaled->height = enc->height;
            if (av_frame_get_buffer(lane.scaled, 0) < 0) return -MDES_ERR_ALLOC_MEMORY;
        }
        // The encoder may still hold the previous picture's buffer; if so this gives the frame a
        // fresh one.
        if (av_frame_make_writable(lane.scaled) < 0) return -MDES_ERR_ALLOC_MEMORY;
        sws_scale(lane.sws, frame->data, frame->linesize, 0, frame->height, lane.scaled->data,
                  lane.scaled->linesize);
        picture = lane.scaled;
    }
    // The decoder's picture type would force key frames where the source had them.
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    for (int64_t i = 0; i < copies; ++i) {
        // The same picture is sent once per copy, each time with the next tick.
        picture->pts = lane.nextPts++;
        const int r = Encode(lane, picture);
        if (r < 0) return r;
    }
    return 0;
}

int Transcoder::ConfigureResampler(const AVFrame* frame)
{
    Lane& lane = m_audio;
    const int channels = frame->ch_layout.nb_channels;
    // The resampler is rebuilt only when the rate, sample format or channel count changes.
    if (lane.swr && frame->sample_rate == lane.inRate && frame->format == lane.inFormat &&
        channels == lane.inChannels)
        return 0;
    // Built from each frame's own format: a stream may change rate or channels midway.
    AVChannelLayout inLayout{};
    // An unordered layout gets the default layout for its channel count, so the resampler has a
    // layout to work from.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, channels);
    else
        av_channel_layout_copy(&inLayout, &frame->ch_layout);
    swr_free(&lane.swr);
    int r = swr_alloc_set_opts2(
        &lane.swr, &lane.enc->ch_layout, lane.enc->sample_fmt, lane.enc->sample_rate, &inLayout,
        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (r >= 0) r = swr_init(lane.swr);
    if (r < 0) return -MDES_ERR_OPEN_AUDIO_STREAM;
    lane.inRate = frame->sample_rate;
    lane.inFormat = frame->format;
    lane.inChannels = channels;
    return 0;
}

int Transcoder::AudioFrame(const AVFrame* frame, bool flush)
{
    Lane& lane = m_audio;
    if (frame) {
        const int r = ConfigureResampler(frame);
        if (r < 0) return r;
    }
    // Before any audio frame there is no resampler, and only the FIFO is emptied.
    if (!lane.swr) return EmitAudio(flush);
    const int inSamples = frame ? frame->nb_samples : 0;
    // The most samples the call can produce: those buffered plus inSamples converted. With 0 input
    // during a flush, it is what is left inside.
    const int room = swr_get_out_samples(lane.swr, inSamples);
    if (room > 0) {
        AVFrame* converted = av_frame_alloc();
        if (!converted) return -MDES_ERR_ALLOC_MEMORY;
        converted->format = lane.enc->sample_fmt;
        converted->nb_samples = room;
        av_channel_layout_copy(&converted->ch_layout, &lane.enc->ch_layout);
        int n = av_frame_get_buffer(converted, 0);
        if (n >= 0)
            n = swr_convert(lane.swr, converted->data, room,
                            frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                            inSamples);
        // Only the samples actually produced go into the FIFO, and a short write counts as a
        // failure.
        if (n > 0 &&
            av_audio_fifo_write(lane.fifo, reinterpret_cast<void**>(converted->data), n) < n)
            n = -1;
        av_frame_free(&converted);
        if (n < 0) return -MDES_ERR;
    }
    return EmitAudio(flush);
}

int Transcoder::EmitAudio(bool flush)
{
    Lane& lane = m_audio;
    const bool smallLast = lane.enc->codec->capabilities &
                           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    // Whole frames are cut while enough samples are waiting; a flush also takes the remainder.
    while (av_audio_fifo_size(lane.fifo) >= lane.frameSize ||
           (flush && av_audio_fifo_size(lane.fifo) > 0)) {
        const int n = std::min(av_audio_fifo_size(lane.fifo), lane.frameSize);
        AVFrame* out = av_frame_alloc();
        if (!out) return -MDES_ERR_ALLOC_MEMORY;
        out->format = lane.enc->sample_fmt;
        // With 1024-sample frames and 300 samples left at the flush, an encoder that accepts a
        // short last frame gets 300; any other gets 1024, 724 of them silence.
        out->nb_samples = smallLast ? n : lane.frameSize;
        out->sample_rate = lane.enc->sample_rate;
        av_channel_layout_copy(&out->ch_layout, &lane.enc->ch_layout);
        int r = av_frame_get_buffer(out, 0) < 0 ? -MDES_ERR_ALLOC_MEMORY : 0;
        if (r == 0) {
            // An encoder that takes only whole frames gets the tail padded with silence.
            av_samples_set_silence(out->data, 0, out->nb_samples, out->ch_layout.nb_channels,
                                   lane.enc->sample_fmt);
            if (av_audio_fifo_read(lane.fifo, reinterpret_cast<void**>(out->data), n) < n)
                r = -MDES_ERR;
        }
        out->pts = lane.nextPts;
        // Counted in samples, padding included, because the audio time base is one over the sample
        // rate.
        lane.nextPts += out->nb_samples;
        if (r == 0) r = Encode(lane, out);  // an engine code on failure
        av_frame_free(&out);
        if (r < 0) return r;
    }
    return 0;
}

// A null frame drains the encoder, and AVERROR_EOF from a send after draining is ignored. Every
// packet ready is written, reusing m_encoded, whose data the interleaving write takes and leaves
// blank.
int Transcoder::Encode(Lane& lane, AVFrame* frame)
{
    int r = avcodec_send_frame(lane.enc, frame);
    if (r < 0 && r != AVERROR_EOF) return -MDES_ERR;
    for (;;) {
        r = avcodec_receive_packet(lane.enc, m_encoded);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
        if (r < 0) return -MDES_ERR;
        // The muxer may have changed the stream's time base in avformat_write_header, so each
        // packet is converted from the encoder's.
        av_packet_rescale_ts(m_encoded, lane.enc->time_base, lane.out->time_base);
        m_encoded->stream_index = lane.out->index;
        if (av_interleaved_write_frame(m_output, m_encoded) < 0) return -MDES_ERR;
    }
}

}  // namespace veska
