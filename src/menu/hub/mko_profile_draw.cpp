// The drawing of the online hub's profile page (also under the nickname window), the nickname
// window and the ranked page's three views, with the ranked rules wrapped once per text, language
// and screen shape. The ranked view and names are data of the online services: copied bounded and
// drawn as they are.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_catalogue.h"
#include "menu/hub/mko_front.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"

namespace {

f32 P(int v) { return f32::fromInt(v); }
// Thousandths, so that fractions can be written as integers: Milli(620) is 0.62 and Milli(223500)
// is 223.5.
f32 Milli(int v) { return f32::fromInt(v) / f32::fromInt(1000); }

constexpr s32 kTokenEmpty = 544;  // the Zorvane token pictures: empty, then 1..7 marks
// The "/7" in the profile's collection line is written out in its text, so a change here must be
// made there too.
constexpr s32 kTokens = 7;
constexpr s32 kNameBytes = 32;
// The cursor is shown for the first half of the period: 20 frames on, 20 off.
constexpr s32 kCursorPeriod = 40;  // the typed text's cursor blinks over this many frames

// The rule block cache: per slot the text it was wrapped from, its lines and the page aspect.
constexpr s32 kRuleSlots = 3, kRuleTextBytes = 1024, kRuleLines = 7, kRuleLineBytes = 160;
// The two character limits count bytes, not letters. 157 leaves room for the terminator in a
// 160-byte line. The room of 244 is in page units and is a little narrower than the 258 the lines
// are drawn with.
constexpr s32 kRuleBreakChars = 67, kRuleLineChars = 157, kRuleRoom = 244;
// `text` holds the translated text and, together with `aspect`, is the key of the cache; `lines`
// and `count` are derived from it by Wrap and are valid only while the key matches.
struct RuleBlock {
    char text[kRuleTextBytes];
    char lines[kRuleLines][kRuleLineBytes];
    s32 count;
    s32 aspect;
    // Tells a slot that was never wrapped from one that holds an empty text.
    bool filled;
};
RuleBlock sRules[kRuleSlots];
// Counts real wraps, so that a test can see whether the cache was used.
s32 sRuleWraps;

// Asked for at each call and not kept, so a kit swapped in by a test takes effect at once.
const MkDrawKit &K() { return Mk_DrawKitNow(); }
void Text(s32 x, f32 y, const char *s, s32 scaleMilli, s32 width, s32 style) {
    K().text(P(x), y, s, Milli(scaleMilli), P(width), style, 0, 0);
}
// For strings that are already final, such as player names, filled-in formats and translated rule
// lines. It differs from Text in passing 1 for the kit's next-to-last argument, and in letting the
// caller choose the alignment.
void Raw(s32 x, f32 y, const char *s, s32 scaleMilli, s32 width, s32 style, s32 align = 0) {
    K().text(P(x), y, s, Milli(scaleMilli), P(width), style, 1, align);
}

// Returns a copy, so a page works from one snapshot. When the services may not be asked, the view
// keeps its initial values and the pages draw from those.
KrvRankedView RankedNow() {
    KrvRankedView v{};
    if (Mk_AskOnline()) Mk_N().rankedView(&v);
    // The terminators are forced because these strings are later printed with %s, which would
    // otherwise run past a full array.
    v.season[sizeof v.season - 1] = 0;
    for (auto &e : v.top) e.name[sizeof e.name - 1] = 0;
    return v;
}

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Wraps `text` into the slot's lines: a line with a space ends at its last space once it passes
// 67 characters, or at a word's end once it is wider than the room; at most 157 characters a line;
// spaces after a break are skipped.
void Wrap(RuleBlock &b) {
    b.count = 0;
    // Only this pointer moves. The text itself must stay unchanged, because later frames compare
    // against it.
    const char *p = b.text;
    // Text beyond the seventh line is dropped.
    while (b.count < kRuleLines) {
        while (*p == ' ') p++;
        // Tested after skipping spaces, so trailing spaces do not make an empty last line.
        if (!*p) break;
        char *line = b.lines[b.count];
        s32 n = 0, lastSpace = -1;
        while (*p) {
            if (n >= kRuleLineChars) {
                if (lastSpace > 0) {
                    p -= n - lastSpace;
                    n = lastSpace;
                } else {
                    // No space to break at: cut before the character the limit falls in.
                    s32 back = 0;
                    while (back < n - 1 && (static_cast<unsigned char>(p[-back]) & 0xC0) == 0x80) back++;
                    // The cut falls on a character boundary. If a three-byte character starts at
                    // byte 156, p stands on its second byte at the limit, `back` becomes 1 and the
                    // line keeps 156 bytes. The bound n - 1 leaves something on the line, so the
                    // outer loop moves on.
                    p -= back;
                    n -= back;
                }
                break;
            }
            line[n] = *p++;
            if (line[n] == ' ') lastSpace = n;
            // Terminated after each byte because textWidth measures the line as it stands.
            line[++n] = 0;
            // The width is measured only at a word's end, so a word is judged whole and the kit is
            // not asked for each byte.
            const bool wordEnd = *p == ' ' || *p == 0;
            if (lastSpace > 0 && (n > kRuleBreakChars || (wordEnd && K().textWidth(line, Milli(560)) > P(kRuleRoom)))) {
                // Gives back the unfinished word. With the last space at 60 and n reaching 68, p
                // goes back 8 to that space and the line keeps 60 bytes; the space is then skipped
                // at the start of the next line.
                p -= n - lastSpace;
                n = lastSpace;
                break;
            }
        }
        // Needed again because n may have been lowered after the last terminator was written.
        line[n] = 0;
        b.count++;
    }
    sRuleWraps++;
}

// Each owned place has its own picture: a count of 3 draws 545, 546 and 547, then four times the
// empty 544. The centres run from 46 to 268 in steps of 37.
void DrawTokens(s32 count, f32 top, f32 bottom) {
    const f32 half = Milli(13284);  // 26.567 / 2
    for (s32 k = 0; k < kTokens; k++) {
        const f32 cx = P(46 + 37 * k);
        K().sprite(k < count ? kTokenEmpty + 1 + k : kTokenEmpty, cx - half, top, cx + half, bottom, kZero, kZero, kOne,
                   kOne);
    }
}

void RankedActions(const MkoScreen *m, const KrvRankedView &v) {
    char line[96];
    K().text(P(28), P(76), "COMPETITIVE SEASON", Milli(720), P(258), 2, 0, 0);
    K().text(P(28), Ps_TextTop(P(132), Milli(620)), "Battle", Milli(620), P(90), 0, 0, 0);
    K().text(P(282), Ps_TextTop(P(132), Milli(620)), "One on One", Milli(620), P(160), 3, 0, 2);
    // State 1 means the rating can be shown. A negative state reads as unavailable, and the rest
    // as still loading.
    if (v.state == 1) {
        snprintf(line, sizeof line, Mk_Fmt("Rating: %d"), v.rating);
        Raw(28, P(105), line, 620, 258, 3);
        if (v.streakScoring) {
            snprintf(line, sizeof line, Mk_Fmt("Streak: %d wins (+%d pts)"), v.streakWins, v.streakPoints);
            Raw(28, Ps_TextTop(P(153), Milli(560)), line, 560, 258, 3);
        }
    } else {
        Text(28, P(105), v.state < 0 ? "Ranked service unavailable" : "Loading Ranked status...", 620, 258, 3);
    }
    static const char *const kRows[] = {"Find Ranked Match", "Global Top", "How Ranked Works"};
    // 209 is the middle of the first pill in Mk_RankedShapes (196 to 222), and both step by 34, so
    // the two must be moved together.
    for (s32 i = 0; i < 3; i++)
        K().text(P(36), Ps_TextTop(P(209 + 34 * i), Milli(720)), kRows[i], Milli(720), P(228),
                 m->rankedCur == i ? 1 : 0, 0, 0);
}

void GlobalTop(const KrvRankedView &v) {
    char line[96];
    Text(28, P(78), "Global Top", 920, 258, 2);
    // The count comes from the service and indexes v.top, so it is held to one page of rows before
    // use.
    const s32 count = Clamp(v.count, 0, kKrvRankedPageRows);
    if (count == 0) {
        const char *what = v.topState == 0  ? "Loading Global Top..."
                           : v.topState < 0 ? "Global Top unavailable"
                                            : "No ranking published yet.";
        Text(28, P(124), what, 640, 258, 0);
        Text(28, P(164), "Updates every 10 minutes.", 640, 258, 3);
        Text(28, P(202), v.monthlyReset ? "Monthly reset: 1st at 00:00" : "Weekly reset: Sunday 23:59", 600, 258, 0);
        Text(28, P(228), "Argentina time (UTC-3)", 600, 258, 3);
        return;
    }
    // Counted from 0, while the ranks and the "Page" line are shown from 1. The first row of page
    // 1 therefore has a rank one above the number of rows in a page.
    const s32 page = Clamp(v.page, 0, kKrvRankedRowsMax / kKrvRankedPageRows);
    for (s32 i = 0; i < count; i++) {
        const KrvRankedEntry &e = v.top[i];
        const s32 y = 112 + 30 * i;
        const s32 tokens = Clamp(e.zorvanes, 0, kTokens);
        snprintf(line, sizeof line, "%d. %s", page * kKrvRankedPageRows + i + 1, e.name);
        // With a token the name starts 12 further right and is 12 narrower, so its right edge
        // stays at 218, clear of the rating.
        Raw(tokens ? 40 : 28, P(y), line, 620, tokens ? 178 : 190, 0);
        // Draws a single picture for the whole count: 3 tokens give sprite 547, centred on x 31.
        // With none, not even the empty token is drawn.
        if (tokens)
            K().sprite(kTokenEmpty + tokens, Milli(25858), P(y + 2), Milli(36142), P(y + 14), kZero, kZero, kOne, kOne);
        snprintf(line, sizeof line, "%d", e.rating);
        Raw(282, P(y), line, 620, 58, 1, 2);
    }
    // A page count below 1 is shown as 1, so the line does not read "Page 1/0".
    snprintf(line, sizeof line, Mk_Fmt("Page %d/%d"), page + 1, v.pages < 1 ? 1 : v.pages);
    Raw(28, P(274), line, 600, 258, 0);
    Text(28, P(296), "Updates every 10 minutes.", 560, 258, 3);
}

void HowRankedWorks(const KrvRankedView &v) {
    Text(28, P(78), "How Ranked Works", 760, 258, 2);
    // Compared with exactly 100 because the penalty texts spell that number out; another penalty
    // gets the text that does not mention it.
    const bool penalty = v.forfeitPenalty == 100;
    const char *points =
        v.streakScoring
            ? (penalty
                   ? "Wins earn +13, +15, +17... A normal defeat ends your streak and costs 1 to 32 points based on "
                     "both ratings, with no percentage penalty. Confirmed abandonment costs 100 points, down to "
                     "zero. Your opponent receives the normal win reward. Draws keep points and streaks."
                   : "Wins earn +13, +15, +17... A normal defeat ends your streak and costs 1 to 32 points based on "
                     "both ratings, down to zero. At equal ratings you lose 16 points, regardless of your streak. "
                     "Draws keep points and streaks.")
            : (penalty ? "Points depend on your score and your opponent's. A confirmed abandonment costs 100 points, "
                         "down to zero. The opponent receives the normal win reward. An unclear connection failure "
                         "does not identify who left."
                       : "You start with 1,000 points. Win to gain points and lose to give some back. How much changes "
                         "depends on your score and your opponent's.");
    // Each block returns where the next one starts, so a longer translation pushes the later
    // blocks down. Every block keeps its own slot; two sharing one would wrap again each frame.
    f32 y = Mk_RankedRuleBlock(0, "Points and streaks", points, P(108));
    y = Mk_RankedRuleBlock(1, v.monthlyReset ? "Monthly reset" : "Weekly standings",
                           v.monthlyReset
                               ? "A new month starts on the 1st at 00:00 in Argentina. Points and streaks go "
                                 "back to zero."
                               : "The weekly leaderboard starts fresh on Sundays at 23:59 in Argentina. You "
                                 "keep your points.",
                           y);
    Mk_RankedRuleBlock(2, v.monthlyReset ? "Zorvanes" : "Fair play",
                       v.monthlyReset
                           ? "Break rocks in Ranked and Quick Match to look for Zorvanes. They're very rare, "
                             "with at most one per match. Collect them all!"
                           : "If you leave a match early, your opponent gets the win. If it's unclear who "
                             "left, neither player loses points.",
                       y);
}

}  // namespace

// Draws a heading with its wrapped text and returns the y below it. A slot out of range draws
// nothing and returns y unchanged.
f32 Mk_RankedRuleBlock(s32 slot, const char *heading, const char *text, f32 y) {
    if (slot < 0 || slot >= kRuleSlots) return y;
    RuleBlock &b = sRules[slot];
    char translated[kRuleTextBytes];
    // Translated at every call, so a change of language shows up as a different text and causes a
    // new wrap. Only the wrapping is saved by the cache.
    K().translate(text ? text : "", translated, sizeof translated);
    translated[sizeof translated - 1] = 0;
    const s32 aspect = K().aspectMilli();
    // The aspect is part of the key because a break found for one screen shape need not suit
    // another.
    if (!b.filled || strcmp(b.text, translated) != 0 || aspect != b.aspect) {
        // The text must be stored before Wrap is called, since Wrap reads it from the slot.
        memcpy(b.text, translated, sizeof b.text);
        b.aspect = aspect;
        b.filled = true;
        Wrap(b);
    }
    K().text(P(28), y, heading ? heading : "", Milli(600), P(258), 1, 0, 0);
    for (s32 i = 0; i < b.count; i++) Raw(28, y + P(18 + 14 * i), b.lines[i], 560, 258, 0);
    // 18 for the heading, 14 a line and a gap of 10: three lines take 70, so a block at 108 puts
    // the next at 178.
    return y + P(18 + 14 * b.count + 10);
}

void Mk_ProfileShapes() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Mk_Hosts(MKO_HOSTS_THUMBS_UP, P(408), P(476), P(300));
    Mk_DrawRowsAt(1, m->prCur, P(110), P(34));
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(162), P(300), P(290), 128);
}

void Mk_ProfileTexts() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Text(26, P(76), "PLAYER CARD", 620, 0, 2);
    K().text(P(36), Ps_TextTop(P(123), Milli(660)), "Name", Milli(660), P(110), m->prCur == 0 ? 1 : 0, 0, 0);
    char name[kNameBytes + 1] = "";
    // netName may give null, which leaves the name empty. The precision also stops the read after
    // 32 bytes.
    if (const char *n = Mk_N().netName()) snprintf(name, sizeof name, "%.*s", kNameBytes, n);
    Raw(252, Ps_TextTop(P(123), Milli(540)), name, 540, 126, 3, 2);
    Text(30, P(174), "Zorvanes", 660, 250, 2);
    const KrvRankedView v = RankedNow();
    // An empty season marks a view that has not been filled. Returning here avoids showing an
    // unknown collection as 0/7.
    if (!v.season[0]) {
        Text(30, P(213), v.state < 0 ? "Ranked service unavailable" : "Loading Ranked status...", 550, 250, 0);
        return;
    }
    const s32 count = Clamp(v.zorvanes, 0, kTokens);
    char line[64];
    snprintf(line, sizeof line, Mk_Fmt("Collection: %d/7"), count);
    Raw(30, P(200), line, 560, 250, 3);
    DrawTokens(count, Milli(223500), Milli(254500));
    Text(30, P(265), "Find them in Ranked and Quick Match.", 500, 250, 0);
}

// The nickname page shows the profile page under its window.
void Mk_NicknameShapes() { Mk_ProfileShapes(); }
void Mk_NicknameTexts() { Mk_ProfileTexts(); }

// Drawn over the profile page, which the nickname page's own passes have already put underneath
// when this is called after them.
void Mk_NameWindow() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Mk_PageIn(2);
    Ps_Panel(MKO_KIT_WINDOW, P(64), P(62), P(448), P(340), 128);
    Text(84, P(70), "TYPE YOUR NAME", 600, 0, 2);
    Ps_Pill(MKO_KIT_BAR, P(84), P(94), P(428), P(124), 128);
    // The two extra bytes hold the cursor and the terminator behind a full name.
    char typed[sizeof m->typed + 2];
    // Bounded, so the copy does not depend on m->typed being terminated.
    const size_t n = strnlen(m->typed, sizeof m->typed - 1);
    memcpy(typed, m->typed, n);
    typed[n] = 0;
    if ((m->frames % kCursorPeriod) < kCursorPeriod / 2) {
        typed[n] = '_';
        typed[n + 1] = 0;
    }
    Raw(100, P(97), typed, 860, 310, 1);
    Mk_Keypad(P(94), P(134), Mk_NameKeypad(m->lower), P(34));
    // Puts the page shift back to zero, so what is drawn after the window is not moved along with
    // it.
    Ps_SetShift(kZero);
}

void Mk_RankedShapes() {
    const MkoScreen *m = Mk();
    if (!m) return;
    Mk_Hosts(MKO_HOSTS_ARMS_CROSSED, P(408), P(476), P(300));
    // Views 1 and 2 share one tall panel; other values get the status panel and the three rows.
    // Mk_RankedTexts makes the same choice and must agree with it.
    if (m->rankedPage == 1 || m->rankedPage == 2) {
        Ps_Panel(MKO_KIT_WINDOW, P(14), P(62), P(300), P(318), 128);
        return;
    }
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(62), P(300), P(174), 128);
    Ps_Panel(MKO_KIT_WINDOW, P(14), P(182), P(300), P(304), 128);
    for (s32 i = 0; i < 3; i++)
        Ps_Pill(m->rankedCur == i ? MKO_KIT_SEL : MKO_KIT_BAR, P(24), P(196 + 34 * i), P(290), P(222 + 34 * i), 128);
}

void Mk_RankedTexts() {
    const MkoScreen *m = Mk();
    if (!m) return;
    // Fetched once and handed to the chosen view, so all its lines come from the same data.
    const KrvRankedView v = RankedNow();
    if (m->rankedPage == 1) GlobalTop(v);
    else if (m->rankedPage == 2) HowRankedWorks(v);
    else RankedActions(m, v);
}

s32 Mk_RankedRuleWrapsForTest() { return sRuleWraps; }
void Mk_RuleBlocksResetForTest() {
    // Clearing `filled` along with the rest makes each slot wrap again at its next use, so a test
    // counts from a known start.
    memset(sRules, 0, sizeof sRules);
    sRuleWraps = 0;
}
