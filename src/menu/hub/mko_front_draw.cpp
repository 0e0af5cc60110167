// The drawing of the online hub's front pages: the hub page (its menu rows, the top-ten panel, the
// presence line and the community footer), quick match, searching with its radar, sparring, and
// the room pages' create, join-by-code and join-by-address forms; with the plain list and the
// keypad that other pages share. Names, codes and numbers from the services are drawn as they
// are (untranslated, through "%s" when they join a line), never as formats.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_front.h"
#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "port/online/ranked.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // Mk_Fmt keeps the English conversions

namespace {

// Whole coordinates on these pages go through this conversion, so the layout arithmetic stays in
// f32 from start to end.
f32 P(s32 v) { return f32::fromInt(v); }
// Page measures that are not whole numbers.
constexpr f32 kHubEase = F32(0x3EB33333);          // 0.35
// The bit patterns are the exact values and the decimals beside them are rounded. For example
// 0x3ECCCCCC lies one step below the float nearest to 0.4, which is 0x3ECCCCCD, so retyping these
// as decimal literals would change some of them.
constexpr f32 kScaleTiny = F32(0x3ECCCCCC);        // 0.4
constexpr f32 kScaleNote = F32(0x3ED70A3D);        // 0.42
constexpr f32 kScaleLine = F32(0x3EEB851E);        // 0.46
constexpr f32 kScaleRank = F32(0x3EF5C28F);        // 0.48
constexpr f32 kScaleStatus = F32(0x3F051EB8);      // 0.52
constexpr f32 kScaleValue = F32(0x3F0A3D70);       // 0.54
constexpr f32 kScaleKey = F32(0x3F0CCCCC);         // 0.55
constexpr f32 kScaleHeading = F32(0x3F0F5C28);     // 0.56
constexpr f32 kScaleButton = F32(0x3F199999);      // 0.6
constexpr f32 kHostSlideShare = F32(0x3F199999);   // 0.6
constexpr f32 kScalePick = F32(0x3F1EB851);        // 0.62
constexpr f32 kScaleLabel = F32(0x3F28F5C2);       // 0.66
constexpr f32 kScalePresence = F32(0x3F2E147A);    // 0.68
constexpr f32 kScaleKeyCap = F32(0x3F3851EB);      // 0.72
constexpr f32 kScaleField = F32(0x3F47AE14);       // 0.78
constexpr f32 kScaleMode = F32(0x3F5C28F5);        // 0.86
constexpr f32 kFooterScale = F32(0x3F666666);      // 0.9
constexpr f32 kScaleRow = F32(0x3F70A3D7);         // 0.94
constexpr f32 kScaleRowCurrent = F32(0x3F828F5C);  // 1.02
constexpr f32 kScaleCode = F32(0x3F999999);        // 1.2
constexpr f32 kGlowShift = F32(0x3FD99999);        // 1.7
// Half sizes: a token is placed by its centre, so the drawn picture is about 9.43 wide and 11
// high.
constexpr f32 kTokenHalfW = F32(0x4096D4FD);       // 4.7135
constexpr f32 kTokenHalfH = F32(0x40B00000);       // 5.5
constexpr f32 kGlowRadius = F32(0x40C33333);       // 6.1
// Each hub row ends this much further left than the row above it: row 0 ends at 270 and row 4 at
// 244 once the slide is over. The name widths shrink by the same amount.
constexpr f32 kRowTaper = F32(0x40D00000);         // 6.5
constexpr f32 kFooterLabelRise = F32(0x41480000);  // 12.5
constexpr f32 kEmblemHeight = F32(0x41680000);     // 14.5
constexpr f32 kHubRowStep = F32(0x41C40000);       // 24.5
constexpr f32 kRadarTop = F32(0x428B170A);         // 69.545
constexpr f32 kRadarLeft = F32(0x43376041);        // 183.376
constexpr f32 kRadarBottom = F32(0x438CDDF3);      // 281.734
constexpr f32 kRadarRight = F32(0x43AC7581);       // 344.918
constexpr f32 kFooterKeyY = F32(0x43D11000);       // 418.125
constexpr f32 kGlowY = F32(0x43D30CCC);            // 422.1
constexpr f32 kUnderlineTop = F32(0x43D8C000);     // 433.5
constexpr f32 kUnderlineBottom = F32(0x43D90CCC);  // 434.1

// Style numbers handed to the Ps_Text family. Callers choose between them by state, for example
// selected against plain for a row under the cursor.
constexpr s32 kTextPlain = 0, kTextSelected = 1, kTextHeading = 2, kTextValue = 3, kTextHint = 4, kTextGood = 5;
constexpr s32 kAlphaFull = 128, kAlphaTopRows = 117, kAlphaLowRows = 96, kAlphaPill = 117;
// The radar: an 11 x 11 sheet of which 118 cells play, 5 cells every 24 frames.
constexpr s32 kRadarCols = 11, kRadarCells = 118, kRadarStep = 5, kRadarFrames = 24;
// Zorvane tokens: port pictures 545..551 show one to seven marks.
constexpr s32 kTokenPicture = 544, kTokenMost = 7;
// A bit mask on the frame counter, not a period: CursorOn tests this bit, so the cursor is off for
// 16 frames and on for the next 16. It has to stay a power of two for an even blink.
constexpr s32 kCursorBlink = 16;
// Room for 63 bytes of text and the terminator.
constexpr s32 kRegionBytes = 64;
constexpr s32 kNameSlots = 161, kNameBytes = 48;

// Fighter names, translated once per id.
char sNames[kNameSlots][kNameBytes];
// Tells a name that was never asked for from one that was asked for and came back empty.
bool sNamed[kNameSlots];

void Text(f32 x, f32 y, const char *s, f32 scale, f32 width, s32 style) { Ps_Text(x, y, s, scale, width, style); }
// Alignment is shared drawing state, so it is set for this one text and put back to 0 for the
// plain calls that follow. Judging by the coordinates passed, 1 centres the text on x and 2 ends
// it at x.
void TextAt(s32 align, f32 x, f32 y, const char *s, f32 scale, f32 width, s32 style) {
    Ps_Align(align);
    Ps_Text(x, y, s, scale, width, style);
    Ps_Align(0);
}
// The counterpart of TextAt for text that must not be translated, such as names, codes, bare
// numbers and lines that are already put together.
void RawAt(s32 align, f32 x, f32 y, const char *s, f32 scale, f32 width, s32 style) {
    Ps_Align(align);
    Ps_TextRaw(x, y, s, scale, width, style);
    Ps_Align(0);
}

// A translated format filled with numbers only.
template <typename... A>
const char *Fill(char *out, size_t size, const char *english, A... args) {
    // The translated text is used as the format here, so the arguments must match the conversions
    // of the English original in number and type. Output longer than the buffer is cut, still
    // terminated.
    snprintf(out, size, Mk_Fmt(english), args...);
    return out;
}

// Looks a name up on first use and answers from the cache afterwards. Ids outside 0 to 160 give a
// dash and never touch the arrays. The returned pointer refers to the static cache, so callers
// need not copy it.
const char *FighterName(s32 id) {
    if (id < 0 || id >= kNameSlots) return "-";
    if (!sNamed[id]) {
        // Marked before the lookup, so a failed lookup is also remembered as an empty name and not
        // repeated on every frame.
        sNamed[id] = true;
        char raw[kNameBytes] = {};
        if (Mk_F().fighterName(id, raw, kNameBytes) <= 0) raw[0] = 0;
        // Ends the text whatever the lookup wrote, so the copy below cannot run past the buffer.
        raw[kNameBytes - 1] = 0;
        Ps_Copy(sNames[id], raw, kNameBytes);
    }
    return sNames[id];
}

// ---- the hub page ----

f32 HubSlide(const MkoScreen *m) {
    // Sixteen ticks of modeT carry the rows in from the left with a cubic ease-out: at 0 the
    // offset is -160, at 8 it is -160 * 0.5^3 = -20, and from 16 on it is 0. The clamps keep the
    // offset in that range for any counter value.
    f32 t = P(m->modeT) / P(16);
    if (t < kZero) t = kZero;
    if (t > kOne) t = kOne;
    const f32 u = kOne - t;
    return P(-160) * (u * u * u);
}
// The panel is 154 wide and hangs 5 units inside the right edge, which is taken as 512 less
// Ps_Left(). With Ps_Left() at 0 the panel starts at 353; a negative value moves it further right.
f32 TopTenLeft() { return P(512) - Ps_Left() - P(5) - P(154); }
f32 HubRowY(s32 i) { return P(68) + kHubRowStep * P(i); }

void HubShapes(MkoScreen *m) {
    const f32 s = HubSlide(m), pl = TopTenLeft();
    // The hosts stand 36 left of the panel but never beyond 396. When the panel starts left of 390
    // there is less room, so they are also drawn with the smaller size of 196.
    f32 hx = pl - P(36);
    if (hx > P(396)) hx = P(396);
    // The slide is negative, so subtracting 0.6 of it starts the hosts up to 96 units to the
    // right. They come in from the opposite side to the rows and settle at the same moment.
    Mk_Hosts(MKO_HOSTS_MIC_WAVE, hx - kHostSlideShare * s, P(350), pl < P(390) ? P(196) : P(262));
    Ps_Panel(MKO_KIT_WINDOW, pl, P(59), pl + P(154), P(265), kAlphaFull);
    Ps_Pill(MKO_KIT_SEL, pl + P(5), P(64), pl + P(149), P(87), kAlphaFull);
    // Rows are 14 high at a step of 15, which puts their centres at 115 + 15 * i. TopTenTexts uses
    // the same centres, so both must change together.
    for (s32 i = 0; i < 10; i++)
        Ps_Pill(i < 3 ? MKO_KIT_BAR : MKO_KIT_STEEL, pl + P(6), P(108 + 15 * i), pl + P(148), P(122 + 15 * i),
                i < 3 ? kAlphaTopRows : kAlphaLowRows);
    // The highlight covers 35% of the remaining distance on each call, so its speed follows how
    // often this page is drawn. Moving from row 0 at 68 to row 1 at 92.5 first takes it to about
    // 76.6. HubTexts reads the same hubY to keep the selected name on the bar.
    m->hubY = m->hubY + (HubRowY(m->hubCur) - m->hubY) * kHubEase;
    for (s32 i = 0; i < kMkHubRows; i++) {
        // The selected row is left out here and drawn after the loop, so its larger bar lies over
        // its neighbours while it glides past them.
        if (i == m->hubCur) continue;
        Ps_Pill(MKO_KIT_BAR, s - P(30), HubRowY(i), s + P(270) - kRowTaper * P(i), P(92) + kHubRowStep * P(i),
                kAlphaFull);
    }
    Ps_Pill(MKO_KIT_SEL, s - P(30), m->hubY - P(3), s + P(292) - kRowTaper * P(m->hubCur), m->hubY + P(27), kAlphaFull);
}

void TopTenTexts() {
    const f32 pl = TopTenLeft(), c = pl + P(77);
    // Stays in force for the title, the heading and the status message. Both ways on from here
    // have to set it back to 0, including the early return.
    Ps_Align(1);
    Ps_TextEx(c, Ps_TextTop(P(75), kScaleKeyCap), "Most Dangerous Fighters", kScaleKeyCap, P(136),
              Ps_Rgba(83, 46, 12, 128), Ps_Rgba(49, 26, 9, 128), Ps_Rgba(255, 230, 141, 112));
    Ps_Text(c, P(91), "Global Top", kScaleLine, P(132), kTextValue);
    KrvRankedEntry top[kKrvRankedTopTen] = {};
    // Positive is the number of entries, 0 means nothing is published, -2 means still loading, and
    // other negative values are shown as unavailable.
    const s32 n = Mk_F().rankedTopTen(top);
    if (n < 1) {
        Ps_Text(c, P(171),
                n == -2  ? "Loading Global Top..."
                : n == 0 ? "No ranking published yet."
                         : "Global Top unavailable",
                kScaleStatus, P(136), kTextPlain);
        Ps_Align(0);
        return;
    }
    Ps_Align(0);
    // The array holds kKrvRankedTopTen entries, so a larger total must not drive the loop past its
    // end.
    const s32 count = n > kKrvRankedTopTen ? kKrvRankedTopTen : n;
    for (s32 i = 0; i < count; i++) {
        KrvRankedEntry &e = top[i];
        // Forces an end on the name, because it is drawn as it came from the service.
        e.name[sizeof e.name - 1] = 0;
        const f32 mid = P(115 + 15 * i);
        const s32 k = i < 3 ? kTextSelected : kTextValue;
        char rank[8], rating[16];
        snprintf(rank, sizeof rank, "%02d", i + 1);
        snprintf(rating, sizeof rating, "%d", e.rating);
        Ps_TextRaw(pl + P(12), Ps_TextTop(mid, kScaleRank), rank, kScaleRank, P(16), k);
        // A count of 1 to 7 selects its own picture, so 3 draws picture 547. Zero draws none.
        const s32 z = e.zorvanes;
        if (z >= 1 && z <= kTokenMost)
            Ps_Sprite(kTokenPicture + z, pl + P(35) - kTokenHalfW, mid - kTokenHalfH, pl + P(35) + kTokenHalfW,
                      mid + kTokenHalfH, kZero, kZero, kOne, kOne, 0x808080, kAlphaFull);
        // With a token the name starts at 43 and may be 65 wide, without one at 31 and 77 wide.
        // Both end at 108, so a long name keeps clear of the rating on the right.
        const bool token = z != 0;
        Ps_TextRaw(pl + P(token ? 43 : 31), Ps_TextTop(mid, kHalf), e.name, kHalf, P(token ? 65 : 77), kTextPlain);
        RawAt(2, pl + P(141), Ps_TextTop(mid, kHalf), rating, kHalf, P(32), k);
    }
}

void HubTexts(const MkoScreen *m) {
    const f32 s = HubSlide(m);
    for (s32 i = 0; i < kMkHubRows; i++) {
        // Narrows with the taper of the row bars, so a long translated name is fitted to its own
        // bar.
        const f32 width = P(228) - kRowTaper * P(i);
        // The selected name follows the gliding hubY, while the others sit at their fixed rows.
        // Both are centred 12 below the row's top, the middle of either kind of bar.
        if (i == m->hubCur)
            Text(P(36) + s, Ps_TextTop(m->hubY + P(12), kScaleRowCurrent), Mk_HubRowName(i), kScaleRowCurrent, width,
                 kTextSelected);
        else
            Text(P(36) + s, Ps_TextTop(P(80) + kHubRowStep * P(i), kScaleRow), Mk_HubRowName(i), kScaleRow, width,
                 kTextPlain);
    }
    char line[96];
    // A negative count means there is no number to show yet, so dots stand in for it; 0 is a real
    // count and is shown.
    const s32 online = Mk_OnlineCount();
    char count[16];
    if (online < 0) snprintf(count, sizeof count, "...");
    else snprintf(count, sizeof count, "%d", online);
    // The translated label goes in through "%s", so a percent sign in it would do no harm. The
    // line is already translated when complete and is therefore drawn raw.
    snprintf(line, sizeof line, "%s%s", Mk_Fmt("Fighters online: "), count);
    Ps_TextRaw(P(22), P(307), line, kScalePresence, P(270), kTextHeading);
    TopTenTexts();
}

// ---- quick match, searching, sparring ----

const char *TagQuickMode(s32 q) {
    // A queue number outside 0 to 3 falls back to the first name, so the table is never read out
    // of range.
    static const char *const kModes[4] = {"One on One", "Free for All", "2 vs 2", "5 vs 5"};
    return kModes[q >= 0 && q < 4 ? q : 0];
}

void QuickShapes(const MkoScreen *m) {
    Mk_Hosts(MKO_HOSTS_MIC_WAVE, P(404), P(470), P(288));
    // The rows land at 110, 144 and 178. QuickTexts places labels and values from the same start
    // and step, so changing one means changing the other.
    Mk_DrawRowsAt(3, m->qkCur, P(110), P(34));
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(230), P(300), P(330), kAlphaFull);
}

void QuickTexts(const MkoScreen *m) {
    Text(P(26), P(76), "PICK YOUR BATTLE", kScalePick, kZero, kTextHeading);
    static const char *const kLabels[3] = {"Battle", "Region", "Search"};
    for (s32 i = 0; i < 3; i++)
        Text(P(36), P(115 + 34 * i), kLabels[i], kScaleLabel, P(110), i == m->qkCur ? kTextSelected : kTextPlain);
    // The two ways into this page number their battles differently. Coming from the tag side,
    // queue picks one of the TagQuickMode names; otherwise 0 is one on one and anything else is
    // teams.
    const char *battle = m->quickFromTag ? TagQuickMode(m->queue) : m->queue == 0 ? "ONE ON ONE" : "TEAMS (UP TO 5)";
    TextAt(2, P(266), P(117), battle, kScaleValue, P(140), kTextValue);
    TextAt(2, P(266), P(151), Mk_RegionName(m->region), kScaleValue, P(150), kTextValue);
    Text(P(28), P(238), "WAITING RIGHT NOW", kScaleStatus, kZero, kTextHeading);
    // The tag side lists queues 1 to 3 and the plain side 0 and 1. The row positions below follow:
    // 255, 272 and 289 for three lines, 262 and 284 for two.
    const s32 first = m->quickFromTag ? 1 : 0, last = m->quickFromTag ? 3 : 1;
    for (s32 q = first; q <= last; q++) {
        const f32 y = m->quickFromTag ? P(255 + 17 * (q - 1)) : P(262 + 22 * q);
        const char *name = m->quickFromTag ? TagQuickMode(q) : q == 0 ? "One on One" : "Teams";
        Text(P(36), y, name, kScaleHeading, P(120), q == m->queue ? kTextSelected : kTextPlain);
        // The tag service counts its queues from 0 while the page counts them from 1, hence q - 1.
        // A negative answer means the number is not known and shows as dots.
        const s32 n = m->quickFromTag ? Mk_F().tagQueueWaiting(q - 1) : Mk_F().queueWaiting(q);
        char count[48];
        if (n > 0) TextAt(2, P(286), y, Fill(count, sizeof count, "%d WAITING", n), kHalf, P(120), kTextGood);
        else if (n == 0) TextAt(2, P(286), y, Fill(count, sizeof count, "%d WAITING", n), kHalf, P(120), kTextValue);
        else RawAt(2, P(286), y, "...", kHalf, P(120), kTextValue);
    }
    // Declared outside the expression below because line may point into it until the text is
    // drawn.
    char bottom[96];
    // Any queue other than 0 shows the rules note whatever the region. Only queue 0 goes on to
    // explain how the chosen region is searched.
    const char *line = m->queue != 0                ? "NO TIME LIMIT - 114% SPEED"
                       : m->region == kMkRegionAuto ? "RIVALS NEAR YOU FIRST, THEN ANYWHERE"
                       : m->region == kMkRegionAnywhere
                           ? "THE NEXT RIVAL, WHEREVER: THE FASTEST"
                           : Fill(bottom, sizeof bottom, "PLAYERS THERE FIRST, EVERYONE AFTER %d S", 40);
    Text(P(28), P(317), line, kScaleNote, P(264), kTextValue);
}

void SearchingShapes(const MkoScreen *m) {
    if (m->found) Mk_Hosts(MKO_HOSTS_CHEER, P(426), P(434), P(216));
    else Mk_Hosts(MKO_HOSTS_BINOCULARS, P(434), P(452), P(252));
    // A negative counter would give a negative remainder and a cell outside the sheet.
    const s32 frames = m->frames < 0 ? 0 : m->frames;
    // Five cells pass every 24 frames, so frame 240 gives cell 50, which is column 6 of row 4. The
    // product is taken in 64 bits because five times the frame count would overflow 32 bits after
    // about 429 million frames.
    const s32 k = static_cast<s32>((static_cast<s64>(frames) * kRadarStep / kRadarFrames) % kRadarCells);
    const s32 col = k % kRadarCols, row = k / kRadarCols;
    // The sheet is square, so the column count divides the rows as well.
    const f32 cell = P(kRadarCols);
    Ps_Sprite(MKO_RADAR, kRadarLeft, kRadarTop, kRadarRight, kRadarBottom, P(col) / cell, P(row) / cell,
              P(col + 1) / cell, P(row + 1) / cell, 0x808080, kAlphaFull);
    Ps_Panel(MKO_KIT_WINDOW, P(10), P(84), P(180), P(246), kAlphaFull);
    Ps_Panel(MKO_KIT_WINDOW, P(176), P(292), P(348), P(328), kAlphaFull);
}

// The rival's region in capitals: ASCII letters raised, other bytes kept (UTF-8 stays whole), at
// most 63 bytes cut on a character boundary, control bytes dropped.
void RegionUpper(char out[kRegionBytes], const char *in) {
    const char *s = in ? in : "";
    // Looks at no more than 64 bytes, so a text without an end is not read further. A result of
    // exactly 64 means the text is too long for the buffer and must be cut.
    size_t end = strnlen(s, kRegionBytes);
    if (end == kRegionBytes) {
        // Starts the cut at 63 and steps back while the first dropped byte is a UTF-8 continuation
        // byte. If a two-byte character fills bytes 62 and 63, the cut moves to 62 and the whole
        // character goes.
        end = kRegionBytes - 1;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) end--;
    }
    // Counts the bytes kept. It never passes end, which is at most 63, so the terminator always
    // fits.
    size_t n = 0;
    for (size_t i = 0; i < end; i++) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 32 || c == 127) continue;
        // Only the ASCII range is raised, by hand, so the result does not depend on the locale and
        // the bytes of longer characters pass unchanged.
        out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    }
    out[n] = 0;
}

// A room code from the service: its code characters only, at most six.
void CleanCode(char out[kMkCodeMax + 1], const char *in) {
    // The length is kept here and passed by address, so the loop can stop once the code is full.
    // Null or empty input leaves an empty code, which SearchingTexts shows as still waiting for
    // one.
    s32 len = 0;
    out[0] = 0;
    for (const char *p = in ? in : ""; *p && len < kMkCodeMax; p++)
        Mk_TextAdd(MK_TEXT_CODE, out, &len, static_cast<u8>(*p));
}

void SearchingTexts(const MkoScreen *m) {
    // Elapsed time is counted in frames from waitFrom, at 60 to the second.
    const s32 e = m->frames - m->waitFrom, secs = e / 60;
    // A ranked search shares the quick match branch below, but under its own title, always as one
    // on one and without a queue count.
    const bool ranked = m->waitBack == MKO_PAGE_RANKED;
    char buf[96], buf2[96];
    // The host field selects the left panel: 0 joins someone else's room, 2 searches a queue, and
    // any other value waits in a room of the player's own.
    if (m->host == 0) {
        Text(P(22), P(94), "JOINING ROOM", kScaleHeading, P(150), kTextPlain);
        RawAt(1, P(95), P(120), m->code, kScaleCode, P(156), kTextPlain);
        Text(P(22), P(172), "LOOKING FOR", kScaleLine, P(150), kTextPlain);
        Text(P(22), P(190), "THE HOST...", kScaleLine, P(150), kTextPlain);
    } else if (m->host == 2) {
        const s32 n = ranked ? 0 : Mk_F().queueWaiting(m->queue);
        Text(P(22), P(94), ranked ? "Ranked" : "QUICK MATCH", kScaleHeading, P(150), kTextPlain);
        TextAt(1, P(95), P(124), ranked || m->queue == 0 ? "ONE ON ONE" : "TEAMS", kScaleMode, P(156), kTextSelected);
        const s32 w = Mk_F().widen();
        const char *rival = m->found ? Mk_F().rivalRegion() : nullptr;
        // The widening time is in seconds and counts only when positive. With 40, the texts change
        // once 40 whole seconds have passed, at frame 2400 of the wait.
        const bool widened = w > 0 && w <= secs;
        bool three = false;
        const char *l1 = nullptr, *l2 = nullptr;
        s32 style2 = kTextPlain;
        char region[kRegionBytes];
        // The order of these cases matters. A known rival's region wins over everything, and the
        // widened cases come before the general ones that would otherwise match too. The automatic
        // region without a widening time falls through to the text for the next rival anywhere.
        if (rival && rival[0]) {
            RegionUpper(region, rival);
            l1 = "YOUR RIVAL IS FROM";
            l2 = region;
            style2 = kTextGood;
        } else if (m->region == kMkRegionAuto && widened) {
            l1 = "NO ONE NEARBY:", l2 = "SEARCHING EVERYWHERE";
        } else if (m->region == kMkRegionAuto && w > 0) {
            l1 = "LOOKING FOR A RIVAL", l2 = "NEAR YOU FIRST";
        } else if (m->region > 0 && m->region < kMkRegionAnywhere && widened) {
            l1 = "NO ONE THERE:", l2 = "SEARCHING EVERYWHERE";
        } else if (m->region == kMkRegionAnywhere || m->region == kMkRegionAuto) {
            l1 = "THE SERVICE PAIRS YOU", l2 = "WITH THE NEXT RIVAL";
        } else {
            l1 = "PLAYERS IN", l2 = Mk_RegionName(m->region), style2 = kTextGood;
            three = true;
        }
        Text(P(22), P(172), l1, kScaleLine, P(150), kTextPlain);
        // This compares pointers, not text: l2 equals region only when it holds the rival's own
        // region name, which came from the service and is drawn untranslated.
        if (l2 == region) Ps_TextRaw(P(22), P(190), l2, kScaleLine, P(150), style2);
        else Text(P(22), P(190), l2, kScaleLine, P(150), style2);
        // Only a named region that has not been widened yet needs this third line. The seconds
        // come from the service when it gives a positive time, otherwise 40 is shown.
        if (three)
            Text(P(22), P(210), Fill(buf, sizeof buf, "FIRST, EVERYONE AFTER %d S", w > 0 ? w : 40), kScaleTiny, P(150),
                 kTextValue);
        // The queue count moves down from 214 to 230 when the third line occupies 210. An empty or
        // unknown queue draws nothing.
        if (n > 0)
            Text(P(22), P(three ? 230 : 214), Fill(buf2, sizeof buf2, "%d IN THIS QUEUE", n), kScaleNote, P(150),
                 kTextGood);
    } else {
        Text(P(22), P(94), "ROOM CODE", kScaleHeading, P(150), kTextPlain);
        char code[kMkCodeMax + 1];
        CleanCode(code, Mk_F().lobbyCode());
        // The cleaned code decides this whole branch: until it has a character, the big code is
        // replaced by a waiting note and both lines beneath change to match.
        if (code[0]) RawAt(1, P(95), P(120), code, kScaleCode, P(156), kTextPlain);
        else TextAt(1, P(95), P(130), "GETTING A CODE...", kHalf, P(156), kTextPlain);
        Text(P(22), P(172), code[0] ? "GIVE THIS CODE TO" : "ASKING THE", kScaleLine, P(150), kTextPlain);
        Text(P(22), P(190), code[0] ? "YOUR RIVAL" : "MATCHMAKING SERVICE", kScaleLine, P(150), kTextPlain);
        if (Mk_F().lobbyOther()) Text(P(22), P(214), "ANOTHER VERSION TRIED", kScaleNote, P(150), kTextValue);
    }
    if (m->found) {
        TextAt(1, P(262), P(302), "YOUR RIVAL IS HERE!", kScaleHeading, P(164), kTextGood);
    } else {
        // A wait that starts ahead of the frame counter is shown as 0:00. There are 3600 frames to
        // the minute, so 4530 frames read as 1:15.
        const s32 t = e < 0 ? 0 : e;
        TextAt(1, P(262), P(302),
               Fill(buf, sizeof buf, m->host == 2 ? "SEARCHING...  %d:%02d" : "WAITING...  %d:%02d", t / 3600,
                    (t / 60) % 60),
               kScaleStatus, P(164), kTextPlain);
    }
}

void SparringShapes(const MkoScreen *m) {
    Mk_Hosts(MKO_HOSTS_CHEER, P(406), P(446), P(240));
    Mk_DrawRowsAt(3, m->spCur, P(110), P(34));
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(230), P(300), P(326), kAlphaFull);
}

void SparringTexts(const MkoScreen *m) {
    Text(P(26), P(76), "SPARRING AT THE TOURNAMENT", kScaleButton, P(270), kTextHeading);
    Text(P(36), P(115), "You", kScaleLabel, P(70), m->spCur == 0 ? kTextSelected : kTextPlain);
    Text(P(36), P(149), "Partner", kScaleLabel, P(80), m->spCur == 1 ? kTextSelected : kTextPlain);
    Text(P(36), P(183), "Start Training", kScaleLabel, P(200), m->spCur == 2 ? kTextSelected : kTextPlain);
    // The cached fighter names are already final text, so they are drawn raw.
    RawAt(2, P(266), P(117), FighterName(m->spMe), kScaleValue, P(170), kTextValue);
    RawAt(2, P(266), P(151), FighterName(m->spFoe), kScaleValue, P(170), kTextValue);
    Text(P(28), P(240), m->host == 2 ? "QUICK MATCH SEARCH" : "JOINING A LOBBY", kHalf, P(260), kTextHeading);
    // The search goes on while sparring, so this uses the same waitFrom and the same clock as the
    // searching page.
    const s32 e = m->frames - m->waitFrom < 0 ? 0 : m->frames - m->waitFrom;
    char buf[64];
    Text(P(28), P(264), Fill(buf, sizeof buf, "SEARCHING  %d:%02d", e / 3600, (e / 60) % 60), kScaleStatus, P(260),
         kTextGood);
    Text(P(28), P(292), "THE MATCH STARTS THE MOMENT", kScaleNote, P(260), kTextPlain);
    Text(P(28), P(308), "YOUR RIVAL ARRIVES", kScaleNote, P(260), kTextPlain);
}

// ---- the room pages' forms ----

void CreateValue(char out[32], const MkoScreen *m, s32 row) {
    // The tables follow the stored battle and time indexes. An index outside 0 to 4 shows the
    // first entry, so the order here must match the meaning of those fields.
    static const char *const kBattles[5] = {"One on One", "Teams", "10 TP", "15 TP", "20 TP"};
    static const char *const kTimes[5] = {"60 seconds", "90 seconds", "180 seconds", "240 seconds", "No limit"};
    out[0] = 0;
    // Row 7, the create button, has no case and leaves the text empty, which CreateTexts takes as
    // nothing to draw.
    switch (row) {
    case 0: Ps_Copy(out, m->createAddress ? "By Address" : "Room Code", 32); break;
    case 1: Ps_Copy(out, kBattles[m->battle >= 0 && m->battle < 5 ? m->battle : 0], 32); break;
    case 2: Ps_Copy(out, kTimes[m->time >= 0 && m->time < 5 ? m->time : 0], 32); break;
    case 3: Fill(out, 32, "%d%%", m->speed); break;
    case 4:
        // Availability comes before the setting, so a stored roll value is not shown where
        // rollback cannot run. After that, 10 and up is automatic, 1 to 9 is a frame limit, and 0
        // or less is off.
        if (!Mk_N().rollCan()) Ps_Copy(out, "Unavailable", 32);
        else if (m->roll >= 10) Ps_Copy(out, "Automatic", 32);
        else if (m->roll > 0) Fill(out, 32, "UP TO %d FRAMES", m->roll);
        else Ps_Copy(out, "Off", 32);
        break;
    case 5:
        // A negative delay means automatic, while 0 is a real setting and reads as 0 FRAMES. Only
        // 1 takes the singular form.
        if (m->delay < 0) Ps_Copy(out, "Automatic", 32);
        else Fill(out, 32, m->delay == 1 ? "%d FRAME" : "%d FRAMES", m->delay);
        break;
    case 6:
        // A port number matters only for a room opened by address; a room with a code shows it as
        // automatic.
        if (m->createAddress) snprintf(out, 32, "%d", m->port);
        else Ps_Copy(out, "Automatic", 32);
        break;
    default: break;
    }
}

void CreateShapes(const MkoScreen *m) {
    Mk_Hosts(MKO_HOSTS_ARMS_CROSSED, P(408), P(476), P(300));
    Mk_DrawRowsAt(8, m->crCur, P(78), P(29));
}

void CreateTexts(const MkoScreen *m) {
    static const char *const kLabels[8] = {"Connection", "Battle",      "Time Limit", "Game Speed",
                                           "Rollback",   "Input Delay", "Port",       "Create Room"};
    TextAt(1, P(157), Ps_TextTop(P(58), kScaleHeading), "CREATE MATCH", kScaleHeading, kZero, kTextHeading);
    for (s32 i = 0; i < 8; i++) {
        // This is the middle of the row bars: CreateShapes starts them at 78 with a step of 29,
        // and each plain bar is 26 high, so 78 + 13 = 91.
        const f32 y = P(91 + 29 * i);
        Text(P(36), Ps_TextTop(y, kScaleLabel), kLabels[i], kScaleLabel, P(130),
             i == m->crCur ? kTextSelected : kTextPlain);
        char value[32];
        CreateValue(value, m, i);
        if (value[0]) RawAt(2, P(266), Ps_TextTop(y, kScaleValue), value, kScaleValue, P(110), kTextValue);
    }
}

bool CursorOn(const MkoScreen *m) { return (m->frames & kCursorBlink) != 0; }

void JoinCodeShapes(const MkoScreen *m) {
    // Tag entry shifts the whole form 73 to the right and leaves the hosts out. JoinCodeTexts
    // works out the same offset, and the two must agree or the letters leave their cells.
    const s32 o = PortMko_TagEntryNow() ? 73 : 0;
    if (!o) Mk_Hosts(MKO_HOSTS_PUZZLED, P(432), P(446), P(240));
    // The cell waiting for input is highlighted. With a full code codeLen equals kMkCodeMax, so no
    // cell is.
    for (s32 i = 0; i < kMkCodeMax; i++)
        Ps_Pill(i == m->codeLen ? MKO_KIT_SEL : MKO_KIT_BAR, P(o + 34 + 50 * i), P(68), P(o + 78 + 50 * i), P(104),
                kAlphaFull);
    Ps_Panel(MKO_KIT_WINDOW, P(o + 14), P(112), P(o + 352), P(m->tagJoin ? 324 : 348), kAlphaFull);
}

void JoinCodeTexts(const MkoScreen *m) {
    const s32 o = PortMko_TagEntryNow() ? 73 : 0;
    // Bounded before it is used as an index limit, so a bad length cannot read outside the code.
    const s32 len = m->codeLen < 0 ? 0 : m->codeLen > kMkCodeMax ? kMkCodeMax : m->codeLen;
    for (s32 i = 0; i < kMkCodeMax; i++) {
        char cell[2] = {' ', 0};
        s32 style = kTextPlain;
        if (i < len) {
            // Each stored byte passes through the code filter again before it is drawn. A result
            // of 0 becomes a space, because an empty string would otherwise reach the drawing
            // call.
            cell[0] = static_cast<char>(Mk_TextChar(MK_TEXT_CODE, static_cast<u8>(m->code[i])));
            if (!cell[0]) cell[0] = ' ';
            style = kTextValue;
        } else if (i == len && CursorOn(m)) {
            cell[0] = '_';
        }
        // Cells are 44 wide starting at 34 + 50 * i, so 56 + 50 * i is their centre.
        RawAt(1, P(o + 56 + 50 * i), Ps_TextTop(P(86), kOne), cell, kOne, P(36), style);
    }
    Mk_Keypad(P(o + 24), P(138), Mk_CodeKeypad(m->tagJoin), P(34));
}

void JoinAddressShapes() {
    Mk_Hosts(MKO_HOSTS_PUZZLED, P(432), P(446), P(240));
    Ps_Pill(MKO_KIT_BAR, P(24), P(66), P(342), P(98), kAlphaFull);
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(110), P(352), P(324), kAlphaFull);
}

void JoinAddressTexts(MkoScreen *m) {
    // The hint shows only in the half of the blink where the cursor would be on. In the other half
    // the branch below draws a lone space, so the hint itself blinks.
    if (m->addrLen == 0 && CursorOn(m)) {
        Text(P(38), Ps_TextTop(P(82), kHalf), "THE OWNER'S ADDRESS:PORT", kHalf, P(290), kTextHint);
    } else {
        // Holds a full address, the cursor mark and the terminator.
        char field[kMkAddrMax + 3];
        // Takes the length by address, which is why this page needs a screen it may change, unlike
        // most text functions here.
        Mk_TextLen(MK_TEXT_ADDR, m->addr, &m->addrLen);
        snprintf(field, sizeof field, "%s%s", m->addr, CursorOn(m) ? "_" : " ");
        Ps_TextRaw(P(38), Ps_TextTop(P(82), kScaleField), field, kScaleField, P(290), kTextValue);
    }
    Text(P(26), Ps_TextTop(P(104), kScaleTiny), "NO :PORT TYPED: PORT 7000", kScaleTiny, P(300), kTextPlain);
    Mk_Keypad(P(24), P(122), Mk_AddrKeypad(), P(31));
}

}  // namespace

// Clearing the flags is what makes FighterName ask again; the names are wiped with them so no old
// text is left behind.
void Mk_FrontResetForTest() {
    memset(sNamed, 0, sizeof sNamed);
    memset(sNames, 0, sizeof sNames);
}

// Sizes the window from its rows: 14 above the first and 6 past the last step. Three rows from 110
// with a step of 34 give a window from 96 to 218. A cur outside the rows simply highlights none.
void Mk_DrawRowsAt(s32 count, s32 cur, f32 y0, f32 step) {
    Ps_Panel(MKO_KIT_WINDOW, P(14), y0 - P(14), P(300), y0 + step * P(count) + P(6), kAlphaFull);
    for (s32 i = 0; i < count; i++) {
        const f32 y = y0 + step * P(i);
        if (i == cur) {
            // The selected bar reaches 4 further on each side and 2 further above and below than a
            // plain one, so it frames the row without moving its text.
            Ps_Pill(MKO_KIT_SEL, P(20), y - P(2), P(294), y + P(28), kAlphaFull);
            Ps_Button(3, P(278), y + P(13), P(20));
        } else {
            Ps_Pill(MKO_KIT_BAR, P(24), y, P(290), y + P(26), kAlphaFull);
        }
    }
}

void Mk_Keypad(f32 x, f32 y, const MkKeypad &pad, f32 step) {
    const MkoScreen *m = Mk();
    if (!m) return;
    for (s32 r = 0; r < pad.rows; r++) {
        const f32 ry = y + step * P(r);
        for (s32 c = 0; c < kMkKeyCols; c++) {
            const char key = pad.keys[r][c];
            // Spaces and zeros are gaps in the layout. They draw nothing, even with the cursor on
            // them, but still take up their column.
            if (key == ' ' || key == 0) continue;
            const f32 kx = x + P(36 * c);
            const bool sel = r == m->keyRow && c == m->keyCol;
            if (sel) Ps_Pill(MKO_KIT_SEL, kx - P(2), ry - P(2), kx + P(34), ry + P(30), kAlphaFull);
            else Ps_Pill(MKO_KIT_BAR, kx, ry, kx + P(32), ry + P(28), kAlphaFull);
            const char label[2] = {key, 0};
            RawAt(1, kx + P(16), Ps_TextTop(ry + P(14), kScaleKeyCap), label, kScaleKeyCap, kZero,
                  sel ? kTextSelected : kTextPlain);
        }
    }
    // The wide buttons start 4 below the last row of characters, using the same row step.
    const f32 by = y + step * P(pad.rows) + P(4);
    for (s32 k = 0; k < pad.count; k++) {
        const MkKeyBtn &b = pad.buttons[k];
        // A button covers columns c0 to c1 inclusive. Columns are 36 apart and a key is 32 wide,
        // so a button over columns 0 to 2 runs from 0 to 104 and lines up with the keys above.
        const f32 x0 = x + P(36 * b.c0), x1 = x + P(36 * b.c1 + 32), y0 = by + step * P(b.row);
        // Button rows carry on the numbering of the character rows: with 4 character rows, keyRow
        // 4 is the first button row. Any column within the span selects the button.
        const bool sel = m->keyRow == pad.rows + b.row && m->keyCol >= b.c0 && m->keyCol <= b.c1;
        Ps_Pill(sel ? MKO_KIT_SEL : MKO_KIT_BAR, x0, y0, x1, y0 + P(28), kAlphaFull);
        TextAt(1, (x0 + x1) * kHalf, Ps_TextTop(y0 + P(14), kScaleButton), b.label, kScaleButton, x1 - x0 - P(12),
               sel ? kTextSelected : kTextPlain);
    }
}

// ---- the hub footer ----

void Mk_HubFooter() {
    MkoScreen *m = Mk();
    if (!m) return;
    char label[128];
    // Translated once into a local copy, so the same text is both measured and drawn through the
    // literal calls.
    Ps_Copy(label, Mk_Fmt("Join our Discord Server!"), sizeof label);
    const char *key = Mk_F().otherGlyphs() ? "VIEW" : "SELECT";
    const f32 w = Ps_MsgWidthLiteral(label, kOne);
    f32 scale = kFooterScale;
    // Long translations shrink to fit 140 units. A width of 200 would take 180 at 0.9, so the
    // scale becomes 0.7. A zero width never gets here, so there is no division by zero.
    if (w * kFooterScale > P(140)) scale = P(140) / w;
    // The footer is laid out from right to left: the key pill sits at the right edge, and
    // everything else is measured back from it.
    const f32 right = P(512) - Ps_Left() - P(12);
    const f32 pillLeft = right - kScaleKey * Ps_MsgWidthLiteral(key, kOne) - P(12);
    Ps_Pill(MKO_KIT_STEEL, pillLeft, P(419), right, P(431), kAlphaPill);
    Ps_MsgLiteral(pillLeft + P(6), kFooterKeyY, key, kScaleKey, kAlphaFull);
    // The 33 units are 25 for the emblem before the label and a gap of 8 between the label and the
    // pill.
    const f32 left = pillLeft - (w * scale + P(33));
    const f32 cx = left + P(11);
    Ps_Disc(cx, P(426), P(11), Ps_Rgba(47, 33, 18, 112), Ps_Rgba(47, 33, 18, 0));
    Ps_Disc(cx, P(425), P(10), Ps_Rgba(255, 219, 131, 128), Ps_Rgba(157, 71, 18, 128));
    Ps_Disc(cx - kGlowShift, kGlowY, kGlowRadius, Ps_Rgba(255, 235, 173, 116), Ps_Rgba(255, 188, 65, 0));
    Ps_Icon(MKO_DISCORD, cx, P(425), kEmblemHeight, kAlphaFull);
    const f32 lx = left + P(25);
    // The rise shrinks with the label, so a smaller text stays level with the emblem.
    Ps_MsgLiteral(lx, P(425) - kFooterLabelRise * scale, label, scale, kAlphaFull);
    // Both colours share the same red, green and blue, so the underline fades to nothing on the
    // right without changing its hue.
    const u32 gold = Ps_Rgba(255, 196, 104, 90), clear = Ps_Rgba(255, 196, 104, 0);
    const f32 lr = lx + w * scale;
    Ps_Quad(lx, kUnderlineTop, lr, kUnderlineTop, lx, kUnderlineBottom, lr, kUnderlineBottom, gold, clear, gold, clear);
    // The button prompts are placed from the footer's left edge, so a longer label pushes them
    // further left.
    Ps_PromptsDrawAt(left - P(9));
    const bool active = !m->leaving && Mk_N().fadeInDone();
    // The clickable area is reported on every draw because it moves with the label's width. It is
    // passed as inactive while the screen is leaving or still fading in, and the corners are
    // converted by Ps_X and Ps_Y first.
    Mk_F().communityBounds(active, Ps_X(left), Ps_Y(P(413)), Ps_X(right), Ps_Y(P(437)));
}

// ---- the pages for the dispatcher ----

void Mk_HubShapes() { HubShapes(Mk()); }
// These entry points pass Mk() on without a null check and the page functions read through it at
// once, so a screen must exist. On the hub, shapes should run before texts in a frame, since
// HubShapes moves the highlight that HubTexts follows.
void Mk_HubTexts() { HubTexts(Mk()); }
void Mk_QuickShapes() { QuickShapes(Mk()); }
void Mk_QuickTexts() { QuickTexts(Mk()); }
void Mk_SearchingShapes() { SearchingShapes(Mk()); }
void Mk_SearchingTexts() { SearchingTexts(Mk()); }
void Mk_SparringShapes() { SparringShapes(Mk()); }
void Mk_SparringTexts() { SparringTexts(Mk()); }
void Mk_CreateShapes() { CreateShapes(Mk()); }
void Mk_CreateTexts() { CreateTexts(Mk()); }
void Mk_JoinCodeShapes() { JoinCodeShapes(Mk()); }
void Mk_JoinCodeTexts() { JoinCodeTexts(Mk()); }
void Mk_JoinAddressShapes() { JoinAddressShapes(); }
void Mk_JoinAddressTexts() { JoinAddressTexts(Mk()); }
// The blocked page is drawn by the page frame; the ranked, profile and nickname pages by theirs.
void Mk_BlockedShapes() {}
void Mk_BlockedTexts() {}
