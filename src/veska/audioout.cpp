#include "veska/audioout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace veska {

namespace {

// SDL's audio subsystem is counted by SDL itself but its start and end are not thread-safe.
std::mutex g_subsystemLock;

// About 23 ms at 44.1 kHz: small enough for a tight clock, large enough to cost little.
constexpr int kDeviceFrames = 1024;

}  // namespace

AudioOut::~AudioOut()
{
    Close();
}

bool AudioOut::Open(int sampleRate, int channels)
{
    {
        std::lock_guard<std::mutex> hold(g_subsystemLock);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        m_subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate > 0 ? sampleRate : 44100;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(std::clamp(channels, 1, 2));
    want.samples = kDeviceFrames;
    want.callback = &AudioOut::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0 || have.channels < 1 || have.freq <= 0) {
        Close();
        return false;
    }
    m_rate = have.freq;
    m_channels = have.channels;
    m_latencyMs = static_cast<int64_t>(have.samples) * 1000 / have.freq;
    return true;
}

void AudioOut::Close()
{
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        std::lock_guard<std::mutex> hold(g_subsystemLock);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}

void AudioOut::Push(const int16_t* samples, int frames)
{
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(m_lock);
    // Played samples are dropped from the front only now and then, so pushing stays cheap.
    if (m_head > 0 && m_head * 2 > m_queue.size()) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_queue.insert(m_queue.end(), samples, samples + static_cast<size_t>(frames) * m_channels);
}

int64_t AudioOut::QueuedMs()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_channels == 0 || m_rate == 0) return 0;
    return static_cast<int64_t>((m_queue.size() - m_head) / m_channels) * 1000 / m_rate;
}

void AudioOut::Clear(int64_t positionMs)
{
    if (m_device) SDL_LockAudioDevice(m_device);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queue.clear();
        m_head = 0;
        m_basePositionMs = positionMs;
        m_framesOut = 0;
        m_lastFill = Clock::now();
        m_pausedAt = positionMs;
        m_lastClock = positionMs;
    }
    if (m_device) SDL_UnlockAudioDevice(m_device);
}

void AudioOut::SetPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (paused == m_paused) return;
        const Clock::time_point now = Clock::now();
        if (paused) {
            m_pausedAt = ClockLocked(now);
        } else {
            // The device takes up again where it stopped: count from now.
            m_lastFill = now;
        }
        m_paused = paused;
    }
    if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

int64_t AudioOut::ClockMs()
{
    std::lock_guard<std::mutex> hold(m_lock);
    const int64_t clock = m_paused ? m_pausedAt : ClockLocked(Clock::now());
    m_lastClock = std::max(m_lastClock, clock);
    return m_lastClock;
}

int64_t AudioOut::ClockLocked(Clock::time_point now) const
{
    if (m_rate == 0) return m_basePositionMs;
    // What the device took last is heard over the next buffer period: the sound at the ear is
    // about one buffer behind what was handed over, and never past it.
    const int64_t handedMs = m_basePositionMs + m_framesOut * 1000 / m_rate;
    const int64_t sinceMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastFill).count();
    const int64_t heard = std::min(handedMs, handedMs - m_latencyMs + sinceMs);
    return std::max(heard, m_basePositionMs);
}

void SDLCALL AudioOut::Fill(void* self, Uint8* stream, int len)
{
    static_cast<AudioOut*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                       len / static_cast<int>(sizeof(int16_t)));
}

void AudioOut::Fill(int16_t* out, int samples)
{
    const int volume = m_volume.load(std::memory_order_relaxed);
    int peak = 0;
    size_t taken = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const size_t available = m_queue.size() - m_head;
        // Whole frames only, so the channels never swap.
        taken = std::min(available, static_cast<size_t>(samples));
        taken -= taken % static_cast<size_t>(m_channels);
        const int16_t* in = m_queue.data() + m_head;
        for (size_t i = 0; i < taken; ++i) {
            const int v = in[i] * volume / 100;
            peak = std::max(peak, std::abs(v));
            out[i] = static_cast<int16_t>(v);
        }
        m_head += taken;
        m_framesOut += static_cast<int64_t>(taken) / m_channels;
        m_lastFill = Clock::now();
    }
    // An empty queue plays silence and the clock waits for new sound.
    std::memset(out + taken, 0, (static_cast<size_t>(samples) - taken) * sizeof(int16_t));
    m_lastPeak.store(peak, std::memory_order_relaxed);
}

}  // namespace veska
