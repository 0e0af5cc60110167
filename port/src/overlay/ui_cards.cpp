// Profile cards: the card pictures' texture cache, the shared drawing primitives (cut-corner
// frame, the online panel, the heading band) and the card compositions (player card, ranked
// encounter card, combat card, duel cards, the encounter banner and the online menu's header).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "overlay/ui_core.h"
#include "port/core/log.h"
#include "port/gs/video.h"
#include "port/overlay/overlay_hud.h"

namespace {
constexpr int kMaxSide = 4096;      // one frame's width or height
constexpr int kMaxAtlasSide = 16384;  // what every GPU we run on takes as a texture side
// ReportBad remembers this many ids as a ring; a ninth bad picture replaces the oldest, which may
// then be logged again.
constexpr int kRememberedBad = 8;
// Upper bounds in milliseconds, not included in their band: 84 is green, 85 to 149 yellow, and 150
// or more red.
constexpr float kPingGreen = 85, kPingYellow = 150;
constexpr int kLangSpanish = 0, kLangPortuguese = 2;

// Must keep eight entries, since the index is masked with 7.
constexpr ImU32 kBannerPalette[8] = {
    IM_COL32(94, 47, 37, 255),  IM_COL32(27, 58, 92, 255), IM_COL32(65, 39, 78, 255),  IM_COL32(24, 75, 65, 255),
    IM_COL32(64, 68, 78, 255),  IM_COL32(18, 25, 37, 255), IM_COL32(33, 93, 104, 255), IM_COL32(100, 67, 25, 255),
};
constexpr ImU32 kNamePalette[8] = {
    IM_COL32(255, 246, 228, 255), IM_COL32(255, 182, 114, 255), IM_COL32(148, 225, 255, 255),
    IM_COL32(201, 246, 151, 255), IM_COL32(241, 182, 255, 255), IM_COL32(255, 233, 152, 255),
    IM_COL32(255, 168, 166, 255), IM_COL32(202, 218, 232, 255),
};

// ---- picture cache (presenting thread, process lifetime) ----
ProfileTexture sPictures[kPictureSlots];
// Each entry holds up to 39 characters and the terminator, more than the 36 that make up a
// picture's key.
char sBad[kRememberedBad][40];
u64 sHeaderAsked;  // when the header last asked for the local player's card
constexpr u64 kHeaderAskEvery = 10000;  // pictures already reported as bad: one line each
int sBadNext;

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
// Reads the number as 0xRRGGBB and makes it opaque: 0xFFB672 becomes red 255, green 182, blue 114.
ImU32 FromRgb(u32 rgb) { return IM_COL32((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255); }

const char *ByLanguage(const char *es, const char *pt, const char *en) {
    const int lang = Ui_N().dataLanguage();
    return lang == kLangSpanish ? es : lang == kLangPortuguese ? pt : en;
}

// Releases the texture and leaves the slot empty. used = -1 puts it ahead of used slots for reuse,
// and columns = 1 keeps later divisions by columns from hitting zero.
void ClearSlot(ProfileTexture &t) {
    if (t.texture) Ui_N().freeTexture(t.texture);
    t = ProfileTexture{};
    t.used = -1;
    t.columns = 1;
}

// Logs a bad picture once while its id is in the ring. Without this the same line would repeat
// each frame, because a rejected picture isn't cached and is read again on the next draw.
void ReportBad(const char *id, const char *why) {
    for (const auto &b : sBad)
        if (!strncmp(b, id, sizeof b - 1)) return;
    snprintf(sBad[sBadNext], sizeof sBad[0], "%s", id);
    sBadNext = (sBadNext + 1) % kRememberedBad;
    Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: overlay: profile picture %.36s left out: %s\n", id,
             why);
}

const ProfileTexture *Asset(const KrvProfileCard &card, bool banner) {
    const ProfileTexture *t = Ui_ProfileTexture(banner ? card.bannerMotion : card.motion);
    return t ? t : Ui_ProfileTexture(banner ? card.banner : card.avatar);
}

// The first character of a name, printable ASCII, else '?'.
void Initial(const char *name, char out[2]) {
    // The unsigned cast matters for names that begin with a multi-byte UTF-8 character: the lead
    // byte is above 0x7F and becomes '?' instead of half a character.
    const unsigned char c = name ? static_cast<unsigned char>(name[0]) : 0;
    out[0] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    out[1] = 0;
}

void Diamond(ImDrawList *dl, ImVec2 c, float s, ImU32 color) {
    dl->AddQuadFilled(ImVec2(c.x, c.y - s), ImVec2(c.x + s, c.y), ImVec2(c.x, c.y + s), ImVec2(c.x - s, c.y), color);
}

// Text clipped to [x0, x1] on the draw list: names are data, never formats.
void ClippedText(ImDrawList *dl, float size, ImVec2 at, ImU32 color, const char *text, float x0, float x1, float y0,
                 float y1) {
    // The true argument intersects this box with the clip already in force, so the text can't
    // escape an outer limit.
    dl->PushClipRect(ImVec2(x0, y0), ImVec2(x1, y1), true);
    // A null font makes ImGui use the current one, the same font the callers measure with.
    dl->AddText(nullptr, size, at, color, text);
    dl->PopClipRect();
}
}  // namespace

// An exact colour on the card wins over the palette. The mask keeps the index within 0 to 7, so 9
// picks entry 1.
ImU32 Ui_NameInk(const KrvProfileCard &card) {
    return card.hasNameRgb ? FromRgb(card.nameRgb) : kNamePalette[card.nameColor & 7];
}
ImU32 Ui_BannerInk(const KrvProfileCard &card) {
    return card.hasBannerRgb ? FromRgb(card.bannerRgb) : kBannerPalette[card.background & 7];
}

// Returns null for a usable picture, otherwise a short reason for the log. The checks build on
// each other: columns must be known to be at least 1 before the division below.
const char *Ui_PictureProblem(const ProfileMedia &m) {
    if (!m.rgba) return "no pixels";
    if (m.width < 1 || m.height < 1 || m.width > kMaxSide || m.height > kMaxSide) return "bad frame size";
    if (m.count < 1 || m.count > kProfileMaxFrames) return "bad frame count";
    if (m.columns < 1 || m.columns > m.count) return "bad columns";
    // Rounds up so a partly filled last row counts: 10 frames in 4 columns give (10 + 3) / 4 = 3
    // rows. The sums are in 64 bits, so the size can't wrap and pass for a small one.
    const u64 rows = (static_cast<u64>(m.count) + static_cast<u64>(m.columns) - 1) / static_cast<u64>(m.columns);
    const u64 w = static_cast<u64>(m.columns) * static_cast<u64>(m.width);
    const u64 h = rows * static_cast<u64>(m.height);
    if (w > kMaxAtlasSide || h > kMaxAtlasSide) return "atlas too large";
    // Four bytes per pixel for the whole grid, including unused cells in the last row.
    const u64 need = w * h * 4;
    if (need > kPictureBudget) return "over the picture budget";
    // makeTexture gets no byte count, so a short buffer has to be refused here.
    if (m.bytes < need) return "fewer pixels than the atlas";
    // A negative time would upset the running total by which Ui_ProfileImage picks its frame.
    for (int i = 0; i < m.count; i++)
        if (m.delays[i] < 0) return "negative frame time";
    return nullptr;
}

// Forgets the handles without freeing them and restores the empty state that ClearSlot also
// leaves.
void Ui_PicturesResetForTest() {
    for (auto &t : sPictures) {
        t = ProfileTexture{};
        t.used = -1;
        t.columns = 1;
    }
    memset(sBad, 0, sizeof sBad);
    sBadNext = 0;
    sHeaderAsked = 0;
}

// Finds a picture by id, or reads, checks and uploads it into the least recently used slot. Null
// covers an empty id, a cache full of this frame's pictures, and a picture that is unavailable or
// bad. The pointer refers to a cache slot that a later frame may reuse, so it shouldn't be kept.
const ProfileTexture *Ui_ProfileTexture(const char *id) {
    if (!id || !*id) return nullptr;
    const UiNeighbours &n = Ui_N();
    const s64 now = static_cast<s64>(Ui_S().frame);
    char key[40];
    // Stored ids are cut the same way, so a longer id still matches its slot.
    snprintf(key, sizeof key, "%.36s", id);  // ids are kept to 36 characters
    ProfileTexture *lru = &sPictures[0];
    for (auto &t : sPictures) {
        // The texture test keeps an empty slot from matching on its id text.
        if (t.texture && !strcmp(t.id, key)) {
            t.used = now;
            return &t;
        }
        // Cleared slots carry -1 and so come before any slot that was used; among equals the first
        // one stays.
        if (t.used < lru->used) lru = &t;
    }
    // If even the oldest slot was used this frame, they all were, and the draw list may still
    // refer to their textures.
    if (lru->used == now) return nullptr;  // never evict a picture drawn this frame
    ProfileMedia m{};
    m.columns = 1;
    // Runs again on each call until the picture is cached, so a picture that isn't ready now can
    // appear in a later frame.
    if (!n.mediaRead(id, &m)) return nullptr;
    // Everything is checked before a texture is made: a damaged picture is left out.
    if (const char *why = Ui_PictureProblem(m)) {
        // The rejected pixels are ours to release, since makeTexture won't receive them.
        free(m.rgba);
        ReportBad(id, why);
        return nullptr;
    }
    const int rows = (m.count + m.columns - 1) / m.columns;
    const u64 bytes = static_cast<u64>(m.columns) * static_cast<u64>(m.width) * static_cast<u64>(rows) *
                      static_cast<u64>(m.height) * 4;
    const u64 tex = n.makeTexture(m.rgba, m.columns * m.width, rows * m.height);
    // Checked before the slot is cleared, so a failed upload doesn't cost the older picture its
    // place.
    if (!tex) return nullptr;
    ClearSlot(*lru);
    snprintf(lru->id, sizeof lru->id, "%s", key);
    lru->texture = tex;
    lru->used = now;
    lru->width = m.width;
    lru->height = m.height;
    lru->count = m.count;
    lru->columns = m.columns;
    memcpy(lru->delays, m.delays, sizeof lru->delays);
    lru->bytes = bytes;
    // Frees the oldest pictures until the total fits the budget. Those used this frame, the new
    // one among them, are spared, so the total may stay above it for now. Each pass empties one
    // slot or stops, so the loop ends.
    for (;;) {
        u64 total = 0;
        ProfileTexture *victim = nullptr;
        for (auto &t : sPictures) {
            total += t.bytes;
            if (t.texture && t.used != now && (!victim || t.used < victim->used)) victim = &t;
        }
        if (total <= kPictureBudget || !victim) break;
        ClearSlot(*victim);
    }
    return lru;
}

// Draws the frame due now from the texture's grid of frames. The clock alone decides the frame, so
// copies of one picture drawn at the same time stay in step and no playback state is kept.
void Ui_ProfileImage(ImDrawList *dl, const ProfileTexture &a, ImVec2 p, ImVec2 q, float rounding, ImU32 tint) {
    int total = 0;
    for (int i = 0; i < a.count; i++) total += a.delays[i];
    int frame = 0;
    if (a.count > 1 && total > 0) {
        // Delays of 100, 200 and 50 total 350. At 1250 ms t is 200; the first frame takes off 100,
        // and 200 > 100 then picks frame 1. A frame with a delay of 0 is passed over.
        int t = static_cast<int>(Ui_N().nowMs() % static_cast<u64>(total));
        frame = a.count - 1;
        for (int i = 0; i < a.count; i++) {
            if (a.delays[i] > t) {
                frame = i;
                break;
            }
            t -= a.delays[i];
        }
    }
    const float cols = static_cast<float>(a.columns);
    const float rows = static_cast<float>((a.count + a.columns - 1) / a.columns);
    // Frames run left to right, then down: frame 5 in a grid of 4 columns is column 1, row 1.
    const float col = static_cast<float>(frame % a.columns), row = static_cast<float>(frame / a.columns);
    // Half a texel is cut from each side of the cell, so smooth scaling doesn't blend in the edge
    // of the neighbouring frame.
    const float hw = 0.5f / static_cast<float>(a.width), hh = 0.5f / static_cast<float>(a.height);
    const ImVec2 uv0((col + hw) / cols, (row + hh) / rows), uv1((col + 1 - hw) / cols, (row + 1 - hh) / rows);
    dl->AddImageRounded(Ui_TextureId(a.texture), p, q, uv0, uv1, tint, rounding);
}

void Ui_ProfileFrame(ImDrawList *dl, ImVec2 p, ImVec2 q, float cut, ImU32 fill, ImU32 rim, float stroke) {
    // The eight points go clockwise from the top left. The cut should stay within half the shorter
    // side, or the points cross and the shape is no longer convex, which the fill requires.
    const ImVec2 pts[8] = {ImVec2(p.x + cut, p.y), ImVec2(q.x - cut, p.y), ImVec2(q.x, p.y + cut), ImVec2(q.x, q.y - cut),
                           ImVec2(q.x - cut, q.y), ImVec2(p.x + cut, q.y), ImVec2(p.x, q.y - cut), ImVec2(p.x, p.y + cut)};
    dl->AddConvexPolyFilled(pts, 8, fill);
    dl->AddPolyline(pts, 8, rim, ImDrawFlags_Closed, stroke);
}

void Ui_MkoPanel(ImDrawList *dl, ImVec2 p, ImVec2 q, float u) {
    // Painted from back to front: a shadow shifted right and down, a dark border, a light rim,
    // then the inner plate. Each layer covers the middle of the one before, so the order can't
    // change.
    Ui_ProfileFrame(dl, ImVec2(p.x + 4 * u, p.y + 6 * u), ImVec2(q.x + 4 * u, q.y + 6 * u), 15 * u, Rgba(0, 9, 16, 185),
                    Rgba(3, 16, 24, 200), 2 * u);
    Ui_ProfileFrame(dl, p, q, 14 * u, Rgba(12, 43, 55, 250), Rgba(9, 23, 28), 4 * u);
    Ui_ProfileFrame(dl, ImVec2(p.x + 2 * u, p.y + 2 * u), ImVec2(q.x - 2 * u, q.y - 2 * u), 13 * u,
                    Rgba(23, 64, 73, 250), Rgba(144, 204, 206), 1.6f * u);
    Ui_ProfileFrame(dl, ImVec2(p.x + 6 * u, p.y + 6 * u), ImVec2(q.x - 6 * u, q.y - 6 * u), 10 * u,
                    Rgba(19, 52, 65, 248), Rgba(87, 137, 139), u);
    const ImU32 gold = Rgba(248, 209, 109);
    // The same pair of gold strokes is drawn near the top and the bottom edge, 24 to 56 units in
    // from either side.
    for (float y : {p.y + 9 * u, q.y - 9 * u}) {
        dl->AddLine(ImVec2(p.x + 24 * u, y), ImVec2(p.x + 56 * u, y), gold, 1.5f * u);
        dl->AddLine(ImVec2(q.x - 56 * u, y), ImVec2(q.x - 24 * u, y), gold, 1.5f * u);
    }
}

void Ui_Heading(ImDrawList *dl, ImVec2 p, float w, float h, const char *title) {
    // Measures are given for a band 44 high, so a caller passing 44 * u gets s equal to u.
    const float s = h / 44;
    Ui_ProfileFrame(dl, p, ImVec2(p.x + w, p.y + h), 10 * s, Rgba(17, 44, 56), Rgba(176, 202, 183), 1.3f * s);
    dl->AddQuadFilled(ImVec2(p.x + 8 * s, p.y + 7 * s), ImVec2(p.x + 18 * s, p.y + 7 * s),
                      ImVec2(p.x + 29 * s, p.y + h - 7 * s), ImVec2(p.x + 19 * s, p.y + h - 7 * s), Rgba(245, 161, 47));
    dl->AddLine(ImVec2(p.x + 36 * s, p.y + h - 3 * s), ImVec2(p.x + w - 12 * s, p.y + h - 3 * s), Rgba(218, 172, 76),
                1.3f * s);
    ImFont *bold = Ui_FontBold();
    const float size = 26 * s;
    // Measured with the font that will be drawn: a missing bold font means the current one, both
    // here and in AddText.
    const float th = (bold ? bold : ImGui::GetFont())->CalcTextSizeA(size, FLT_MAX, 0, title).y;
    dl->AddText(bold, size, ImVec2(p.x + 41 * s, p.y + (h - th) / 2), Rgba(255, 234, 178), title);
}

ImU32 Ui_PingColor(int ping) {
    // A negative ping means the delay isn't known and gets a neutral grey rather than the best
    // colour.
    if (ping < 0) return Rgba(151, 167, 183);
    if (static_cast<float>(ping) < kPingGreen) return Rgba(117, 235, 160);
    if (static_cast<float>(ping) < kPingYellow) return Rgba(255, 213, 127);
    return Rgba(255, 142, 142);
}

// anchor is the outer edge, where the photo sits: the card grows right from it, or left when
// mirrored, so two cards can face each other. Sizes are fractions of h. Returns false, with
// nothing drawn, if the width is too small.
bool Ui_CombatCard(ImDrawList *dl, float anchor, float y, float width, float h, const char *name,
                   const KrvProfileCard &card, bool mirror, int ping, bool showLatency) {
    const float b = showLatency ? 2.12f * h : 0;
    // At h = 40 the badge takes 84.8, so a card with latency needs a width of at least 192.8, and
    // one without needs 108.
    if (width < 2.7f * h + b) return false;
    const float left = mirror ? anchor - width : anchor, right = mirror ? anchor : anchor + width;
    const float dir = mirror ? -1 : 1;
    // Positions are measured from the outer edge with dir pointing inwards, so the same formulas
    // serve both directions.
    const float outer = mirror ? right : left, inner = mirror ? left : right;
    // Plate and ribbon.
    const float plateA = outer + dir * 0.71f * h, plateB = inner - dir * 0.13f * h;
    // Mirroring swaps the two plate ends, and ImGui's rectangles need the smaller x first.
    const float px0 = std::min(plateA, plateB), px1 = std::max(plateA, plateB);
    dl->AddRectFilled(ImVec2(px0, y + 0.22f * h), ImVec2(px1, y + 0.87f * h), Rgba(11, 22, 34, 225), 0.13f * h);
    dl->AddRectFilledMultiColor(ImVec2(px0 + 0.11f * h, y + 0.28f * h), ImVec2(px1 - 0.11f * h, y + 0.76f * h),
                                Rgba(43, 66, 81, 240), Rgba(43, 66, 81, 240), Rgba(17, 28, 43, 240),
                                Rgba(17, 28, 43, 240));
    const float rx0 = px0 + 0.15f * h, rx1 = px1 - 0.15f * h;
    dl->AddRectFilled(ImVec2(rx0, y + 0.77f * h), ImVec2(rx1, y + 0.86f * h), Ui_BannerInk(card));
    // The banner is tinted dark and mostly transparent over the plate and ribbon, so the name
    // stays readable and the ribbon colour shows through.
    if (const ProfileTexture *t = Asset(card, true))
        Ui_ProfileImage(dl, *t, ImVec2(rx0, y + 0.31f * h), ImVec2(rx1, y + 0.86f * h), 0.05f * h,
                        Rgba(113, 136, 148, 105));
    dl->AddLine(ImVec2(rx0, y + 0.22f * h), ImVec2(rx1, y + 0.22f * h), Rgba(202, 228, 231, 115), 0.029f * h);
    // Photo.
    const ImVec2 c(outer + dir * 0.54f * h, y + 0.5f * h);
    // Also passed as the corner rounding of a square 2 * r wide, which turns the photo into a
    // circle.
    const float r = 0.3645f * h;
    dl->AddCircleFilled(c, 0.504f * h, Rgba(9, 16, 26));
    dl->AddCircle(c, 0.45f * h, Rgba(214, 230, 229), 0, 0.048f * h);
    if (const ProfileTexture *t = Asset(card, false)) {
        Ui_ProfileImage(dl, *t, ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), r, IM_COL32_WHITE);
    } else {
        // With no photo, a head and shoulders are drawn on the player's banner colour.
        dl->AddCircleFilled(c, r, Ui_BannerInk(card));
        dl->AddCircleFilled(ImVec2(c.x, c.y - 0.12f * h), 0.09f * h, Rgba(214, 230, 229));
        dl->AddRectFilled(ImVec2(c.x - 0.15f * h, c.y + 0.02f * h), ImVec2(c.x + 0.15f * h, c.y + 0.2f * h),
                          Rgba(214, 230, 229), 0.06f * h);
    }
    // Any non-zero decoration gives the same small diamond here, on the photo's lower outer side;
    // Ui_PlayerCard tells the kinds apart.
    if (card.decoration) Diamond(dl, ImVec2(c.x + dir * -0.8f * r, c.y + 0.84f * r), 0.095f * h, Rgba(255, 203, 110));
    // Name.
    const float size = 0.56f * h;
    const float textW = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, name).x;
    float nx0, nx1, nx;
    // The name's room starts past the photo and ends before the badge, if there is one.
    if (!mirror) {
        nx0 = anchor + 1.16f * h;
        nx1 = right - 0.25f * h - b;
        nx = nx0;
    } else {
        nx1 = right - 1.16f * h;
        nx0 = left + 0.25f * h + b;
        // Mirrored names are right-aligned towards the photo. One too long starts at nx0 instead,
        // so the clip cuts its end and not its beginning.
        nx = std::max(nx0, nx1 - textW);
    }
    const float ty = y + 0.5f * h - 0.252f * h;
    ClippedText(dl, size, ImVec2(nx, ty + 0.045f * h), Rgba(2, 10, 22, 240), name, nx0, nx1, y, y + h);
    ClippedText(dl, size, ImVec2(nx, ty), Ui_NameInk(card), name, nx0, nx1, y, y + h);
    // Latency badge.
    if (showLatency) {
        // The badge sits at the inner end, away from the photo, in the width b set aside above.
        const float bx0 = mirror ? left + 0.1f * h : right - 0.1f * h - b;
        const ImVec2 p0(bx0, y + 0.24f * h), p1(bx0 + b, y + 0.79f * h);
        dl->AddRectFilled(p0, p1, Rgba(12, 27, 41, 254));
        dl->AddRect(p0, p1, Rgba(165, 207, 221, 224), 0, 0, std::max(1.0f, 0.03f * h));
        dl->AddCircleFilled(ImVec2(bx0 + 0.23f * h, (p0.y + p1.y) / 2), 0.065f * h, Ui_PingColor(ping));
        char text[24];
        if (ping < 0) snprintf(text, sizeof text, "-- ms");
        else snprintf(text, sizeof text, "%d ms", ping);
        float ts = 0.43f * h;
        const float room = b - 0.47f * h;
        const float tw = ImGui::GetFont()->CalcTextSizeA(ts, FLT_MAX, 0, text).x;
        // Shrinks long text to its room of 1.65 * h beside the dot; it is then measured again,
        // because the centring needs the final size.
        if (tw > room && tw > 0) ts *= room / tw;
        const ImVec2 sz = ImGui::GetFont()->CalcTextSizeA(ts, FLT_MAX, 0, text);
        const float space0 = bx0 + 0.38f * h, space1 = bx0 + b;
        dl->AddText(nullptr, ts, ImVec2(space0 + (space1 - space0 - sz.x) / 2, (p0.y + p1.y - sz.y) / 2),
                    Rgba(239, 251, 255), text);
    }
    return true;
}

// Draws one card into a box of w by h. Everything inside scales with h, so w only changes the room
// for the name; the lobby and the unranked encounter both rely on this.
void Ui_PlayerCard(ImDrawList *dl, ImVec2 p, float w, float h, const char *name, const KrvProfileCard &card) {
    const ImVec2 q(p.x + w, p.y + h);
    Ui_ProfileFrame(dl, p, q, 0.17f * h, Rgba(9, 32, 40), Rgba(4, 17, 24), 0.06f * h);
    const float in = 0.05f * h;
    const ImVec2 bp(p.x + in, p.y + in), bq(q.x - in, q.y - in);
    Ui_ProfileFrame(dl, bp, bq, 0.1326f * h, Ui_BannerInk(card), Rgba(163, 217, 217, 230), 0.023f * h);
    // The tint is partly transparent, so the banner colour below still tones the picture.
    if (const ProfileTexture *t = Asset(card, true)) Ui_ProfileImage(dl, *t, bp, bq, 0.153f * h, Rgba(151, 157, 157, 180));
    dl->AddLine(ImVec2(p.x + 0.17f * h, p.y + 0.09f * h), ImVec2(q.x - 0.17f * h, p.y + 0.09f * h),
                Rgba(217, 249, 239, 148), 0.018f * h);
    const ImVec2 c(p.x + 0.56f * h, p.y + 0.5f * h);
    const float hs = 0.39f * h;
    Ui_ProfileFrame(dl, ImVec2(c.x - hs, c.y - hs), ImVec2(c.x + hs, c.y + hs), 0.12f * h, Rgba(11, 34, 49),
                    Rgba(149, 212, 220, 240), 0.024f * h);
    const float ph = 0.35f * h;
    if (const ProfileTexture *t = Asset(card, false)) {
        Ui_ProfileImage(dl, *t, ImVec2(c.x - ph, c.y - ph), ImVec2(c.x + ph, c.y + ph), 0.1f * h, IM_COL32_WHITE);
    } else {
        // Without an avatar a simple figure in the name colour takes its place.
        dl->AddCircleFilled(c, 0.25f * h, Rgba(255, 238, 214, 36));
        dl->AddCircleFilled(ImVec2(c.x, c.y - 0.06f * h), 0.068f * h, Ui_NameInk(card));
        dl->AddRectFilled(ImVec2(c.x - 0.12f * h, c.y + 0.025f * h), ImVec2(c.x + 0.12f * h, c.y + 0.13f * h),
                          Ui_NameInk(card), 0.05f * h);
    }
    const float size = 0.48f * h;
    // A card with a decoration ends its name 0.56 * h from the right edge; the mark's left side is
    // at 0.45 * h, so the two don't touch.
    const float nx0 = p.x + 1.05f * h, nx1 = q.x - (card.decoration ? 0.56f : 0.16f) * h;
    const float ty = p.y + (h - size) / 2;
    ClippedText(dl, size, ImVec2(nx0 + 1, ty + 1.5f), Rgba(1, 14, 22, 245), name, nx0, nx1, p.y, q.y);
    ClippedText(dl, size, ImVec2(nx0, ty), Ui_NameInk(card), name, nx0, nx1, p.y, q.y);
    if (card.decoration) {
        const ImVec2 dc(q.x - 0.3f * h, p.y + 0.5f * h);
        const float s = 0.15f * h;
        const ImU32 ink = Rgba(255, 202, 130), dark = Rgba(74, 53, 26);
        switch (card.decoration) {
        case 1: Diamond(dl, dc, s, ink); break;
        case 2:
            dl->AddCircle(dc, s, ink, 0, 0.035f * h);
            dl->AddCircleFilled(dc, 0.42f * s, ink);
            break;
        case 3: dl->AddTriangleFilled(ImVec2(dc.x, dc.y - s), ImVec2(dc.x + s, dc.y + s), ImVec2(dc.x - s, dc.y + s), ink); break;
        case 4:
            dl->AddRectFilled(ImVec2(dc.x - s, dc.y - 0.6f * s), ImVec2(dc.x + s, dc.y + 0.6f * s), ink, 0.5f * s);
            dl->AddLine(ImVec2(dc.x, dc.y - 0.55f * s), ImVec2(dc.x, dc.y + 0.55f * s), dark, 0.027f * h);
            break;
        case 5: {
            ImVec2 pts[10];
            for (int i = 0; i < 10; i++) {
                // Ten points 36 degrees apart, starting at -90, which is straight up because y
                // grows downwards. Even points use the full radius and odd ones 0.47 of it, giving
                // a five-pointed star.
                const float a = (36.0f * static_cast<float>(i) - 90) * 3.14159265f / 180;
                const float rr = i % 2 ? 0.47f * s : s;
                pts[i] = ImVec2(dc.x + cosf(a) * rr, dc.y + sinf(a) * rr);
            }
            // A star isn't convex, so it is filled as ten triangles around its centre; the modulo
            // joins the last point to the first.
            for (int i = 0; i < 10; i++) dl->AddTriangleFilled(dc, pts[i], pts[(i + 1) % 10], ink);
            break;
        }
        case 6:
            dl->AddCircleFilled(dc, s, ink);
            dl->AddLine(ImVec2(dc.x - 0.5f * s, dc.y), ImVec2(dc.x + 0.5f * s, dc.y), dark, 0.032f * h);
            break;
        // An unknown kind draws no mark, though the name has still given up the space for it.
        default: break;
        }
    }
}

// Fixed at 285 by 154 units of u: photo and name on the left, three figures on the right. A rating
// below 0 means none is known.
void Ui_RankedEncounterCard(ImDrawList *dl, ImVec2 p, float u, const char *name, int rating,
                            const KrvProfileCard &card) {
    const float x = p.x, y = p.y;
    Ui_ProfileFrame(dl, p, ImVec2(x + 285 * u, y + 154 * u), 11 * u, Rgba(9, 29, 43, 253), Rgba(87, 154, 169), 1.5f * u);
    const ImVec2 ph(x + 23 * u, y + 11 * u), pq(ph.x + 108 * u, ph.y + 108 * u);
    dl->AddRectFilled(ph, pq, Ui_BannerInk(card), 8 * u);
    if (const ProfileTexture *t = Asset(card, false)) {
        Ui_ProfileImage(dl, *t, ph, pq, 8 * u, IM_COL32_WHITE);
    } else {
        char c[2];
        Initial(name, c);
        dl->AddText(nullptr, 42 * u, ImVec2(ph.x + 39 * u, ph.y + 31 * u), Ui_NameInk(card), c);
    }
    dl->AddRect(ph, pq, Rgba(235, 197, 107), 8 * u, 0, 1.4f * u);
    const float nw = ImGui::GetFont()->CalcTextSizeA(18 * u, FLT_MAX, 0, name).x;
    // 77 is the middle of the photo (23 + 54). A name 100 units wide starts at 27; one 160 wide
    // would start at -3, so it is held at 8 and clipped at 146.
    ClippedText(dl, 18 * u, ImVec2(x + std::max(8 * u, 77 * u - nw / 2), y + 128 * u), Ui_NameInk(card), name, x + 8 * u,
                x + 146 * u, y + 121 * u, y + 149 * u);
    struct Row {
        const char *label;
        int value;
        ImU32 ink;
    } const rows[3] = {
        {ByLanguage("Puntos Ranked", "Pontos ranqueados", "Ranked points"), rating, Rgba(255, 221, 145)},
        {ByLanguage("Victorias", "Vitórias", "Wins"), card.hasRankedRecord ? card.rankedWins : -1, Rgba(236, 249, 255)},
        {ByLanguage("Derrotas", "Derrotas", "Losses"), card.hasRankedRecord ? card.rankedLosses : -1, Rgba(236, 249, 255)},
    };
    for (int i = 0; i < 3; i++) {
        const float ry = y + 16 * u + 42 * u * static_cast<float>(i);
        dl->AddText(nullptr, 13 * u, ImVec2(x + 153 * u, ry), Rgba(173, 214, 224), rows[i].label);
        char v[24];
        // The bytes are an em dash in UTF-8, shown in place of a number that isn't known.
        if (rows[i].value < 0 || (i == 0 && rating < 0)) snprintf(v, sizeof v, "\xE2\x80\x94");
        else snprintf(v, sizeof v, "%d", rows[i].value);
        dl->AddText(nullptr, 21 * u, ImVec2(x + 153 * u, ry + 14 * u), rows[i].ink, v);
        if (i < 2) dl->AddLine(ImVec2(x + 153 * u, ry + 38 * u), ImVec2(x + 267 * u, ry + 38 * u), Rgba(73, 122, 145, 200));
    }
}

// Draws the banner with both players: ranked cards if there is any rating to show, plain player
// cards otherwise. An empty e.rival means the opponent isn't known yet, which changes the title
// and uses a placeholder name.
void Ui_Encounter(const UiBannerView &e, bool preview, u64 now) {
    const UiNeighbours &n = Ui_N();
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const float W = std::min(0.9f * d.x, 1.1f * d.y), u = W / 720, x = (d.x - W) / 2;
    // Falls from 1 to 0 over the first 240 ms. Halfway, at 120 ms, t is 0.5 and ease 0.25, so the
    // movement starts fast and settles gently.
    const float t = std::max(0.0f, 1 - static_cast<float>(now - e.entrance) / 240);
    const float ease = t * t;
    KrvProfileCard local{}, rival{};
    int localRating = -1, rivalRating = -1;
    // The preview uses made-up figures and doesn't look up cards or ratings, so it looks the same
    // for any player.
    if (preview) {
        snprintf(local.avatar, sizeof local.avatar, "preview-local");
        snprintf(rival.avatar, sizeof rival.avatar, "preview-rival");
        local.nameColor = 4, rival.nameColor = 5;
        local.hasRankedRecord = rival.hasRankedRecord = 1;
        local.rankedWins = 142, local.rankedLosses = 37, rival.rankedWins = 208, rival.rankedLosses = 49;
        localRating = 18720, rivalRating = 28573;
    } else {
        n.cardFor(e.local, &local);
        if (e.rival[0]) n.cardFor(e.rival, &rival);
        localRating = n.rankedRating(e.local);
        rivalRating = e.rival[0] ? n.rankedRating(e.rival) : -1;
    }
    // One known rating is enough. Both sides then use the tall card, so the layout stays even and
    // the unrated side shows a dash.
    const bool ranked = preview || localRating >= 0 || rivalRating >= 0;
    // The offsets are about half the panel's height, 300 or 212, which centres it at 44% of the
    // screen. It starts 27 units lower and rises into place.
    const float y = 0.44f * d.y - (ranked ? 151 : 106) * u + 27 * ease * u;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    // The dimmed backdrop is drawn only while until is zero.
    if (!e.until) dl->AddRectFilledMultiColor(ImVec2(0, 0), d, Rgba(8, 19, 30, 88), Rgba(8, 19, 30, 88),
                                              Rgba(4, 16, 23, 140), Rgba(4, 16, 23, 140));
    Ui_MkoPanel(dl, ImVec2(x, y), ImVec2(x + W, y + (ranked ? 300 : 212) * u), u);
    const char *title = e.rival[0] ? ByLanguage("Rival encontrado", "Adversário encontrado", "Match found")
                                   : ByLanguage("Conectando con tu rival…", "Conectando ao adversário…",
                                                "Connecting to your rival…");
    Ui_Heading(dl, ImVec2(x + 22 * u, y + 21 * u), 676 * u, 44 * u, title);
    const char *rivalName = e.rival[0] ? e.rival : ByLanguage("Rival", "Adversário", "Rival");
    // At rest the cards start at 26 and 409; 409 + 285 leaves 26 on the right as well. During the
    // entrance both begin 14 units nearer the middle and move apart.
    const ImVec2 lp(x + 26 * u + 14 * ease * u, y + 86 * u), rp(x + 409 * u - 14 * ease * u, y + 86 * u);
    if (ranked) {
        Ui_RankedEncounterCard(dl, lp, u, e.local, localRating, local);
        Ui_RankedEncounterCard(dl, rp, u, rivalName, rivalRating, rival);
    } else {
        Ui_PlayerCard(dl, lp, 285 * u, 70 * u, e.local, local);
        Ui_PlayerCard(dl, rp, 285 * u, 70 * u, rivalName, rival);
    }
    // The badge lies at the panel's middle and about halfway down the cards, whose height depends
    // on the layout.
    const ImVec2 vs(x + 360 * u, y + (ranked ? 162 : 121) * u);
    Ui_ProfileFrame(dl, ImVec2(vs.x - 31 * u, vs.y - 23 * u), ImVec2(vs.x + 31 * u, vs.y + 23 * u), 10 * u,
                    Rgba(225, 136, 24), Rgba(255, 226, 131), 2 * u);
    const float vw = ImGui::GetFont()->CalcTextSizeA(25 * u, FLT_MAX, 0, "VS").x;
    dl->AddText(nullptr, 25 * u, ImVec2(vs.x - vw / 2, vs.y - 12.5f * u), Rgba(39, 23, 12), "VS");
    char detail[96];
    // The separator appears only when there is a region to separate, and a negative latency drops
    // the number. With neither, detail is empty and the pill below is skipped.
    if (e.latency >= 0) snprintf(detail, sizeof detail, "%s%s%d ms", e.region, e.region[0] ? "  |  " : "", e.latency);
    else snprintf(detail, sizeof detail, "%s", e.region);
    if (detail[0]) {
        const float tw = ImGui::GetFont()->CalcTextSizeA(17 * u, FLT_MAX, 0, detail).x;
        const float py = y + (ranked ? 254 : 168) * u, px = x + (W - tw) / 2;
        dl->AddRectFilled(ImVec2(px - 14 * u, py), ImVec2(px + tw + 14 * u, py + 28 * u), Rgba(10, 35, 47, 235), 14 * u);
        dl->AddText(nullptr, 17 * u, ImVec2(px, py + 6 * u), Rgba(197, 234, 231), detail);
    }
}

// Draws the local player's header over the game's own menu picture. hd gives the box in 512 by 448
// game units, and present says where that picture lies on the display. An empty or reversed box
// draws nothing.
void Ui_ProfileHeader(const UiHeaderView &hd, ImVec4 present) {
    if (hd.left >= hd.right || hd.top >= hd.bottom) return;
    KrvProfileCard card{};
    // A null name asks for the local player's card. If there is none, drawing goes on with the
    // empty card, so the header still shows a name and plain colours.
    if (!Ui_N().cardFor(nullptr, &card) && !Ui_S().profileEditor) {
        const u64 now = Ui_N().nowMs();
        // This runs on each frame, so the request is held to one in ten seconds until the card
        // arrives.
        if (!sHeaderAsked || now - sHeaderAsked >= kHeaderAskEvery) {
            // 0 means never asked, so a clock reading of 0 is stored as 1.
            sHeaderAsked = now ? now : 1;
            Port_ProfileCardRequest(nullptr);
        }
    }
    // With a picture 1440 wide at x = 0, a left edge of 64 becomes 64 * 1440 / 512 = 180.
    const float x = static_cast<float>(hd.left) * present.z / 512 + present.x;
    const float y = static_cast<float>(hd.top) * present.w / 448 + present.y;
    const float w = static_cast<float>(hd.right - hd.left) * present.z / 512;
    const float H = static_cast<float>(hd.bottom - hd.top) * present.w / 448;
    const float x2 = x + w, y2 = y + H;
    // The background list puts the header behind ImGui's windows, while the encounter banner uses
    // the foreground list.
    ImDrawList *dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(x + 0.08f * H, y + 0.1f * H), ImVec2(x2, y2), Rgba(8, 18, 31, 115), 0.09f * H);
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x2 - 0.05f * H, y2 - 0.06f * H), Rgba(12, 27, 43, 250), 0.09f * H);
    const ImVec2 pp(x + 0.04f * H, y + 0.04f * H), pq(pp.x + 0.92f * H, pp.y + 0.92f * H);
    const ImVec2 bp(pq.x + 0.1f * H, y + 0.12f * H), bq(x2 - 0.12f * H, y2 - 0.13f * H);
    dl->AddRectFilled(bp, bq, Ui_BannerInk(card), 0.0675f * H);
    if (const ProfileTexture *t = Asset(card, true)) Ui_ProfileImage(dl, *t, bp, bq, 0.0675f * H, IM_COL32_WHITE);
    // A dark veil over the banner, so the name stands out on a bright picture too.
    dl->AddRectFilled(bp, bq, Rgba(6, 13, 25, 105), 0.0675f * H);
    dl->AddRectFilled(pp, pq, Rgba(27, 48, 68), 0.09f * H);
    if (const ProfileTexture *t = Asset(card, false)) {
        Ui_ProfileImage(dl, *t, pp, pq, 0.09f * H, IM_COL32_WHITE);
    } else {
        char c[2];
        Initial(hd.name, c);
        const ImVec2 sz = ImGui::GetFont()->CalcTextSizeA(0.39f * H, FLT_MAX, 0, c);
        dl->AddText(nullptr, 0.39f * H, ImVec2((pp.x + pq.x - sz.x) / 2, (pp.y + pq.y - sz.y) / 2), Ui_NameInk(card), c);
    }
    const ImU32 outline = Rgba(151, 216, 228);
    dl->AddRect(pp, pq, outline, 0.09f * H, 0, std::max(1.0f, 0.014f * H));
    const float midY = (bp.y + bq.y) / 2;
    // The name gives up room on the right for each mark shown: 0.2 * H for the diamond and 0.37 *
    // H for the round one.
    float nx1 = bq.x - 0.1f * H;
    if (card.decoration) nx1 -= 0.2f * H;
    if (hd.collectible) nx1 -= 0.37f * H;
    ImFont *bold = Ui_FontBold();
    const float size = 0.34f * H;
    const float nx0 = bp.x + 0.12f * H;
    // In a narrow header nx1 can fall left of nx0; the max then gives an empty clip, and no part
    // of the name shows, instead of a reversed rectangle.
    dl->PushClipRect(ImVec2(nx0, bp.y), ImVec2(std::max(nx0, nx1), bq.y), true);
    dl->AddText(bold, size, ImVec2(nx0, midY - size / 2 + 1), Rgba(0, 0, 0, 220), hd.name);
    dl->AddText(bold, size, ImVec2(nx0, midY - size / 2), Ui_NameInk(card), hd.name);
    dl->PopClipRect();
    if (card.decoration) Diamond(dl, ImVec2(bq.x - 0.2f * H, midY), 0.07f * H, outline);
    if (hd.collectible) {
        // Moves further left when the diamond is there: its centre is 0.53 * H from the banner's
        // right end instead of 0.25 * H, so the two marks don't overlap.
        const ImVec2 c(bq.x - 0.1f * H - (card.decoration ? 0.43f : 0.15f) * H, midY);
        dl->AddCircleFilled(c, 0.135f * H, Rgba(255, 170, 38));
        dl->AddCircleFilled(ImVec2(c.x - 0.034f * H, c.y - 0.047f * H), 0.036f * H, Rgba(255, 228, 151));
        dl->AddNgonFilled(ImVec2(c.x + 0.024f * H, c.y + 0.017f * H), 0.041f * H, Rgba(176, 55, 24), 5);
    }
}
