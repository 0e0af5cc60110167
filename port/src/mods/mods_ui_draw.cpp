// The mods' HUD on the overlay: the published command list turned into ImGui geometry on the
// background draw list, so it lies over the presented picture and under every overlay window.
// Commands are placed in HUD units (448 high, as wide as the list says) scaled to the picture's
// height and centred on it. Besides the draw list's shapes there are three meshes of our own (the
// glow, the band with soft edges and the face portrait), the mods' PNG pictures as overlay
// textures, and fighters' portraits from the fight panels' art. Presenting thread only.
//
// The list is mod data: a command whose numbers are not finite or lie far outside any picture
// is skipped, pool references are checked, text sizes beyond what the font atlas should bake are
// drawn baked smaller and scaled, and pictures are checked from their header before decoding.
#include <fcntl.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mods/mods_internal.h"
#include "mods/mods_ui_internal.h"
#include "overlay/ui_core.h"
#include "port/core/log.h"
#include "port/gs/gpu_services.h"
#include "port/mods/mods_ui.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"

namespace {

constexpr float kPlaceW = 512, kPlaceH = 448;  // the placement offsets' space
constexpr int kClipsMax = 32;
constexpr float kValueMax = 1e6f;              // HUD units: no picture reaches this far
constexpr float kPixelMax = 1e7f;              // pixels: texts placed beyond are not drawn
constexpr float kBakeMin = 1, kBakeMax = 256;  // text sizes the font atlas bakes
// Fractions of the text box's height, measured from its top: where the baseline lies, and where
// the two-colour fill starts and stops changing.
constexpr float kBaseline = 0.78f, kShadeTop = 0.25f, kShadeBottom = 0.8f;
// DrawText steps pi / 8 between copies, and 16 steps of that make one full turn, so the count and
// the step must change together.
constexpr int kOutlineCopies = 16;
constexpr float kPi = 3.14159265358979f;
constexpr int kGlowRing = 48;
constexpr float kGlowInner = 0.45f;
constexpr int kFaceSide = 25;  // vertices a side of the face mesh
constexpr float kFaceEdgeFade = 8;
// At the upper limit one band writes 4 * 4096 + 8 = 16392 vertices, which still fits a 16-bit
// index.
constexpr int kBandMin = 2, kBandMax = 4096;
// The art is sampled as three equal bands stacked in one texture, and a command picks one of them
// with i2.
constexpr int kPortraitBands = 3;
constexpr float kArtW = 256, kArtH = 512;
// Values of i0 that name a tag actor: 2 is actor 0 and 11 is actor 9, while 0 and 1 name the two
// sides.
constexpr s32 kTagActorFirst = 2, kTagActorLast = 11;
constexpr u32 kAlpha = 0xFF;

struct ModImage {
    u64 tex;
    // Set before the load is attempted, so a picture that fails is read and logged once per image
    // generation and not on every frame.
    bool tried;
};

// Presenting thread only.
ModsHud sHud;
FpState sFp;
TagHudState sTag;
// Indexed by picture id, which starts at 1; slot 0 stays empty.
ModImage sImg[kModsPicturesMax + 1];
// The image generation the slots of sImg belong to.
unsigned sImgGen;
float sTextL, sTextR;  // the last text's edges, kept from command to command and frame to frame
// Scratch shared by Points and Band, overwritten by the next command that places points.
ImVec2 sPts[kModsHudPoints];

// One frame's drawing state.
struct Frame {
    ImDrawList *dl;
    ImVec4 pic;  // the presented picture: x, y, width, height
    float v;     // pixels per HUD unit
    // The HUD space's top left corner in pixels, where the origin returns on Unanchor.
    float x0, y0;
    // The pixel origin that commands are placed from: x0, y0, or a point derived from an actor.
    float ax, ay;
    // False while the wanted actor has no position; drawing, Clip and Unclip are then skipped
    // until an Unanchor or an anchor that succeeds.
    bool anchored;
    // The placement offset in pixels, kept apart from the origin so that anchoring and placing can
    // change independently.
    float ox, oy;
    // Clip rectangles pushed for the list and not yet popped, not counting the picture's own.
    int clips;
    ImFont *gameFont, *uiFont;
    bool battle, tag;
};

// Command colours are 0xRRGGBBAA and ImGui's default packing is 0xAABBGGRR, so the bytes are
// reversed: 0xFF8000C0 becomes 0xC00080FF.
ImU32 Col(u32 rgba) { return __builtin_bswap32(rgba); }
u32 AlphaOf(u32 rgba) { return rgba & kAlpha; }

bool Fine(float x) { return std::isfinite(x) && std::fabs(x) <= kValueMax; }
// Looks at the whole of c.f, whether or not the command's kind uses each number, so a NaN in an
// unused slot also drops the command.
bool FineCommand(const ModsCmd &c) {
    for (float x : c.f)
        if (!Fine(x)) return false;
    return true;
}

// A thickness of zero or less means one pixel at any picture size.
float Thick(const Frame &fr, float t) { return t > 0 ? fr.v * t : 1.0f; }
// With v = 2.5, ax = 100 and ox = 10, x = 40 lands on pixel 100 + 10 + 100 = 210.
ImVec2 At(const Frame &fr, float x, float y) { return ImVec2(fr.ax + fr.ox + fr.v * x, fr.ay + fr.oy + fr.v * y); }

// ---- pictures ----

u32 Be32(const u8 *p) {
    // The casts come before the shifts because a u8 promotes to int, where a first byte of 0x80 or
    // more shifted by 24 would not fit.
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

// Clears `tried` along with the texture, so the next use of an id reads its file again.
void ForgetPictures() {
    for (ModImage &m : sImg) {
        if (m.tex) Ui_N().freeTexture(m.tex);
        m = ModImage{};
    }
}

// The file's bytes (at most the picture limit), or null; `tooBig` for a larger file.
u8 *ReadPictureFile(const char *path, size_t *size, bool *tooBig) {
    *tooBig = false;
    FILE *f = ModsState_OpenRegular(path);
    if (!f) return nullptr;
    struct stat st {};
    u8 *bytes = nullptr;
    if (fstat(fileno(f), &st) == 0 && st.st_size >= 0) {
        *tooBig = static_cast<unsigned long long>(st.st_size) > kModsPictureFileMax;
        *size = static_cast<size_t>(st.st_size);
        // An empty file gives null with `tooBig` false, and so is reported as merely unreadable.
        bytes = *tooBig || *size == 0 ? nullptr : static_cast<u8 *>(malloc(*size));
        // A file that got shorter after fstat gives a short read, and the partial buffer is
        // dropped.
        if (bytes && fread(bytes, 1, *size, f) != *size) {
            free(bytes);
            bytes = nullptr;
        }
    }
    fclose(f);
    return bytes;
}

void LoadPicture(int id) {
    ModImage &m = sImg[id];
    m.tried = true;
    char path[kModsPicturePathMax];
    // An id without a path ends here with no log line, and is not asked for again until the
    // generation changes.
    if (!Mods_ImagePath(id, path, sizeof path)) return;
    size_t size = 0;
    bool fileTooBig = false;
    u8 *bytes = ReadPictureFile(path, &size, &fileTooBig);
    // This value stands only when there are no bytes to decode; otherwise the decoder sets its
    // own.
    ModsPictureFault fault = fileTooBig ? ModsPictureFault::FileTooBig : ModsPictureFault::Unreadable;
    int w = 0, h = 0;
    u8 *rgba = bytes ? ModsUi_PictureDecode(bytes, size, &w, &h, &fault) : nullptr;
    free(bytes);
    if (rgba) m.tex = Ui_N().makeTexture(rgba, w, h);  // takes the pixels
    if (m.tex) return;
    // The limits are spelled out in the text and have to follow kModsPictureSideMax and
    // kModsPictureFileMax. A picture that decodes but gets no texture has no fault set and is
    // logged without a reason.
    const char *why = fault == ModsPictureFault::TooLarge     ? " (larger than 4096)"
                      : fault == ModsPictureFault::FileTooBig ? " (larger than 16 MiB)"
                                                              : "";
    Port_Log(LogArea::Mods, LogLevel::Warn, LogStream::Err, "qor: mods: picture %s cannot be read%s\n", path, why);
}

// Loads on first use, in the middle of drawing a frame. The result is 0 for an id out of range or
// a picture that failed, and the caller then draws nothing.
u64 Picture(s32 id) {
    if (id < 1 || id > kModsPicturesMax) return 0;
    if (!sImg[id].tried) LoadPicture(id);
    return sImg[id].tex;
}

// ---- text ----

ImFont *FontOf(const Frame &fr, const ModsCmd &c) { return c.font == 1 ? fr.uiFont : fr.gameFont; }

float Bake(float size) { return std::clamp(size, kBakeMin, kBakeMax); }

// Measures at the size Text will bake and scales the result, so box and glyphs agree: 600 pixels
// is measured at 256 and multiplied by 600 / 256. The baked size is at least 1, so a size of zero
// divides by nothing bad and gives an empty box.
ImVec2 Measure(ImFont *font, float size, const char *b, const char *e) {
    const float bake = Bake(size);
    const ImVec2 s = font->CalcTextSizeA(bake, FLT_MAX, 0, b, e);
    return ImVec2(s.x * size / bake, s.y * size / bake);
}

// The text at `pos` in `size` pixels. ImGui bakes glyphs at the size asked for, so a size the
// atlas should not hold is drawn baked smaller and scaled up; the scale's fixed point lies inside
// the clip rectangle, so the glyphs ImGui leaves out as clipped are clipped after scaling too.
void Text(ImDrawList *dl, ImFont *font, float size, ImVec2 pos, ImU32 col, const char *b, const char *e) {
    const float bake = Bake(size);
    if (bake == size) {
        dl->AddText(font, size, pos, col, b, e);
        return;
    }
    const float k = size / bake;
    const ImVec2 lo = dl->GetClipRectMin(), hi = dl->GetClipRectMax();
    // The inner max keeps the upper bound from falling below the lower one when the clip rectangle
    // is empty, which std::clamp does not allow.
    const ImVec2 q(std::floor(std::clamp(pos.x, lo.x, std::max(lo.x, hi.x))),
                   std::floor(std::clamp(pos.y, lo.y, std::max(lo.y, hi.y))));
    // Chosen so that scaling by k about q brings `pre` back to `pos`. With q.x = 0, pos.x = -500
    // and k = 2 the text starts at -250; a glyph ending at 0 ends at 0 after scaling too, so what
    // was left of the edge stays left of it.
    const ImVec2 pre(q.x + (pos.x - q.x) / k, q.y + (pos.y - q.y) / k);
    const ImVec2 origin(std::trunc(pre.x), std::trunc(pre.y));  // where ImGui starts the text
    // Only the vertices appended from here on are this text's; earlier ones belong to other shapes
    // and must not move.
    const int from = dl->VtxBuffer.Size;
    dl->AddText(font, bake, pre, col, b, e);
    for (int i = from; i < dl->VtxBuffer.Size; i++) {
        ImVec2 &p = dl->VtxBuffer[i].pos;
        // Moves the start of the text exactly onto `pos`: in the example above a vertex at -10
        // goes to -500 + (-10 + 250) * 2 = -20.
        p = ImVec2(pos.x + (p.x - origin.x) * k, pos.y + (p.y - origin.y) * k);
    }
}

bool PixelFine(float x) { return std::isfinite(x) && std::fabs(x) <= kPixelMax; }

// Works out size, box and position first, then draws shadow, outline and fill in that order so
// that the later ones cover the earlier. Lengths in c.f are HUD units; the slant in f[7] is a
// plain ratio.
void DrawText(const Frame &fr, const ModsCmd &c) {
    ImFont *font = FontOf(fr, c);
    const char *b = sHud.text + c.at, *e = b + c.n;
    float size = fr.v * c.f[2];
    ImVec2 box = Measure(font, size, b, e);
    const float fit = fr.v * c.f[6];
    // f[6] is the greatest width, and zero or less means no limit. A text 300 pixels wide with
    // room for 200 goes from size 30 to 20, and is measured again because alignment, baseline and
    // edges below need the new box.
    if (c.f[6] > 0 && box.x > fit && box.x > 0) {
        size *= fit / box.x;
        box = Measure(font, size, b, e);
    }
    const ImVec2 at = At(fr, c.f[0], c.f[1]);
    float x;
    // For After and Before, f[0] is a gap from the last text's edge and not a position. The edges
    // are already pixels, so no anchor or offset is added across; the height still comes from At.
    if (c.flags & kModsCmdAfter) x = sTextR + fr.v * c.f[0];
    else if (c.flags & kModsCmdBefore) x = sTextL - fr.v * c.f[0] - box.x;
    else x = at.x - (c.align == 1 ? box.x / 2 : c.align == 2 ? box.x : 0);
    // Makes the command's y name the baseline: a box 40 pixels high moves up by 31.2.
    const float y = at.y - (c.flags & kModsCmdBaseline ? kBaseline * box.y : 0);
    // Leaves before the edges are stored, so a text too far out does not disturb the After and
    // Before texts that follow.
    if (!PixelFine(x) || !PixelFine(x + box.x) || !PixelFine(y) || !PixelFine(y + box.y)) return;
    // Stored before the test for empty text: an empty string draws nothing but puts both edges at
    // x, where a following text can start.
    sTextL = x;
    sTextR = x + box.x;
    if (size <= 0 || c.n == 0) return;
    ImDrawList *dl = fr.dl;
    const int from = dl->VtxBuffer.Size;
    if (AlphaOf(c.color3)) Text(dl, font, size, ImVec2(x + fr.v * c.f[4], y + fr.v * c.f[5]), Col(c.color3), b, e);
    if (AlphaOf(c.color2)) {
        // Without a positive f[3] the outline is one HUD unit wide.
        const float o = c.f[3] > 0 ? fr.v * c.f[3] : fr.v;
        for (int k = 0; k < kOutlineCopies; k++) {
            const float a = static_cast<float>(k) * kPi / 8;
            Text(dl, font, size, ImVec2(x + o * std::cos(a), y + o * std::sin(a)), Col(c.color2), b, e);
        }
    }
    // The fill's vertices start here, so the gradient leaves shadow and outline as they are.
    const int own = dl->VtxBuffer.Size;
    if (c.flags & kModsCmdBottom) {
        // Drawn white because the shading replaces red, green and blue and keeps the alpha. The
        // alpha therefore comes from `color`, and that of `color4` has no effect.
        Text(dl, font, size, ImVec2(x, y), IM_COL32(255, 255, 255, AlphaOf(c.color)), b, e);
        // The height must be positive because the shading divides by the gradient's length. For a
        // box 40 high at y = 100 the colour changes between 110 and 132 and is constant outside
        // that.
        if (box.y > 0 && dl->VtxBuffer.Size > own)
            ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, own, dl->VtxBuffer.Size, ImVec2(x, y + kShadeTop * box.y),
                                                          ImVec2(x, y + kShadeBottom * box.y), Col(c.color),
                                                          Col(c.color4));
    } else {
        Text(dl, font, size, ImVec2(x, y), Col(c.color), b, e);
    }
    // Leans shadow, outline and fill together about the baseline. With f[7] = 0.2 a vertex 20
    // pixels above it moves 4 to the right, and one below moves left. The stored edges remain
    // those of the upright text.
    if (c.f[7] != 0) {
        const float base = y + kBaseline * box.y;
        for (int i = from; i < dl->VtxBuffer.Size; i++) {
            ImVec2 &p = dl->VtxBuffer[i].pos;
            p.x -= (p.y - base) * c.f[7];
        }
    }
}

// ---- meshes ----

void Band(const Frame &fr, const ModsCmd &c) {
    // Held in 64 bits so that the sums below cannot wrap past the pool checks. The pools hold n
    // top entries followed by n bottom ones, for points and colours alike.
    const u64 n = c.n;
    if (n < kBandMin || n > kBandMax || c.at + 2 * n > sHud.points || c.i0 < 0 ||
        static_cast<u64>(c.i0) + 2 * n > sHud.colours)
        return;
    const int count = static_cast<int>(n);
    ImVec2 *top = sPts, *bottom = sPts + count;
    for (int k = 0; k < 2 * count; k++) {
        const float *p = sHud.pts[c.at + static_cast<u32>(k)];
        // A bad point has to be found before PrimReserve, since what is reserved there must be
        // written in full.
        if (!Fine(p[0]) || !Fine(p[1])) return;
        sPts[k] = At(fr, p[0], p[1]);
    }
    const u32 *topCol = sHud.cols + c.i0, *bottomCol = topCol + count;
    ImDrawList *dl = fr.dl;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // Three quads for each of the n - 1 pieces and one for each end, six indices a quad: n = 3
    // gives 36 + 12 = 48, which is 18 * 3 - 6. The vertices are four rows of n and four for each
    // end.
    dl->PrimReserve(18 * count - 6, 4 * count + 8);
    // Read after PrimReserve, which may begin a new vertex range and restart the numbering at 0.
    const ImDrawIdx first = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    auto vtx = [&](ImVec2 p, u32 rgba) { dl->PrimWriteVtx(p, uv, Col(rgba)); };
    // Keeps the colour and drops only the alpha, so the fringe fades out without darkening towards
    // black.
    auto clear = [](u32 rgba) { return rgba & ~kAlpha; };
    auto quad = [&](int a, int b, int c2, int d) {  // a-b on one edge, d-c2 on the other
        for (int i : {a, b, c2, a, c2, d}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(first + i));
    };
    // 0..n-1 top, n..2n-1 bottom, 2n..3n-1 beyond the top, 3n..4n-1 beyond the bottom.
    for (int i = 0; i < count; i++) vtx(top[i], topCol[i]);
    for (int i = 0; i < count; i++) vtx(bottom[i], bottomCol[i]);
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < count; i++) {
            // The fringe vertex lies one pixel beyond the edge, along the line from the opposite
            // edge; that pixel does not grow with the picture.
            ImVec2 d(top[i].x - bottom[i].x, top[i].y - bottom[i].y);
            const float len = std::sqrt(d.x * d.x + d.y * d.y);
            d = len > 0 ? ImVec2(d.x / len, d.y / len) : ImVec2(0, -1);  // straight up when they meet
            vtx(pass == 0 ? ImVec2(top[i].x + d.x, top[i].y + d.y) : ImVec2(bottom[i].x - d.x, bottom[i].y - d.y),
                clear(pass == 0 ? topCol[i] : bottomCol[i]));
        }
    for (int i = 0; i + 1 < count; i++) {
        quad(i, i + 1, count + i + 1, count + i);                          // the band
        quad(2 * count + i, 2 * count + i + 1, i + 1, i);                  // the top fringe
        quad(count + i, count + i + 1, 3 * count + i + 1, 3 * count + i);  // the bottom fringe
    }
    // The ends: the end's edge again, and a copy one pixel further out along the band.
    const int ends = 4 * count;
    // j is the neighbour inside the band, so d points outwards at both ends; at least two columns
    // are needed for it to exist. When the two midpoints meet, the first end faces left and the
    // last faces right.
    for (int end = 0; end < 2; end++) {
        const int i = end == 0 ? 0 : count - 1, j = end == 0 ? 1 : count - 2;
        const ImVec2 mi((top[i].x + bottom[i].x) / 2, (top[i].y + bottom[i].y) / 2);
        const ImVec2 mj((top[j].x + bottom[j].x) / 2, (top[j].y + bottom[j].y) / 2);
        ImVec2 d(mi.x - mj.x, mi.y - mj.y);
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        d = len > 0 ? ImVec2(d.x / len, d.y / len) : ImVec2(end == 0 ? -1.0f : 1.0f, 0);
        vtx(top[i], topCol[i]);
        vtx(bottom[i], bottomCol[i]);
        vtx(ImVec2(bottom[i].x + d.x, bottom[i].y + d.y), clear(bottomCol[i]));
        vtx(ImVec2(top[i].x + d.x, top[i].y + d.y), clear(topCol[i]));
        const int v0 = ends + 4 * end;
        quad(v0, v0 + 1, v0 + 2, v0 + 3);
    }
}

// A fan from the centre to an inner ring, then a strip to an outer ring with no alpha. With a
// radius of 100 pixels, `color` turns into `color2` over the first 45 and fades to nothing at 100.
void Glow(const Frame &fr, const ModsCmd &c) {
    const ImVec2 centre = At(fr, c.f[0], c.f[1]);
    const float r = fr.v * c.f[2];
    ImDrawList *dl = fr.dl;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // Each of the 48 steps has three triangles, so 432 indices over 97 vertices: the centre, 1 to
    // 48 inside and 49 to 96 outside.
    dl->PrimReserve(9 * kGlowRing, 2 * kGlowRing + 1);
    const ImDrawIdx first = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(centre, uv, Col(c.color));
    for (int ring = 0; ring < 2; ring++)
        for (int k = 0; k < kGlowRing; k++) {
            const float a = 2 * kPi * static_cast<float>(k) / kGlowRing, rr = ring == 0 ? kGlowInner * r : r;
            dl->PrimWriteVtx(ImVec2(centre.x + rr * std::cos(a), centre.y + rr * std::sin(a)), uv,
                             Col(ring == 0 ? c.color2 : c.color2 & ~kAlpha));
        }
    auto idx = [&](int i) { dl->PrimWriteIdx(static_cast<ImDrawIdx>(first + i)); };
    for (int k = 0; k < kGlowRing; k++) {
        // The modulo closes the ring: the last step joins vertex 48 to vertex 1.
        const int a = 1 + k, b = 1 + (k + 1) % kGlowRing;
        idx(0), idx(a), idx(b);
        idx(a), idx(a + kGlowRing), idx(b + kGlowRing);
        idx(a), idx(b + kGlowRing), idx(b);
    }
}

// Eases from 0 to 1 with a flat start and end (0.25 gives about 0.16, 0.5 gives 0.5). The callers
// hand it values within 0 to 1, outside which the curve turns back.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// The art of the command's fighter: its member, when it takes part and its art can be had.
bool PortraitArt(const Frame &fr, const ModsCmd &c, u64 *tex, float *hx, float *hy, float *hs, float *fx, float *fy) {
    // Also covers a failed read of the panels, after which sFp must not be looked at.
    if (!fr.battle) return false;
    const FpMember *m = nullptr;
    if (c.i0 == 0 || c.i0 == 1) {
        const FpSide &side = sFp.side[c.i0];
        // A negative member number means whoever is active on that side, so the portrait follows a
        // change of fighter.
        const s32 k = c.i1 < 0 ? side.active : c.i1;
        if (k < 0 || k >= kFpMembers) return false;
        m = &side.m[k];
    } else if (c.i0 >= kTagActorFirst && c.i0 <= kTagActorLast) {
        const s32 a = c.i0 - kTagActorFirst;
        // sTag counts only when this frame's read succeeded, so that is tested before its count
        // and actors.
        if (!fr.tag || a >= sTag.count || !sTag.actor[a].found) return false;
        m = &sTag.actor[a].portrait;
    } else {
        return false;
    }
    if (!m->present) return false;
    char path[kFpPath];
    // The copy gets a terminator of its own, so a path that fills the whole array still ends.
    memcpy(path, m->path, sizeof path);
    path[kFpPath - 1] = 0;
    return FightPanels_Art(path, m->chara, m->costume, tex, hx, hy, hs, fx, fy);
}

void Portrait(const Frame &fr, const ModsCmd &c) {
    u64 tex = 0;
    float hx, hy, hs, fx, fy;
    if (!PortraitArt(fr, c, &tex, &hx, &hy, &hs, &fx, &fy) || !tex) return;
    const float band = static_cast<float>(std::clamp<s32>(c.i2, 0, kPortraitBands - 1));
    // Maps v within one band to the whole texture: 0.5 in band 1 is (0.5 + 1) / 3 = 0.5.
    auto bandV = [band](float v) { return (v + band) / kPortraitBands; };
    const bool flip = c.flags & kModsCmdFlip;
    ImDrawList *dl = fr.dl;
    const ImTextureRef ref(Ui_TextureId(tex));
    if (!(c.flags & kModsCmdFace)) {
        const ImVec2 p = At(fr, c.f[0], c.f[1]);
        const float w = fr.v * c.f[2], h = fr.v * c.f[3];
        float u0 = c.f[4], v0 = c.f[5], u1 = c.f[6], v1 = c.f[7];
        if (c.flags & kModsCmdHead) {
            // Frames the art's head square, hs art pixels a side, and widens the view by f[4]: 2
            // shows twice the width, with the head half as large. q gives the view the rectangle's
            // shape, so the head is not stretched.
            const float z = c.f[4] > 0 ? c.f[4] : 1, s = hs * z, q = w > 0 && h > 0 ? h / w : 1;
            const float cx = hx + hs / 2, cy = hy + hs / 2;
            // With hx = 96, hs = 64 and a zoom of 1.5 the centre is 128 and the view 96 wide, so u
            // runs from 80 / 256 = 0.3125 to 0.6875.
            u0 = (cx - s / 2) / kArtW, u1 = (cx + s / 2) / kArtW;
            v0 = (cy - q * s / 2) / kArtH, v1 = (cy + q * s / 2) / kArtH;
        }
        // A v outside 0 to 1 would sample a neighbouring band: 1.1 in band 0 maps to 0.367, past
        // that band's end at 0.333.
        v0 = std::clamp(v0, 0.0f, 1.0f), v1 = std::clamp(v1, 0.0f, 1.0f);
        if (flip) std::swap(u0, u1);
        dl->AddImage(ref, p, ImVec2(p.x + w, p.y + h), ImVec2(u0, bandV(v0)), ImVec2(u1, bandV(v1)), Col(c.color));
        return;
    }
    // Face mode: a mesh over the window with the art's face point on (f0, f1), f2 wide and twice
    // as high; it follows the anchor but not the placement offset.
    const float width = c.f[2];
    if (!(width > 0)) return;
    // The left edge of the whole art, placed so that the face point falls on f[0]. With fx = 64
    // and a width of 200 the art starts 50 units to the left, or 150 when flipped, as the point is
    // then mirrored.
    const float left = c.f[0] - (flip ? 1 - fx / kArtW : fx / kArtW) * width;
    const float topEdge = c.f[1] - fy / kArtH * 2 * width;
    // The window that is meshed, given by its corners and not by a size; the art may be larger or
    // smaller than it.
    const float wx0 = c.f[4], wy0 = c.f[5], wx1 = c.f[6], wy1 = c.f[7];
    const float r0 = c.f[10], r1 = c.f[11];
    const float alpha = static_cast<float>(AlphaOf(c.color));
    constexpr int cells = kFaceSide - 1;
    // Must precede PrimReserve: a change of texture can begin a new draw command, and the mesh has
    // to belong to that one.
    dl->PushTexture(ref);
    dl->PrimReserve(cells * cells * 6, kFaceSide * kFaceSide);
    const ImDrawIdx first = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int gy = 0; gy < kFaceSide; gy++)
        for (int gx = 0; gx < kFaceSide; gx++) {
            const float x = wx0 + (wx1 - wx0) * static_cast<float>(gx) / cells;
            const float y = wy0 + (wy1 - wy0) * static_cast<float>(gy) / cells;
            float u = (x - left) / width, v = (y - topEdge) / (2 * width);
            // Outside the art the alpha is zero, because the clamp below would otherwise smear the
            // art's border pixels across the rest of the window.
            float a = u < 0 || u > 1 || v < 0 || v > 1 ? 0.0f : 1.0f;
            u = std::clamp(u, 0.0f, 1.0f), v = std::clamp(v, 0.0f, 1.0f);
            if (flip) u = 1 - u;
            // A round fade about (f[8], f[9]), full up to r0 and gone from r1: with 40 and 60, a
            // distance of 50 gives one half. The test also keeps the division from meeting zero.
            if (r1 > r0) {
                const float dx = x - c.f[8], dy = y - c.f[9];
                const float t = (std::sqrt(dx * dx + dy * dy) - r0) / (r1 - r0);
                a *= t < 0 ? 1 : t > 1 ? 0 : 1 - Smooth(t);
            }
            // Fades over the 8 HUD units inside the window's edge, so vertices on the border are
            // fully clear. A window with its corners reversed makes e negative throughout and
            // shows nothing.
            const float e = std::min({x - wx0, wx1 - x, y - wy0, wy1 - y}) / kFaceEdgeFade;
            a *= e < 0 ? 0 : e > 1 ? 1 : Smooth(e);
            const u32 rgba = (c.color & ~kAlpha) | static_cast<u32>(std::lround(std::clamp(alpha * a, 0.0f, 255.0f)));
            dl->PrimWriteVtx(ImVec2(fr.ax + fr.v * x, fr.ay + fr.v * y), ImVec2(u, bandV(v)), Col(rgba));
        }
    for (int gy = 0; gy < cells; gy++)
        for (int gx = 0; gx < cells; gx++) {
            const int i = gy * kFaceSide + gx;
            for (int k : {i, i + 1, i + kFaceSide + 1, i, i + kFaceSide + 1, i + kFaceSide})
                dl->PrimWriteIdx(static_cast<ImDrawIdx>(first + k));
        }
    dl->PopTexture();
}

// ---- commands ----

// The command's points placed, or 0 when they lie outside the pool or are not numbers.
int Points(const Frame &fr, const ModsCmd &c) {
    // Widened before adding, so a large start and count cannot wrap round into the pool. Two
    // points suffice for a path; ImGui itself ignores a filled shape with fewer than three.
    if (c.n < 2 || static_cast<u64>(c.at) + c.n > sHud.points) return 0;
    for (u32 k = 0; k < c.n; k++) {
        const float *p = sHud.pts[c.at + k];
        if (!Fine(p[0]) || !Fine(p[1])) return 0;
        sPts[k] = At(fr, p[0], p[1]);
    }
    return static_cast<int>(c.n);
}

void Clip(Frame &fr, const ModsCmd &c) {
    if (fr.clips >= kClipsMax) return;
    const ImVec2 p = At(fr, c.f[0], c.f[1]);
    const float x1 = p.x + fr.v * c.f[2], y1 = p.y + fr.v * c.f[3];
    const ImVec4 &pic = fr.pic;
    // Both corners are brought into the picture, so a rectangle wholly to one side shrinks to zero
    // width at the border and hides what is drawn in it.
    const ImVec2 lo(std::clamp(p.x, pic.x, pic.x + pic.z), std::clamp(p.y, pic.y, pic.y + pic.w));
    const ImVec2 hi(std::clamp(x1, pic.x, pic.x + pic.z), std::clamp(y1, pic.y, pic.y + pic.w));
    // The last argument intersects with the current clip, so nested clips can narrow the view but
    // not widen it.
    fr.dl->PushClipRect(lo, hi, true);
    // Counts just the rectangles really pushed, so that the pops match them.
    fr.clips++;
}

// Moves the origin so that the list's point (f[0], f[1]) falls on the actor. In a HUD 800 wide,
// with fx = 0.5 and f[0] = 100, the origin moves 300 units right and a command at x = 100 lands at
// 400, the middle.
void Anchor(Frame &fr, const ModsCmd &c) {
    float fx = 0, fy = 0;
    fr.anchored = Port_TagRenderAllyAnchor(c.i0, c.i1, &fx, &fy) && std::isfinite(fx) && std::isfinite(fy);
    if (!fr.anchored) return;
    fr.ax = (sHud.w * fx - c.f[0]) * fr.v + fr.x0;
    fr.ay = (kModsHudHeight * fy - c.f[1]) * fr.v + fr.y0;
}

// Replaces the earlier offset and does not add to it; id 0 just clears it.
void Place(Frame &fr, s32 id) {
    fr.ox = fr.oy = 0;
    if (id == 0) return;
    int dx = 0, dy = 0;
    Port_HudGetOffset(id, &dx, &dy);
    // Scaled by the picture's own width, and below by its height, not by v: dx = 64 is an eighth
    // of the width, 128 pixels on a picture 1024 wide.
    fr.ox = static_cast<float>(dx) * fr.pic.z / kPlaceW;
    fr.oy = static_cast<float>(dy) * fr.pic.w / kPlaceH;
}

void Draw(Frame &fr, const ModsCmd &c) {
    ImDrawList *dl = fr.dl;
    // Computed for all kinds alike, though some read f[2] and f[3] as something other than a size.
    const ImVec2 p = At(fr, c.f[0], c.f[1]);
    const float w = fr.v * c.f[2], h = fr.v * c.f[3];
    const ImVec2 q(p.x + w, p.y + h);
    switch (static_cast<ModsCmdKind>(c.kind)) {
    case ModsCmdKind::Rect: dl->AddRect(p, q, Col(c.color), fr.v * c.f[5], 0, Thick(fr, c.f[4])); break;
    case ModsCmdKind::Fill: dl->AddRectFilled(p, q, Col(c.color), c.f[4] > 0 ? fr.v * c.f[4] : 0); break;
    case ModsCmdKind::Line: dl->AddLine(p, At(fr, c.f[2], c.f[3]), Col(c.color), Thick(fr, c.f[4])); break;
    case ModsCmdKind::Circle: dl->AddCircle(p, fr.v * c.f[2], Col(c.color), 0, Thick(fr, c.f[3])); break;
    case ModsCmdKind::Disc: dl->AddCircleFilled(p, fr.v * c.f[2], Col(c.color), 0); break;
    case ModsCmdKind::Text:
        // The range is checked here because DrawText forms its text pointers without looking at
        // the pool's size.
        if (static_cast<u64>(c.at) + c.n <= sHud.chars) DrawText(fr, c);
        break;
    case ModsCmdKind::Poly:
        if (const int n = Points(fr, c)) dl->AddConvexPolyFilled(sPts, n, Col(c.color));
        break;
    case ModsCmdKind::Path:
        if (const int n = Points(fr, c))
            dl->AddPolyline(sPts, n, Col(c.color), c.flags & kModsCmdClosed ? ImDrawFlags_Closed : ImDrawFlags_None,
                            Thick(fr, c.f[0]));
        break;
    case ModsCmdKind::Gradient:
        // ImGui takes the corners clockwise from the top left, so `color3` is the bottom right and
        // `color4` the bottom left.
        dl->AddRectFilledMultiColor(p, q, Col(c.color), Col(c.color2), Col(c.color3), Col(c.color4));
        break;
    case ModsCmdKind::Image:
        if (const u64 tex = Picture(c.i0)) {
            float u0 = c.f[4], u1 = c.f[6];
            if (c.flags & kModsCmdFlip) std::swap(u0, u1);
            dl->AddImage(ImTextureRef(Ui_TextureId(tex)), p, q, ImVec2(u0, c.f[5]), ImVec2(u1, c.f[7]), Col(c.color));
        }
        break;
    case ModsCmdKind::Portrait: Portrait(fr, c); break;
    case ModsCmdKind::Band: Band(fr, c); break;
    case ModsCmdKind::Glow: Glow(fr, c); break;
    case ModsCmdKind::Clip: Clip(fr, c); break;
    default: break;
    }
}

}  // namespace

u8 *ModsUi_PictureDecode(const u8 *bytes, size_t size, int *w, int *h, ModsPictureFault *fault) {
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    *w = *h = 0;
    *fault = ModsPictureFault::Unreadable;
    // Checked here as well as when reading the file, for callers with bytes of their own; it also
    // keeps the size within the int that stb_image takes.
    if (size > kModsPictureFileMax) {
        *fault = ModsPictureFault::FileTooBig;
        return nullptr;
    }
    // The header: the signature, then the first chunk, which must be IHDR with the sides.
    if (!bytes || size < 24 || memcmp(bytes, kSignature, sizeof kSignature) != 0 || Be32(bytes + 8) != 13 ||
        memcmp(bytes + 12, "IHDR", 4) != 0)
        return nullptr;
    // The sides follow 8 bytes of signature, 4 of chunk length and 4 of chunk name, hence the 24
    // bytes required above.
    const u32 hw = Be32(bytes + 16), hh = Be32(bytes + 20);
    if (hw < 1 || hh < 1) return nullptr;
    // Bounds the decoded picture at 4096 * 4096 * 4 bytes, or 64 MiB.
    if (hw > static_cast<u32>(kModsPictureSideMax) || hh > static_cast<u32>(kModsPictureSideMax)) {
        *fault = ModsPictureFault::TooLarge;
        return nullptr;
    }
    int iw = 0, ih = 0, comp = 0;
    u8 *px = stbi_load_from_memory(bytes, static_cast<int>(size), &iw, &ih, &comp, 4);
    // The limits were tested on the header's sides, so a decoder that reports others is not
    // believed.
    if (!px || iw != static_cast<int>(hw) || ih != static_cast<int>(hh)) {
        if (px) stbi_image_free(px);
        return nullptr;
    }
    const size_t n = static_cast<size_t>(iw) * static_cast<size_t>(ih) * 4;
    u8 *out = static_cast<u8 *>(malloc(n));  // the texture maker frees it with free()
    if (out) memcpy(out, px, n);
    stbi_image_free(px);
    if (!out) return nullptr;
    *w = iw, *h = ih;
    *fault = ModsPictureFault::None;
    return out;
}

// Draws one frame: reads the list into sHud, refreshes the picture slots and the fight state, sets
// up the Frame, then runs the commands in order, since state commands affect those after them.
void ModsUi_Draw() {
    float px, py, pw, ph;
    PortOverlay_PresentRect(&px, &py, &pw, &ph);
    // Written as negated comparisons so that a NaN size also ends here.
    if (!(pw > 0) || !(ph > 0) || !Mods_HudRead(&sHud)) return;
    const unsigned gen = Mods_ImageGen();
    // Has to come before the commands run, or an id could still show a texture loaded for an
    // earlier generation.
    if (gen != sImgGen) {
        ForgetPictures();
        sImgGen = gen;
    }
    Frame fr{};
    fr.battle = PortPanels_Read(&sFp) && sFp.battle;
    fr.tag = PortPanels_TagRead(&sTag) != 0;
    fr.dl = ImGui::GetBackgroundDrawList();
    fr.uiFont = ImGui::GetFont();
    fr.gameFont = Ui_FontBold() ? Ui_FontBold() : fr.uiFont;
    fr.pic = ImVec4(px, py, pw, ph);
    fr.v = ph / kModsHudHeight;
    // A width that is not a HUD width centres nothing: the picture's own.
    if (!(sHud.w > 0) || !Fine(sHud.w)) sHud.w = pw / fr.v;
    // On a 1920 by 1080 picture v is about 2.41; a HUD 640 wide takes 1543 pixels and starts 188.6
    // in from the left.
    fr.x0 = px + (pw - fr.v * sHud.w) / 2;
    fr.y0 = py;
    fr.ax = fr.x0, fr.ay = fr.y0;
    // The picture itself counts as an anchor, so commands draw from the start.
    fr.anchored = true;
    // The outermost clip keeps shapes off the area round the picture; those of the list nest
    // inside it.
    fr.dl->PushClipRect(ImVec2(px, py), ImVec2(px + pw, py + ph), true);
    for (int k = 0; k < sHud.count; k++) {
        const ModsCmd &c = sHud.cmd[k];
        // These kinds are handled ahead of the number check since they read nothing from c.f, so
        // unusable numbers there cannot keep an Unanchor or Unclip from working.
        switch (static_cast<ModsCmdKind>(c.kind)) {
        case ModsCmdKind::Place: Place(fr, c.i0); continue;
        case ModsCmdKind::Unanchor:
            fr.ax = fr.x0, fr.ay = fr.y0;
            fr.anchored = true;
            continue;
        case ModsCmdKind::Unclip:
            // While an actor is missing its Clip was skipped, so the matching Unclip is skipped
            // too; popping here would remove a rectangle opened before the anchor. The count keeps
            // a stray Unclip from popping the picture's own.
            if (fr.clips > 0 && fr.anchored) {
                fr.dl->PopClipRect();
                fr.clips--;
            }
            continue;
        default: break;
        }
        if (!FineCommand(c)) continue;
        // Runs even when not anchored, so a list can go on from a missing actor straight to the
        // next one.
        if (c.kind == static_cast<u8>(ModsCmdKind::ActorAnchor)) Anchor(fr, c);
        else if (fr.anchored) Draw(fr, c);
    }
    // Closes what the list left open, since the clip stack is shared with whatever draws on the
    // background list afterwards.
    for (; fr.clips > 0; fr.clips--) fr.dl->PopClipRect();
    fr.dl->PopClipRect();
}

// Takes the current generation so that the next draw does not drop the pictures again, and zeroes
// the edges that would otherwise carry over into an After or Before text.
void ModsUi_ResetForTest() {
    ForgetPictures();
    sImgGen = Mods_ImageGen();
    sTextL = sTextR = 0;
}

void ModsUi_TextEdgesForTest(float *left, float *right) {
    *left = sTextL;
    *right = sTextR;
}
