// Custom stage art probe: the select screens keep the game's own art for every custom stage (the
// result is always 0); the first query for a stage checks its picture once, so a broken file is
// reported in the log.
#include "menutext/stage_art.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <stb_image.h>

#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/menutext/menu_text.h"

namespace {
constexpr int kPathMax = 600;
constexpr size_t kPngHead = 24;
constexpr u8 kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kChipSide = 64, kPreviewSide = 512;
constexpr int kKindChip = 0, kKindPreview = 1;

struct StageArtRec {
    bool tried;
    GAddr chip, preview;
};
StageArtRec sStages[kStageArtMax];

u32 Be32(const u8 *p) {
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

bool HeaderOk(const u8 *p, size_t n) {
    if (n < kPngHead) return false;
    for (size_t i = 0; i < sizeof kPngSignature; i++)
        if (p[i] != kPngSignature[i]) return false;
    const u32 w = Be32(p + 16), h = Be32(p + 20);
    return w >= 1 && w <= kStageArtSideMax && h >= 1 && h <= kStageArtSideMax;
}

// Nearest-texel scaling: only a check that the picture can be made into the chip and preview.
void Scale(const u8 *rgba, int w, int h, int side, std::vector<u8> &out) {
    out.assign(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const size_t from = (static_cast<size_t>(y) * h / side * w + static_cast<size_t>(x) * w / side) * 4;
            for (int k = 0; k < 4; k++) out[(static_cast<size_t>(y) * side + x) * 4 + k] = rgba[from + k];
        }
}

void Probe(int stage, int index) {
    char path[kPathMax];
    if (!PortStages_ImagePath(index, path, sizeof path)) return;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<u64>(st.st_size) > kStageArtFileMax) return;
    FILE *fp = fopen(path, "rb");
    if (!fp) return;
    std::vector<u8> bytes(static_cast<size_t>(st.st_size));
    const size_t got = fread(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
    if (got < kPngHead) return;
    bytes.resize(got);
    const StageArtCheck check = StageArt_CheckPng(bytes.data(), bytes.size());
    if (check == StageArtCheck::Refused) return;
    if (check == StageArtCheck::Unreadable) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "map art: unreadable PNG, native fallback: %s\n", path);
        return;
    }
    Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err, "map art: stage=%d native-chip=%d native-preview=%d path=%s\n",
             stage, 0, 0, path);
}
}  // namespace

StageArtCheck StageArt_CheckPng(const u8 *data, size_t size) {
    // The header is checked before decoding: the decoder never sees a picture over 2,048 a side.
    if (!data || !HeaderOk(data, size) || size > kStageArtFileMax) return StageArtCheck::Refused;
    int w = 0, h = 0, comp = 0;
    u8 *rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
    if (!rgba) return StageArtCheck::Unreadable;
    if (w < 1 || h < 1 || w > static_cast<int>(kStageArtSideMax) || h > static_cast<int>(kStageArtSideMax)) {
        stbi_image_free(rgba);
        return StageArtCheck::Unreadable;
    }
    std::vector<u8> chip, preview;
    Scale(rgba, w, h, kChipSide, chip);
    Scale(rgba, w, h, kPreviewSide, preview);
    stbi_image_free(rgba);
    return StageArtCheck::Good;
}

GAddr Port_StageArt(int stage, int kind) {
    const int index = stage - kStageArtFirstId;
    // The record table holds the custom stage list's most; a longer list gets the game's art.
    if (index < 0 || index >= PortStages_Count() || index >= kStageArtMax || (kind != kKindChip && kind != kKindPreview))
        return 0;
    StageArtRec &rec = sStages[index];
    if (!rec.tried) {
        rec.tried = true;
        Probe(stage, index);
    }
    return kind == kKindPreview ? rec.preview : rec.chip;
}

void StageArt_ResetForTest() {
    for (StageArtRec &r : sStages) r = {};
}
