// A stage-change burst file for tests and fuzz seeds: a pack whose entry 1 is the camera animation
// (a flight in to the burst's centre), entry 2 the burst model and entry 3 a texture file.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_stage/eft_burst.h"
#include "port/core/types.h"
#include "eft_files.h"

namespace burst_file {
inline void Put16(std::vector<u8> &b, size_t at, s16 v) { memcpy(&b[at], &v, 2); }
inline void Put32(std::vector<u8> &b, size_t at, u32 v) { memcpy(&b[at], &v, 4); }
inline void PutF(std::vector<u8> &b, size_t at, float v) { memcpy(&b[at], &v, 4); }

// The burst model: one glowing group of two triangles, a 40-unit square at z -50 (scale 10 over
// vertices of +-2, -5), its texture without pixels. badVertex: the second triangle names vertex 100.
inline std::vector<u8> Model(bool badVertex) {
    std::vector<u8> m(224, 0);
    Put32(m, 4, 1);    // groups
    Put32(m, 8, 32);   // at 32
    Put32(m, 12, 1);   // textures
    Put32(m, 16, 64);  // at 64
    Put32(m, 32, kEftBurstGroupGlow);
    Put32(m, 36, 0);
    Put32(m, 40, 128);  // verts
    Put32(m, 44, 152);  // tris
    PutF(m, 48, 10.0f);
    Put16(m, 52, 2);
    const s16 v[4][3] = {{-8192, -8192, -20480}, {8192, -8192, -20480}, {-8192, 8192, -20480}, {8192, 8192, -20480}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) Put16(m, 128 + 6 * i + 2 * k, v[i][k]);
    const s16 tri[2][3] = {{0, 1, 2}, {1, 3, static_cast<s16>(badVertex ? 100 : 2)}};
    for (int t = 0; t < 2; t++) {
        const size_t at = 152 + 30 * t;
        for (int k = 0; k < 3; k++) {
            Put16(m, at + 2 * k, tri[t][k]);
            Put16(m, at + 6 + 4 * k, static_cast<s16>(k == 1 ? 4096 : 0));
            Put16(m, at + 8 + 4 * k, static_cast<s16>(k == 2 ? 4096 : 0));
            for (int c = 0; c < 4; c++) m[at + 18 + 4 * k + c] = static_cast<u8>(c == 3 ? 128 : 60 + 40 * c);
        }
    }
    return m;
}

// The camera animation (offsets unrelocated): looking along +z with no turn, it flies in from
// z -450 to -250 (the centre 200 ahead) over the burst's first 30 frames (time runs 2 a frame),
// then drifts to -150 by its end at 300. One channel drives the position's z; the rest is the
// default pose.
constexpr float kCamStartZ = -450.0f, kCamFrame30Z = -250.0f, kCamEndZ = -150.0f, kCamLength = 300.0f;
constexpr u32 kCamChannels = 48, kCamKeys = kCamChannels + 16, kCamDefaults = kCamKeys + 3 * 32,
              kCamBytes = kCamDefaults + 32;
inline std::vector<u8> Camera() {
    std::vector<u8> c(kCamBytes, 0);
    Put32(c, 4, 1);  // offsets still to relocate
    Put32(c, 8, kCamChannels);
    Put32(c, 12, 1);
    PutF(c, 20, kCamLength);
    Put32(c, 24, kCamDefaults);
    Put32(c, 32, 1);  // version
    Put32(c, kCamChannels, 2);  // pose value 2: the position's z
    Put32(c, kCamChannels + 4, kCamKeys);
    Put32(c, kCamChannels + 8, 3);
    const float keys[3][2] = {{0.0f, kCamStartZ}, {60.0f, kCamFrame30Z}, {kCamLength, kCamEndZ}};
    for (size_t k = 0; k < 3; k++) {
        PutF(c, kCamKeys + 32 * k + 4, keys[k][0]);
        PutF(c, kCamKeys + 32 * k + 8, keys[k][1]);
    }
    PutF(c, kCamDefaults + 8, kCamStartZ);
    return c;
}

// Where the model (entry 2) starts in the pack.
constexpr u32 kModelAt = 32 + kCamBytes;

// The pack: entry 1 the camera, 2 the model, 3 a texture file of `images` images.
inline std::vector<u8> Pack(bool badVertex = false, u32 images = 7) {
    const std::vector<u8> cam = Camera();
    const std::vector<u8> model = Model(badVertex);
    const std::vector<u8> tex =
        EftTexFile(images, [](u32 k, u32 x, u32 y) { return (x + y + k) & 7; },
                   [](u32 k, u32 i) { return 0x80000000u | (0x30u * (k + 1) & 0xFF) << (8 * (i % 3)) | 0x202020u; });
    std::vector<u8> f(32, 0);
    f.insert(f.end(), cam.begin(), cam.end());
    const u32 at2 = kModelAt, at3 = at2 + static_cast<u32>(model.size());
    f.insert(f.end(), model.begin(), model.end());
    f.insert(f.end(), tex.begin(), tex.end());
    while (f.size() % 16) f.push_back(0);
    const u32 ofs[6] = {32, 32, at2, at3, static_cast<u32>(f.size()), static_cast<u32>(f.size())};
    Put32(f, 0, 5);
    for (int i = 0; i < 6; i++) Put32(f, 4 + 4 * i, ofs[i]);
    return f;
}

}  // namespace burst_file
