#pragma once
// A full disk for the test's own process: RLIMIT_FSIZE makes every write past the limit fail
// (EFBIG) as a full file system would, with the ordinary file layer underneath. The fixture
// server is another process and keeps writing freely.

#include <signal.h>
#include <sys/resource.h>

namespace testnet {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Past the limit the kernel also sends SIGXFSZ, which would end the process.
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        struct rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_previous;
    sighandler_t m_previousHandler;
};

}  // namespace testnet
