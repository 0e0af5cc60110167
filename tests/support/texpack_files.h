// Texture-pack files made in memory for tests, fuzz seeds and the benchmark: DDS headers with
// their levels, PNG pictures and ZIP archives of stored members.
#pragma once
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/base_data.h"
#include "port/core/types.h"

// The PNG writer of the system's stb library (declared only in its implementation part).
extern "C" unsigned char *stbi_write_png_to_mem(const unsigned char *pixels, int stride, int x, int y, int n, int *len);

using TpBytes = std::string;

inline void TpPut(TpBytes &s, u64 v, int n) {
    for (int i = 0; i < n; i++) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void TpPutAt(TpBytes &s, size_t at, u32 v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A DDS file: 128-byte header, then `data` (the levels as the file holds them). fourcc null:
// 32-bit texels with the given red mask.
inline TpBytes TpDds(u32 w, u32 h, u32 mips, const char *fourcc, u32 redMask, const TpBytes &data) {
    TpBytes s = "DDS ";
    s.resize(128, '\0');
    TpPutAt(s, 4, 124);
    TpPutAt(s, 12, h);
    TpPutAt(s, 16, w);
    TpPutAt(s, 28, mips);
    TpPutAt(s, 76, 32);
    if (fourcc) {
        TpPutAt(s, 80, 4);
        s.replace(84, 4, fourcc, 4);
    } else {
        TpPutAt(s, 80, 0x41);
        TpPutAt(s, 88, 32);
        TpPutAt(s, 92, redMask);
    }
    return s + data;
}

// A PNG of `w` x `h` RGBA8 pixels.
inline TpBytes TpPng(int w, int h, const u8 *rgba) {
    int len = 0;
    unsigned char *p = stbi_write_png_to_mem(rgba, w * 4, w, h, 4, &len);
    TpBytes s(reinterpret_cast<const char *>(p), static_cast<size_t>(len));
    free(p);
    return s;
}

// A ZIP archive of stored members (name, bytes); flags per member (bit 0: encrypted).
struct TpMember {
    std::string name;
    TpBytes bytes;
    u16 flags = 0;
};
inline TpBytes TpZip(const std::vector<TpMember> &members) {
    TpBytes out, dir;
    for (const TpMember &m : members) {
        u32 crc = Crc32(0, m.bytes.data(), m.bytes.size());
        u32 at = static_cast<u32>(out.size());
        TpPut(out, 0x04034b50, 4);
        TpPut(out, 20, 2);
        TpPut(out, m.flags, 2);
        TpPut(out, 0, 2);  // stored
        TpPut(out, 0, 4);  // time, date
        TpPut(out, crc, 4);
        TpPut(out, m.bytes.size(), 4);
        TpPut(out, m.bytes.size(), 4);
        TpPut(out, m.name.size(), 2);
        TpPut(out, 0, 2);
        out += m.name + m.bytes;
        TpPut(dir, 0x02014b50, 4);
        TpPut(dir, 20, 2);
        TpPut(dir, 20, 2);
        TpPut(dir, m.flags, 2);
        TpPut(dir, 0, 2);
        TpPut(dir, 0, 4);
        TpPut(dir, crc, 4);
        TpPut(dir, m.bytes.size(), 4);
        TpPut(dir, m.bytes.size(), 4);
        TpPut(dir, m.name.size(), 2);
        TpPut(dir, 0, 2);
        TpPut(dir, 0, 2);
        TpPut(dir, 0, 2);
        TpPut(dir, 0, 2);
        TpPut(dir, 0, 4);
        TpPut(dir, at, 4);
        dir += m.name;
    }
    u32 dirAt = static_cast<u32>(out.size());
    out += dir;
    TpPut(out, 0x06054b50, 4);
    TpPut(out, 0, 4);
    TpPut(out, members.size(), 2);
    TpPut(out, members.size(), 2);
    TpPut(out, dir.size(), 4);
    TpPut(out, dirAt, 4);
    TpPut(out, 0, 2);
    return out;
}
