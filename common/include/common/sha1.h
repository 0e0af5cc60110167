// SHA-1 (FIPS 180-4): the disc's programs and index file, and the relay's request signatures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct Sha1 {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::uint8_t block[64] = {};
    std::uint64_t total = 0;
    std::uint64_t fill = 0;
};

void Sha1_Add(Sha1 &s, const void *data, std::size_t size);
// Pads and finishes into the 20-byte digest; the state is spent.
void Sha1_Finish(Sha1 &s, std::uint8_t out[20]);
// Pads, finishes and returns 40 lower-case hex characters; the state is spent.
std::string Sha1_Hex(Sha1 &s);
// The digest of one buffer.
std::string Sha1_Of(const void *data, std::size_t size);
