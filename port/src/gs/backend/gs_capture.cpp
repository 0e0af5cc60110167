// Screenshots and frame diagnostics shared by the SDL GPU and OpenGL back ends.
#include "gs_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include <stb_image_write.h>

#include "gs_backend.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// Process lifetime: the switches, read at the first question; reset only by tests.
struct ShotSwitches {
    bool read;
    bool verbose;
    // `every` of 0 or less turns the periodic shots off; `from` and `to` are both inclusive.
    int every, from, to;
    bool aux;
    std::string dir;
    // `byBlank` takes precedence over `every`, and `blankTaken` limits it to a single shot.
    bool byBlank, blankTaken;
    u32 blank;
    std::vector<std::pair<u32, std::string>> windowShots;  // frame, path; taken in turn
    bool cut;
    u32 cutFrame, cutKeep;
    bool dump, tail;
    u32 dumpFrame, dumpDraw, tailFrame;
    // `fxSkip` is a bit mask: bit n stands for the effect class whose GsFxClass value is n.
    int fxEvery, fxSkip;
};
ShotSwitches sSw;

// "N:path", or several joined by commas ("N:a.png,M:b.png"); a comma not followed by "digits:"
// belongs to the path.
void ReadWindowShots(const char *v) {
    const std::string all(v);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = at;
        for (;;) {
            // Searching from end + 1 steps past a comma already judged part of the path. In
            // "1:a,b.png,20:c.png" the comma before "b" has no digits after it and is passed over;
            // the one before "20:" ends the entry, giving frame 1 with "a,b.png" and frame 20 with
            // "c.png".
            end = all.find(',', end + 1);
            if (end == std::string::npos) break;
            size_t d = end + 1;
            while (d < all.size() && all[d] >= '0' && all[d] <= '9') d++;
            if (d > end + 1 && d < all.size() && all[d] == ':') break;
        }
        const std::string one = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        unsigned frame = 0;
        int used = 0;
        // %n does not count in sscanf's result, so `used` above 0 is what proves the colon was
        // there. The last test drops an entry with an empty path; indexing at the string's length
        // yields the terminating zero.
        if (sscanf(one.c_str(), "%u:%n", &frame, &used) == 1 && used > 0 && one[static_cast<size_t>(used)])
            sSw.windowShots.push_back({frame, one.substr(static_cast<size_t>(used))});
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

// Fills sSw from the environment once. The public functions that use a switch call this first, so
// no start-up call is needed, and a variable changed later has no effect until
// GsCapture_ResetForTest.
void Read() {
    if (sSw.read) return;
    sSw = ShotSwitches{};
    sSw.read = true;
    sSw.verbose = Port_GetEnv(Sw::GsVerbose) != nullptr;
    const char *v = Port_GetEnv(Sw::Shot);
    sSw.every = v ? atoi(v) : 0;
    v = Port_GetEnv(Sw::ShotFrom);
    sSw.from = v ? atoi(v) : 0;
    v = Port_GetEnv(Sw::ShotTo);
    // Without an upper bound the largest int stands in, so the range test in GsShot_Due needs no
    // special case.
    sSw.to = v ? atoi(v) : 0x7FFFFFFF;
    sSw.aux = Port_EnvOn(Sw::ShotAux);
    if ((v = Port_GetEnv(Sw::ShotDir)) && *v) sSw.dir = v;
    if ((v = Port_GetEnv(Sw::ShotVblank))) {
        sSw.byBlank = true;
        sSw.blank = static_cast<u32>(strtoul(v, nullptr, 10));
    }
    if ((v = Port_GetEnv(Sw::UiShot))) ReadWindowShots(v);
    if ((v = Port_GetEnv(Sw::GpuDump))) {
        unsigned frame = 0, draw = 0;
        // Both numbers must parse; "120" alone leaves the dump off. The cut switch below follows
        // the same rule.
        sSw.dump = sscanf(v, "%u:%u", &frame, &draw) == 2;
        sSw.dumpFrame = frame, sSw.dumpDraw = draw;
    }
    if ((v = Port_GetEnv(Sw::GpuTail))) {
        sSw.tail = true;
        sSw.tailFrame = static_cast<u32>(strtoul(v, nullptr, 10));
    }
    v = Port_GetEnv(Sw::FxStat);
    sSw.fxEvery = v ? atoi(v) : 0;
    v = Port_GetEnv(Sw::FxSkip);
    // Base 0 lets the mask be written in decimal, hexadecimal or octal: 0x5 sets bits 0 and 2, so
    // classes 0 and 2 are skipped.
    sSw.fxSkip = v ? static_cast<int>(strtol(v, nullptr, 0)) : 0;
    if ((v = Port_GetEnv(Sw::GpuCut))) {
        unsigned frame = 0, keep = 0;
        sSw.cut = sscanf(v, "%u:%u", &frame, &keep) == 2;
        sSw.cutFrame = frame, sSw.cutKeep = keep;
    }
}

// Effect statistics since the last report: per class, and per other buffer (up to 64 pages).
struct FxStats {
    double draws[kFxClasses], pixels[kFxClasses];
    u32 frames;
    int buffers;
    // `fbp`, `bufDraws` and `bufPixels` run in parallel; only the first `buffers` entries are in
    // use.
    u32 fbp[64];
    double bufDraws[64], bufPixels[64];
};
FxStats sFx;

// Makes each parent directory of `path`, but not the last component, which is the file.
// "a/b/c.ppm" makes "a", then "a/b". The search starts at 1 so that a leading slash does not yield
// an empty name. Results of mkdir are ignored because the directories usually exist already; a
// real failure shows up when the file is opened.
void MakeDirs(const std::string &path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0777);
}
}  // namespace

int GsShot_Due(u32 frame, u32 vblanks) {
    Read();
    if (sSw.byBlank) {
        // At or past the wanted blank, not equal to it: the count can move by more than one
        // between calls, and an exact match could be missed.
        if (sSw.blankTaken || vblanks < sSw.blank) return 0;
        sSw.blankTaken = true;
        fprintf(stderr, "qor: screenshot at vertical blank %u = frame %u\n", vblanks, frame);
        return 1;
    }
    // The test for 0 or less must come first, as it keeps the remainder from dividing by zero.
    // Frame 0 counts as a multiple.
    if (sSw.every <= 0 || frame % static_cast<u32>(sSw.every) != 0) return 0;
    // Widened to 64 bits so that the unsigned frame and the signed bounds compare by value; a
    // negative `from` then simply admits all frames up to `to`.
    return static_cast<s64>(frame) >= sSw.from && static_cast<s64>(frame) <= sSw.to;
}

int GsShot_Aux() {
    Read();
    return sSw.aux;
}

std::string GsShot_Path(u32 frame, u32 vblanks) {
    Read();
    char name[64];
    if (sSw.dir.empty()) {
        snprintf(name, sizeof name, "port/build/shots/gpu_%05u.ppm", frame);
        return name;
    }
    snprintf(name, sizeof name, "/gpu_%05u_v%06u.ppm", frame, vblanks);
    return sSw.dir + name;
}

// Packs an image into tight RGB, three bytes per pixel. `stride` is the source row length in bytes
// and may include padding. The source has one byte per pixel when `aux` is set, otherwise four in
// R, G, B, A order, with alpha dropped. `rgb` must hold w x h x 3 bytes.
void GsShot_Rgb(const u8 *px, int w, int h, size_t stride, int aux, u8 *rgb) {
    for (int y = 0; y < h; y++) {
        const u8 *row = px + static_cast<size_t>(y) * stride;
        u8 *out = rgb + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; x++, out += 3) {
            if (aux) {
                u8 b = row[x];
                // The product is cut to a byte, so red and green show the low four bits magnified
                // while blue keeps the whole value: 0x80 gives 0, 0, 128 and 0x7F gives 240, 240,
                // 127.
                out[0] = out[1] = static_cast<u8>(b * 16);
                out[2] = b;
            } else {
                out[0] = row[x * 4], out[1] = row[x * 4 + 1], out[2] = row[x * 4 + 2];
            }
        }
    }
}

// Returns 1 only when the whole picture was written. The extension picks the format: PNG for
// ".png", binary PPM for anything else.
int GsShot_Write(const std::string &path, const u8 *px, int w, int h, size_t stride, int aux) {
    if (w <= 0 || h <= 0) return 0;
    std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
    GsShot_Rgb(px, w, h, stride, aux, rgb.data());
    MakeDirs(path);
    if (GsShot_IsPng(path)) return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fprintf(f, "P6\n%u %u\n255\n", static_cast<unsigned>(w), static_cast<unsigned>(h));
    bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result matters too, since buffered data may fail only at that point.
    return fclose(f) == 0 && ok;
}

int GsShot_IsPng(const std::string &path) {
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
}

// Hands out at most one path per call, the first in list order whose frame has been reached, or an
// empty string. Two shots due at the same frame are therefore returned by two successive calls.
// The entry is erased as it is returned, so each is taken once.
std::string GsShot_WindowDue(u32 frame) {
    Read();
    for (size_t i = 0; i < sSw.windowShots.size(); i++) {
        if (frame < sSw.windowShots[i].first) continue;
        std::string path = sSw.windowShots[i].second;
        sSw.windowShots.erase(sSw.windowShots.begin() + static_cast<long>(i));
        return path;
    }
    return {};
}

void GsDiag_FrameLine(int pipelines) {
    Read();
    if (!sSw.verbose || gGsFrame % 30 != 0) return;
    fprintf(stderr,
            "gpu: frame %u: %u draws, %u vertices, %d targets, %d textures, %d pipelines, %u primitives of "
            "PS2-only passes dropped, %u native effects\n",
            gGsFrame, gsList.drawCount, gsList.vertCount, gsTargetCount, gsTexCount, pipelines, gsList.skipped,
            gsList.native);
}

// Shortens the list on the chosen frame, so it has to run before the list is replayed. Keeping 3
// leaves records 0, 1 and 2, and record 3 is the one described as first dropped.
void GsDiag_Cut(int detail) {
    Read();
    if (!sSw.cut || gGsFrame != sSw.cutFrame) return;
    fprintf(stderr, "cut: frame %u has %u draws, keeping %u\n", gGsFrame, gsList.drawCount, sSw.cutKeep);
    // Nothing to drop; this also keeps the lookup of record `cutKeep` below within the list.
    if (sSw.cutKeep >= gsList.drawCount) return;
    if (detail) {
        const GsDraw &d = gsList.draws[sSw.cutKeep];
        u32 fbp = d.target >= 0 && d.target < kGsTargetMax ? gsTargets[d.target].fbp : 0;
        fprintf(stderr,
                "cut: first dropped draw: native %d target %d (fbp %03x) vu %d count %u tex_is_target %d mode %d %d "
                "%d %d\n",
                d.native, d.target, fbp, d.vu, d.count, d.tex_is_target, d.gs.texMode, d.gs.tfx, d.gs.tcc,
                d.gs.alphaTest);
    }
    gsList.drawCount = sSw.cutKeep;
}

namespace {
// The caller's `format` must take one unsigned index, six doubles and four colour bytes, in that
// order.
void PrintVertex(u32 i, const Vtx &v, const char *format) {
    fprintf(stderr, format, i, static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z),
            static_cast<double>(v.s), static_cast<double>(v.t), static_cast<double>(v.q), v.r, v.g, v.b, v.a);
}

// True when first and count refer to gsList.verts and lie within it. Native records carry no
// vertices, and for VU draws the two fields count indices instead, so neither may be used to read
// `verts`.
bool GsVerticesOf(const GsDraw &d) {
    return d.native == kGsNativeNone && !d.vu && d.first + d.count <= gsList.vertCount;
}
}  // namespace

// `keyOf` turns a record's pipeline index into its pipeline key; the index alone means something
// only to the back end that made it.
void GsDiag_Dump(u32 (*keyOf)(int pipeline)) {
    Read();
    if (!sSw.dump || gGsFrame != sSw.dumpFrame || sSw.dumpDraw >= gsList.drawCount) return;
    const GsDraw &d = gsList.draws[sSw.dumpDraw];
    if (!GsVerticesOf(d)) return;
    fprintf(stderr, "dump: draw %u: %u vertices, pipeline key %08x, mode %d %d %d %d\n", sSw.dumpDraw, d.count,
            keyOf(d.pipeline), d.gs.texMode, d.gs.tfx, d.gs.tcc, d.gs.alphaTest);
    for (u32 i = 0; i < d.count; i++)
        PrintVertex(i, gsList.verts[d.first + i],
                    "dump: %3u (%.2f, %.2f) z %.9f st %.4f %.4f q %.5f rgba %u %u %u %u\n");
}

void GsDiag_Tail(u32 (*keyOf)(int pipeline), int detail) {
    Read();
    if (!sSw.tail || gGsFrame != sSw.tailFrame) return;
    // The comparison avoids an unsigned wrap on short lists: 20 draws start at 6, while 5 draws
    // start at 0.
    u32 from = gsList.drawCount > 14 ? gsList.drawCount - 14 : 0;
    for (u32 k = from; k < gsList.drawCount; k++) {
        const GsDraw &d = gsList.draws[k];
        // Native records print key 0; `keyOf` is asked only about ordinary GS and VU draws.
        u32 key = d.native == kGsNativeNone ? keyOf(d.pipeline) : 0;
        if (!detail) {
            fprintf(stderr, "tail: draw %u native %d target %d vu %d first %u count %u pipeline key %08x\n", k,
                    d.native, d.target, d.vu, d.first, d.count, key);
            continue;
        }
        // The range stays 0..0 for records whose vertices cannot be read here, so that output does
        // not mean the draw sits at x = 0.
        float x0 = 0, x1 = 0;
        if (GsVerticesOf(d) && d.count) {
            x0 = x1 = gsList.verts[d.first].x;
            for (u32 i = 1; i < d.count; i++) {
                float x = gsList.verts[d.first + i].x;
                x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
            }
        }
        fprintf(stderr,
                "tail: draw %u native %d target %d vu %d first %u count %u pipeline key %08x mode %d %d %d %d misc "
                "%.0f %.0f %.0f %.0f x %.1f..%.1f\n",
                k, d.native, d.target, d.vu, d.first, d.count, key, d.gs.texMode, d.gs.tfx, d.gs.tcc, d.gs.alphaTest,
                static_cast<double>(d.gs.aref), static_cast<double>(d.gs.dateTest), static_cast<double>(d.gs.fba),
                static_cast<double>(d.gs.sample2d), static_cast<double>(x0), static_cast<double>(x1));
    }
    if (!detail) return;
    int shown = 0;
    // Walks backwards to find the last three small GS draws. The decrement sits inside the test
    // because an unsigned k could never fall below 0.
    for (u32 k = gsList.drawCount; k-- > 0 && shown < 3;) {
        const GsDraw &d = gsList.draws[k];
        if (!GsVerticesOf(d) || d.count < 1 || d.count > 12) continue;
        shown++;
        for (u32 i = 0; i < d.count; i++)
            PrintVertex(i, gsList.verts[d.first + i],
                        "tail:   %u (%.1f, %.1f) z %.6f st %.4f %.4f q %.3f rgba %u %u %u %u\n");
    }
}

// Sorts a draw by where it goes, then by what it reads. Pages 0 and 0x70 are the two frame-buffer
// pages; any other page is an off-screen buffer. The order of the tests matters: a VU draw that
// samples a target counts as put back, not as 3D. A target index out of range is treated as page
// 0.
GsFxClass GsDiag_FxClass(const GsDraw &d) {
    u32 fbp = d.target >= 0 && d.target < kGsTargetMax ? gsTargets[d.target].fbp : 0;
    if (fbp != 0 && fbp != 0x70) return kFxOther;
    if (d.tex_is_target) return kFxPutBack;
    return d.vu ? kFxVu : kFxSprite;
}

int GsDiag_FxSkip(const GsDraw &d) {
    Read();
    return sSw.fxSkip && (sSw.fxSkip >> GsDiag_FxClass(d) & 1);
}

// Adds this frame's draws to sFx and prints averages once `fxEvery` frames are in. It reads the
// draw list, so it must run before GsDraw_FrameDone empties it.
void GsDiag_FxStat() {
    Read();
    if (sSw.fxEvery <= 0) return;
    for (u32 k = 0; k < gsList.drawCount; k++) {
        const GsDraw &d = gsList.draws[k];
        if (d.native != kGsNativeNone) continue;
        GsFxClass c = GsDiag_FxClass(d);
        // The area of the scissor rectangle, not the pixels really covered, so a small sprite
        // under a full-screen scissor counts as a full screen.
        double px = static_cast<double>(d.scissor[2]) * d.scissor[3];
        sFx.draws[c]++, sFx.pixels[c] += px;
        if (c != kFxOther) continue;
        u32 fbp = d.target >= 0 && d.target < kGsTargetMax ? gsTargets[d.target].fbp : 0;
        int b = 0;
        while (b < sFx.buffers && sFx.fbp[b] != fbp) b++;
        if (b == sFx.buffers) {
            // With 64 pages already listed, a new page gets no line of its own; its draws are
            // still in the class totals, which were added above.
            if (b == 64) continue;
            sFx.fbp[sFx.buffers++] = fbp;
        }
        sFx.bufDraws[b]++, sFx.bufPixels[b] += px;
    }
    if (++sFx.frames < static_cast<u32>(sSw.fxEvery)) return;
    // Indexed by GsFxClass, so the names must stay in the order of its values.
    static const char *const kNames[kFxClasses] = {"other buffers", "effects put back", "3D (vertex programs)",
                                                   "sprites (GS vertices)"};
    double n = sFx.frames;
    fprintf(stderr, "fx: frame %u, per frame over %u (scissor pixels in millions at this scale)\n", gGsFrame,
            sFx.frames);
    for (int c = 0; c < kFxClasses; c++) {
        fprintf(stderr, "fx:   %-24s %7.1f draws %8.2f Mpx\n", kNames[c], sFx.draws[c] / n, sFx.pixels[c] / n / 1e6);
        if (c != kFxOther) continue;
        for (int b = 0; b < sFx.buffers; b++)
            fprintf(stderr, "fx:     buffer %03x %7.1f draws %8.2f Mpx\n", sFx.fbp[b], sFx.bufDraws[b] / n,
                    sFx.bufPixels[b] / n / 1e6);
    }
    // Starting again from zero makes each report cover only its own frames.
    sFx = FxStats{};
}

namespace {
// Render-test captures: files opened on first use, counters of the video. Process lifetime.
struct SelfTest {
    bool read, on;
    std::string hudPath, auditPath, shotsDir, prefix, videoPath;
    FILE *hud, *audit, *video, *times;
    bool realtime, timestamped, ui, small;
    // `videoBroken` is final for the run: once set, GsSelfTest_VideoSize reports no video and
    // GsSelfTest_VideoWrite returns at once.
    bool videoStarted, videoBroken;
    u32 videoBlank0, videoFrames;
    u64 videoNs0;
};
SelfTest sSt;

void ReadSelfTest() {
    if (sSt.read) return;
    sSt.read = true;
    sSt.on = Port_EnvOn(Sw::RenderTest);
    if (!sSt.on) return;
    // An unset variable becomes an empty string, and an empty path means that output is off.
    auto path = [](Sw sw) {
        const char *v = Port_GetEnv(sw);
        return std::string(v ? v : "");
    };
    sSt.hudPath = path(Sw::HudGeometryLog);
    sSt.auditPath = path(Sw::TagPresentAudit);
    sSt.shotsDir = path(Sw::TagPresentShots);
    sSt.prefix = path(Sw::TagUiShotPrefix);
    sSt.videoPath = path(Sw::TagVideoPipe);
    sSt.realtime = Port_EnvOn(Sw::TagVideoRealtime);
    sSt.timestamped = Port_EnvOn(Sw::TagVideoTimestamped);
    sSt.ui = Port_EnvOn(Sw::TagVideoUi);
    sSt.small = Port_EnvOn(Sw::TagVideo720);
}

// Returns the open file, or null when the path is empty or opening failed. `failed` remembers a
// failure, so the message appears once and the open is not retried at each present.
FILE *OpenOnce(FILE *&f, const std::string &path, bool &failed, const char *what) {
    if (f || failed || path.empty()) return f;
    f = fopen(path.c_str(), "wb");
    if (!f) {
        failed = true;
        fprintf(stderr, "qor: %s: cannot write %s\n", what, path.c_str());
    }
    return f;
}
bool sHudFailed, sAuditFailed;

// The 64-bit FNV-1a hash: XOR the byte in, then multiply. It only fingerprints vertex data, so
// that two runs can be compared line by line.
u64 Fnv64(const u8 *p, size_t n) {
    u64 h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}
}  // namespace

// Logs the records drawn into target slot `shown`. A negative slot matches no record, yet the
// audit still gets its line, with zero counts.
void GsSelfTest_ListLogs(int shown, u32 present, int (*isClear)(const GsDraw &d)) {
    ReadSelfTest();
    if (!sSt.on || (sSt.hudPath.empty() && sSt.auditPath.empty())) return;
    // Testing for an open file first means the heading is written only by the call that opens it.
    if (!sSt.hud && OpenOnce(sSt.hud, sSt.hudPath, sHudFailed, "HUD geometry log")) {
        fputs("present,tick,frame,side,vertices,x0,y0,x1,y1,signature\n", sSt.hud);
    }
    OpenOnce(sSt.audit, sSt.auditPath, sAuditFailed, "present audit");
    u32 draws = 0, clears = 0, natives = 0;
    for (u32 i = 0; i < gsList.drawCount; i++) {
        const GsDraw &d = gsList.draws[i];
        if (shown < 0 || d.target != shown) continue;
        if (d.native != kGsNativeNone) {
            natives++;
            continue;
        }
        draws++;
        if (isClear && isClear(d)) clears++;
        // Bit 2 is masked off before the comparison, so 6 is treated as 2 and 7 as 3; the side
        // column then reads 0 or 1.
        u32 hud = d.hud & ~4u;
        if (!sSt.hud || d.vu || (hud != 2 && hud != 3) || d.first + d.count > gsList.vertCount || d.count == 0)
            continue;
        const Vtx *v = gsList.verts + d.first;
        float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
        for (u32 k = 1; k < d.count; k++) {
            x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
            y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
        }
        fprintf(sSt.hud, "%u,%llu,%u,%u,%u,%.5f,%.5f,%.5f,%.5f,%016llx\n", present,
                static_cast<unsigned long long>(gPortVBlanks), gGsFrame, hud - 2, d.count, x0, y0, x1, y1,
                static_cast<unsigned long long>(Fnv64(reinterpret_cast<const u8 *>(v), sizeof(Vtx) * d.count)));
    }
    // Flushed at each call so that the lines survive if the process is killed.
    if (sSt.hud) fflush(sSt.hud);
    if (sSt.audit) {
        fprintf(sSt.audit, "present %u frame %u blank %u slot %d draws %u clears %u native %u\n", present, gGsFrame,
                gPortVBlanks, shown, draws, clears, natives);
        fflush(sSt.audit);
    }
}

std::string GsSelfTest_PresentShot(u32 present) {
    ReadSelfTest();
    if (!sSt.on || sSt.shotsDir.empty() || present % 8 != 0) return std::string();
    char name[64];
    snprintf(name, sizeof name, "/present_%05u.ppm", present);
    return sSt.shotsDir + name;
}

std::string GsSelfTest_RequestedShot() {
    ReadSelfTest();
    // Checked before asking for a request, so none is taken when there is nowhere to write the
    // picture.
    if (!sSt.on || sSt.prefix.empty()) return std::string();
    int code = Port_TagUiCaptureTake();
    if (code <= 0) return std::string();
    return sSt.prefix + std::to_string(code) + ".ppm";
}

int GsSelfTest_OffScreen() {
    ReadSelfTest();
    return sSt.on && !sSt.prefix.empty();
}

// Returns the video's width, or 0 when no video is wanted or its output has failed; `h` and `ui`
// are left untouched in that case.
u32 GsSelfTest_VideoSize(u32 *h, int *ui) {
    ReadSelfTest();
    if (!sSt.on || sSt.videoPath.empty() || sSt.videoBroken) return 0;
    *h = sSt.small ? 720 : 1080;
    *ui = sSt.ui ? 1 : 0;
    return sSt.small ? 1280 : 1920;
}

// Says how many copies of the current picture keep the video at 30 frames a second. The first call
// sets the starting point. The count advances only in GsSelfTest_VideoWrite, so the same frames
// stay due until they are written.
int GsSelfTest_VideoDue(u32 vblanks, u64 nowNs) {
    ReadSelfTest();
    if (!sSt.videoStarted) {
        sSt.videoStarted = true;
        sSt.videoBlank0 = vblanks;
        sSt.videoNs0 = nowNs;
        sSt.videoFrames = 0;
    }
    // The total number of frames that should exist by now; the + 1 makes the first one due at
    // once. By blanks, two per frame: 60 blanks after the start give 31. In real time, 100 ms give
    // 3 + 1 = 4.
    u64 wanted = sSt.realtime ? (nowNs - sSt.videoNs0) * 30 / 1000000000ull + 1
                              : static_cast<u64>(vblanks - sSt.videoBlank0) / 2 + 1;
    if (wanted <= sSt.videoFrames) return 0;
    // At most 30 at a time; the remainder stays due. With 100 wanted and 40 written, this call
    // gives 30 and the next, after writing, another 30.
    return static_cast<int>(std::min<u64>(wanted - sSt.videoFrames, 30));
}

void GsSelfTest_VideoWrite(const u8 *px, u32 w, u32 h, size_t stride, int bgra, int copies, u32 vblanks, u64 nowNs) {
    ReadSelfTest();
    if (copies <= 0 || sSt.videoBroken) return;
    if (!sSt.video) {
        sSt.video = fopen(sSt.videoPath.c_str(), "wb");
        if (!sSt.video) {
            sSt.videoBroken = true;
            fprintf(stderr, "qor: video: cannot write %s\n", sSt.videoPath.c_str());
            return;
        }
        // If this open fails the video goes on without time stamps; `times` is tested before each
        // use.
        if (sSt.timestamped) sSt.times = fopen((sSt.videoPath + ".times").c_str(), "w");
    }
    std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            const u8 *s = px + y * stride + x * 4;
            u8 *d = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // `bgra` swaps red and blue; the fourth byte is dropped in either order.
            d[0] = bgra ? s[2] : s[0], d[1] = s[1], d[2] = bgra ? s[0] : s[2];
        }
    for (int k = 0; k < copies; k++) {
        if (fwrite(rgb.data(), 1, rgb.size(), sSt.video) != rgb.size()) {
            sSt.videoBroken = true;  // the reader went away
            fprintf(stderr, "qor: video: %s closed\n", sSt.videoPath.c_str());
            return;
        }
        // Copies of one picture share the same blank and time, in microseconds; only the frame
        // number differs.
        if (sSt.times)
            fprintf(sSt.times, "%u %u %llu\n", sSt.videoFrames, vblanks, static_cast<unsigned long long>(nowNs / 1000));
        // Counted only after a complete write, since GsSelfTest_VideoDue works out from it what is
        // still owed.
        sSt.videoFrames++;
    }
    fflush(sSt.video);
    if (sSt.times) fflush(sSt.times);
}

void GsCapture_ResetForTest() {
    // The files must be closed before sSt is overwritten, which would lose the pointers. Clearing
    // the `read` flags makes the next call read the environment again.
    for (FILE *f : {sSt.hud, sSt.audit, sSt.video, sSt.times})
        if (f) fclose(f);
    sSt = SelfTest{};
    sHudFailed = sAuditFailed = false;
    sSw = ShotSwitches{};
    sFx = FxStats{};
}
