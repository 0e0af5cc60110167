// Content processing of new textures. The steps run in a fixed order; each that cannot do its
// work leaves the pixels as they were. The toon shading widens each row (so the band edge is
// smooth on small textures), then pulls every texel toward the row's lit colour or a cool shadow
// colour by its brightness.
#include "gs_newtex.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gs/draw/gs_draw.h"
#include "gs_art.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "port/menutext/menu_text.h"

namespace {
// Positions in a row's brightness range, 0 darkest to 1 brightest: below kBandLo a texel is in
// shadow, above kBandHi it is lit, and between them it blends.
constexpr float kShadeMix = 0.38f, kBandLo = 0.36f, kBandHi = 0.6f;
constexpr float kShadowContrast = 1.15f, kLightContrast = 1.12f;
constexpr float kTint[3] = {0.84f, 0.84f, 1.10f};

// Weighted brightness, 0 to 255; alpha plays no part.
float Bright(u32 c) {
    return 0.3f * static_cast<float>(c & 0xFF) + 0.59f * static_cast<float>(c >> 8 & 0xFF) +
           0.11f * static_cast<float>(c >> 16 & 0xFF);
}
int Ch(u32 c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); }

constexpr u64 kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;
// Hashes of the two pictures that may be replaced, compared with GsNewTex_ControllerHash; tests
// can put their own here.
u64 sControllerKey = 0x8c103ad888627ce3ull, sButtonsKey = 0x6fcc9ac8e1294786ull;

// The options screen's controller picture in the other pad's buttons, when a file of the same size
// is there. 1 when the pixels were swapped.
bool ControllerSwap(u32 *px, const NewTexIn &in) {
    const char *file = nullptr;
    // The height is tested first, so most textures are never hashed.
    if (in.thLog2 == 7 || in.thLog2 == 8) {
        u64 v = GsNewTex_ControllerHash(px, static_cast<size_t>(in.tw) * in.th);
        if (in.thLog2 == 7 && v == sControllerKey) file = "xbox_native_controller.png";
        if (in.thLog2 == 8 && v == sButtonsKey) file = "xbox_native_buttons.png";
    }
    if (!file) return false;
    u32 w = 0, h = 0;
    std::string path;
    u32 *art = GsArt_LoadUiFile(file, &w, &h, &path);
    // The file must match the texture exactly, as it is copied over the pixels in place; any other
    // size leaves them untouched.
    bool fits = art && w == in.tw && h == in.th;
    if (fits) memcpy(px, art, static_cast<size_t>(w) * h * 4);
    free(art);
    return fits;
}
}  // namespace

// Takes whole pixels rather than bytes and skips the multiplication after the last one, so a
// single pixel gives just the basis XOR that pixel. The stored keys depend on both details.
u64 GsNewTex_ControllerHash(const u32 *px, size_t n) {
    u64 h = kFnvBasis;
    for (size_t i = 0; i < n; i++) {
        h ^= px[i];
        if (i + 1 < n) h *= kFnvPrime;
    }
    return h;
}

// A key of 0 restores the built-in one.
void GsNewTex_SetControllerKeysForTest(u64 controller, u64 buttons) {
    sControllerKey = controller ? controller : 0x8c103ad888627ce3ull;
    sButtonsKey = buttons ? buttons : 0x6fcc9ac8e1294786ull;
}

// Takes over px: the result holds px itself, a new buffer in its place, or null when the pack's
// picture is used. The kind is 0 for the texture's own pixels, toned or not, 1 for the pack, 2 for
// a text render and 3 for drawn glyphs.
NewTexOut GsNewTex_Process(u32 *px, const NewTexIn &in) {
    NewTexOut out{px, in.tw, in.th, 0, 0, 0};
    bool pack = in.packTaken != 0;
    if (in.controllerArt && ControllerSwap(px, in)) {
        pack = false;
        out.dropPack = 1;
    }
    if (in.indexed && !pack) MenuLabels_ArtSwap(px, in.tw, in.th);
    MenuText_NewTexture();
    // Asked before any return, while px still holds the texture, so the answer is also carried
    // when the pack wins.
    out.battleText = MenuText_IsBattleTexture(px, in.tw, in.th, in.indexed) ? 1 : 0;
    // A pack picture ends the work early only when no text could be wanted; otherwise the text
    // steps get their chance first.
    if (pack && !in.localizedMenu && !in.sharedText && !in.want) {
        free(px);
        out.px = nullptr;
        out.kind = 1;
        return out;
    }
    if (in.sharedText) {
        pack = false;
        out.dropPack = 1;
    }
    u64 t0 = SDL_GetTicksNS();
    int scale = MenuText_RasterScale(static_cast<int>(std::ceil(gsScale)));
    u32 w = 0, h = 0;
    int kind = 3;
    // Glyphs come first; the general text render runs only if they gave nothing.
    u32 *text = MenuText_RenderGlyphs(px, in.tw, in.th, in.tbp0, in.cbp, scale, &w, &h);
    if (!text) {
        kind = 2;
        text = MenuText_Render(px, in.tw, in.th, in.indexed, scale, &w, &h);
    }
    if (Port_EnvOn(Sw::FontLog))
        fprintf(stderr, "font: frame %u: %ux%u %s %.3f ms\n", gGsFrame, in.tw, in.th, text ? "drawn" : "left",
                static_cast<double>(SDL_GetTicksNS() - t0) / 1e6);
    // A rendered picture of unusable size is dropped and the texture goes on as if no text had
    // been found.
    if (text && (w < 1 || h < 1 || w > kArtMaxSide || h > kArtMaxSide)) {
        free(text);
        text = nullptr;
    }
    if (text) {
        free(px);
        // Drawn text wins over a pack picture, hence the 1 in the last field.
        out = NewTexOut{text, w, h, kind, out.battleText, 1};
        return out;
    }
    if (pack) {
        free(px);
        out.px = nullptr;
        out.kind = 1;
        return out;
    }
    if (in.toon > 0) {
        u32 tw = 0;
        // If there is no memory for the toned copy, px stays the result.
        if (u32 *toon = GsNewTex_Toon(px, in.tw, in.th, std::min(in.toon, 100), &tw)) {
            free(px);
            out.px = toon;
            out.w = tw;
        }
    }
    return out;
}

u32 *GsNewTex_Toon(const u32 *px, u32 tw, u32 th, int shading, u32 *outW) {
    // Rows are only ever widened, and the height stays. The caller gets the new width through
    // outW.
    u32 W = std::max(tw, kToonMinWidth);
    u32 *out = static_cast<u32 *>(malloc(static_cast<size_t>(W) * th * 4));
    if (!out) return nullptr;
    float s = static_cast<float>(shading);
    for (u32 y = 0; y < th; y++) {
        const u32 *row = px + static_cast<size_t>(y) * tw;
        // D and L are the darkest and brightest texels of this row alone, so each row gets its own
        // pair of colours.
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
            // The shadow starts 38% of the way from dark to lit: 100 and 200 give 138.
            shade[c] = (static_cast<float>(Ch(L, c)) - static_cast<float>(Ch(D, c))) * kShadeMix + static_cast<float>(Ch(D, c));
            litAvg += lit[c] / 3;
            shadeAvg += shade[c] / 3;
        }
        float shadow[3], light[3];
        for (int c = 0; c < 3; c++) {
            // Contrast is stretched around the average of the channels, then the tint lowers red
            // and green and raises blue.
            shadow[c] = ((shade[c] - shadeAvg) * kShadowContrast + shadeAvg) * kTint[c];
            light[c] = (lit[c] - litAvg) * kLightContrast + litAvg;
        }
        u32 *o = out + static_cast<size_t>(y) * W;
        for (u32 x = 0; x < W; x++) {
            // Maps texel centres: widening 4 to 8, x = 0 lands at -0.25, and the clamps below make
            // both neighbours texel 0.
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
            // An almost even row has no range worth dividing by, so it takes one fixed blend.
            if (lmax - lmin > 4) {
                float t = (Bright(sample) - lmin) / (lmax - lmin);
                if (t < kBandLo) k = 0;
                else if (t > kBandHi) k = 1;
                else {
                    float u = (t - kBandLo) / (kBandHi - kBandLo);
                    // Smooth step without a hard edge: t = 0.48 is halfway, so k = 0.5.
                    k = (3 - 2 * u) * u * u;
                }
            }
            u32 res = sample & 0xFF000000u;
            for (int c = 0; c < 3; c++) {
                float v = std::clamp((light[c] - shadow[c]) * k + shadow[c], 0.0f, 255.0f);
                float sc = static_cast<float>(Ch(sample, c));
                // Shading is a percentage: 0 keeps the sample, 100 takes the toon colour, and 50
                // turns 100 toward 200 into 150. Alpha comes from the sample unchanged.
                res |= static_cast<u32>(static_cast<int>((v - sc) * s / 100 + sc + 0.5f)) << (8 * c);
            }
            o[x] = res;
        }
    }
    *outW = W;
    return out;
}
