// Plays a 1280x720 H.264/AAC clip (60 s by default) through libveska's player and through the
// ffplay command, one after the other, each in a child process, with the sound on SDL's dummy
// device, and prints the CPU time each took per second of playback and their ratio. The goal:
// the player uses at most 1.2 times ffplay's CPU.
//
// Both do the same work: decode, scale every shown picture to 466x262 (the preview's surface)
// in RGB, and hand the sound to the device in real time. The player's frame sink copies each
// picture, as the video surface does; ffplay draws through SDL's dummy video driver, whose
// software renderer converts and scales into its window.
//
// Usage: bench_playback [--seconds N] [--rounds N] [--keep DIR]
//   --seconds N  length of the clip (default 60)
//   --rounds N   alternate the two players N times (default 1) and compare the lowest CPU times
//   --keep DIR   work in DIR and keep the clip (default: a temporary folder, removed after)
//   --only player|ffplay  run one side only (for profiling)

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "veska/mdes.h"
#include "veska/play.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSurfaceWidth = 466;
constexpr int kSurfaceHeight = 262;

struct Times {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds of the child
    bool ok = false;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool MakeClip(const std::string& path, int seconds)
{
    if (access(path.c_str(), R_OK) == 0) return true;
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" +
        std::to_string(kWidth) + "x" + std::to_string(kHeight) +
        ":rate=30:duration=" + std::to_string(seconds) +
        " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
        " -c:v libx264 -preset veryfast -b:v 2500k -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 " +
        Quote(path);
    return std::system(command.c_str()) == 0;
}

// Runs body in a child process and measures it.
template <typename Body>
Times InChild(Body body)
{
    Times t;
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) return t;
    if (pid == 0) _exit(body());
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return t;
    t.wall = Now() - start;
    t.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return t;
}

// The player's side: a sink that copies each picture, and a wait for the end.
struct Session {
    std::mutex lock;  // guards ended
    std::condition_variable changed;
    bool ended = false;
    std::vector<unsigned char> copy;
    long frames = 0;  // touched on the player thread only

    static int OnEvent(tagMdesEvent* event, void* user)
    {
        auto* self = static_cast<Session*>(user);
        if (event->nKind == MDES_EVENT_END || event->nKind == MDES_EVENT_ERROR) {
            std::lock_guard<std::mutex> hold(self->lock);
            self->ended = true;
            self->changed.notify_all();
        }
        return 0;
    }
    static void OnFrame(void* surface, const unsigned char* pixels, int width, int height,
                        int stride)
    {
        auto* self = static_cast<Session*>(surface);
        const size_t row = static_cast<size_t>(width) * 4;
        self->copy.resize(row * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(self->copy.data() + row * y, pixels + static_cast<size_t>(stride) * y, row);
        ++self->frames;
    }
};

// The count of pictures a child reports through a file; -1 when it wrote none.
long ReadCount(const std::string& path)
{
    long count = -1;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &count) != 1) count = -1;
        std::fclose(f);
    }
    return count;
}

// ffplay's status lines end in carriage returns; the last "fd=" is its count of dropped pictures.
long FfplayDropped(const std::string& statsFile)
{
    long dropped = -1;
    if (FILE* f = std::fopen(statsFile.c_str(), "r")) {
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
        const size_t at = text.rfind("fd=");
        if (at != std::string::npos) dropped = std::strtol(text.c_str() + at + 3, nullptr, 10);
    }
    return dropped;
}

int PlayWithVeska(const std::string& clip, int seconds, const std::string& countFile)
{
    void* timeline = CreateTimelineEx("bench", -1);
    std::string path = clip;
    tagMdesMediaInfo media{};
    media.nKind = 1;
    media.szPath = path.data();
    const int id = MdesAddMedia3(timeline, &media, 0, 0, 1);
    if (id < 0) return 2;
    Session session;
    tagMdesPlayInfo info{};
    info.pTimeline = timeline;
    info.nMediaID = id;
    info.nWidth = kSurfaceWidth;
    info.nHeight = kSurfaceHeight;
    info.pCallback = &Session::OnEvent;
    info.pUser = &session;
    info.pSurface = &session;
    info.pFrameSink = &Session::OnFrame;
    int player = 0;
    if (VeskaCreate(&info, &player) < 0) return 3;
    VeskaPlay(player);
    {
        std::unique_lock<std::mutex> hold(session.lock);
        session.changed.wait_for(hold, std::chrono::seconds(seconds * 3 + 30),
                                 [&] { return session.ended; });
    }
    VeskaDestroy(player);
    DestroyTimeline(timeline);
    if (FILE* f = std::fopen(countFile.c_str(), "w")) {
        std::fprintf(f, "%ld\n", session.frames);
        std::fclose(f);
    }
    return session.ended ? 0 : 4;
}

int PlayWithFfplay(const std::string& clip, const std::string& statsFile)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!std::freopen(statsFile.c_str(), "w", stderr)) return 126;
    const std::string width = std::to_string(kSurfaceWidth);
    const std::string height = std::to_string(kSurfaceHeight);
    execlp("ffplay", "ffplay", "-stats", "-loglevel", "error", "-autoexit", "-x", width.c_str(),
           "-y", height.c_str(), clip.c_str(), static_cast<char*>(nullptr));
    return 127;
}

double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    int rounds = 1;
    std::string keep;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--rounds N] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    if (seconds < 1 || rounds < 1) return 2;
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::string folder = keep;
    if (!folder.empty()) std::system(("mkdir -p " + Quote(folder)).c_str());
    if (folder.empty()) {
        char pattern[] = "/tmp/bench-playback-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        folder = pattern;
    }
    const std::string clip = folder + "/clip-" + std::to_string(seconds) + "s-720p.mp4";
    std::printf("clip: %d s, %dx%d H.264 30 fps + AAC 44.1 kHz stereo\n", seconds, kWidth, kHeight);
    if (!MakeClip(clip, seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    Times best[2];
    const char* names[2] = {"libveska player", "ffplay"};
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            if (!only.empty() && only != (which == 0 ? "player" : "ffplay")) continue;
            const std::string countFile = folder + "/player-shown.txt";
            const std::string statsFile = folder + "/ffplay-stats.txt";
            const Times t = which == 0
                                ? InChild([&] { return PlayWithVeska(clip, seconds, countFile); })
                                : InChild([&] { return PlayWithFfplay(clip, statsFile); });
            if (!t.ok) {
                std::fprintf(stderr, "%s failed\n", names[which]);
                return 1;
            }
            const long shown =
                which == 0 ? ReadCount(countFile) : seconds * 30 - FfplayDropped(statsFile);
            std::remove(countFile.c_str());
            std::remove(statsFile.c_str());
            std::printf(
                "round %d  %-16s wall %6.2f s  cpu %6.2f s  (%.3f cpu-s per s)  pictures shown "
                "%ld of %d\n",
                round + 1, names[which], t.wall, t.cpu, t.cpu / seconds, shown, seconds * 30);
            if (!best[which].ok || t.cpu < best[which].cpu) best[which] = t;
        }
    }
    if (!only.empty()) return 0;
    const double ratio = best[0].cpu / best[1].cpu;
    std::printf(
        "cpu per second of playback: player %.3f, ffplay %.3f; ratio %.2f (goal <= 1.20)"
        "  load average %.2f\n",
        best[0].cpu / seconds, best[1].cpu / seconds, ratio, LoadAverage());
    if (keep.empty()) {
        std::remove(clip.c_str());
        rmdir(folder.c_str());
    }
    return 0;
}
