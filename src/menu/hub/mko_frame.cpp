// The online hub's page frame: the two drawing passes every page shares (shapes, then texts), the
// slide-in, the bobbing host pictures, the tag menu's band, the title, the footer message box with
// its 16-bit texts, the help caption, the note line, the profile header and the blocked page.
#include <cstring>

#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "port/menutext/menu_text.h"
#include "port/pacing/aspect.h"

namespace {

f32 P(int v) { return f32::fromInt(v); }

constexpr int kBoxCodeUnits = 224;  // one footer box buffer
// The last text unit lands at index 221 and the terminator at 222 at the latest, so every write
// stays inside the 224 units of a buffer.
constexpr int kBoxTextUnits = 222;  // code units before the terminator
constexpr u16 kByteOrderMark = 0xFEFF;
constexpr u16 kLineBreak = 10;
constexpr int kBoxRight = 400;    // the message window's text ends here
constexpr int kBoxCutSlack = 20;  // a cut lobby line keeps this much room for "..."
constexpr int kBoxLobbyLines = 3;
constexpr int kBoxLineBreaks = 2;  // three lines at most
constexpr int kTextBytes = 224;
constexpr int kCaptionLines = 3, kCaptionLineBytes = 128;

// Slide-in: the page starts 160 units to the left and eases in over 16 frames.
constexpr f32 kSlideStep = F32(0x3D800000);  // 1/16 per frame
constexpr f32 kSlideFrom = F32(0xC3200000);  // -160
// Bobbing of standing pictures: a period of 90 frames, two units from low to high.
constexpr int kBeatPeriod = 90, kBeatHalf = 45;
constexpr f32 kBeatSpan = F32(0x42B40000);  // 90
constexpr f32 kTwo = F32(0x40000000);
// Host pictures standing at or below y 300 are shown half-length, larger, running past the page.
constexpr f32 kHostHalfLengthFrom = F32(0x43960000);  // 300
constexpr f32 kHostGrow = F32(0x3F999999);            // 1.2
constexpr f32 kHostCentre = F32(0x43A30000);          // 326
// The title.
constexpr f32 kTitleScale = F32(0x3FA66666);      // 1.3
constexpr f32 kTitleMiddle = F32(0x42000000);     // 32
constexpr f32 kTitleWidth = F32(0x43780000);      // 248
constexpr f32 kTitleLeftMost = F32(0xC1F00000);   // -30
constexpr f32 kTagTitleScale = F32(0x3F4A3D70);   // 0.79
constexpr f32 kTagTitleMiddle = F32(0x42100000);  // 36
// The help caption: 0.72 of the screen's width, tried from scale 1.08 down in steps of 0.04 while
// above 0.8.
constexpr f32 kCaptionShare = F32(0x3F3851EB);  // 0.72
constexpr f32 kCaptionScale = F32(0x3F8A3D70);  // 1.08
constexpr f32 kCaptionStep = F32(0x3D23D70A);   // 0.04
constexpr f32 kCaptionFloor = F32(0x3F4CCCCC);  // 0.8
// The note line.
constexpr int kNoteFadeFrames = 16, kNoteAlphaStep = 8;
constexpr f32 kNoteScale = F32(0x3F051EB8);  // 0.52
// The blocked page's texts.
constexpr f32 kBlockedHeadingScale = F32(0x3F666666);  // 0.9
constexpr f32 kBlockedLineScale = F32(0x3F051EB8);     // 0.52
constexpr f32 kBlockedSmallScale = F32(0x3EF5C28F);    // 0.48
constexpr f32 kBlockedBackScale = F32(0x3F0F5C28);     // 0.56
constexpr int kReasonBytes = 90;

// Process lifetime: the footer box's last text in its two alternating buffers, the lobby box's,
// and the help caption's last wrap.
struct BoxLine {
    // Two buffers take turns: a new text is built in the one not handed out last, so the units
    // behind the previous pointer stay whole while the next text is written.
    u16 buf[2][kBoxCodeUnits];
    // Holds the text after translation and after the cut to 223 bytes. It is both the key that
    // tells whether the box must be built again and the source it is built from.
    char said[kTextBytes];
    s32 cur;
    char tr[512];
};
struct LobbyBox {
    u16 buf[2][kBoxCodeUnits];
    char text[kTextBytes];
    s32 cur;
    // All ones stands for "nothing built yet", so the first log that arrives does not match it and
    // is laid out.
    u32 saidTotal = 0xFFFFFFFFu;
};
struct Caption {
    char previous[kTextBytes];
    char lines[kCaptionLines][kCaptionLineBytes];
    u32 generation;
    // Zero means no wrap has been made yet and forces one. After a wrap it is 1 to 3.
    s32 count;
    f32 scale;
    f32 lastWidth;
    char translated[kTextBytes];
};
BoxLine sBox;
LobbyBox sLobbyBox;
Caption sCaption;

const MkoNeighbours &N() { return Mk_N(); }

// One character of UTF-8 at p: its code point and the bytes it takes. A byte that starts no whole,
// shortest, non-surrogate sequence is one '?'.
int Decode(const unsigned char *p, u32 *cp) {
    const u32 c = p[0];
    // The bytes are tested in order and each test stops at the first failure. The terminator is
    // outside every range used here, so a sequence cut short by the end of the string is never
    // read past it.
    auto more = [&](int i, u32 lo, u32 hi) { return p[i] >= lo && p[i] <= hi; };
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF && more(1, 0x80, 0xBF)) {
        *cp = (c & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // The narrowed second byte shuts out longer forms of small code points (after E0) and the
        // surrogates (after ED). For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        const u32 lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        if (more(1, lo, hi) && more(2, 0x80, 0xBF)) {
            *cp = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            return 3;
        }
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 the second byte must be at least 0x90, or the value would fit three bytes.
        // After F4 it may be at most 0x8F, which ends the range at 0x10FFFF.
        const u32 lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        if (more(1, lo, hi) && more(2, 0x80, 0xBF) && more(3, 0x80, 0xBF)) {
            *cp = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            return 4;
        }
    }
    *cp = '?';
    // Taking one byte even for a bad one keeps the callers' loops moving forward. The bytes after
    // it are then tried afresh.
    return 1;
}

// Writes one code point as one unit or a surrogate pair while `limit` allows; false when full.
bool Put(u16 *out, s32 *n, s32 limit, u32 cp) {
    // A pair is written whole or not at all. For example 0x1F600 less 0x10000 is 0xF600, whose
    // upper part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (cp > 0xFFFF) {
        if (*n + 2 > limit) return false;
        cp -= 0x10000;
        out[(*n)++] = static_cast<u16>(0xD800 | cp >> 10);
        out[(*n)++] = static_cast<u16>(0xDC00 | (cp & 0x3FF));
        return true;
    }
    if (*n + 1 > limit) return false;
    out[(*n)++] = static_cast<u16>(cp);
    return true;
}

// The number of units that may be written before the terminator: 224 gives 222, 10 gives 9, and 1
// gives 0, which leaves room for the terminator alone.
s32 Limit(s32 cap) { return cap - 1 < kBoxTextUnits ? cap - 1 : kBoxTextUnits; }

// Bytes of `s` to keep within `room`, not splitting a UTF-8 sequence.
size_t CutAt(const char *s, size_t room) {
    // The byte at n is the first one dropped, so while it is a continuation byte the cut moves
    // back to the start of its character. With bytes 61 C3 A9 and room 2, s[2] is A9, so n becomes
    // 1 and only the 61 is kept.
    size_t n = strlen(s);
    if (n <= room) return n;
    n = room;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    return n;
}

// The size counts the terminator and must be at least 1, since size - 1 would wrap around at zero.
// The text may overlap the output.
void CopyCut(char *out, size_t size, const char *text) {
    const size_t n = CutAt(text, size - 1);
    memmove(out, text, n);
    out[n] = 0;
}

// A text field of `bytes` that need not hold its terminator.
void CopyField(char *out, const char *field, size_t bytes) {
    // The output needs bytes + 1 places, because a field filled to its end gains a terminator
    // here.
    const size_t n = strnlen(field, bytes);
    memcpy(out, field, n);
    out[n] = 0;
}

// Whether `text` cut to `size` - 1 bytes is what `kept` holds.
bool SameCut(const char *kept, size_t size, const char *text) {
    // The new text is cut the same way as the kept one before the two are compared. Otherwise a
    // text longer than the buffer would never match and would be laid out again each frame.
    const size_t n = CutAt(text, size - 1);
    return strlen(kept) == n && memcmp(kept, text, n) == 0;
}

// ---- the footer message box ----

const u16 *BoxLineText() {
    const MkoScreen *m = Mk();
    // A spoken line takes the place of the page's help while its counter is above zero.
    const char *source = m->say > 0 ? m->sayLine : N().help();
    const char *text = PortOnline_Text(source ? source : "");
    if (!text || !*text) return nullptr;
    if (Port_TrLine(text, sBox.tr, sizeof sBox.tr)) {
        sBox.tr[sizeof sBox.tr - 1] = 0;
        text = sBox.tr;
    }
    if (SameCut(sBox.said, sizeof sBox.said, text)) return sBox.buf[sBox.cur];
    // The key is stored before the layout, as Mk_BoxText reads from this cut copy and not from the
    // source text.
    CopyCut(sBox.said, sizeof sBox.said, text);
    sBox.cur ^= 1;
    Mk_BoxText(sBox.buf[sBox.cur], kBoxCodeUnits, sBox.said, N().boxRoom(kBoxRight), N().boxWidth);
    return sBox.buf[sBox.cur];
}

// The last three lobby log lines; null when the lobby has none to show.
const u16 *LobbyBoxText() {
    const PortLobbyView &v = Mk_LobbyViewNow();
    const s32 count = v.logCount < 0 ? 0 : v.logCount > kLobbyLogLines ? kLobbyLogLines : v.logCount;
    if (v.state != 2 || count == 0) {
        // Forgetting the total makes the log be laid out again when the lobby next has lines, even
        // if the total is then the same as before.
        sLobbyBox.saidTotal = 0xFFFFFFFFu;
        return nullptr;
    }
    // The running total is the key here, not the text: while it stands still the last buffer is
    // handed out again.
    if (v.logTotal == sLobbyBox.saidTotal) return sLobbyBox.buf[sLobbyBox.cur];
    sLobbyBox.saidTotal = v.logTotal;
    sLobbyBox.cur ^= 1;
    u16 *out = sLobbyBox.buf[sLobbyBox.cur];
    const s32 room = N().boxRoom(kBoxRight);
    s32 at = 0;
    out[at++] = kByteOrderMark;
    // With 5 entries this starts at 2 and shows entries 2, 3 and 4. With 2 entries it starts at 0,
    // never below.
    const s32 first = (count > kBoxLobbyLines ? count : kBoxLobbyLines) - kBoxLobbyLines;
    for (s32 i = first; i < count; i++) {
        char name[kLobbyName + 1], line[kLobbyLine + 1];
        CopyField(name, v.logName[i], kLobbyName);
        CopyField(line, v.logText[i], kLobbyLine);
        if (!name[0]) {
            Mk_LobbyLine(sLobbyBox.text, sizeof sLobbyBox.text, line);
        } else {
            // The sender's name and text are data: joined as they are, never as a format.
            CopyCut(sLobbyBox.text, kBoxTextUnits + 1, name);
            // Each part is appended at the current end with the room that is left, so name,
            // separator and text together stay within 222 bytes. A long name shortens the text and
            // not the other way round.
            const size_t n = strlen(sLobbyBox.text);
            CopyCut(sLobbyBox.text + n, kBoxTextUnits + 1 - n, ": ");
            const size_t k = strlen(sLobbyBox.text);
            CopyCut(sLobbyBox.text + k, kBoxTextUnits + 1 - k, line);
        }
        // The break goes before each line but the first, and only if a unit is free.
        // Mk_BoxLobbyLine then moves the position on, so the next line starts where this one
        // ended.
        if (i > first && at < Limit(kBoxCodeUnits)) out[at++] = kLineBreak;
        Mk_BoxLobbyLine(out, kBoxCodeUnits, &at, sLobbyBox.text, room, N().boxWidth);
    }
    out[at] = 0;
    return out;
}

void FooterBox() {
    const MkoScreen *m = Mk();
    const u16 *text = nullptr;
    // The log is shown only while no chat is being entered and nothing is being said. In other
    // cases, and when the log is empty, the ordinary line is used.
    if (m->mode == MKO_PAGE_LOBBY && !m->lbChat && m->say < 1) text = LobbyBoxText();
    if (!text) text = BoxLineText();
    N().boxText(text);
}

// ---- the help caption ----

f32 MeasureLiteral(const char *line, f32 scale) { return Ps_MsgWidthLiteral(line, scale); }

}  // namespace

// Draws the help text under the page, or leaves the place to the now-playing caption when that has
// drawn itself. The wrap is kept between frames and redone when the text, the text generation or
// the width changes, as each may alter how the lines break.
void Mk_DrawHelpCaption() {
    const MkoScreen *m = Mk();
    if (m && m->mode == MKO_PAGE_REPLAYS && Mk_NowPlayingCaption()) return;
    const char *help = N().help();
    const char *text = PortOnline_Text(help ? help : "");
    if (!text) text = "";
    if (Port_TrLine(text, sCaption.translated, sizeof sCaption.translated)) {
        sCaption.translated[sizeof sCaption.translated - 1] = 0;
        text = sCaption.translated;
    }
    const f32 left = Ps_Left();
    const f32 width = (P(512) - kTwo * left) * kCaptionShare;
    const u32 generation = N().textGeneration();
    if (!(SameCut(sCaption.previous, sizeof sCaption.previous, text) && generation == sCaption.generation &&
          width == sCaption.lastWidth && sCaption.count != 0)) {
        CopyCut(sCaption.previous, sizeof sCaption.previous, text);
        sCaption.generation = generation;
        sCaption.lastWidth = width;
        f32 scale = kCaptionScale;
        for (;;) {
            // Wraps at the current scale. Zero means the text needs a fourth line, and a smaller
            // scale is tried: 1.08, 1.04, 1.00 and so on.
            sCaption.count = Mk_HelpWrap(sCaption.lines, sCaption.previous, scale, width, MeasureLiteral);
            if (sCaption.count) break;
            scale = scale - kCaptionStep;
            if (!(scale > kCaptionFloor)) {
                // No scale was small enough. The three lines filled by the last try are kept, the
                // words after them are dropped, and the lines are drawn at the scale already
                // lowered by one more step.
                sCaption.count = kCaptionLines;
                break;
            }
        }
        sCaption.scale = scale;
    }
    for (s32 i = 0; i < sCaption.count; i++)
        Ps_MsgLiteral(left + P(34), P(344 + 22 * i), sCaption.lines[i], sCaption.scale, 128);
}

namespace {

// ---- the title ----

void Title() {
    const MkoScreen *m = Mk();
    const s32 page = m->mode;
    const f32 left = Ps_Left();
    // A quick search sits on the tag room page until the phase reaches 2. Its title then wins over
    // the room's in both title styles.
    const bool quickSearch = page == MKO_PAGE_TAG_ROOM && m->tagQuick && N().tagPhase() < 2;
    const char *title = Mk_Title(page);
    if (quickSearch) title = "Quick Match";
    else if (page == MKO_PAGE_SEARCHING && !m->found && m->host != 2)
        title = m->host == 0 ? "Joining Room" : "Room Open";
    if (!PortMko_TagEntryNow()) {
        if (page == MKO_PAGE_JOIN_CODE && m->tagJoin) title = "Join Room";
        f32 x;
        if (page == MKO_PAGE_TAG || page == MKO_PAGE_TAG_ROOM) {
            x = Port_MenusWide() ? left + P(6) : P(6);
        } else {
            x = left + P(6);
            // The left end stops at -30, so the heading starts no further left than 44 - 30 = 14.
            // The tag pages above take their place without this stop.
            if (x < kTitleLeftMost) x = kTitleLeftMost;
        }
        Ps_Heading(P(44) + x, Ps_TextTop(kTitleMiddle, kTitleScale), PortOnline_Text(title), kTitleScale, kTitleWidth,
                   128);
        return;
    }
    if (page == MKO_PAGE_JOIN_CODE) title = "Join Room";
    else if (page == MKO_PAGE_TAG) title = m->tagSection == TAG_LOCAL ? "Local Battle" : "Online Battles";
    else if (page == MKO_PAGE_TAG_ROOM && !quickSearch) title = "Lobby";
    else if (page == MKO_PAGE_TAG_SETTINGS) title = "Options";
    // From here on the tag entry's own look applies: the logo with a smaller title to its right in
    // place of the heading.
    Ps_Sprite(MKO_TAG_LOGO, left + P(4), P(4), left + P(189), P(76), kZero, kZero, kOne, kOne, 0x808080, 128);
    Ps_Text(left + P(196), Ps_TextTop(kTagTitleMiddle, kTagTitleScale), title, kTagTitleScale, P(180), 0);
}

// ---- the note line and the profile header ----

void NoteLine() {
    const MkoScreen *m = Mk();
    if (m->note <= 0) return;
    // Full strength is 16 * 8 = 128 and holds while the counter is 16 or more. Below that it falls
    // with the counter, so 4 gives 32.
    const s32 a = (m->note < kNoteFadeFrames ? m->note : kNoteFadeFrames) * kNoteAlphaStep;
    Ps_Align(1);
    Ps_TextEx(P(256), P(330), PortOnline_Text(m->noteLine), kNoteScale, P(480), Ps_Rgba(255, 248, 176, a),
              Ps_Rgba(255, 200, 48, a), Ps_Rgba(92, 36, 8, a));
    Ps_Align(0);
}

void ProfileHeader() {
    const MkoScreen *m = Mk();
    if (PortMko_TagEntryNow()) {
        // The tag entry has no profile header, so the call is made with no name and an empty box.
        N().profileHeader(nullptr, 0, 0, 0, 0, 0);
        return;
    }
    const f32 left = Ps_Left();
    f32 right = P(504);
    // The box is given by its right edge and width: by default it spans 300 to 504. The cases
    // below move the right edge with the screen's left margin, and the profile and nickname pages
    // also use a narrower, taller box.
    s32 width = 204, top = 10, bottom = 44;
    if (m->mode == MKO_PAGE_HUB) {
        right = P(507) - left;
    } else if (m->mode == MKO_PAGE_PROFILE || m->mode == MKO_PAGE_NICKNAME) {
        right = P(496) - left;
        width = 196, top = 14, bottom = 79;
    } else if ((m->mode == MKO_PAGE_TAG || m->mode == MKO_PAGE_TAG_ROOM) && Port_MenusWide()) {
        right = P(504) - left;
    }
    // Starts zeroed, so without the online check passing the last argument below is false.
    KrvRankedView ranked{};
    if (Mk_AskOnline()) N().rankedView(&ranked);
    N().profileHeader(N().netName(), Ps_X(right - P(width)).toInt(), Ps_Y(P(top)).toInt(), Ps_X(right).toInt(),
                      Ps_Y(P(bottom)).toInt(), ranked.zorvanes != 0);
}

// ---- the blocked page ----

bool BlockedTag(const MkoScreen *m) {
    // The join code page serves both kinds of room, so it counts as a tag page only when it was
    // entered for a tag join.
    return m->blockBack == MKO_PAGE_TAG || (m->blockBack == MKO_PAGE_JOIN_CODE && m->tagJoin);
}

void BlockedShapes() {
    Ps_Panel(MKO_KIT_WINDOW, P(60), P(96), P(452), P(316), 128);
    if (!PortMko_TagEntryNow()) Ps_Stand(MKO_HOSTS_PUZZLED, P(404), P(120) + Mk_Bob(), P(92), 128);
    Ps_Pill(MKO_KIT_GOLD, P(206), P(282), P(306), P(306), 128);
}

// Why this game cannot go online, with its commas shown as spaces.
void BlockedReason(char out[kReasonBytes]) {
    const char *print = N().fingerprintText();
    const char *changed = print ? strstr(print, "modified:") : nullptr;
    // The label is 9 characters and one separator follows it. Ten characters must really be there
    // before the text at +10 is read, so a string ending right after the label falls to the
    // general reason.
    if (changed && strnlen(changed, 10) == 10) {
        CopyCut(out, kReasonBytes, "Changed: ");
        // The heading takes 9 of the 90 bytes, so up to 80 bytes of the list follow it. For
        // example "modified: a,b" ends up as "Changed: a b" after the loop below.
        const size_t n = strlen(out);
        CopyCut(out + n, kReasonBytes - n, changed + 10);
    } else {
        CopyCut(
            out, kReasonBytes,
            N().fingerprint() == 1 ? "Your data differs from KRV B14 Rev2." : "KRV data verification has not passed.");
    }
    for (char *c = out; *c; c++)
        if (*c == ',') *c = ' ';
}

void BlockedTexts() {
    const MkoScreen *m = Mk();
    const f32 x = P(80);
    if (BlockedTag(m)) {
        Ps_Heading(x, P(108), "Unable to Connect", kBlockedHeadingScale, P(250), 128);
        Ps_Text(x, P(150), "Rar Aver requires matching KRV builds", kBlockedLineScale, P(275), 0);
        Ps_Text(x, P(172), "and the same B14 Rev2 data on every computer.", kBlockedLineScale, P(275), 0);
        Ps_Text(x, P(207), "Game data verification has not passed.", kBlockedSmallScale, P(275), 3);
        Ps_Text(x, P(232), "Check your game files, then try again.", kBlockedSmallScale, P(275), 0);
        Ps_Align(1);
        Ps_Text(P(256), P(285), "BACK", kBlockedBackScale, P(90), 1);
        Ps_Align(0);
        return;
    }
    char reason[kReasonBytes];
    BlockedReason(reason);
    Ps_Heading(x, P(108), "Cannot Go Online", kBlockedHeadingScale, P(250), 128);
    Ps_Msg(x, P(146), "Online matches are only between", kOne, 128);
    Ps_Msg(x, P(166), "two matching KRV B14 Rev2 builds.", kOne, 128);
    Ps_Msg(x, P(196), reason, kOne, 128);
    Ps_Msg(x, P(226), "Use this KRV build on both computers.", kOne, 128);
    Ps_Msg(x, P(246), "(Original QOR and other mods use different data.)", kOne, 112);
    Ps_Align(1);
    Ps_Text(P(256), P(285), "BACK", kBlockedBackScale, kZero, 1);
    Ps_Align(0);
}

}  // namespace

// Fresh values empty the three caches: the lobby total returns to its unset mark and the caption's
// count to zero, so each is built anew on its next use.
void Mk_FrameResetForTest() {
    sBox = BoxLine{};
    sLobbyBox = LobbyBox{};
    sCaption = Caption{};
}

// ---- texts of the footer box and the caption ----

s32 Mk_BoxText(u16 *out, s32 cap, const char *text, s32 room, s32 (*width)(const u16 *units)) {
    // Lays the text out word by word as 16-bit units with a leading byte order mark, and returns
    // the units written without the terminator. Each word is added first and measured afterwards.
    // If the line has become too wide, the space before the word is turned into the line break.
    if (!out || cap < 1) return 0;
    const s32 limit = Limit(cap);
    s32 n = 0;
    if (limit >= 1) out[n++] = kByteOrderMark;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    s32 lineStart = n, breaks = 0;
    bool first = true, full = limit < 1;
    while (*p && !full) {
        // Spaces are skipped here and a single one is written only before a following word, so
        // runs shrink to one and those at either end vanish.
        if (*p == ' ') {
            p++;
            continue;
        }
        s32 spaceAt = -1;
        if (!first) {
            if (n >= limit) break;
            spaceAt = n;
            out[n++] = ' ';
        }
        first = false;
        while (*p && *p != ' ') {
            u32 cp;
            const int bytes = Decode(p, &cp);
            // When the buffer is full the word stops at its last whole character and the outer
            // loop ends too, so no later, shorter word slips in after the cut.
            if (!Put(out, &n, limit, cp)) {
                full = true;
                break;
            }
            p += bytes;
        }
        // Once two breaks are made the third line is no longer measured and runs on. The first
        // word has no space before it, so a word wider than the room is not split.
        if (spaceAt >= 0 && breaks < kBoxLineBreaks && width) {
            out[n] = 0;
            if (width(out + lineStart) > room) {
                // For "one two three" the mark is at 0 and the spaces at 4 and 8. If the words fit
                // up to "two" but not with "three", unit 8 becomes the break and the next line is
                // measured from 9.
                out[spaceAt] = kLineBreak;
                lineStart = spaceAt + 1;
                breaks++;
            }
        }
    }
    out[n] = 0;
    return n;
}

void Mk_BoxLobbyLine(u16 *out, s32 cap, s32 *at, const char *text, s32 room, s32 (*width)(const u16 *units)) {
    if (!out || !at || cap < 1) return;
    const s32 limit = Limit(cap);
    // A position outside the buffer is pulled into it, so the terminator written at the end always
    // has a place.
    const s32 start = *at < 0 ? 0 : *at > limit ? limit : *at;
    s32 n = start;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    while (*p) {
        u32 cp;
        const int bytes = Decode(p, &cp);
        if (cp == '<') cp = '(';
        else if (cp == '>') cp = ')';
        if (!Put(out, &n, limit, cp)) break;
        p += bytes;
    }
    out[n] = 0;
    if (width && width(out + start) > room) {
        // The line is trimmed to 20 less than the room, so the dots have space: with a room of
        // 300, units go until the width is 280 or less. Only this line is measured, from its own
        // start.
        while (n > start && width(out + start) > room - kBoxCutSlack) {
            n--;
            // The unit just dropped was the second half of a pair, so the first half goes with it
            // and no lone surrogate is left before the dots.
            if (n > start && out[n] >= 0xDC00 && out[n] <= 0xDFFF && out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF) n--;
            out[n] = 0;
        }
        for (int k = 0; k < 3 && n < limit; k++) out[n++] = '.';
        out[n] = 0;
    }
    *at = n;
}

// Fills each line with as many words as fit and returns how many lines were used, or 0 when a
// fourth would be needed, with the three full ones left in place. Empty text returns 1 with a
// blank line, which the caption can still keep as a finished wrap. Without a measure function only
// the byte limit counts.
s32 Mk_HelpWrap(char lines[3][128], const char *text, f32 scale, f32 width,
                f32 (*measure)(const char *line, f32 scale)) {
    memset(lines, 0, sizeof(char[3][128]));
    const char *p = text ? text : "";
    s32 li = 0;
    char candidate[kCaptionLineBytes];
    while (*p) {
        if (*p == ' ') {
            p++;
            continue;
        }
        const char *word = p;
        while (*p && *p != ' ') p++;
        const size_t wlen = static_cast<size_t>(p - word);
        size_t len = strlen(lines[li]);
        if (len) {
            // A word that would pass the line's bytes or its width starts the next line.
            bool next = len + 1 + wlen > kCaptionLineBytes - 1;
            if (!next && measure) {
                // The joined line is at most 127 bytes here, as the byte test above has passed, so
                // it fits the candidate buffer with its terminator.
                memcpy(candidate, lines[li], len);
                candidate[len] = ' ';
                memcpy(candidate + len + 1, word, wlen);
                candidate[len + 1 + wlen] = 0;
                next = measure(candidate, scale) > width;
            }
            if (next) {
                if (++li == kCaptionLines) return 0;
                len = 0;
            }
        }
        char *line = lines[li];
        const size_t at = len ? len + 1 : 0;
        if (len) line[len] = ' ';
        // A word longer than a line is cut on a character boundary.
        size_t take = wlen < kCaptionLineBytes - 1 - at ? wlen : kCaptionLineBytes - 1 - at;
        // The byte at take is the first one dropped, so stepping back while it is a continuation
        // byte keeps the last character whole. The rest of the word is not carried to the next
        // line.
        if (take < wlen)
            while (take > 0 && (static_cast<unsigned char>(word[take]) & 0xC0) == 0x80) take--;
        memcpy(line + at, word, take);
        line[at + take] = 0;
    }
    return li + 1;
}

// ---- the page frame ----

void Mk_PageIn(s32 on) {
    // With 1 the hub, nickname and blocked pages stand still, while 2 lets them slide as well. Any
    // other value, and the tag entry, clears the shift so that none is left from an earlier page.
    const MkoScreen *m = Mk();
    if (!m || PortMko_TagEntryNow() || (on != 1 && on != 2) ||
        (on == 1 && (m->mode == MKO_PAGE_HUB || m->mode == MKO_PAGE_NICKNAME || m->mode == MKO_PAGE_BLOCKED))) {
        Ps_SetShift(kZero);
        return;
    }
    f32 t = P(m->modeT) * kSlideStep;
    if (t < kZero) t = kZero;
    if (t > kOne) t = kOne;
    // The distance left is cubed, so the page starts fast and settles slowly: frame 0 gives -160,
    // frame 4 gives 0.421875 * -160 = -67.5, frame 8 gives -20 and frame 16 gives 0.
    const f32 u = kOne - t;
    Ps_SetShift((u * u * u + kMinusOne + kOne) * kSlideFrom);
}

// A straight rise and fall between -1 and 1: frame 0 gives -1, frame 45 gives 90 / 90 * 2 - 1 = 1,
// and frame 90 is back at -1. The second remainder keeps a negative frame count inside the period,
// so -1 counts as 89.
f32 Mk_Bob() {
    const MkoScreen *m = Mk();
    const s32 frames = m ? m->frames : 0;
    const s32 k = ((frames % kBeatPeriod) + kBeatPeriod) % kBeatPeriod;
    const s32 b = k < kBeatHalf ? 2 * k : 2 * kBeatPeriod - 2 * k;
    return P(b) / kBeatSpan * kTwo - kOne;
}

void Mk_Hosts(s32 pose, f32 cx, f32 feet, f32 height) {
    if (PortMko_TagEntryNow()) return;
    // For feet at 300 and height 100 the height becomes 120 and the feet 326 + 60 = 386, which
    // puts the middle of the larger picture at y 326 whatever its height.
    if (feet >= kHostHalfLengthFrom) {
        height = height * kHostGrow;
        feet = kHostCentre + height * kHalf;
    }
    Ps_Stand(pose, cx, feet + Mk_Bob(), height, 128);
}

// The shape pass. The slide covers only the page's own shapes: the shift is cleared before the
// footer box, the caption and the blocked page's window, so these stay in place while the page
// moves in.
void Mk_Draw() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Mk_PageIn(1);
    // The settings pages are tested as a range, so this depends on their order in the page list: a
    // page placed between the two ends would also go without the band.
    const bool optionPage =
        m->mode == MKO_PAGE_TAG || (m->mode >= MKO_PAGE_TAG_SETTINGS && m->mode <= MKO_PAGE_TAG_ROOM_SETTINGS);
    if (PortMko_TagEntryNow() && !optionPage) {
        const f32 left = Ps_Left();
        const u32 band = Ps_Rgba(9, 15, 24, 88);
        // The band goes down before the page's shapes, which are drawn over it.
        Ps_Rect(left, P(66), P(512) - left, P(326), band, band);
    }
    Mk_PageShapes();
    Ps_SetShift(kZero);
    FooterBox();
    Mk_DrawHelpCaption();
    if (m->mode == MKO_PAGE_BLOCKED) BlockedShapes();
}

// The text pass, meant to follow Mk_Draw. It works out the slide again from the same frame
// counter, so texts move with their shapes. The title comes before the shift is set and the lobby
// windows, header and note after it is cleared, so these do not slide. The note comes last and
// lies over the rest.
void Mk_DrawText() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Title();
    Mk_PageIn(1);
    Mk_PageTexts();
    Ps_SetShift(kZero);
    if (m->mode == MKO_PAGE_LOBBY) Mk_LobbyWindows();
    ProfileHeader();
    if (m->mode == MKO_PAGE_BLOCKED) BlockedTexts();
    else if (m->mode == MKO_PAGE_NICKNAME) Mk_NameWindow();
    NoteLine();
}
