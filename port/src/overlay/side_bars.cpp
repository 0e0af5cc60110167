// The side bars: a trim along each side of a picture narrower than the window and a fill over the
// rest of the margin, from "bars/trim.png" and "bars/fill.png" in the working folder or the
// built-in artwork; in mode 2 the margins carry the fight side panels.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb_image.h>

#include "fight_panels_ui.h"
#include "port/core/log.h"
#include "ui_core.h"

namespace {

constexpr long kBarFileMax = 16L << 20;
constexpr int kBarSideMax = 4096;
// The built-in sizes share one height; at 34 x 720 the trim is about 0.047 times as wide as it is
// tall.
constexpr int kTrimW = 34, kFillW = 126, kBarH = 720;
constexpr int kModePanels = 2;

// Presenting thread, process lifetime: the two textures, loaded once.
bool sBarsTried;
// Zero stands for no texture, and the bars are drawn only when both are nonzero.
u64 sBarTrim, sBarFill;
// Trim width divided by its height, so the trim keeps its proportions at whatever height the
// picture has.
float sBarTrimShape;

void Put(u8 *p, float r, float g, float b) {
    // Clamps to 0..1 before scaling, because casting an out-of-range float to a byte is undefined;
    // adding 0.5 rounds, so 0.5 becomes 128.
    auto c = [](float v) { return static_cast<u8>(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255 + 0.5f); };
    p[0] = c(r), p[1] = c(g), p[2] = c(b), p[3] = 255;
}

// The built-in trim: a gold strip with a dark inner edge (column 33 lies on the picture).
u8 *BuiltInTrim() {
    u8 *px = static_cast<u8 *>(malloc(size_t(kTrimW) * kBarH * 4));
    if (!px) return nullptr;
    for (int y = 0; y < kBarH; y++)
        for (int x = 0; x < kTrimW; x++) {
            const float t = static_cast<float>(x) / (kTrimW - 1), v = static_cast<float>(y) / kBarH;
            // Three full waves down the height, swinging the brightness factor between 0.70 and 1.
            const float glint = 0.85f + 0.15f * std::sin(v * 6.2832f * 3);
            // Half a sine across the width: 0.25 at the edges, up to 1 in the middle.
            float k = 0.25f + 0.75f * std::sin(t * 3.1416f) * glint;
            if (x >= kTrimW - 3) k = 0.12f;
            Put(px + (static_cast<size_t>(y) * kTrimW + x) * 4, 0.84f * k, 0.64f * k, 0.24f * k);
        }
    return px;
}

// The built-in fill: a deep blue-grey, lighter towards the middle, with faint diagonal lines.
u8 *BuiltInFill() {
    u8 *px = static_cast<u8 *>(malloc(size_t(kFillW) * kBarH * 4));
    if (!px) return nullptr;
    for (int y = 0; y < kBarH; y++)
        for (int x = 0; x < kFillW; x++) {
            // 1 at the top row, 0 at row 360, so the base brightness goes from 0.08 at the ends to
            // 0.16 in the middle.
            const float v = std::fabs(static_cast<float>(y) / kBarH - 0.5f) * 2;
            const float line = (x + y) % 24 < 2 ? 0.02f : 0;
            const float k = 0.16f - 0.08f * v + line;
            Put(px + (static_cast<size_t>(y) * kFillW + x) * 4, k * 0.8f, k * 0.9f, k * 1.2f);
        }
    return px;
}

// A PNG from the working folder as RGBA, or null: files over 16 MiB are refused before reading.
u8 *LoadPng(const char *file, int *w, int *h) {
    struct stat st{};
    // A missing file returns without a log line, since having no custom artwork is the normal
    // case.
    if (stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const char *why = "over 16 MiB";
    u8 *out = nullptr;
    if (st.st_size > 0 && st.st_size <= kBarFileMax) {
        std::vector<u8> bytes(static_cast<size_t>(st.st_size));
        FILE *f = fopen(file, "rb");
        // A short read counts as a failure, so a file that shrank after the stat is never decoded
        // half filled.
        const bool read = f && fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) fclose(f);
        why = read ? nullptr : "unreadable";
        if (read) out = Ui_BarPng(bytes.data(), bytes.size(), w, h, &why);
    }
    if (!out) {
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: side bars: %s left out: %s\n", file, why);
        return nullptr;
    }
    Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err, "qor: side bars: %s, %d x %d\n", file, *w, *h);
    return out;
}

u64 BarTexture(const char *file, u8 *(*builtIn)(), int builtInW, float *shape) {
    int w = 0, h = 0;
    u8 *px = LoadPng(file, &w, &h);
    // Width and height are set again here because a refused PNG may already have written its own
    // into them.
    if (!px) px = builtIn(), w = builtInW, h = kBarH;
    if (!px) return 0;
    if (shape) *shape = static_cast<float>(w) / static_cast<float>(h);
    return Ui_N().makeTexture(px, w, h);
}

// Passing u0 greater than u1 mirrors the picture, which lets one texture serve both sides. Empty
// or negative widths draw nothing.
void Image(ImDrawList *dl, u64 tex, float x0, float y0, float x1, float y1, float u0, float u1) {
    if (x1 <= x0) return;
    dl->AddImage(ImTextureRef(Ui_TextureId(tex)), ImVec2(x0, y0), ImVec2(x1, y1), ImVec2(u0, 0), ImVec2(u1, 1));
}

}  // namespace

// On success the caller owns a malloc'd RGBA buffer and *why is null; on failure *why holds the
// reason, and *w and *h may still have been changed.
u8 *Ui_BarPng(const u8 *bytes, size_t size, int *w, int *h, const char **why) {
    int comp = 0;
    *why = "not a PNG of at most 4096 pixels a side";
    if (!bytes || size == 0 || size > static_cast<size_t>(kBarFileMax)) return nullptr;
    const int n = static_cast<int>(size);
    // Reads only the header first, so an oversized picture is refused before its pixels are
    // allocated.
    if (!stbi_info_from_memory(bytes, n, w, h, &comp) || *w <= 0 || *h <= 0 || *w > kBarSideMax || *h > kBarSideMax)
        return nullptr;
    // The final 4 forces RGBA output whatever the file holds; comp only receives the file's own
    // channel count.
    u8 *px = stbi_load_from_memory(bytes, n, w, h, &comp, 4);
    if (!px || *w > kBarSideMax || *h > kBarSideMax) {
        if (px) stbi_image_free(px);
        *why = px ? *why : stbi_failure_reason();
        return nullptr;
    }
    const size_t bytesOut = static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4;
    u8 *out = static_cast<u8 *>(malloc(bytesOut));  // the texture maker frees with free()
    if (out) memcpy(out, px, bytesOut);
    stbi_image_free(px);
    *why = out ? nullptr : "out of memory";
    return out;
}

// present holds left, top, width and height of the picture. The right margin is taken to be as
// wide as the left.
void Ui_SideBars(ImDrawList *dl, ImVec4 present, int mode) {
    if (!sBarsTried) {
        // Set before loading, so a failed load is not repeated every frame.
        sBarsTried = true;
        sBarTrim = BarTexture("bars/trim.png", BuiltInTrim, kTrimW, &sBarTrimShape);
        sBarFill = BarTexture("bars/fill.png", BuiltInFill, kFillW, nullptr);
    }
    if (!sBarTrim || !sBarFill) return;
    const float top = present.y, bottom = present.y + present.w;
    // With a 1440 x 1080 picture in a 1920 wide window and the built-in trim, m is 240, b is 51
    // and r is 1680.
    const float b = present.w * sBarTrimShape, m = present.x, r = present.x + present.z;
    // The margin is narrower than the trim, so only the part nearest the picture shows,
    // unsqueezed: with m 20 and b 51, u runs from about 0.61 to 1.
    if (b > m) {
        Image(dl, sBarTrim, 0, top, m, bottom, 1 - m / b, 1);
        Image(dl, sBarTrim, r, top, r + m, bottom, 1, 1 - m / b);
        return;
    }
    // The fill stops where the trim begins and is stretched to the space left; when b equals m it
    // has no width and is skipped.
    Image(dl, sBarFill, 0, top, m - b, bottom, 0, 1);
    Image(dl, sBarFill, r + b, top, r + m, bottom, 1, 0);
    // Runs after the fill so the panels land on top of it. A false result falls through to the
    // full-width trims below.
    if (mode == kModePanels && FightPanels_Draw(dl, m, r, top, bottom, m, b / 2)) {
        const float mid = top + present.w / 2;
        // Half the width at half the height keeps the trim's proportions, so two are stacked: 25.5
        // x 540 each for a 51 x 1080 trim.
        for (float y : {top, mid}) {
            Image(dl, sBarTrim, m - b / 2, y, m, y + present.w / 2, 0, 1);
            Image(dl, sBarTrim, r, y, r + b / 2, y + present.w / 2, 1, 0);
        }
        return;
    }
    Image(dl, sBarTrim, m - b, top, m, bottom, 0, 1);
    Image(dl, sBarTrim, r, top, r + b, bottom, 1, 0);
}

// Clearing the tried flag makes the next Ui_SideBars call load both files again.
void Ui_SideBarsResetForTest() {
    if (sBarTrim) Ui_N().freeTexture(sBarTrim);
    if (sBarFill) Ui_N().freeTexture(sBarFill);
    sBarTrim = sBarFill = 0;
    sBarsTried = false;
    sBarTrimShape = 0;
}
