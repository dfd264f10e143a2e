#pragma once
// One player: decodes a file on a thread of its own, sends its sound to an AudioOut and its
// pictures, when due, to the frame sink, and reports positions and the end to the callback.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "veska/audioout.h"
#include "veska/play.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace veska {

class Player {
public:
    // info's callback, user, surface, sink and picture size are copied; the file is path.
    Player(const tagMdesPlayInfo& info, std::string path, int64_t durationMs);
    ~Player();  // Shutdown, then frees the decoders
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the file, its decoders and the sound, and starts the thread, paused: 0 or a negative
    // engine code; on failure no thread runs.
    int Start();
    // Ends and joins the thread and closes the sound. After it returns no callback is made.
    void Shutdown();

    // Any thread but the player's own for Shutdown; the others also from the callback.
    void Play();
    void Pause();
    void Seek(int64_t positionMs);
    void SetVolume(int volume);
    bool IsPlayerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // For tests: whether the sound device drives the clock, and the last peak sent to it.
    bool HasSound() const { return m_audio.IsOpen(); }
    int LastPeak() const { return m_audio.LastPeak(); }
    int Volume() const { return m_audio.Volume(); }

private:
    using Clock = std::chrono::steady_clock;

    int OpenDecoders();
    void Main();
    // Reads and decodes one packet (or drains at the end): false when nothing is left to read.
    bool ReadOne();
    // Decodes one waiting packet, or at the end drains the decoder: false when it did nothing.
    bool DecodeVideoOne();
    // Reads and decodes until a picture is waiting or the file is done (a seek while paused).
    void FillOnePicture();
    void ReceiveVideo();
    void ReceiveAudio();
    bool NeedsData();
    // The compressed pictures read ahead fill their memory bound.
    bool ReadAheadFull() const;
    // Shows the picture that is due and drops those already late.
    void PresentDue(int64_t clockMs);
    void Present(AVFrame* frame);
    void DoSeek(int64_t positionMs);
    void Emit(int kind, int64_t positionMs);
    int64_t FramePosition(const AVFrame* frame, int stream) const;
    int64_t ClockNow();
    void SetRunning(bool running);
    bool Finished();
    void FreeFrames();

    // Set at construction, read by every thread.
    const std::string m_path;
    const int64_t m_durationMs;
    const MdesEventCallback m_callback;
    void* const m_user;
    void* const m_surface;
    const MdesFrameSink m_sink;
    const int m_maxWidth;
    const int m_maxHeight;

    std::thread m_thread;
    AudioOut m_audio;  // thread-safe; its volume is set from any thread

    // m_lock guards the requests below, which any thread makes and the player thread takes.
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_playing = false;
    int64_t m_seekTo = -1;
    bool m_ended = false;  // written by the player thread; Play after the end seeks to 0

    // Touched by the player thread only (and by Start before the thread runs).
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_videoCodec = nullptr;
    AVCodecContext* m_audioCodec = nullptr;
    int m_videoStream = -1;
    int m_audioStream = -1;
    int64_t m_startMs = 0;     // the container's start time: position 0
    int64_t m_pictureMs = 40;  // how long one picture shows
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_resampler = nullptr;
    std::vector<int16_t> m_samples;
    SwsContext* m_scaler = nullptr;
    int m_scaleFromWidth = 0, m_scaleFromHeight = 0, m_scaleFromFormat = -1;
    int m_pictureWidth = 0, m_pictureHeight = 0;
    std::vector<unsigned char> m_picture;
    std::deque<AVPacket*> m_packets;  // compressed pictures read, not yet decoded
    size_t m_packetBytes = 0;         // what m_packets holds, with each packet's overhead
    std::deque<AVFrame*> m_pending;   // decoded pictures not yet shown, in order
    bool m_readEnded = false;
    bool m_readFailed = false;  // reading stopped on an error, not at the end
    bool m_videoEnded = true;   // the picture decoder is drained (or there is none)
    bool m_audioEnded = true;
    int64_t m_skipUntil = -1;     // after a seek: what starts before this is not shown or heard
    bool m_announceSeek = false;  // the next picture shown answers a seek
    bool m_running = false;       // the clocks run
    bool m_soundClock = false;    // the sound drives the clock (until it has ended)
    int64_t m_sysBaseMs = 0;      // the system clock: position at m_sysStart
    Clock::time_point m_sysStart;
};

// The live player of a handle, or null (for tests).
std::shared_ptr<Player> FindPlayerForTest(int handle);

}  // namespace veska
