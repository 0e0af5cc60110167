// Content processing of new textures: the two-tone "anime" shading of the fighters' textures.
// Each row is widened (so the band edge is smooth on small textures), then every texel is pulled
// toward the row's lit colour or a cool shadow colour by its brightness.
#include "gs_newtex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Recolours a texture one row at a time, with no row affecting another. A row's darkest and
// brightest texels give it a shadow and a light colour; the row is then resampled at the output
// width, and each texel moves toward a mix of the two chosen by its brightness. Alpha is
// interpolated but not shaded.
constexpr float kShadeMix = 0.38f, kBandLo = 0.36f, kBandHi = 0.6f;
constexpr float kShadowContrast = 1.15f, kLightContrast = 1.12f;
constexpr float kTint[3] = {0.84f, 0.84f, 1.10f};

float Bright(u32 c) {
    return 0.3f * static_cast<float>(c & 0xFF) + 0.59f * static_cast<float>(c >> 8 & 0xFF) +
           0.11f * static_cast<float>(c >> 16 & 0xFF);
}
int Ch(u32 c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); }
}  // namespace

u32 *GsNewTex_Toon(const u32 *px, u32 tw, u32 th, int shading, u32 *outW) {
    u32 W = std::max(tw, kToonMinWidth);
    u32 *out = static_cast<u32 *>(malloc(static_cast<size_t>(W) * th * 4));
    if (!out) return nullptr;
    float s = static_cast<float>(shading);
    for (u32 y = 0; y < th; y++) {
        const u32 *row = px + static_cast<size_t>(y) * tw;
        // Reads texel 0 before the loop, so a row must have at least one texel.
        u32 D = row[0], L = row[0];
        float lmin = Bright(D), lmax = lmin;
        for (u32 x = 1; x < tw; x++) {
            float l = Bright(row[x]);
            if (l < lmin) lmin = l, D = row[x];
            if (l > lmax) lmax = l, L = row[x];
        }
        float lit[3], shade[3], litAvg = 0, shadeAvg = 0;
        for (int c = 0; c < 3; c++) {
            lit[c] = static_cast<float>(Ch(L, c));
            // The shadow base lies 38 percent of the way from the darkest to the brightest texel.
            shade[c] = (static_cast<float>(Ch(L, c)) - static_cast<float>(Ch(D, c))) * kShadeMix + static_cast<float>(Ch(D, c));
            litAvg += lit[c] / 3;
            shadeAvg += shade[c] / 3;
        }
        float shadow[3], light[3];
        for (int c = 0; c < 3; c++) {
            // Contrast spreads the channels about their average before the tint. The result may
            // leave 0..255; the clamp below catches that.
            shadow[c] = ((shade[c] - shadeAvg) * kShadowContrast + shadeAvg) * kTint[c];
            light[c] = (lit[c] - litAvg) * kLightContrast + litAvg;
        }
        u32 *o = out + static_cast<size_t>(y) * W;
        for (u32 x = 0; x < W; x++) {
            // Maps texel centres: from 64 to 256 wide, x = 0 gives -0.375, so both neighbours
            // clamp to texel 0.
            float sx = (static_cast<float>(x) + 0.5f) * static_cast<float>(tw) / static_cast<float>(W) - 0.5f;
            float fl = std::floor(sx), f = sx - fl;
            int x0 = static_cast<int>(fl), last = static_cast<int>(tw) - 1;
            u32 a = row[std::clamp(x0, 0, last)], b = row[std::clamp(x0 + 1, 0, last)];
            u32 sample = 0;
            for (int c = 0; c < 4; c++) {
                float va = static_cast<float>(Ch(a, c)), vb = static_cast<float>(Ch(b, c));
                sample |= static_cast<u32>(static_cast<int>((vb - va) * f + va + 0.5f)) << (8 * c);
            }
            float k = kToonFlatK;
            // A nearly flat row keeps the fixed factor; dividing by its tiny range would turn
            // noise into bands.
            if (lmax - lmin > 4) {
                float t = (Bright(sample) - lmin) / (lmax - lmin);
                if (t < kBandLo) k = 0;
                else if (t > kBandHi) k = 1;
                else {
                    float u = (t - kBandLo) / (kBandHi - kBandLo);
                    // Smooth step between the bands: t = 0.48 gives u = 0.5 and k = 0.5.
                    k = (3 - 2 * u) * u * u;
                }
            }
            u32 res = sample & 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                float v = std::clamp((light[c] - shadow[c]) * k + shadow[c], 0.0f, 255.0f);
                float sc = static_cast<float>(Ch(sample, c));
                // At 100 percent the toned value replaces the sample, at 50 it goes half way. Both
                // ends lie in 0..255, so the rounded result fits its byte.
                res |= static_cast<u32>(static_cast<int>((v - sc) * s / 100 + sc + 0.5f)) << (8 * c);
            }
            o[x] = res;
        }
    }
    *outW = W;
    return out;
}
