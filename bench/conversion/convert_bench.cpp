// Converts a 60-second 1280x720 H.264/AAC clip to MP4 (H.264/AAC) through libtranscode and
// through the ffmpeg command with the same encoder settings, one after the other, and prints
// wall and CPU times and their ratio. The goal: libtranscode takes at most 1.10 of ffmpeg's
// wall time.
//
// Usage: bench_conversion [--rounds N] [--keep DIR]
//   --rounds N  alternate the two conversions N times (default 1) and compare the best times
//   --keep DIR  work in DIR and keep the files (default: a temporary folder, removed after)

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include "transcode/convert.h"

namespace {

// Used to make the source clip and, apart from kSeconds, passed to both conversions alike, so the
// two encode with the same settings.
constexpr int kSeconds = 60;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kVideoBitRate = 2000000;
constexpr int kAudioBitRate = 128000;

struct Times {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds
};

// Adds user and system time for who (RUSAGE_SELF or RUSAGE_CHILDREN), summing seconds and
// microseconds separately: 1 s 600000 us plus 0 s 700000 us gives 1 + 1.3 = 2.3 s.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Now()
{
    // Only differences of two calls mean anything; the steady clock keeps those intervals
    // unaffected by changes to the system time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The machine's load average over the last minute: wall times mean little when it is well above
// the number of cores, and the CPU times are then the fairer comparison.
double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// The run's end, reported on an engine thread.
struct Waiter {
    std::mutex lock;  // guards ended and failed
    std::condition_variable changed;
    bool ended = false;
    bool failed = false;

    // Runs on an engine thread for every progress report, and only two kinds end the wait:
    // nProgress 10000 with llTimeLeft 0 counts as success, and any negative llTimeLeft as failure.
    // Other reports are ignored. The flags are set and waiters notified under the lock, so an end
    // that arrives before the main thread starts waiting is still seen.
    static int Callback(tagTMdesProgInfo* info, void* user)
    {
        auto* self = static_cast<Waiter*>(user);
        const bool finished = info->nProgress == 10000 && info->llTimeLeft == 0;
        if (finished || info->llTimeLeft < 0) {
            std::lock_guard<std::mutex> hold(self->lock);
            self->ended = true;
            self->failed = !finished;
            self->changed.notify_all();
        }
        return 0;
    }
};

Profile_Desc Mp4Profile()
{
    Profile_Desc d;
    d.fileTypeExt = QStringLiteral("mp4");
    d.outFormat = QStringLiteral("mp4");
    d.includeVideo = true;
    d.vCodecID = MDES_VCODEC_H264;
    d.vCodecLevel = -1;
    d.vBitRate = kVideoBitRate;
    d.vSize_Width = kWidth;
    d.vSize_Height = kHeight;
    d.includeAudio = true;
    d.aCodecID = MDES_ACODEC_AAC;
    d.aBitRate = kAudioBitRate;
    d.aSampleRate = 44100;
    d.aChannels = 2;
    return d;
}

bool ConvertWithLibrary(const std::string& source, const std::string& output, Times* times)
{
    // The inner block destroys convert before CConvertUnInit releases the timeline handle it was
    // built on.
    void* timeline = CConvertInit("bench", -1);
    Waiter waiter;
    bool ok = false;
    {
        CConvert convert(timeline, &waiter, &Waiter::Callback);
        tagConvertInfo request;
        request.bConvert = 1;
        request.strSrcFile = QString::fromStdString(source);
        request.strDstFile = QString::fromStdString(output);
        request.desc = Mp4Profile();
        int fileId = -1, workId = -1;
        // RUSAGE_SELF covers every thread of this process, so the engine's worker threads are
        // counted as well as this one.
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const double t0 = Now();
        const int r = convert.ConvertVideo(&request, fileId, workId);
        if (r >= 0) {
            std::unique_lock<std::mutex> hold(waiter.lock);
            // The predicate returns at once if the callback already set ended, and it rejects
            // spurious wakeups.
            waiter.changed.wait(hold, [&] { return waiter.ended; });
            ok = !waiter.failed;
        } else {
            std::fprintf(stderr, "libtranscode refused: %d%s\n", r, MdesGetErrorText(r));
        }
        // Recorded on both paths, so a refused request still leaves its (near-zero) times while ok
        // stays false.
        times->wall = Now() - t0;
        times->cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    }
    CConvertUnInit(timeline);
    return ok;
}

bool ConvertWithCommand(const std::string& source, const std::string& output, Times* times)
{
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -hide_banner -loglevel error -y -i '%s' -c:v libx264 -b:v %d "
                  "-s %dx%d -pix_fmt yuv420p -c:a aac -b:a %d -ar 44100 -ac 2 -f mp4 '%s'",
                  source.c_str(), kVideoBitRate, kWidth, kHeight, kAudioBitRate, output.c_str());
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, which system()
    // does before returning; subtracting cpu0 removes the clip-making ffmpeg and earlier rounds,
    // leaving this shell and its ffmpeg.
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    const double t0 = Now();
    const bool ok = Shell(command);
    times->wall = Now() - t0;
    times->cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 1;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            // A missing or non-positive number (atoi gives 0 for text) becomes 1.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    const bool keep = !folder.empty();
    if (!keep) {
        // mkdtemp replaces the XXXXXX in place, so pattern then names the created folder.
        char pattern[] = "/tmp/tovaro-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        folder = pattern;
    }
    const std::string source = folder + "/source-720p.mp4";
    std::printf("making a %d s %dx%d H.264/AAC clip...\n", kSeconds, kWidth, kHeight);
    char make[1024];
    std::snprintf(make, sizeof make,
                  "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                  "testsrc2=size=%dx%d:rate=25:duration=%d -f lavfi -i "
                  "sine=frequency=440:sample_rate=44100:duration=%d -c:v libx264 -preset "
                  "veryfast -b:v 4000k -pix_fmt yuv420p -c:a aac -ac 2 '%s'",
                  kWidth, kHeight, kSeconds, kSeconds, source.c_str());
    if (!Shell(make)) return 1;

    // Starting at 1e9 s makes the first round always replace these. A round's cpu is kept only
    // along with its wall time, so the cpu ratio compares the rounds with the best wall times, not
    // the lowest cpu times.
    Times bestLib{1e9, 0}, bestCmd{1e9, 0};
    for (int round = 1; round <= rounds; ++round) {
        Times lib, cmd;
        // Each round runs the library first and ffmpeg second, overwriting the same two output
        // files; any failure ends with status 1.
        if (!ConvertWithLibrary(source, folder + "/libtranscode.mp4", &lib)) {
            std::fprintf(stderr, "libtranscode conversion failed\n");
            return 1;
        }
        if (!ConvertWithCommand(source, folder + "/ffmpeg.mp4", &cmd)) {
            std::fprintf(stderr, "ffmpeg conversion failed\n");
            return 1;
        }
        std::printf("load average %.2f on %ld cores\n", LoadAverage(),
                    sysconf(_SC_NPROCESSORS_ONLN));
        std::printf(
            "round %d: libtranscode %.2f s wall %.2f s cpu | ffmpeg %.2f s wall %.2f s cpu\n",
            round, lib.wall, lib.cpu, cmd.wall, cmd.cpu);
        if (lib.wall < bestLib.wall) bestLib = lib;
        if (cmd.wall < bestCmd.wall) bestCmd = cmd;
    }
    // For example 33 s against 30 s gives 1.100, which meets the goal; 33.3 s gives 1.110 and does
    // not.
    const double ratio = bestLib.wall / bestCmd.wall;
    std::printf(
        "best: libtranscode %.2f s, ffmpeg %.2f s; wall ratio %.3f (goal <= 1.10: %s); "
        "cpu ratio %.3f\n",
        bestLib.wall, bestCmd.wall, ratio, ratio <= 1.10 ? "met" : "NOT met",
        bestLib.cpu / bestCmd.cpu);
    if (!keep) Shell("rm -rf '" + folder + "'");
    return 0;
}
