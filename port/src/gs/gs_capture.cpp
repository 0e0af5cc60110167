// Screenshots and frame diagnostics shared by the SDL GPU and OpenGL back ends.
#include "gs_capture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "gs_backend.h"
#include "port/env.h"
#include "port/gs_entry.h"

namespace {
// Process lifetime: the switches, read at the first question; reset only by tests.
struct ShotSwitches {
    bool read;
    bool verbose;
    // The regular schedule: a frame is due when its number divides by `every` and lies in
    // from..to, both ends included; zero or less turns it off.
    int every, from, to;
    bool aux;
    std::string dir;
    // A given blank count replaces the regular schedule and yields one screenshot, which
    // blankTaken records.
    bool byBlank, blankTaken;
    u32 blank;
    bool windowPending;
    u32 windowFrame;
    std::string windowPath;
    bool cut;
    u32 cutFrame, cutKeep;
};
ShotSwitches sSw;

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
    sSw.to = v ? atoi(v) : 0x7FFFFFFF;
    sSw.aux = Port_EnvOn(Sw::ShotAux);
    if ((v = Port_GetEnv(Sw::ShotDir)) && *v) sSw.dir = v;
    if ((v = Port_GetEnv(Sw::ShotVblank))) {
        sSw.byBlank = true;
        sSw.blank = static_cast<u32>(strtoul(v, nullptr, 10));
    }
    if ((v = Port_GetEnv(Sw::UiShot))) {
        unsigned frame = 0;
        int used = 0;
        // %n does not count as a conversion, so a result of 1 together with used > 0 proves that
        // the colon was there. "120:out/a.ppm" gives frame 120, used 4 and the path "out/a.ppm";
        // an empty path leaves the window shot off.
        if (sscanf(v, "%u:%n", &frame, &used) == 1 && used > 0 && v[used]) {
            sSw.windowPending = true;
            sSw.windowFrame = frame;
            sSw.windowPath = v + used;
        }
    }
    if ((v = Port_GetEnv(Sw::GpuCut))) {
        unsigned frame = 0, keep = 0;
        sSw.cut = sscanf(v, "%u:%u", &frame, &keep) == 2;
        sSw.cutFrame = frame, sSw.cutKeep = keep;
    }
}

void MakeDirs(const std::string &path) {
    // The search starts at 1 so the leading slash of an absolute path is not taken for a
    // directory. "a/b/c.ppm" makes "a" and "a/b". Results are ignored because existing directories
    // fail too; the later fopen shows whether the path works.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0777);
}
}  // namespace

// In blank mode a positive answer uses up the request, so ask once per frame and keep the result.
int GsShot_Due(u32 frame, u32 vblanks) {
    Read();
    if (sSw.byBlank) {
        if (sSw.blankTaken || vblanks < sSw.blank) return 0;
        sSw.blankTaken = true;
        fprintf(stderr, "qor: screenshot at vertical blank %u = frame %u\n", vblanks, frame);
        return 1;
    }
    if (sSw.every <= 0 || frame % static_cast<u32>(sSw.every) != 0) return 0;
    // Compared as signed 64-bit values, so a frame number above 0x7FFFFFFF does not turn negative.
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

void GsShot_Rgb(const u8 *px, int w, int h, size_t stride, int aux, u8 *rgb) {
    for (int y = 0; y < h; y++) {
        const u8 *row = px + static_cast<size_t>(y) * stride;
        u8 *out = rgb + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; x++, out += 3) {
            if (aux) {
                u8 b = row[x];
                // The product wraps at 256, which brings out the low four bits: 0x12 gives 0x20 in
                // red and green, while blue keeps the full byte.
                out[0] = out[1] = static_cast<u8>(b * 16);
                out[2] = b;
            } else {
                out[0] = row[x * 4], out[1] = row[x * 4 + 1], out[2] = row[x * 4 + 2];
            }
        }
    }
}

int GsShot_Write(const std::string &path, const u8 *px, int w, int h, size_t stride, int aux) {
    if (w <= 0 || h <= 0) return 0;
    std::vector<u8> rgb(static_cast<size_t>(w) * h * 3);
    GsShot_Rgb(px, w, h, stride, aux, rgb.data());
    MakeDirs(path);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fprintf(f, "P6\n%u %u\n255\n", static_cast<unsigned>(w), static_cast<unsigned>(h));
    bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // The file is closed even after a short write, and a failing close counts too, since buffered
    // data may only reach the disk there.
    return fclose(f) == 0 && ok;
}

std::string GsShot_WindowDue(u32 frame) {
    Read();
    // A later frame also qualifies, so the shot is not lost when the exact number is never asked
    // about. The path is handed out once.
    if (!sSw.windowPending || frame < sSw.windowFrame) return {};
    sSw.windowPending = false;
    return sSw.windowPath;
}

void GsDiag_FrameLine(int pipelines) {
    Read();
    if (!sSw.verbose || gGsFrame % 30 != 0) return;
    fprintf(stderr,
            "gpu: frame %u: %u draws, %u vertices, %d targets, %d textures, %d pipelines, %u primitives of "
            "PS2-only passes dropped, %u native effects\n",
            gGsFrame, gsDrawCount, gsVertCount, gsTargetCount, gsTexCount, pipelines, gsSkipped, gsNative);
}

void GsDiag_Cut(int detail) {
    Read();
    if (!sSw.cut || gGsFrame != sSw.cutFrame) return;
    fprintf(stderr, "cut: frame %u has %u draws, keeping %u\n", gGsFrame, gsDrawCount, sSw.cutKeep);
    // Past this point cutKeep is a valid index, and it names the first draw that goes.
    if (sSw.cutKeep >= gsDrawCount) return;
    if (detail) {
        const GsDraw &d = gsDraws[sSw.cutKeep];
        u32 fbp = d.target >= 0 && d.target < kGsTargetMax ? gsTargets[d.target].fbp : 0;
        fprintf(stderr,
                "cut: first dropped draw: native %d target %d (fbp %03x) vu %d count %u tex_is_target %d mode %d %d "
                "%d %d\n",
                d.native, d.target, fbp, d.vu, d.count, d.tex_is_target, d.mode[0], d.mode[1], d.mode[2], d.mode[3]);
    }
    // Just the count shrinks; the dropped records stay in the array.
    gsDrawCount = sSw.cutKeep;
}

void GsCapture_ResetForTest() { sSw = ShotSwitches{}; }
