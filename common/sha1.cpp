/*
 * Computes SHA-1 digests incrementally: Sha1_Add gathers input into 64-byte blocks and runs the
 * compression on each full one. Sha1_Finish pads through the same path and writes the digest
 * big-endian. The hex helpers end in Sha1_Finish, so the state they are given is used up and
 * cannot be extended afterwards.
 */
#include "common/sha1.h"

#include <cstdio>
#include <cstring>

namespace {
std::uint32_t Rol(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void Compress(Sha1 &s) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; i++)
        w[i] = static_cast<std::uint32_t>(s.block[4 * i]) << 24 | s.block[4 * i + 1] << 16 | s.block[4 * i + 2] << 8 |
               s.block[4 * i + 3];
    for (int i = 16; i < 80; i++) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3], e = s.h[4];
    for (int i = 0; i < 80; i++) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        std::uint32_t t = Rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
}
}  // namespace

void Sha1_Add(Sha1 &s, const void *data, std::size_t size) {
    const auto *p = static_cast<const std::uint8_t *>(data);
    s.total += size;
    while (size > 0) {
        std::size_t take = 64 - s.fill < size ? 64 - s.fill : size;
        memcpy(s.block + s.fill, p, take);
        s.fill += take;
        p += take;
        size -= take;
        if (s.fill == 64) {
            // Compressing as soon as the block fills keeps fill below 64 between calls, which the
            // padding arithmetic relies on.
            Compress(s);
            s.fill = 0;
        }
    }
}

void Sha1_Finish(Sha1 &s, std::uint8_t out[20]) {
    // Taken before padding, because Sha1_Add also counts the pad bytes in total.
    std::uint64_t bits = s.total * 8;
    std::uint8_t pad[72] = {0x80};
    // Pads to 8 bytes short of a block end, leaving room for the length. With fill 3 it adds 53
    // bytes (3 + 53 + 8 = 64); with fill 60 it adds 60 (60 + 60 + 8 = 128), spilling into a second
    // block.
    std::size_t padLength = (s.fill < 56 ? 56 : 120) - s.fill;
    std::uint8_t length[8];
    for (int i = 0; i < 8; i++) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Sha1_Add(s, pad, padLength);
    Sha1_Add(s, length, 8);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = static_cast<std::uint8_t>(s.h[i] >> (24 - 8 * j));
}

std::string Sha1_Hex(Sha1 &s) {
    std::uint8_t digest[20];
    Sha1_Finish(s, digest);
    char out[41];
    for (int i = 0; i < 20; i++) snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return std::string(out, 40);
}

std::string Sha1_Of(const void *data, std::size_t size) {
    Sha1 s;
    Sha1_Add(s, data, size);
    return Sha1_Hex(s);
}
