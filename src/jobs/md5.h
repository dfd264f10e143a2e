#pragma once
// MD5 message digest (RFC 1321) over Qt's implementation.

#include <QCryptographicHash>

class CMD5 {
public:
    CMD5();

    // Starts a new digest, as after construction.
    void MD5Init();
    void MD5Update(const unsigned char* input, unsigned int len);
    // Writes the 16 digest bytes and starts a new digest.
    void MD5Final(unsigned char digest[16]);

    // Digests the bytes of text up to its terminating NUL and writes 32 lower-case hexadecimal
    // digits and a NUL into out, which must hold at least 33 bytes. Returns 0.
    int MD5(const char* text, char* out);

private:
    QCryptographicHash m_hash;
};
