#include "tovaro-get/pagemode.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "fetchcore/download_inf.h"
#include "formats/profilelist.h"
#include "jobs/down.h"
#include "platform/appinfo.h"
#include "tovaro-get/signalwatcher.h"
#include "transcode/convert.h"

namespace {

// What the callback learns, read by the main thread.
struct Progress {
    std::mutex lock;  // guards every field below, and standard output and error
    std::condition_variable changed;
    bool bEvents = false;
    bool bInfoOnly = false;
    std::set<std::string> keys;         // the tasks of this run
    std::map<std::string, int> finals;  // key -> final code
    struct Shown {
        double dTotal = 0;  // bytes
        double dPercent = 0;
        double dSpeed = 0;  // bytes per second
        bool bProgress = false;
    };
    std::map<std::string, Shown> shown;  // the progress line's values per key
    std::vector<std::string> toStop;     // ended with -1: the main thread frees their slots
    bool bStopped = false;               // SIGINT or SIGTERM

    // With --profile: downloads to convert, as the app hands them over on code 4.
    bool bConvert = false;
    std::vector<std::string> toConvert;     // downloaded: the main thread starts their conversion
    std::deque<std::string> waitConvert;    // refused while four runs were active
    std::map<int, std::string> converting;  // work id -> key
    std::map<int, int> endedEarly;  // work id -> 0 or the failure's code, before it was listed
    std::map<std::string, bool> converted;       // key -> the conversion succeeded
    std::map<std::string, std::string> outputs;  // key -> the converted file
    bool bConvertLine = false;                   // a conversion progress line is showing
};

std::string HumanSize(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

bool IsFinal(int code, bool infoOnly)
{
    if (code == DOWNLOAD_STATE_NONE || code == DOWNLOAD_STATE_DOWNLOAD_FAIL ||
        code == DOWNLOAD_STATE_PARSE_FAIL)
        return true;
    if (infoOnly)
        return code == DOWNLOAD_STATE_THUMBNAIL_SUCCESS || code == DOWNLOAD_STATE_THUMBNAIL_FAIL;
    return code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
}

// One line per event must stay one line.
std::string OneLine(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

int OnEvent(void* owner, const char* key, int code, const void* payload)
{
    auto* progress = static_cast<Progress*>(owner);
    const auto* p = static_cast<const tagStatePayload*>(payload);
    const double value = p ? p->dValue : 0;
    const std::string text = OneLine(p ? p->szText : nullptr);
    std::lock_guard<std::mutex> guard(progress->lock);
    const bool final = progress->keys.count(key) && !progress->finals.count(key) &&
                       IsFinal(code, progress->bInfoOnly);
    if (progress->bEvents) {
        std::printf("%s\t%d\t%.17g\t%s\n", key, code, value, text.c_str());
        std::fflush(stdout);
    } else {
        Progress::Shown& shown = progress->shown[key];
        if (code == DOWNLOAD_STATE_TITLE) std::fprintf(stderr, "%s\n", text.c_str());
        if (code == DOWNLOAD_STATE_FILE_SIZE) shown.dTotal = value;
        if (code == DOWNLOAD_STATE_PROGRESS) shown.dPercent = value;
        if (code == DOWNLOAD_STATE_SPEED) shown.dSpeed = value;
        if (code == DOWNLOAD_STATE_PROGRESS || code == DOWNLOAD_STATE_SPEED) {
            std::fprintf(stderr, "\r%6.2f%%  %s  %s/s   ", shown.dPercent,
                         HumanSize(shown.dTotal).c_str(), HumanSize(shown.dSpeed).c_str());
            shown.bProgress = true;
        }
        if (final) {
            if (shown.bProgress) std::fputc('\n', stderr);
            if (code == (progress->bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS
                                             : DOWNLOAD_STATE_DOWNLOAD_SUCCESS))
                std::fprintf(stderr, "%s\n", text.c_str());
            else
                std::fprintf(stderr, "tovaro-get: failed (code %d)\n", code);
        }
        std::fflush(stderr);
    }
    if (final) {
        progress->finals[key] = code;
        if (code == DOWNLOAD_STATE_NONE) progress->toStop.push_back(key);
        if (code == DOWNLOAD_STATE_DOWNLOAD_SUCCESS && progress->bConvert)
            progress->toConvert.push_back(key);
    }
    progress->changed.notify_all();
    return 0;
}

// Records and prints the end of a task's conversion. Called with the progress lock held.
void ConversionEnded(Progress& progress, const std::string& key, bool finished, int code)
{
    const std::string& output = progress.outputs[key];
    progress.converted[key] = finished;
    if (progress.bConvertLine) std::fputc('\n', stderr);
    progress.bConvertLine = false;
    if (finished)
        std::fprintf(stderr, "%s\n", output.c_str());
    else
        std::fprintf(stderr, "tovaro-get: conversion to %s failed:%s\n", output.c_str(),
                     MdesGetErrorText(code));
    progress.changed.notify_all();
}

// The converter's progress callback, on a media engine thread; user is the Progress.
int OnConvertProgress(tagTMdesProgInfo* info, void* user)
{
    auto* progress = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> guard(progress->lock);
    const bool finished = info->nProgress == 10000 && info->llTimeLeft == 0;
    const bool ended = finished || info->llTimeLeft < 0;
    const int code = finished ? 0 : static_cast<int>(info->llTimeLeft);
    auto it = progress->converting.find(info->nWorkID);
    if (it == progress->converting.end()) {
        // A run may end before its start has been recorded; the start then picks this up.
        if (ended) progress->endedEarly[info->nWorkID] = code;
        return 0;
    }
    const std::string key = it->second;
    if (ended) {
        progress->converting.erase(it);
        ConversionEnded(*progress, key, finished, code);
    } else if (!progress->bEvents) {
        std::fprintf(stderr, "\rconverting %6.2f%%, %lld s left   ", info->nProgress / 100.0,
                     static_cast<long long>(info->llTimeLeft / 1000));
        std::fflush(stderr);
        progress->bConvertLine = true;
    }
    return 0;
}

// Hands a downloaded task to the converter as the app does on code 4. Called with the progress
// lock held; releases it around the calls into CDown and the converter (CDown relays its
// events with its own lock held, and those events take the progress lock).
void StartConversion(Progress& progress, std::unique_lock<std::mutex>& lock, CDown& down,
                     CConvert& convert, const std::string& key)
{
    const QString qkey = QString::fromStdString(key);
    lock.unlock();
    tagConvertInfo info;
    const bool have = down.getConvertInfo(qkey, &info);
    int fileId = -1, workId = -1;
    const int r = have ? convert.ConvertVideo(&info, fileId, workId) : -MDES_ERR_INVALID_PARAM;
    if (r >= 0 && r != CONVERT_NOTHING_TO_DO)
        down.ReNameSaveAsFileName(qkey, info.strDstFile, info.desc.fileTypeExt);
    lock.lock();

    progress.outputs[key] = info.strDstFile.toLocal8Bit().toStdString();
    if (r == CONVERT_NOTHING_TO_DO) {
        progress.converted[key] = true;
        std::fprintf(stderr, "already in the profile's format: %s\n",
                     info.strSrcFile.toLocal8Bit().constData());
    } else if (r == -MDES_ERR_OVER_MAX_RUN) {
        progress.waitConvert.push_back(key);
    } else if (r < 0) {
        ConversionEnded(progress, key, false, r);
    } else if (progress.endedEarly.count(workId)) {
        const int code = progress.endedEarly[workId];
        progress.endedEarly.erase(workId);
        ConversionEnded(progress, key, code == 0, code);
    } else {
        progress.converting[workId] = key;
    }
}

bool ParseProxy(const std::string& text, tagProxyParam& proxy)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = text.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535 || host.size() >= sizeof proxy.szHost)
        return false;
    proxy = tagProxyParam{};
    proxy.nProxyType = 0;  // HTTP proxy
    proxy.nPort = static_cast<int32_t>(port);
    std::snprintf(proxy.szHost, sizeof proxy.szHost, "%s", host.c_str());
    return true;
}

}  // namespace

int RunPageMode(const Options& options)
{
    Profile_Desc profile;
    if (!options.strProfile.empty()) {
        CProfileList profiles;
        profiles.Load(CProfileList::DefaultPath());
        const tagProfileEntry* entry =
            profiles.find(QString::fromLocal8Bit(options.strProfile.c_str()));
        if (!entry) {
            std::fprintf(stderr, "tovaro-get: unknown profile %s (see --list-profiles)\n",
                         options.strProfile.c_str());
            return EXIT_USAGE;
        }
        profile = entry->desc;
    }
    const bool convert = !options.strProfile.empty() && !options.bInfoOnly;
    tagProxyParam proxy{};
    if (!options.strProxy.empty() && !ParseProxy(options.strProxy, proxy)) {
        std::fprintf(stderr, "tovaro-get: --proxy needs HOST:PORT\n");
        return EXIT_USAGE;
    }
    const QString data = QString::fromLocal8Bit(
        options.strDataDir.empty() ? DefaultDataDir().c_str() : options.strDataDir.c_str());
    // Without --save-to the downloads stay in the data folder and nothing is copied.
    const bool copy = !options.strSaveTo.empty();
    const QString saveTo =
        copy ? QFileInfo(QString::fromLocal8Bit(options.strSaveTo.c_str())).absoluteFilePath()
             : data;
    for (const QString& folder : {data, saveTo}) {
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "tovaro-get: cannot create %s\n",
                         folder.toLocal8Bit().constData());
            return EXIT_SOME_FAILED;
        }
    }
    const QString history =
        options.strHistory.empty()
            ? QString()
            : QFileInfo(QString::fromLocal8Bit(options.strHistory.c_str())).absoluteFilePath();

    Progress progress;
    progress.bEvents = options.bEvents;
    progress.bInfoOnly = options.bInfoOnly;
    progress.bConvert = convert;
    // Before any engine thread exists, so that they all inherit the blocked signals.
    SignalWatcher watcher([&progress] {
        std::lock_guard<std::mutex> guard(progress.lock);
        progress.bStopped = true;
        progress.changed.notify_all();
    });

    // The converter's timeline outlives the converter's runs: it is released (which ends them
    // and waits for their threads) before the CConvert they report to goes away.
    void* timeline = convert ? CConvertInit(AppId().toLocal8Bit().constData(), -1) : nullptr;
    CConvert converter(timeline, &progress, &OnConvertProgress);

    tagDownInfo info;
    info.pfnStateCallback = &OnEvent;
    info.strHistoryFile = history;
    info.strDataPath = data;
    info.nMaxDownload = options.nMax;
    CDown down(&info, &progress);
    if (!options.strProxy.empty()) down.setProxyInfo(&proxy);
    if (!history.isEmpty() && QFileInfo::exists(history)) down.LoadFromFile(history);

    std::vector<QString> urls;
    {
        std::lock_guard<std::mutex> guard(progress.lock);
        for (const std::string& url : options.urls) {
            const QString address = QString::fromLocal8Bit(url.c_str());
            // The same address twice is one task.
            if (progress.keys.insert(CDown::GetURLToMD5(address).toStdString()).second)
                urls.push_back(address);
        }
    }
    for (const QString& url : urls) {
        {
            std::lock_guard<std::mutex> guard(progress.lock);
            if (progress.bStopped) break;
        }
        // With a profile the task is converted, not copied in its original format.
        down.DoDownVideo(url, saveTo, options.strProfile.empty() ? nullptr : &profile,
                         options.bInfoOnly ? -1 : 1, copy && options.strProfile.empty());
    }

    std::unique_lock<std::mutex> lock(progress.lock);
    for (;;) {
        progress.changed.wait(lock, [&] {
            const bool canConvert = !progress.waitConvert.empty() && progress.converting.size() < 4;
            return progress.bStopped || !progress.toStop.empty() || !progress.toConvert.empty() ||
                   canConvert ||
                   (progress.finals.size() == progress.keys.size() && progress.converting.empty() &&
                    progress.waitConvert.empty());
        });
        if (progress.bStopped) break;
        if (!progress.toConvert.empty() || !progress.waitConvert.empty()) {
            // Refused ones are tried again first, oldest first, as long as runs free up.
            std::vector<std::string> keys;
            while (!progress.waitConvert.empty() && progress.converting.size() < 4) {
                keys.push_back(progress.waitConvert.front());
                progress.waitConvert.pop_front();
            }
            keys.insert(keys.end(), progress.toConvert.begin(), progress.toConvert.end());
            progress.toConvert.clear();
            for (const std::string& key : keys)
                StartConversion(progress, lock, down, converter, key);
            if (!keys.empty()) continue;
        }
        if (!progress.toStop.empty()) {
            // A task that produced nothing keeps its slot in CDown until it is stopped.
            std::vector<std::string> keys;
            keys.swap(progress.toStop);
            lock.unlock();
            for (const std::string& key : keys) down.Stop(QString::fromStdString(key), false);
            lock.lock();
            continue;
        }
        break;
    }
    const bool stopped = progress.bStopped;
    lock.unlock();

    // Conversions still running (only after a stop) are abandoned.
    CConvertUnInit(timeline);

    if (stopped) {
        // Waiting keys leave the queue first, so that freeing a slot starts nothing; running
        // requests are destroyed before StopAll returns, their resume rows kept.
        for (const QString& key : down.waitingKeys()) down.StopAll(key, false);
        for (const QString& key : down.runningKeys()) down.StopAll(key, true);
    }
    down.AutoSaveXmlFile();

    lock.lock();
    if (stopped && !options.bEvents) std::fprintf(stderr, "\ntovaro-get: interrupted\n");
    if (stopped || progress.finals.size() != progress.keys.size()) return EXIT_SOME_FAILED;
    const int wanted =
        options.bInfoOnly ? DOWNLOAD_STATE_THUMBNAIL_SUCCESS : DOWNLOAD_STATE_DOWNLOAD_SUCCESS;
    for (const auto& entry : progress.finals)
        if (entry.second != wanted) return EXIT_SOME_FAILED;
    if (convert) {
        for (const std::string& key : progress.keys) {
            auto it = progress.converted.find(key);
            if (it == progress.converted.end() || !it->second) return EXIT_SOME_FAILED;
        }
    }
    return EXIT_ALL_DONE;
}

#if defined(__SANITIZE_THREAD__)
// Thread-sanitizer builds only: Qt is not built with the sanitizer, so the locks inside the
// thread pool that releases CDown's requests are invisible to it, and the pool's own
// bookkeeping looks like a race. Reports of calls made from within libQt6Core are dropped.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n";
}
#endif
