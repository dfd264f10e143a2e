#include "veska/player.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "veska/errors.h"
#include "veska/units.h"

namespace veska {

namespace {

constexpr std::chrono::milliseconds kReportInterval{100};
// The player thread never sleeps longer, so the sound queue is topped up in time.
constexpr std::chrono::milliseconds kLongestSleep{20};
// Sound decoded ahead of the device, and pictures decoded ahead of the clock.
constexpr int64_t kSoundAheadMs = 400;
constexpr size_t kPicturesAhead = 3;
// Compressed pictures read ahead: the demuxer reads on for the sound even while the pictures
// lag behind (decoding slower than the clock drops late pictures instead of starving the sound).
// A file may store its sound far behind its pictures (seconds of pictures before the sound of
// the same time): the read-ahead is bounded by bytes, which many small pictures do not reach,
// and when even that is full while the sound waits, the system clock carries on (see ClockNow).
constexpr size_t kPacketsAhead = 8;
constexpr size_t kMostPacketBytes = size_t{64} << 20;
// What one packet read ahead costs besides its data.
constexpr size_t kPacketOverhead = sizeof(AVPacket) + 64;

AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    context->thread_count = 0;  // as many as the machine has
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
}

}  // namespace

Player::Player(const tagMdesPlayInfo& info, std::string path, int64_t durationMs)
    : m_path(std::move(path)),
      m_durationMs(durationMs),
      m_callback(info.pCallback),
      m_user(info.pUser),
      m_surface(info.pSurface),
      m_sink(info.pFrameSink),
      m_maxWidth(info.nWidth),
      m_maxHeight(info.nHeight)
{
}

Player::~Player()
{
    Shutdown();
    FreeFrames();
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_videoCodec);
    avcodec_free_context(&m_audioCodec);
    avformat_close_input(&m_format);
    swr_free(&m_resampler);
    sws_freeContext(m_scaler);
}

int Player::OpenDecoders()
{
    // A local file only: the "file:" prefix keeps a name such as "http:x" a file name, and the
    // whitelist stops a playlist inside the file from reaching out to other protocols.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + m_path;
    const int opened = avformat_open_input(&m_format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return -MDES_ERR_OPEN_FILE;
    if (avformat_find_stream_info(m_format, nullptr) < 0) return -MDES_ERR_OPEN_FILE;
    if (m_format->start_time != AV_NOPTS_VALUE)
        m_startMs = ToMilliseconds(m_format->start_time, kAvTimeBase);

    int video = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && (m_format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video = -1;
    const int audio = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (video >= 0 && (m_videoCodec = OpenDecoder(m_format->streams[video]))) {
        m_videoStream = video;
        const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[video], nullptr);
        if (rate.num > 0 && rate.den > 0)
            m_pictureMs = std::max<int64_t>(1, int64_t{1000} * rate.den / rate.num);
    }
    if (audio >= 0 && (m_audioCodec = OpenDecoder(m_format->streams[audio]))) m_audioStream = audio;
    if (m_videoStream < 0 && m_audioStream < 0) return -MDES_ERR_OPEN_FILE;

    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) return -MDES_ERR_ALLOC_MEMORY;
    return 0;
}

int Player::Start()
{
    const int r = OpenDecoders();
    if (r < 0) return r;
    if (m_audioStream >= 0) {
        AVChannelLayout in{};
        av_channel_layout_copy(&in, &m_audioCodec->ch_layout);
        if (m_audio.Open(m_audioCodec->sample_rate, in.nb_channels)) {
            AVChannelLayout out{};
            av_channel_layout_default(&out, m_audio.Channels());
            if (swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, m_audio.Rate(), &in,
                                    m_audioCodec->sample_fmt, m_audioCodec->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(m_resampler) < 0)
                m_audio.Close();
            av_channel_layout_uninit(&out);
        }
        av_channel_layout_uninit(&in);
        // Without a device the sound is not decoded at all; the system clock takes over.
        if (!m_audio.IsOpen()) {
            avcodec_free_context(&m_audioCodec);
            m_audioStream = -1;
        }
    }
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_videoStream && static_cast<int>(i) != m_audioStream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_videoEnded = m_videoStream < 0;
    m_audioEnded = m_audioStream < 0;
    m_soundClock = m_audio.IsOpen();
    m_audio.Clear(0);
    try {
        m_thread = std::thread(&Player::Main, this);
    } catch (...) {
        m_audio.Close();
        return -MDES_ERR_CREATE_THREAD;
    }
    return 0;
}

void Player::Shutdown()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_audio.Close();
}

void Player::Play()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_playing = true;
        if (m_ended && m_seekTo < 0) m_seekTo = 0;
    }
    m_wake.notify_all();
}

void Player::Pause()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_playing = false;
    }
    m_wake.notify_all();
}

void Player::Seek(int64_t positionMs)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_seekTo = std::max<int64_t>(0, positionMs);
    }
    m_wake.notify_all();
}

void Player::SetVolume(int volume)
{
    m_audio.SetVolume(std::clamp(volume, 0, 100));
}

void Player::Main()
{
    Clock::time_point nextReport = Clock::now();
    for (;;) {
        bool playing;
        int64_t seek;
        bool ended;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_quit) break;
            playing = m_playing;
            seek = std::exchange(m_seekTo, -1);
        }
        if (seek >= 0) DoSeek(seek);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ended = m_ended;
        }

        std::chrono::milliseconds sleep = kLongestSleep;
        if (!playing || ended) {
            SetRunning(false);
            // A seek while paused shows the picture where it landed.
            if (m_announceSeek && !ended) {
                FillOnePicture();
                if (!m_pending.empty()) {
                    Present(m_pending.front());
                    av_frame_free(&m_pending.front());
                    m_pending.pop_front();
                } else {
                    Emit(MDES_EVENT_SEEKED, ClockNow());
                    m_announceSeek = false;
                }
            }
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait(hold, [&] { return m_quit || m_seekTo >= 0 || m_playing != playing; });
            continue;
        }

        SetRunning(true);
        while (NeedsData() && ReadOne()) {
        }
        while (m_pending.size() < kPicturesAhead && DecodeVideoOne()) {
        }
        const int64_t clock = ClockNow();
        PresentDue(clock);
        if (m_announceSeek && m_videoStream < 0) {
            Emit(MDES_EVENT_SEEKED, clock);
            m_announceSeek = false;
        }
        const Clock::time_point now = Clock::now();
        if (now >= nextReport) {
            Emit(MDES_EVENT_POSITION, clock);
            nextReport = now + kReportInterval;
        }
        if (Finished()) {
            SetRunning(false);
            // Ended before the event goes out, so a Play from inside it or right after it
            // starts again.
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_ended = true;
            }
            Emit(m_readFailed ? MDES_EVENT_ERROR : MDES_EVENT_END, m_durationMs);
            continue;
        }
        // Sleep until the next picture is due or the next report, whichever comes first.
        sleep = std::min(sleep, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    nextReport - Clock::now()));
        if (!m_pending.empty()) {
            const int64_t due = FramePosition(m_pending.front(), m_videoStream) - clock;
            sleep = std::min(sleep, std::chrono::milliseconds(due));
        } else if (!m_videoEnded) {
            // The pictures decoded were late and dropped: the next ones are decoded at once,
            // or a fast picture rate (or a slow machine) never catches up with the clock.
            sleep = std::chrono::milliseconds(1);
        }
        sleep = std::max(sleep, std::chrono::milliseconds(1));
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait_for(hold, sleep,
                        [&] { return m_quit || m_seekTo >= 0 || m_playing != playing; });
    }
    SetRunning(false);
}

bool Player::NeedsData()
{
    if (m_readEnded) return false;
    if (ReadAheadFull()) return false;
    const bool wantPictures = m_videoStream >= 0 && m_packets.size() < kPacketsAhead;
    const bool wantSound = m_audioStream >= 0 && m_audio.QueuedMs() < kSoundAheadMs;
    return wantPictures || wantSound;
}

bool Player::ReadOne()
{
    if (m_readEnded) return false;
    const int r = av_read_frame(m_format, m_packet);
    if (r < 0) {
        // The end, or a file cut short: what the decoders still hold is played out.
        m_readEnded = true;
        m_readFailed = r != AVERROR_EOF && !(m_format->pb && avio_feof(m_format->pb));
        if (m_audioCodec && avcodec_send_packet(m_audioCodec, nullptr) >= 0) ReceiveAudio();
        m_audioEnded = true;
        return false;
    }
    // A packet the decoder refuses is skipped, as a damaged one would be.
    if (m_packet->stream_index == m_videoStream) {
        AVPacket* kept = av_packet_alloc();
        if (kept) {
            av_packet_move_ref(kept, m_packet);
            m_packetBytes += static_cast<size_t>(kept->size) + kPacketOverhead;
            m_packets.push_back(kept);
        }
    } else if (m_packet->stream_index == m_audioStream) {
        if (avcodec_send_packet(m_audioCodec, m_packet) >= 0) ReceiveAudio();
    }
    av_packet_unref(m_packet);
    return true;
}

bool Player::DecodeVideoOne()
{
    if (m_videoEnded) return false;
    if (!m_packets.empty()) {
        AVPacket* packet = m_packets.front();
        m_packets.pop_front();
        m_packetBytes -=
            std::min(m_packetBytes, static_cast<size_t>(packet->size) + kPacketOverhead);
        if (avcodec_send_packet(m_videoCodec, packet) >= 0) ReceiveVideo();
        av_packet_free(&packet);
        return true;
    }
    if (!m_readEnded) return false;
    // Every packet is in: the decoder gives up the pictures it still holds.
    if (avcodec_send_packet(m_videoCodec, nullptr) >= 0) ReceiveVideo();
    m_videoEnded = true;
    return true;
}

void Player::FillOnePicture()
{
    while (m_pending.empty()) {
        if (DecodeVideoOne()) continue;
        if (!ReadOne() && !DecodeVideoOne()) return;
    }
}

void Player::ReceiveVideo()
{
    while (avcodec_receive_frame(m_videoCodec, m_frame) == 0) {
        const int64_t position = FramePosition(m_frame, m_videoStream);
        // After a seek, pictures that end before the target are decoded but not kept.
        if (m_skipUntil >= 0 && position >= 0 && position + m_pictureMs <= m_skipUntil) {
            av_frame_unref(m_frame);
            continue;
        }
        AVFrame* kept = av_frame_alloc();
        if (!kept) {
            av_frame_unref(m_frame);
            continue;
        }
        av_frame_move_ref(kept, m_frame);
        m_pending.push_back(kept);
    }
}

void Player::ReceiveAudio()
{
    const int channels = m_audio.Channels();
    while (avcodec_receive_frame(m_audioCodec, m_frame) == 0) {
        const int64_t position = FramePosition(m_frame, m_audioStream);
        const int room = swr_get_out_samples(m_resampler, m_frame->nb_samples);
        if (room > 0) {
            m_samples.resize(static_cast<size_t>(room) * channels);
            uint8_t* out = reinterpret_cast<uint8_t*>(m_samples.data());
            const int got = swr_convert(m_resampler, &out, room,
                                        const_cast<const uint8_t**>(m_frame->extended_data),
                                        m_frame->nb_samples);
            int skip = 0;
            // After a seek the sound starts at the target, to the sample.
            if (m_skipUntil >= 0 && position >= 0 && position < m_skipUntil)
                skip = static_cast<int>(
                    std::min<int64_t>(got, (m_skipUntil - position) * m_audio.Rate() / 1000));
            if (got > skip)
                m_audio.Push(m_samples.data() + static_cast<size_t>(skip) * channels, got - skip);
        }
        av_frame_unref(m_frame);
    }
}

void Player::PresentDue(int64_t clockMs)
{
    while (!m_pending.empty()) {
        AVFrame* frame = m_pending.front();
        const int64_t position = FramePosition(frame, m_videoStream);
        if (position > clockMs) return;
        // A picture whose successor is already due is late: dropped without converting it.
        const bool late = m_pending.size() > 1 && !m_announceSeek &&
                          FramePosition(m_pending[1], m_videoStream) <= clockMs;
        if (!late) Present(frame);
        av_frame_free(&frame);
        m_pending.pop_front();
        if (!late) return;
    }
}

void Player::Present(AVFrame* frame)
{
    const int64_t position = FramePosition(frame, m_videoStream);
    if (m_sink && frame->width > 0 && frame->height > 0) {
        if (!m_scaler || frame->width != m_scaleFromWidth || frame->height != m_scaleFromHeight ||
            frame->format != m_scaleFromFormat) {
            // The largest picture inside the wanted box with the display aspect of the source.
            AVRational sar = frame->sample_aspect_ratio;
            if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
            const double aspect = static_cast<double>(frame->width) * sar.num /
                                  (static_cast<double>(frame->height) * sar.den);
            int width = static_cast<int>(frame->height * aspect + 0.5);
            int height = frame->height;
            if (m_maxWidth > 0 && m_maxHeight > 0) {
                if (static_cast<double>(m_maxWidth) / m_maxHeight > aspect) {
                    height = m_maxHeight;
                    width = static_cast<int>(m_maxHeight * aspect + 0.5);
                } else {
                    width = m_maxWidth;
                    height = static_cast<int>(m_maxWidth / aspect + 0.5);
                }
            }
            m_pictureWidth = std::max(width, 1);
            m_pictureHeight = std::max(height, 1);
            m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height,
                                            static_cast<AVPixelFormat>(frame->format),
                                            m_pictureWidth, m_pictureHeight, AV_PIX_FMT_RGB32,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr);
            m_scaleFromWidth = frame->width;
            m_scaleFromHeight = frame->height;
            m_scaleFromFormat = frame->format;
            m_picture.assign(static_cast<size_t>(m_pictureWidth) * m_pictureHeight * 4, 0);
        }
        if (m_scaler) {
            uint8_t* planes[4] = {m_picture.data(), nullptr, nullptr, nullptr};
            int strides[4] = {m_pictureWidth * 4, 0, 0, 0};
            sws_scale(m_scaler, const_cast<const uint8_t* const*>(frame->data), frame->linesize, 0,
                      frame->height, planes, strides);
            m_sink(m_surface, m_picture.data(), m_pictureWidth, m_pictureHeight, strides[0]);
        }
    }
    if (m_announceSeek) {
        Emit(MDES_EVENT_SEEKED, position);
        m_announceSeek = false;
    }
}

void Player::DoSeek(int64_t positionMs)
{
    if (m_durationMs > 0) positionMs = std::min(positionMs, m_durationMs);
    const int64_t target = (positionMs + m_startMs) * (AV_TIME_BASE / 1000);
    if (avformat_seek_file(m_format, -1, INT64_MIN, target, target, 0) < 0)
        av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD);
    if (m_videoCodec) avcodec_flush_buffers(m_videoCodec);
    if (m_audioCodec) avcodec_flush_buffers(m_audioCodec);
    if (m_resampler) swr_init(m_resampler);
    FreeFrames();
    m_readEnded = false;
    m_readFailed = false;
    m_videoEnded = m_videoStream < 0;
    m_audioEnded = m_audioStream < 0;
    m_skipUntil = positionMs;
    m_announceSeek = true;
    m_audio.Clear(positionMs);
    m_soundClock = m_audio.IsOpen();
    m_sysBaseMs = positionMs;
    m_sysStart = Clock::now();
    std::lock_guard<std::mutex> hold(m_lock);
    m_ended = false;
}

void Player::Emit(int kind, int64_t positionMs)
{
    if (!m_callback) return;
    positionMs = std::max<int64_t>(positionMs, 0);
    if (m_durationMs > 0) positionMs = std::min(positionMs, m_durationMs);
    tagMdesEvent event{};
    event.nStatus = 0;
    event.nKind = kind;
    event.nPosition = static_cast<uint32_t>(positionMs);
    event.llDuration = m_durationMs;
    m_callback(&event, m_user);
}

int64_t Player::FramePosition(const AVFrame* frame, int stream) const
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = frame->pts;
    // A picture without a time is due at once.
    if (ts == AV_NOPTS_VALUE) return -1;
    return ToMilliseconds(ts, m_format->streams[stream]->time_base) - m_startMs;
}

int64_t Player::ClockNow()
{
    if (m_soundClock) {
        const bool soundWaits = m_audio.QueuedMs() == 0;
        if (!soundWaits || (!m_audioEnded && !ReadAheadFull())) return m_audio.ClockMs();
        // The sound has run out (it may end before the pictures), or lies further behind the
        // pictures in the file than the read-ahead reaches: the system clock carries on.
        m_sysBaseMs = m_audio.ClockMs();
        m_sysStart = Clock::now();
        m_soundClock = false;
    }
    if (!m_running) return m_sysBaseMs;
    return m_sysBaseMs +
           std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_sysStart).count();
}

void Player::SetRunning(bool running)
{
    if (running == m_running) return;
    const Clock::time_point now = Clock::now();
    if (running)
        m_sysStart = now;
    else
        m_sysBaseMs +=
            std::chrono::duration_cast<std::chrono::milliseconds>(now - m_sysStart).count();
    m_running = running;
    if (m_audio.IsOpen()) m_audio.SetPaused(!running);
}

bool Player::ReadAheadFull() const
{
    return m_packetBytes >= kMostPacketBytes;
}

bool Player::Finished()
{
    // Nothing to show or hear (sound only, and no device opened): the file plays silently by
    // the system clock to its duration.
    if (m_videoStream < 0 && m_audioStream < 0) return ClockNow() >= m_durationMs;
    return m_readEnded && m_videoEnded && m_pending.empty() &&
           (m_audioStream < 0 || m_audio.QueuedMs() == 0);
}

void Player::FreeFrames()
{
    for (AVFrame*& frame : m_pending) av_frame_free(&frame);
    m_pending.clear();
    for (AVPacket*& packet : m_packets) av_packet_free(&packet);
    m_packets.clear();
    m_packetBytes = 0;
}

}  // namespace veska
