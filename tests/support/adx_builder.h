// Synthetic ADX files for tests, benchmarks and fuzz seeds: a 64-byte header (version 3 or 4
// with its loop block) followed by frames the caller builds.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

struct AdxSpec {
    int channels = 1;
    uint32_t rate = 44100;
    uint32_t total = 64;
    uint16_t cutoff = 0;
    int version = 3;
    uint16_t dataField = 60;  // first frame at this + 4
    uint8_t flags = 0;
    uint32_t loopOn = 0, loopStart = 0, loopEnd = 0;
};

inline void AdxPutBe(std::string &s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

// One 18-byte frame: the scale field, then up to 32 signed 4-bit values (the rest 0).
inline std::string AdxFrame(uint16_t scale, std::initializer_list<int> nibbles) {
    std::string f(18, '\0');
    AdxPutBe(f, 0, scale, 2);
    int i = 0;
    for (int n : nibbles) {
        uint8_t v = static_cast<uint8_t>(n & 0xF);
        f[2 + i / 2] = static_cast<char>(static_cast<uint8_t>(f[2 + i / 2]) | (i & 1 ? v : v << 4));
        i++;
    }
    return f;
}

inline std::string AdxBuild(const AdxSpec &a, const std::string &frames) {
    std::string s(a.dataField + 4u > 64u ? a.dataField + 4u : 64u, '\0');
    s[0] = static_cast<char>(0x80);
    AdxPutBe(s, 2, a.dataField, 2);
    s[4] = 3;
    s[5] = 18;
    s[6] = 4;
    s[7] = static_cast<char>(a.channels);
    AdxPutBe(s, 8, a.rate, 4);
    AdxPutBe(s, 12, a.total, 4);
    AdxPutBe(s, 16, a.cutoff, 2);
    s[18] = static_cast<char>(a.version);
    s[19] = static_cast<char>(a.flags);
    size_t base = a.version == 4 ? 32 : 20;
    AdxPutBe(s, base + 4, a.loopOn, 4);
    AdxPutBe(s, base + 8, a.loopStart, 4);
    AdxPutBe(s, base + 16, a.loopEnd, 4);
    return s + frames;
}
