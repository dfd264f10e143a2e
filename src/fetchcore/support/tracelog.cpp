#include "fetchcore/support/tracelog.h"

#include <cstdarg>
#include <ctime>
#include <utility>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include "fetchcore/support/sysutility.h"

const char* const LOG_NAME = "videodownload";
const char* const LOG_CONFIG_FILE = "videodownload.config";

namespace TraceLog {

TraceLog::TraceLog(std::string name, std::string configFile)
    : m_strName(std::move(name)), m_strConfigFile(std::move(configFile))
{
}

TraceLog::~TraceLog()
{
    Close();
}

bool TraceLog::Open(const std::string& path)
{
    FILE* file = stderr;
    const bool own = !path.empty() && path != "-";
    if (own) {
        file = std::fopen(path.c_str(), "ae");
        if (file == nullptr) return false;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_bOwnFile && m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = file;
    m_bOwnFile = own;
    m_bEnabled = true;
    return true;
}

void TraceLog::Close()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bEnabled = false;
    if (m_bOwnFile && m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOwnFile = false;
}

void TraceLog::Write(const char* format, ...)
{
    if (!m_bEnabled) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    struct timeval now;
    ::gettimeofday(&now, nullptr);
    struct tm local;
    ::localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    const long thread = static_cast<long>(::syscall(SYS_gettid));

    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_pFile == nullptr) return;
    std::fprintf(m_pFile, "%s.%03ld [%ld] %s\n", stamp, static_cast<long>(now.tv_usec / 1000),
                 thread, text);
    std::fflush(m_pFile);
}

std::string LoggedUrl(const std::string& url)
{
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const auto hostStart = scheme + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    const auto at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    if (at == std::string::npos || at < hostStart) return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

}  // namespace TraceLog

TraceLog::TraceLog myLog(LOG_NAME, sysutility::GetCurrentPath(true) + LOG_CONFIG_FILE);
