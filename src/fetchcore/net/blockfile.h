#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace System {
namespace Net {

// The target file of one block download. Small chunks are gathered in a 64 KiB buffer; a chunk
// of at least 16 KiB goes to the file directly, without a copy. Bytes are written at their
// offsets with pwrite. A byte counts as stored only once the kernel accepted it: Stored() never
// includes buffered bytes or bytes of a failed write, so whatever is counted from it is in the
// file. Used by one thread at a time; not copyable.
class BlockFile {
public:
    BlockFile() = default;
    ~BlockFile();  // closes without flushing: what is still buffered was never counted

    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // Opens the file for writing: keepContent keeps an existing file as it is (a ranged block
    // writes into a file set up at its final size), else the file is created empty. A symbolic
    // link is not followed. False with Error() set when it cannot be opened.
    bool Open(const std::string& path, bool keepContent);
    bool IsOpen() const { return m_nFd >= 0; }

    // Next bytes go to offset; buffered bytes are dropped (they were never stored or counted).
    void Seek(int64_t offset);

    // Appends the chunk at the current position. False on a write error (Error() set; the
    // buffered bytes are dropped and the position falls back to Stored()).
    bool Write(const char* data, size_t length);
    // Writes the buffered bytes. False on a write error, as above.
    bool Flush();
    // Flushes and closes. False when the flush or the close failed; the file is closed anyway.
    bool Close();

    // End of the bytes the kernel accepted, counted from the last Seek: every byte from that
    // offset up to here is in the file.
    int64_t Stored() const { return m_nStored; }
    // Bytes waiting in the buffer (not stored, not counted).
    size_t Buffered() const { return m_nBuffered; }
    // errno of the last failure; 0 when none.
    int Error() const { return m_nError; }

    static const size_t kBufferSize = 64 * 1024;
    static const size_t kDirectWriteSize = 16 * 1024;  // chunks this large skip the buffer

private:
    bool WriteOut(const char* data, size_t length);

    int m_nFd = -1;
    int64_t m_nStored = 0;  // file offset up to which the bytes are written
    char* m_pBuffer = nullptr;
    size_t m_nBuffered = 0;  // bytes waiting in m_pBuffer for offset m_nStored
    int m_nError = 0;
};

}  // namespace Net
}  // namespace System
