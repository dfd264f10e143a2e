// Playback: positions and the end, the clocks, seek, volume, pause, failures, and the promise
// that no callback comes after VeskaDestroy.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture.h"
#include "veska/errors.h"
#include "veska/play.h"
#include "veska/player.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The events and pictures of one player, gathered from its thread.
class Watcher {
public:
    // Runs on the player's thread. It stores a copy of the event together with the calling
    // thread's id under the lock, and only then wakes the waiters. m_calls counts every callback
    // of either kind, so a test can check that none came after a given moment.
    static int OnEvent(tagMdesEvent* event, void* user)
    {
        auto* self = static_cast<Watcher*>(user);
        {
            std::lock_guard<std::mutex> hold(self->m_lock);
            self->m_events.push_back(*event);
            self->m_threads.push_back(std::this_thread::get_id());
        }
        self->m_calls.fetch_add(1);
        self->m_changed.notify_all();
        // While a handle is set, every event tries to destroy that player from inside the
        // callback, and the engine's answer is kept for the test.
        if (self->m_destroyFromCallback > 0)
            self->m_destroyResult = VeskaDestroy(self->m_destroyFromCallback);
        return 0;
    }
    // The player hands back pSurface as the first argument, which Create set to this watcher.
    // Unlike OnEvent, this does not wake m_changed, so picture counts are polled.
    static void OnFrame(void* surface, const unsigned char* pixels, int width, int height,
                        int stride)
    {
        auto* self = static_cast<Watcher*>(surface);
        {
            std::lock_guard<std::mutex> hold(self->m_lock);
            self->m_width = width;
            self->m_height = height;
            self->m_stride = stride;
            // Packs the first four bytes in order into one word with the fourth byte on top, which
            // is the byte the opacity check reads.
            self->m_firstPixel = pixels[0] | pixels[1] << 8 | pixels[2] << 16 | pixels[3] << 24;
        }
        self->m_calls.fetch_add(1);
        self->m_frames.fetch_add(1);
    }

    // Waits until an event matches, up to the bound; returns it, or nStatus -1 on the bound.
    template <typename Pred>
    tagMdesEvent WaitFor(Pred pred, std::chrono::milliseconds bound = 10s)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // On the bound, this event, whose nStatus is -1, is what the caller gets back.
        tagMdesEvent found{-1, 0, 0, 0};
        // The predicate is checked before any waiting, so an event that has already arrived is
        // found at once.
        m_changed.wait_for(hold, bound, [&] {
            // Only events after m_seen are looked at, and m_seen moves past the match, so each
            // event is consumed once and earlier non-matching events are skipped for later waits
            // too.
            for (size_t i = m_seen; i < m_events.size(); ++i) {
                if (pred(m_events[i])) {
                    found = m_events[i];
                    m_seen = i + 1;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    tagMdesEvent WaitKind(int kind, std::chrono::milliseconds bound = 10s)
    {
        return WaitFor([kind](const tagMdesEvent& e) { return e.nKind == kind; }, bound);
    }
    std::vector<tagMdesEvent> Events()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    // m_calls, m_destroyResult and the picture size are left as they are, and only the lists, the
    // read mark and the picture count start over.
    void Reset()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
        m_threads.clear();
        m_seen = 0;
        m_frames = 0;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_threads;
    }

    std::mutex m_lock;  // guards the event list and the picture facts
    std::condition_variable m_changed;
    std::vector<tagMdesEvent> m_events;
    std::vector<std::thread::id> m_threads;
    // Index of the first event no WaitFor has examined yet.
    size_t m_seen = 0;
    int m_width = 0, m_height = 0, m_stride = 0;
    uint32_t m_firstPixel = 0;
    std::atomic<int> m_calls{0};
    std::atomic<int> m_frames{0};
    int m_destroyFromCallback = 0;
    // 1 means that no destroy from a callback has been tried yet, and the refusal test waits for
    // it to change.
    std::atomic<int> m_destroyResult{1};
};

// Polls a condition every few milliseconds, up to a bound.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds bound = 10s)
{
    // The condition is tested before the first sleep, so one that is already true returns at once,
    // and one still false past the bound returns false.
    const auto end = SteadyClock::now() + bound;
    while (!pred()) {
        if (SteadyClock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int ThreadCount()
{
    int count = 0;
    // Each thread of this process is an entry under /proc/self/task, so this counts them while
    // skipping the "." and ".." entries. If the folder cannot be opened, the count is 0.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace

class VeskaPlayTest : public VeskaTest {
protected:
    static void SetUpTestSuite()
    {
        // Set before any player opens sound, so the dummy SDL audio driver is used unless a test
        // picks another.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        VeskaTest::SetUpTestSuite();
        testmedia::ClipSpec silent;
        silent.seconds = 2;
        silent.audio = false;
        // Both extra clips go into the base suite's source folder, so the base TearDownTestSuite
        // removes them with it.
        s_silentClip = s_sourceFolder + "/silent.mp4";
        ASSERT_TRUE(testmedia::MakeClip(s_silentClip, silent));
        testmedia::ClipSpec soundOnly;
        soundOnly.seconds = 2;
        soundOnly.video = false;
        s_soundOnlyClip = s_sourceFolder + "/sound-only.m4a";
        ASSERT_TRUE(testmedia::MakeClip(s_soundOnlyClip, soundOnly));
    }
    void TearDown() override
    {
        // The player is destroyed before the base TearDown destroys the timeline that it was
        // created from. A test that destroys its player sets m_player to 0 so this is skipped.
        if (m_player > 0) {
            EXPECT_EQ(VeskaDestroy(m_player), 0);
        }
        VeskaTest::TearDown();
    }

    // A paused player on a file, its pictures fitted into 466 x 350.
    int Create(const std::string& path)
    {
        const int media = Add(path);
        // A negative Add code is passed through unchanged.
        if (media < 0) return media;
        tagMdesPlayInfo info{};
        info.pTimeline = m_timeline;
        info.nMediaID = media;
        info.nWidth = 466;
        info.nHeight = 350;
        info.pCallback = &Watcher::OnEvent;
        // Both callbacks get the watcher: the event callback through pUser and the picture sink
        // through pSurface.
        info.pUser = &m_watcher;
        info.pSurface = &m_watcher;
        info.pFrameSink = &Watcher::OnFrame;
        // On success, VeskaCreate writes the new handle into m_player.
        return VeskaCreate(&info, &m_player);
    }
    std::shared_ptr<veska::Player> Player() { return veska::FindPlayerForTest(m_player); }

    static std::string s_silentClip;     // 2 s, 160x120, 25 fps, H.264 without sound
    static std::string s_soundOnlyClip;  // 2 s of AAC, no pictures
    Watcher m_watcher;
    int m_player = 0;
};

std::string VeskaPlayTest::s_silentClip;
std::string VeskaPlayTest::s_soundOnlyClip;

TEST_F(VeskaPlayTest, PlaysInRealTimeWithRisingPositionsToOneEndEvent)
{
    struct Row {
        const char* name;
        const std::string& file;
        const char* driver;
        bool soundClock;
        bool pictures;
    };
    const Row rows[] = {
        {"sound on the dummy device", s_clip, "dummy", true, true},
        {"a file without sound", s_silentClip, "dummy", false, true},
        {"no audio device can be opened", s_clip, "no-such-driver", false, true},
        {"sound only, on the dummy device", s_soundOnlyClip, "dummy", true, false},
        // Nothing left to play: it still runs its time and ends.
        {"sound only, no audio device can be opened", s_soundOnlyClip, "no-such-driver", false,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_watcher.Reset();
        // The driver must be in place while the player is created, since the sound check right
        // after depends on it. It is then set back to the dummy driver for the rows and tests that
        // follow.
        setenv("SDL_AUDIODRIVER", r.driver, 1);
        ASSERT_EQ(Create(r.file), 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_GT(m_player, 0);
        // HasSound is true only when the file has sound and a device could be opened. Otherwise
        // playback runs on another clock.
        EXPECT_EQ(Player()->HasSound(), r.soundClock);

        const auto started = SteadyClock::now();
        ASSERT_EQ(VeskaPlay(m_player), 0);
        const tagMdesEvent end = m_watcher.WaitKind(MDES_EVENT_END);
        const auto took = SteadyClock::now() - started;
        // An nStatus of -1 here would mean the 10 s bound passed with no end event.
        ASSERT_EQ(end.nStatus, 0);
        // The clock, not the decoder's speed, paces a 2 s clip.
        EXPECT_GE(took, 1800ms);
        EXPECT_NEAR(end.llDuration, 2000, 100);
        // The end event reports the full duration as its position.
        EXPECT_EQ(end.nPosition, end.llDuration);

        std::vector<uint32_t> positions;
        for (const tagMdesEvent& e : m_watcher.Events()) {
            EXPECT_EQ(e.nStatus, 0);
            if (e.nKind == MDES_EVENT_POSITION) positions.push_back(e.nPosition);
        }
        // At about one report every 100 ms, two seconds would give some 20 position events, so 10
        // leaves room for a slow machine.
        ASSERT_GE(positions.size(), 10u);  // about every 100 ms
        for (size_t i = 1; i < positions.size(); ++i) EXPECT_GE(positions[i], positions[i - 1]);
        EXPECT_GT(positions.back(), 1500u);
        EXPECT_LE(positions.back(), end.nPosition);
        // The first end event has been consumed, so a 200 ms wait that finds nothing proves there
        // was no second one.
        EXPECT_EQ(m_watcher.WaitKind(MDES_EVENT_END, 200ms).nStatus, -1) << "one end event";

        // Every callback came on one thread, not the caller's.
        const auto threads = m_watcher.Threads();
        for (const auto& id : threads) EXPECT_EQ(id, threads.front());
        EXPECT_NE(threads.front(), std::this_thread::get_id());
        // Rows without pictures stop here. The player is destroyed now and m_player cleared, so
        // the next row's Create and the TearDown do not meet a stale handle.
        if (!r.pictures) {
            EXPECT_EQ(m_watcher.m_frames.load(), 0);
            EXPECT_EQ(VeskaDestroy(m_player), 0);
            m_player = 0;
            continue;
        }
        // 160x120 fitted into 466x350 keeps 4:3. Pictures that are late when due are dropped,
        // which a loaded machine makes common, so only a fifth of the 50 is asked for.
        EXPECT_EQ(m_watcher.m_width, 466);
        EXPECT_EQ(m_watcher.m_height, 350);
        // Four bytes a pixel with no row padding: 466 * 4 = 1864 bytes.
        EXPECT_EQ(m_watcher.m_stride, 466 * 4);
        // The top byte of the packed word is the fourth byte of the first pixel.
        EXPECT_EQ(m_watcher.m_firstPixel >> 24, 0xffu) << "RGB32 words are opaque";
        // Two seconds at 25 fps give 50 pictures, and a fifth of that is 10.
        EXPECT_GE(m_watcher.m_frames.load(), 10);

        EXPECT_EQ(VeskaDestroy(m_player), 0);
        m_player = 0;
    }
}

// The sound of a moment stored 3 s of pictures (1,500 of them) later in the file: the player
// reads on to it instead of waiting for it with a full read-ahead, and plays to the end.
TEST_F(VeskaPlayTest, SoundFarBehindItsPicturesInTheFilePlaysToTheEnd)
{
    const std::string late = s_sourceFolder + "/late-sound.avi";
    // Builds an AVI whose sound is stored well after the pictures of the same moment.
    ASSERT_TRUE(testmedia::MakeClipWithLateSound(late, 4, 3));
    ASSERT_EQ(Create(late), 0);
    ASSERT_TRUE(Player()->HasSound());
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // Past the place where a read-ahead of 1,024 pictures stopped and the clock stood still.
    const tagMdesEvent past = m_watcher.WaitFor(
        [](const tagMdesEvent& e) { return e.nKind == MDES_EVENT_POSITION && e.nPosition > 2500; },
        8s);
    EXPECT_EQ(past.nStatus, 0) << "the clock stood still";
    EXPECT_EQ(m_watcher.WaitKind(MDES_EVENT_END, 8s).nStatus, 0);
}

TEST_F(VeskaPlayTest, PlayAfterTheEndStartsAgainFromTheBeginning)
{
    ASSERT_EQ(Create(s_clip), 0);
    // Starting at 1800 ms brings the end after about 200 ms of playing.
    ASSERT_EQ(VeskaSeekToPos(m_player, 1800), 0);
    ASSERT_EQ(VeskaPlay(m_player), 0);
    ASSERT_EQ(m_watcher.WaitKind(MDES_EVENT_END).nStatus, 0);
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // A play after the end reports a seek back to the start before playing on.
    const tagMdesEvent again = m_watcher.WaitKind(MDES_EVENT_SEEKED);
    ASSERT_EQ(again.nStatus, 0);
    // Within two 40 ms pictures of the start.
    EXPECT_LT(again.nPosition, 80u);
}

TEST_F(VeskaPlayTest, SeekLandsWithinTwoPicturesOfItsTarget)
{
    ASSERT_EQ(Create(s_clip), 0);
    // Paused: the picture at the target is shown and the player stays paused.
    for (int target : {1000, 1234, 40, 0}) {
        SCOPED_TRACE(target);
        // Exactly one new picture per paused seek. The count is read once the seeked event has
        // arrived.
        const int framesBefore = m_watcher.m_frames.load();
        ASSERT_EQ(VeskaSeekToPos(m_player, target), 0);
        const tagMdesEvent landed = m_watcher.WaitKind(MDES_EVENT_SEEKED);
        ASSERT_EQ(landed.nStatus, 0);
        EXPECT_NEAR(static_cast<int>(landed.nPosition), target, 80);  // 25 fps: 40 ms a picture
        EXPECT_EQ(m_watcher.m_frames.load(), framesBefore + 1);
    }
    // Playing: positions go on from the target.
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // Waits until playing has really begun before seeking.
    ASSERT_EQ(m_watcher.WaitKind(MDES_EVENT_POSITION).nStatus, 0);
    ASSERT_EQ(VeskaSeekToPos(m_player, 1500), 0);
    const tagMdesEvent landed = m_watcher.WaitKind(MDES_EVENT_SEEKED);
    EXPECT_NEAR(static_cast<int>(landed.nPosition), 1500, 80);
    const tagMdesEvent next = m_watcher.WaitKind(MDES_EVENT_POSITION);
    // 1500 minus the 80 ms tolerance of two pictures.
    EXPECT_GE(next.nPosition, 1420u);
    // Beyond the end and below 0 are clamped.
    ASSERT_EQ(VeskaSeekToPos(m_player, 1 << 30), 0);
    EXPECT_EQ(m_watcher.WaitKind(MDES_EVENT_END).nStatus, 0);
    ASSERT_EQ(VeskaSeekToPos(m_player, -5000), 0);
    // A negative target is clamped to the start.
    EXPECT_LT(m_watcher.WaitKind(MDES_EVENT_SEEKED).nPosition, 80u);
}

TEST_F(VeskaPlayTest, PauseHoldsThePosition)
{
    ASSERT_EQ(Create(s_clip), 0);
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // Matches any event kind whose position has reached 300 ms.
    ASSERT_EQ(m_watcher.WaitFor([](const tagMdesEvent& e) { return e.nPosition >= 300; }).nStatus,
              0);
    ASSERT_EQ(VeskaPause(m_player), 0);
    // Whatever was on its way when Pause returned has arrived after a quiet spell.
    std::this_thread::sleep_for(150ms);
    const size_t count = m_watcher.Events().size();
    // The last event's position is where the pause held.
    const uint32_t heldAt = m_watcher.Events().back().nPosition;
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(m_watcher.Events().size(), count) << "no positions while paused";
    // Marks every event so far as seen, so the next wait only finds positions sent after resuming.
    m_watcher.m_seen = count;
    ASSERT_EQ(VeskaPlay(m_player), 0);
    const tagMdesEvent resumed = m_watcher.WaitKind(MDES_EVENT_POSITION);
    EXPECT_GE(resumed.nPosition, heldAt);
    // The pause lasted 150 + 400 = 550 ms. If that time counted, the position would jump by far
    // more than 250 ms.
    EXPECT_LT(resumed.nPosition, heldAt + 250) << "the 550 ms of pause did not count";
}

TEST_F(VeskaPlayTest, VolumeScalesTheSoundSentToTheDevice)
{
    ASSERT_EQ(Create(s_clip), 0);
    auto player = Player();
    ASSERT_TRUE(player->HasSound());
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // The first wait only makes sure sound is flowing, and the second records a full-volume peak.
    ASSERT_TRUE(Eventually([&] { return player->LastPeak() > 1000; }));
    int full = 0;
    ASSERT_TRUE(Eventually([&] { return (full = player->LastPeak()) > 1000; }));

    ASSERT_EQ(VeskaChangeVolume(m_player, 0), 0);
    // At volume 0 every sample sent is zero.
    EXPECT_TRUE(Eventually([&] { return player->LastPeak() == 0; }, 1s));
    ASSERT_EQ(VeskaChangeVolume(m_player, 50), 0);
    int half = 0;
    EXPECT_TRUE(Eventually([&] { return (half = player->LastPeak()) > 0; }, 1s));
    // For a full peak of 20000, half must land between 8000 and 12000.
    EXPECT_NEAR(half, full / 2, full / 10);
    ASSERT_EQ(VeskaChangeVolume(m_player, 250), 0);  // clamped to 100
    // With full at 20000 and half at 10000, the peak must rise above 14000, which only a volume
    // well above 50 gives.
    EXPECT_TRUE(Eventually([&] { return player->LastPeak() > half + full / 5; }, 1s));
}

TEST_F(VeskaPlayTest, MissingOrBrokenFileFailsAndLeavesNoThread)
{
    const std::string garbage = m_folder + "/garbage.mp4";
    // 4096 bytes of 'x' carry no media, so probing fails.
    std::ofstream(garbage) << std::string(4096, 'x');
    EXPECT_LT(Add(m_folder + "/missing.mp4"), 0);
    EXPECT_LT(Add(garbage), 0);

    // Probed fine, then broken before playing.
    const std::string later = m_folder + "/later.mp4";
    ASSERT_TRUE(testmedia::MakeClip(later, {}));
    const int media = Add(later);
    ASSERT_GE(media, 0);
    // The file probed fine when added but is overwritten now, so opening it for playback is what
    // fails.
    std::ofstream(later, std::ios::trunc) << std::string(4096, 'x');

    // Taken after the media is set up, so only threads started by the failed creates could change
    // it.
    const int threads = ThreadCount();
    struct Row {
        const char* name;
        int mediaId;
        int expected;
    };
    const Row rows[] = {
        {"broken after adding", media, -MDES_ERR_OPEN_FILE},
        {"unknown media id", media + 100, -MDES_ERR_INVALID_FILE_ID},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // No callbacks are set, since creation must fail before any would be called.
        tagMdesPlayInfo info{};
        info.pTimeline = m_timeline;
        info.nMediaID = r.mediaId;
        int handle = 0;
        EXPECT_EQ(VeskaCreate(&info, &handle), r.expected);
        // On failure, the handle that was passed in is left at 0.
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_LT(VeskaCreate(nullptr, &m_player), 0);
    // Zero, a negative value and a handle never issued are refused by every call.
    for (int bad : {0, -1, 123456}) {
        EXPECT_LT(VeskaPlay(bad), 0);
        EXPECT_LT(VeskaPause(bad), 0);
        EXPECT_LT(VeskaSeekToPos(bad, 0), 0);
        EXPECT_LT(VeskaChangeVolume(bad, 50), 0);
        EXPECT_LT(VeskaDestroy(bad), 0);
    }
}

TEST_F(VeskaPlayTest, NoCallbackAfterDestroyReturns)
{
    const int threads = ThreadCount();
    // Destroyed at different moments of playback, again and again.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Create(s_clip), 0);
        ASSERT_EQ(VeskaPlay(m_player), 0);
        // Odd rounds destroy after the first position report, even rounds right after Play, and
        // round 4 right after a seek.
        if (round % 2) {
            ASSERT_EQ(m_watcher.WaitKind(MDES_EVENT_POSITION).nStatus, 0);
        }
        if (round == 4) {
            ASSERT_EQ(VeskaSeekToPos(m_player, 1000), 0);
        }
        ASSERT_EQ(VeskaDestroy(m_player), 0);
        // Snapshot taken after Destroy has returned, and it must not move during the 150 ms that
        // follow.
        const int calls = m_watcher.m_calls.load();
        // m_player is cleared so the next round's Create and the TearDown do not use the destroyed
        // handle.
        const int handle = std::exchange(m_player, 0);
        std::this_thread::sleep_for(150ms);
        EXPECT_EQ(m_watcher.m_calls.load(), calls);
        EXPECT_LT(VeskaPlay(handle), 0) << "the handle is gone";
    }
    // Six creates and destroys leave no extra thread behind.
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(VeskaPlayTest, DestroyFromInsideTheCallbackIsRefused)
{
    ASSERT_EQ(Create(s_clip), 0);
    // Set before Play, so the very first event tries the destroy.
    m_watcher.m_destroyFromCallback = m_player;
    ASSERT_EQ(VeskaPlay(m_player), 0);
    // m_destroyResult leaves its starting value of 1 once a callback has tried the destroy.
    ASSERT_TRUE(Eventually([&] { return m_watcher.m_destroyResult.load() != 1; }));
    // Cleared so later callbacks stop trying, before the result is checked.
    m_watcher.m_destroyFromCallback = 0;
    EXPECT_EQ(m_watcher.m_destroyResult.load(), -MDES_ERR_INVALID_PARAM);
    // The player still answers, and TearDown destroys it in the normal way.
    EXPECT_EQ(VeskaPause(m_player), 0) << "the player is still there";
}
