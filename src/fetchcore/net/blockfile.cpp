#include "fetchcore/net/blockfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "fetchcore/support/sysutility.h"

namespace System {
namespace Net {

BlockFile::~BlockFile()
{
    if (m_nFd >= 0) ::close(m_nFd);
    delete[] m_pBuffer;
}

bool BlockFile::Open(const std::string& path, bool keepContent)
{
    // A whole body starts a new file rather than truncating the old one, whose bytes may also
    // be the user's copy under another name (sysutility::DetachFromOtherNames).
    if (!keepContent && sysutility::RemoveRegularFile(path) != 1) {
        m_nError = errno;
        return false;
    }
    const int flags =
        O_WRONLY | O_CREAT | (keepContent ? 0 : O_TRUNC) | sysutility::kEngineOpenFlags;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        m_nError = errno;
        return false;
    }
    if (m_nFd >= 0) ::close(m_nFd);
    m_nFd = fd;
    if (m_pBuffer == nullptr) m_pBuffer = new char[kBufferSize];
    m_nBuffered = 0;
    m_nStored = 0;
    m_nError = 0;
    return true;
}

void BlockFile::Seek(int64_t offset)
{
    m_nBuffered = 0;
    m_nStored = offset;
}

bool BlockFile::WriteOut(const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(m_nFd, data, length, static_cast<off_t>(m_nStored));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_nError = n < 0 ? errno : EIO;
            return false;
        }
        m_nStored += n;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool BlockFile::Flush()
{
    if (m_nBuffered == 0) return true;
    const size_t pending = m_nBuffered;
    m_nBuffered = 0;
    return WriteOut(m_pBuffer, pending);
}

bool BlockFile::Write(const char* data, size_t length)
{
    if (m_nFd < 0) {
        m_nError = EBADF;
        return false;
    }
    // A chunk of a fast transfer (libcurl hands them over in pieces of 16 KiB) goes to the
    // file as it is: one more write costs less than copying it into the buffer first. Only
    // small chunks are gathered.
    if (length >= kDirectWriteSize) return Flush() && WriteOut(data, length);
    if (m_nBuffered + length > kBufferSize && !Flush()) return false;
    std::memcpy(m_pBuffer + m_nBuffered, data, length);
    m_nBuffered += length;
    return true;
}

bool BlockFile::Close()
{
    if (m_nFd < 0) return true;
    bool ok = Flush();
    if (::close(m_nFd) != 0 && ok) {
        m_nError = errno;
        ok = false;
    }
    m_nFd = -1;
    return ok;
}

}  // namespace Net
}  // namespace System
