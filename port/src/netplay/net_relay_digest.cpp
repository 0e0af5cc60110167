// HMAC-SHA1 and MD5 for the relay's long-term credentials: MD5 makes the key, HMAC-SHA1
// signs each request and checks each signed answer.
#include <cstring>

#include "common/sha1.h"
#include "netplay/net_relay_internal.h"

namespace {
// Computes the digests the relay login needs, all from whole messages in memory and with no state
// kept between calls. RelayDigest_Md5 cuts its input into 64-byte blocks, pads the tail and runs
// each through Md5Block, which mixes it into four chained words. RelayDigest_HmacSha1 runs the
// shared SHA-1 twice over the padded key, and uses RelayDigest_Sha1 to shorten a long key. The
// rotation here needs n from 1 to 31, as a shift by 32 is undefined; the MD5 shift table keeps to
// that.
u32 Rol(u32 x, int n) { return (x << n) | (x >> (32 - n)); }

u32 LoadLe(const u8 *p) {
    return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
}

// MD5 (RFC 1321).
constexpr int kMd5Shift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                               14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                               4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
constexpr u32 kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Md5Block(u32 h[4], const u8 *p) {
    u32 m[16];
    for (int i = 0; i < 16; i++) m[i] = LoadLe(p + 4 * i);
    u32 a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; i++) {
        u32 f;
        int g;
        // Each group of 16 steps has its own mixing function and reads the 16 words in its own
        // order: steps 16, 17 and 18 take words 1, 6 and 11.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const u32 t = d;
        d = c;
        c = b;
        b = b + Rol(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
        a = t;
    }
    // Adding to the old values chains the blocks, so their order matters.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}
}  // namespace

void RelayDigest_Sha1(const void *msg, size_t len, u8 out[20]) {
    Sha1 s;
    Sha1_Add(s, msg, len);
    Sha1_Finish(s, out);
}

void RelayDigest_HmacSha1(const u8 *key, size_t keyLen, const void *msg, size_t len, u8 out[20]) {
    u8 k[64] = {};
    // A key over 64 bytes is replaced by its 20-byte hash; the zeros after it fill the block. The
    // relay's 16-byte key is copied as it is.
    if (keyLen > sizeof k) RelayDigest_Sha1(key, keyLen, k);
    else if (keyLen) memcpy(k, key, keyLen);
    u8 pad[64];
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x36;
    Sha1 s;
    Sha1_Add(s, pad, sizeof pad);
    Sha1_Add(s, msg, len);
    u8 inner[20];
    Sha1_Finish(s, inner);
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x5C;
    // The first hash is finished, so the outer one needs a fresh state.
    s = Sha1{};
    Sha1_Add(s, pad, sizeof pad);
    Sha1_Add(s, inner, sizeof inner);
    Sha1_Finish(s, out);
}

void RelayDigest_Md5(const void *msg, size_t len, u8 out[16]) {
    u32 h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    const u8 *p = static_cast<const u8 *>(msg);
    size_t left = len;
    for (; left >= 64; left -= 64, p += 64) Md5Block(h, p);
    // The tail, the 0x80 byte, zeros and the bit count fill one or two last blocks.
    u8 last[128] = {};
    if (left) memcpy(last, p, left);  // an empty message may come as a null pointer
    last[left] = 0x80;
    // The 0x80 byte and the 8-byte count need nine bytes: a tail of 55 just fills one block, and
    // 56 needs a second.
    const int blocks = left < 56 ? 1 : 2;
    const u64 bits = static_cast<u64>(len) * 8;
    // MD5 stores the count low byte first: 3 bytes of input are 24 bits, so byte 56 is 0x18 and
    // the rest zero.
    for (int i = 0; i < 8; i++) last[blocks * 64 - 8 + i] = static_cast<u8>(bits >> (8 * i));
    for (int b = 0; b < blocks; b++) Md5Block(h, last + 64 * b);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = static_cast<u8>(h[i] >> (8 * j));
}
