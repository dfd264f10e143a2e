/*
 * Wraps one Qt MD5 hash object. Init and Final both reset it, so each MD5 call starts from an
 * empty digest and leaves the object ready for the next.
 */
#include "jobs/md5.h"

#include <cstring>

CMD5::CMD5() : m_hash(QCryptographicHash::Md5) {}

void CMD5::MD5Init()
{
    m_hash.reset();
}

void CMD5::MD5Update(const unsigned char* input, unsigned int len)
{
    m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(input), len));
}

void CMD5::MD5Final(unsigned char digest[16])
{
    const QByteArray result = m_hash.result();
    // The Qt MD5 result is always 16 bytes.
    std::memcpy(digest, result.constData(), 16);
    m_hash.reset();
}

int CMD5::MD5(const char* text, char* out)
{
    MD5Init();
    MD5Update(reinterpret_cast<const unsigned char*>(text),
              static_cast<unsigned int>(std::strlen(text)));
    unsigned char digest[16];
    MD5Final(digest);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // Each byte becomes two digits, high nibble first: 0x3a gives "3a".
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    out[32] = '\0';
    return 0;
}
