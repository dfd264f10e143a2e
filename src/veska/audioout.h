#pragma once
// The sound of a player: an SDL2 output device fed from a queue of 16-bit interleaved samples,
// with the volume applied on the way out and the clock of what is being heard.

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace veska {

class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut();  // closes the device
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the default device, paused, near the given rate and channel count (the device may
    // choose others: Rate() and Channels() tell). False when no device can be opened.
    bool Open(int sampleRate, int channels);
    // Waits for a running device callback to return and closes the device.
    void Close();
    bool IsOpen() const { return m_device != 0; }
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }

    // Appends samples that follow the queued ones without a gap.
    void Push(const int16_t* samples, int frames);
    // Milliseconds of sound queued and not yet handed to the device.
    int64_t QueuedMs();
    // Drops what is queued; the clock stands at positionMs until new sound is heard.
    void Clear(int64_t positionMs);
    void SetPaused(bool paused);
    // The position of the sound being heard, in milliseconds; never goes back except by Clear.
    int64_t ClockMs();

    void SetVolume(int volume) { m_volume.store(volume, std::memory_order_relaxed); }
    int Volume() const { return m_volume.load(std::memory_order_relaxed); }
    // The largest magnitude of a sample handed to the device in its last callback (for tests).
    int LastPeak() const { return m_lastPeak.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;
    static void SDLCALL Fill(void* self, Uint8* stream, int len);
    void Fill(int16_t* out, int samples);
    int64_t ClockLocked(Clock::time_point now) const;

    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;  // this object holds a reference on SDL's audio subsystem
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_latencyMs = 0;  // one device buffer
    std::atomic<int> m_volume{100};
    std::atomic<int> m_lastPeak{0};

    // m_lock guards the queue and the clock fields below; the device callback takes it briefly.
    std::mutex m_lock;
    std::vector<int16_t> m_queue;  // interleaved samples; the unplayed part starts at m_head
    size_t m_head = 0;
    int64_t m_basePositionMs = 0;  // position of the first sample queued after Clear
    int64_t m_framesOut = 0;       // frames handed to the device since Clear
    Clock::time_point m_lastFill;  // when the device last took samples
    bool m_paused = true;
    int64_t m_pausedAt = 0;   // the clock while paused
    int64_t m_lastClock = 0;  // the last value ClockMs gave, so it never goes back
};

}  // namespace veska
