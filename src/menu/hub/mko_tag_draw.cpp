// Drawing of the tag-team pages: the option lists' shared panel and rows, the tag page in each
// section, the tag room with its seats, code box and action bar, and the option, training and
// tutorial pages. Names, chat lines and room codes are data: they are drawn untranslated and never
// pass through a format.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "mko_tag_private.h"
#include "port/online/room_discovery.h"
#include "port/pacing/aspect.h"

namespace {

// Draws each tag-team page in two passes over the same geometry, first panels and pills, then
// texts. Draw picks the page from the current screen's mode: the tag page and the room have
// layouts of their own, and the other pages are plain lists, for which Cursor gives the row count
// and selected row, Mk_TagOptionsPlate the pills and OptionTexts the labels and values. Both
// passes compute row places from the same helpers, so a change to a row's place or count has to
// reach both or text and pill drift apart. The code keeps no state of its own; it reads the
// screen, the tag state and the neighbour table afresh in each pass.
f32 P(int v) { return f32::fromInt(v); }

// Each scale is given as the bit pattern of a float, with its decimal value beside it; change both
// together. For instance 0x41D40000 is 16 x 1.65625 = 26.5.
constexpr f32 kLabelScale = F32(0x3F333333);     // 0.7
constexpr f32 kValueScale = F32(0x3F2E147B);     // 0.68
constexpr f32 kLabelShare = F32(0x3F11EB85);     // 0.57
constexpr f32 kMenuShare = F32(0x3EFAE148);      // 0.49
constexpr f32 kEntryScale = F32(0x3F28F5C3);     // 0.66
constexpr f32 kCreateScale = F32(0x3EF0A3D7);    // 0.47
constexpr f32 kSetupLabel = F32(0x3F0F5C29);     // 0.56
constexpr f32 kSetupValue = F32(0x3F028F5C);     // 0.51
constexpr f32 kSearchScale = F32(0x3F666666);    // 0.9
constexpr f32 kClockScale = F32(0x3F3D70A4);     // 0.74
constexpr f32 kChatHead = F32(0x3F266666);       // 0.65
constexpr f32 kChatLineScale = F32(0x3EDC28F6);  // 0.43
constexpr f32 kChatTyped = F32(0x3EEB851F);      // 0.46
constexpr f32 kChatHint = F32(0x3EB33333);       // 0.35
constexpr f32 kSmall = F32(0x3ECCCCCD);          // 0.4
constexpr f32 kSlotScale = F32(0x3F19999A);      // 0.6
constexpr f32 kCodeHead = F32(0x3EC28F5C);       // 0.38
constexpr f32 kCodeScale = F32(0x3F23D70A);      // 0.64
constexpr f32 kActionScale = F32(0x3F1EB852);    // 0.62
constexpr f32 kTopCodeScale = F32(0x3F147AE1);   // 0.58
constexpr f32 kRowStepWide = F32(0x41D40000);    // 26.5

const MkoTagNeighbours &N() { return Mk_TagN(); }
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// True when the hub was entered as the tag-team menu, which switches the column width, the row
// list and some labels.
bool TagMenu() { return PortMko_TagEntryNow() != 0; }
// The page's left edge for the wide menu layout.
f32 L0() { return Port_MenusWide() ? Ps_Left() : kZero; }
const char *OnOff(s32 v) { return v ? "Enabled" : "Disabled"; }
// A stored value outside 10 to 600 falls back to 150 and is not pulled to the nearest limit, so 5
// and 601 both show 150.
s32 FusionSeconds() {
    const s32 v = Mk_TagOptionValue("tag_fusion_seconds", 150);
    return v < 10 || v > 600 ? 150 : v;
}

// Height of a pill, distance between row tops, and offset from a row's top to the line its text is
// centred on.
struct RowMetrics {
    f32 height, step, middle;
};
// Longer lists get tighter rows. Ten compact rows end at 78 + 24 x 9 + 23 = 317, about where nine
// normal ones do (78 + 26.5 x 8 + 25 = 315).
RowMetrics Metrics() {
    const MkoScreen *m = Mk();
    const bool compact =
        m && m->mode == MKO_PAGE_TAG && (m->tagSection == TAG_LOCAL || (TagMenu() && m->tagPreset > 1));
    if (compact) return {P(23), P(24), P(12)};
    return {P(25), kRowStepWide, P(13)};
}
// The first row starts at 78; at the normal step row 2 starts at 78 + 53 = 131.
f32 RowTop(s32 i) { return P(78) + Metrics().step * P(i); }

// ---- option rows ----
void RowText(s32 row, s32 selected, const char *label, const char *value, bool raw) {
    const f32 left = Mk_TagDetailLeft(), right = Mk_TagDetailRight();
    const RowMetrics r = Metrics();
    const f32 mid = RowTop(row) + r.middle;
    // The 59 covers an inset of 26 on both sides and a gap of 7 between the label and value
    // columns. A plate 300 wide leaves 241: about 137 for the label and 104 for the value.
    const f32 w = right - left - P(59);
    const bool hasValue = value && value[0];
    // A row without a value gives its label the whole width.
    const f32 lw = hasValue ? w * kLabelShare : w;
    const u32 dark = Ps_Rgba(43, 24, 7, 128), light = Ps_Rgba(255, 235, 162, 128);
    Ps_Align(0);
    // Raw rows skip the dark lettering even when selected, because their text has to go through
    // Ps_TextRaw; they show the selection by style number instead.
    if (selected && !raw)
        Ps_TextEx(left + P(26), Ps_TextTop(mid, kLabelScale), label, kLabelScale, lw, dark, dark, light);
    else if (raw) Ps_TextRaw(left + P(26), Ps_TextTop(mid, kLabelScale), label, kLabelScale, lw, selected ? 1 : 0);
    else Ps_Text(left + P(26), Ps_TextTop(mid, kLabelScale), label, kLabelScale, lw, 0);
    if (!hasValue) return;
    // The alignment stays in force for later texts, so it is set back to 0 once the value is drawn
    // from the right edge.
    Ps_Align(2);
    const f32 vw = w - lw;
    if (selected && !raw)
        Ps_TextEx(right - P(26), Ps_TextTop(mid, kValueScale), value, kValueScale, vw, dark, dark, light);
    else if (raw) Ps_TextRaw(right - P(26), Ps_TextTop(mid, kValueScale), value, kValueScale, vw, selected ? 1 : 3);
    else Ps_Text(right - P(26), Ps_TextTop(mid, kValueScale), value, kValueScale, vw, 3);
    Ps_Align(0);
}

// ---- the tag page ----
const char *TimeText(s32 time, char *buf, size_t size) {
    // The setting counts from 0 but the table is read one entry further on, so time 2 reads entry
    // 3. Anything outside 0 to 3 means no limit. The result may point into buf, which must outlive
    // its use.
    if (time < 0 || time >= 4) return "No limit";
    snprintf(buf, size, Mk_Fmt("%d s"), gBattleTimeLimitTbl[time + 1]);
    return buf;
}

void LocalShapes(const MkoScreen *m) { Mk_TagOptionsPlate(m->tagCur, TAG_OFF_ROWS); }
void LocalTexts(const MkoScreen *m) {
    static const char *const kLabels[TAG_OFF_ROWS] = {"Mode",
                                                      "Team 1",
                                                      "Team 2",
                                                      "Time Limit",
                                                      "CPU Difficulty",
                                                      "Custom Presets",
                                                      "Recovery settings",
                                                      "Fighter settings",
                                                      "Battle rules",
                                                      "Select Fighters"};
    char left[16], right[16], time[24];
    snprintf(left, sizeof left, "%d", m->tagLeft);
    snprintf(right, sizeof right, "%d", m->tagRight);
    // The offline mode counts from 1, so it is clamped to 1 to 4 and lowered by one to index the
    // names.
    const char *values[TAG_OFF_ROWS] = {kTagLocalModes[Clamp(PortMko_TagOfflineModeNow(), 1, 4) - 1],
                                        left,
                                        right,
                                        TimeText(m->time, time, sizeof time),
                                        kTagDifficulty[Clamp(m->tagDifficulty, 0, 4)],
                                        OnOff(Mk_TagOfflinePresets()),
                                        "",
                                        "",
                                        "",
                                        ""};
    for (s32 k = 0; k < TAG_OFF_ROWS; k++) Mk_TagOptionText(k, k == m->tagCur, kLabels[k], values[k]);
}

// The value of a room setup row ("" for none).
const char *SetupValue(const MkoScreen *m, s32 row, char *buf, size_t size) {
    // Returns either a fixed string or the caller's buf, so the result is good only as long as
    // that buffer is. An empty string tells the callers that the row has no value.
    switch (row) {
    case TAG_NET_MODE: return kTagPresets[Clamp(m->tagPreset, 0, 3)];
    case TAG_NET_LEFT:
    case TAG_NET_RIGHT:
        snprintf(buf, size, Mk_Fmt("%d slots"), row == TAG_NET_LEFT ? m->tagLeft : m->tagRight);
        return buf;
    case TAG_NET_TIME: return kTagTime[Clamp(m->time, 0, 4)];
    case TAG_NET_CPU: return m->tagCPU ? "CPU" : "Open";
    case TAG_NET_DIFFICULTY: return kTagDifficulty[Clamp(m->tagDifficulty, 0, 4)];
    default: return "";
    }
}
// Labels are indexed by row id, not by place on the screen, since Mk_TagSetupRows decides which
// ids are shown and in what order.
const char *SetupLabel(s32 row, bool tagMenu) {
    static const char *const kLabels[10] = {"Mode",        "Team 1",         "Team 2",      "Time Limit",
                                            "Empty Slots", "CPU Difficulty", "Create Room", "Join Room",
                                            "Quick Match", "Battle rules"};
    if (row == TAG_NET_BATTLE_RULES && tagMenu) return "Rar Aver Settings";
    return kLabels[Clamp(row, 0, 9)];
}

// The setup rows outside the tag-team menu (below the "CREATE MATCH" heading).
void SetupShapes(const MkoScreen *m, f32 l0, bool shapes) {
    s32 rows[10];
    // rows receives the ids of the rows to show, top to bottom; i below is the place and rows[i]
    // the id, and the cursor is compared by id.
    const s32 n = Mk_TagSetupRows(rows);
    if (shapes) Ps_Panel(MKO_KIT_WINDOW, l0 + P(14), P(78), P(300), P(m->tagPreset > 1 ? 347 : 321), 128);
    for (s32 i = 0; i < n; i++) {
        // Rows are 29 apart and 23 high, so row 3 runs from 169 to 192 with its text centred on
        // 180.
        const f32 top = P(82 + 29 * i);
        const bool cur = rows[i] == m->tagCur;
        if (shapes) {
            Ps_Pill(cur ? MKO_KIT_SEL : MKO_KIT_BAR, l0 + P(22), top, P(292), top + P(23), 128);
            continue;
        }
        const f32 mid = top + P(11);
        // Taking l0 off the width keeps the label's right end fixed at 162 however far the left
        // edge moves, clear of the value column, which starts at 278 - 104 = 174. Battle rules has
        // no value, so its label may run on.
        const f32 lw = rows[i] == TAG_NET_BATTLE_RULES ? P(240) - l0 : P(126) - l0;
        Ps_Text(l0 + P(36), Ps_TextTop(mid, kSetupLabel), SetupLabel(rows[i], false), kSetupLabel, lw, cur ? 1 : 0);
        char buf[32];
        const char *v = SetupValue(m, rows[i], buf, sizeof buf);
        if (!v[0]) continue;
        Ps_Align(2);
        Ps_Text(P(278), Ps_TextTop(mid, kSetupValue), v, kSetupValue, P(104), 3);
        Ps_Align(0);
    }
}

// The online section in the tag-team menu: quick match first, then the setup rows one lower.
void MenuRows(const MkoScreen *m, bool shapes) {
    s32 rows[10];
    const s32 n = Mk_TagSetupRows(rows);
    // The plate wants a place in the list while tagCur holds a row id, so the id is looked up. If
    // it is not listed, -1 leaves all pills unselected.
    s32 cursor = -1;
    for (s32 i = 0; i < n; i++)
        if (rows[i] == m->tagCur) cursor = i;
    if (shapes) {
        Mk_TagOptionsPlate(cursor, n);
        return;
    }
    for (s32 i = 0; i < n; i++) {
        char buf[32];
        // Quick match gets its text here because SetupValue returns an empty string for it.
        const char *v = rows[i] == TAG_NET_QUICK ? "2 vs 2" : SetupValue(m, rows[i], buf, sizeof buf);
        Mk_TagOptionText(i, i == cursor, SetupLabel(rows[i], true), v);
    }
}

void TagPage(const MkoScreen *m, bool shapes) {
    const f32 l0 = L0();
    // The hosts belong to the shapes pass only, and are drawn first so that panels and texts come
    // over them.
    if (shapes && !TagMenu()) Mk_Hosts(MKO_HOSTS_ARMS_CROSSED, P(408) - l0, P(476), P(300));
    // The order decides the layout: the local section wins in both kinds of entry, then the
    // tag-team menu, then the setup list, and last the three starting entries.
    if (m->tagSection == TAG_LOCAL) {
        if (shapes) LocalShapes(m);
        else LocalTexts(m);
        return;
    }
    if (TagMenu()) {
        MenuRows(m, shapes);
        return;
    }
    if (m->tagSetup) {
        if (!shapes) Ps_Text(l0 + P(26), P(65), "CREATE MATCH", kCreateScale, P(274) - l0, 2);
        SetupShapes(m, l0, shapes);
        return;
    }
    static const char *const kEntries[3] = {"Quick Match", "Create Room", "Join Room"};
    if (shapes) Ps_Panel(MKO_KIT_WINDOW, l0 + P(14), P(96), P(300), P(222), 128);
    for (s32 i = 0; i < 3; i++) {
        // Pills are 26 high, so the text centre at 123 + 34 x i is 13 below the pill's top.
        const f32 y = P(110 + 34 * i);
        if (shapes) Ps_Pill(i == m->tagCur ? MKO_KIT_SEL : MKO_KIT_BAR, l0 + P(22), y, P(292), y + P(26), 128);
        else
            Ps_Text(l0 + P(36), Ps_TextTop(P(123 + 34 * i), kEntryScale), kEntries[i], kEntryScale, P(240) - l0,
                    i == m->tagCur ? 1 : 0);
    }
}

// ---- the tag room ----
void RoomPage(const MkoScreen *m, bool shapes) {
    // r0 mirrors the left edge about the middle of the 512-wide layout: with l0 at -50 it is 562.
    const f32 l0 = L0(), r0 = P(512) - l0;
    // Both team panels take the height of the larger team, so they end at the same line even when
    // the teams differ in size.
    const s32 n = Clamp(N().teamSlots(0) > N().teamSlots(1) ? N().teamSlots(0) : N().teamSlots(1), 0, 5);
    // Up to three seats stand 34 apart, four or five stand 30 apart, so three seats end at 218 and
    // five at 266.
    const s32 step = n < 4 ? 34 : 30;
    const s32 bottom = 116 + step * n;
    const s32 phase = N().phase();
    // Until a quick match reaches phase 2 the seats are not drawn at all; a waiting panel with a
    // clock stands in for the room.
    if (m->tagQuick && phase < 2) {
        if (shapes) {
            Ps_Panel(MKO_KIT_WINDOW, l0 + P(14), P(108), r0 - P(14), P(246), 128);
            return;
        }
        Ps_Align(1);
        Ps_Text(P(256), P(145), phase <= 0 ? "Searching for players..." : "Connecting players...", kSearchScale,
                P(430) - l0 - l0, 1);
        char clock[24];
        const s32 t = m->modeT < 0 ? 0 : m->modeT;
        // modeT is counted at 60 to the second: 5430 gives 1 minute and 90 % 60 = 30 seconds,
        // shown as 1:30.
        snprintf(clock, sizeof clock, "%d:%02d", t / 3600, (t / 60) % 60);
        Ps_TextRaw(P(256), P(194), clock, kClockScale, P(120), 0);
        Ps_Align(0);
        return;
    }
    // The chat view replaces the seats while a message is typed, so both passes return before the
    // room layout.
    if (m->tagChatTyping) {
        if (shapes) {
            Ps_Panel(MKO_KIT_WINDOW, P(28), P(94), P(484), P(322), 128);
            Ps_Pill(MKO_KIT_BAR, P(40), P(276), P(472), P(305), 128);
            return;
        }
        Ps_Text(P(44), P(107), "ROOM CHAT", kChatHead, P(410), 3);
        // At most six lines, 20 apart, fit above the typing bar: the last one starts at 241 and
        // the bar at 276.
        const s32 lines = Clamp(N().chatCount(), 0, 6);
        for (s32 i = 0; i < lines; i++) {
            const char *line = N().chatLine(i);
            char cut[160];
            // The line is copied through "%s", so percent signs in a message stay plain text, a
            // null line becomes empty and a long one is cut at 159 bytes.
            snprintf(cut, sizeof cut, "%s", line ? line : "");
            Ps_TextRaw(P(44), P(141 + 20 * i), cut, kChatLineScale, P(420), 0);
        }
        char typed[sizeof m->tagChat];
        memcpy(typed, m->tagChat, sizeof typed);
        // Terminates the copy, so a tagChat filled to its last byte is still a proper string.
        typed[sizeof typed - 1] = 0;
        if (typed[0]) Ps_TextRaw(P(48), P(284), typed, kChatTyped, P(410), 0);
        else Ps_Text(P(48), P(284), "Type a message...", kChatTyped, P(410), 4);
        Ps_Text(P(44), P(309), "Enter to send. Esc to close.", kChatHint, P(410), 3);
        return;
    }
    const bool local = strcmp(N().code(), kLocalRoomCode) == 0;
    const s32 slots = Clamp(N().slots(), 0, kFighters);
    if (shapes) {
        Ps_Panel(MKO_KIT_WINDOW, l0 + P(14), P(78), P(250), P(bottom + 1), 128);
        Ps_Panel(MKO_KIT_WINDOW, P(262), P(78), r0 - P(14), P(bottom + 1), 128);
    }
    for (s32 i = 0; i < slots; i++) {
        // t picks the left or right panel and j the row in it, so seats are placed by team and not
        // by their running number i.
        const s32 t = N().team(i) ? 1 : 0, j = Clamp(N().teamIndex(i), 0, 4);
        const char *name = N().playerName(i);
        // A seat counts as empty only if it is neither a CPU nor has a name.
        const bool cpu = N().cpu(i) != 0, empty = !cpu && !(name && name[0]);
        // With the cursor on the action button no seat is highlighted, although tagRoomCur keeps
        // its value.
        const bool cur = i == m->tagRoomCur && !m->tagRoomAction;
        if (shapes) {
            // The cursor's look wins over the gold of the seat being moved when both fall on one
            // seat.
            const s32 id = cur ? MKO_KIT_SEL : i == m->tagMoving ? MKO_KIT_GOLD : MKO_KIT_BAR;
            const f32 x0 = t ? P(269) : l0 + P(21), x1 = t ? r0 - P(21) : P(243);
            // A pill ends 8 short of the next one: with a step of 34, row 1 runs from 150 to 176.
            // Empty seats are drawn at 88 where filled ones get 128.
            Ps_Pill(id, x0, P(116 + step * j), x1, P(108 + step * (j + 1)), empty ? 88 : 128);
            continue;
        }
        // Half of the pill's height below its top, for example 150 + 26 / 2 = 163.
        const f32 mid = P(116 + step * j) + P(step - 8) / P(2);
        char text[48];
        // CPUs are numbered by their row within the team, so both teams can have a "CPU 01".
        if (cpu) snprintf(text, sizeof text, "CPU %02d", j + 1);
        else snprintf(text, sizeof text, "%s", empty ? "Empty" : name);
        const f32 x = t ? P(281) : l0 + P(33);
        // "Empty" is the hub's own wording and goes through Ps_Text; player names are data and go
        // through Ps_TextRaw.
        if (empty) Ps_Text(x, Ps_TextTop(mid, kSlotScale), text, kSlotScale, P(142) - l0, 4);
        else Ps_TextRaw(x, Ps_TextTop(mid, kSlotScale), text, kSlotScale, P(142) - l0, cur ? 1 : 0);
        if (cpu) {
            Ps_Align(2);
            Ps_Text(t ? r0 - P(33) : P(231), Ps_TextTop(mid, kSmall), kTagDifficulty[Clamp(N().difficulty(i), 0, 4)],
                    kSmall, P(76), 3);
            Ps_Align(0);
        }
    }
    if (!shapes) {
        // In a free-for-all the two panels are merely columns of seats, so both headings read
        // FIGHTERS.
        const bool ffa = N().freeForAll() != 0;
        Ps_Text(l0 + P(31), P(94), ffa ? "FIGHTERS" : "TEAM 1", kEntryScale, P(130), 3);
        Ps_Text(P(279), P(94), ffa ? "FIGHTERS" : "TEAM 2", kEntryScale, P(130), 1);
        for (s32 t = 0; t < 2; t++) {
            const s32 count = Clamp(N().teamCount(t), 0, kFighters);
            char c[24];
            // The singular or plural format is chosen before the lookup, so each can have its own
            // translation. Both must keep exactly one %d.
            snprintf(c, sizeof c, Mk_Fmt(count == 1 ? "%d fighter" : "%d fighters"), count);
            Ps_Align(2);
            Ps_TextRaw(t ? r0 - P(31) : P(233), P(97), c, kSmall, P(76), 0);
            Ps_Align(0);
        }
    }
    if (bottom + 48 <= 320) {
        const char *code = N().code();
        // A local room shows no code, and its action button moves to the middle instead.
        if (!local) {
            if (shapes) Ps_Panel(MKO_KIT_WINDOW, l0 + P(14), P(bottom + 9), P(282), P(bottom + 47), 128);
            else {
                Ps_Text(l0 + P(28), P(bottom + 18), "ROOM CODE", kCodeHead, P(120), 3);
                char c[8];
                // The buffer holds eight bytes, so at most seven characters of the code are shown.
                snprintf(c, sizeof c, "%s", code);
                Ps_TextRaw(l0 + P(28), P(bottom + 32), c, kCodeScale, P(240), 1);
            }
        }
        // The local button spans l0 + 152 to 360 - l0, centred on 256. Otherwise it runs from 292
        // to 498 - l0, whose middle is 395 - l0 / 2, the cx used by the text pass.
        const f32 x0 = local ? l0 + P(152) : P(292), x1 = local ? P(360) : P(498);
        const bool host = N().host() != 0;
        if (shapes) {
            // The button stays in place when the match cannot start yet, but is drawn at 88
            // instead of 128.
            Ps_Pill(m->tagRoomAction ? MKO_KIT_SEL : MKO_KIT_BAR, x0, P(bottom + 14), x1 - l0, P(bottom + 43),
                    N().canStart() ? 128 : 88);
        } else {
            Ps_Align(1);
            const f32 cx = local ? P(256) : P(395) - l0 / P(2);
            // Guests get the same button with a waiting text, as the choice is the host's.
            Ps_Text(cx, Ps_TextTop(P(bottom + 28), kActionScale), host ? "Choose Fighters" : "Waiting for host",
                    kActionScale, P(188) - l0, m->tagRoomAction ? 1 : 0);
            Ps_Align(0);
        }
    } else if (!local && !shapes) {
        char c[8];
        snprintf(c, sizeof c, "%s", N().code());
        Ps_Align(1);
        Ps_TextRaw(P(256), P(66), c, kTopCodeScale, P(180), 1);
        Ps_Align(0);
    }
}

// ---- option pages ----
s32 Cursor(const MkoScreen *m, s32 *rows) {
    // Returns the selected row of the current list page and writes its row count. The count bounds
    // the loop that indexes the label tables in OptionTexts, so it must not exceed the table of
    // that page.
    const MkoTagState &s = Mk_TagS();
    switch (m->mode) {
    // Opened from the room settings, the camera list drops its last two rows.
    case MKO_PAGE_TAG_SETTINGS: *rows = s.detailReturn == MKO_PAGE_TAG_ROOM_SETTINGS ? 7 : 9; return s.settingsRow;
    case MKO_PAGE_TAG_FIGHTERS: *rows = s.fighterPage ? 7 : 8; return s.healthRow;
    case MKO_PAGE_TAG_RECOVERY: *rows = 9; return s.recoveryRow;
    case MKO_PAGE_TAG_FUSION: *rows = 2; return s.fusionRow;
    // The two rules given in frames, rows 4 and 5, are left out for a local match outside a room.
    case MKO_PAGE_TAG_RULES: *rows = m->tagSection == TAG_LOCAL && !Mk_TagInRoom() ? 4 : 6; return s.battleRuleRow;
    case MKO_PAGE_TAG_ROOM_SETTINGS: *rows = 7; return s.sharedCur;
    case MKO_PAGE_TRAINING: *rows = 3; return s.practiceRow;
    // Any other mode that gets this far is treated as the tutorial list.
    default: *rows = 5; return s.tutorialRow;
    }
}

void OptionTexts(const MkoScreen *m) {
    const MkoTagState &s = Mk_TagS();
    const MkoTagNeighbours &n = N();
    s32 rows = 0;
    const s32 cur = Cursor(m, &rows);
    // One buffer serves all rows. value may point into it, which works because each row is drawn
    // before the next pass of the loop overwrites it.
    char v[64];
    for (s32 i = 0; i < rows; i++) {
        const char *label = "";
        const char *value = "";
        v[0] = 0;
        switch (m->mode) {
        case MKO_PAGE_TAG_SETTINGS:
            label = kTagOptionLabels[i];
            if (i == 0) value = OnOff(n.specialCameras(-1));
            else if (i == 1) value = kTagCameras[Clamp(n.specMode(), 0, 3)];
            else if (i == 2) snprintf(v, sizeof v, "%d", Clamp(n.specTarget(), 0, 9) + 1), value = v;
            else if (i == 3 || i == 4)
                snprintf(v, sizeof v, Mk_Fmt("%d%%"), i == 3 ? n.specSpeed() : n.specZoom()), value = v;
            else if (i == 6) value = kTagTargets[Clamp(n.targetMethod(0, -1), 0, 2)];
            else if (i == 7) value = OnOff(Mk_TagOptionValue("tag_off_joint", 1));
            break;
        case MKO_PAGE_TAG_FIGHTERS: {
            const s32 left = Clamp(m->tagLeft, 1, 5), right = Clamp(m->tagRight, 1, 5);
            // healthSlot runs through team 1 and then team 2. With three fighters on the left,
            // slot 4 is team 2, index 1, shown as "Team 2  |  2 of ...". Clamping keeps it valid
            // after a team shrinks.
            const s32 slot = Clamp(s.healthSlot, 0, left + right - 1);
            const s32 team = slot < left ? 0 : 1, index = team ? slot - left : slot;
            label = s.fighterPage ? kTagCombatLabels[i] : kTagHealthLabels[i];
            if (i == 0) {
                snprintf(v, sizeof v, Mk_Fmt("Team %d  |  %d of %d"), team + 1, index + 1, team ? right : left);
                value = v;
            } else if (s.fighterPage) {
                // One word packs both percentages and the boss flag; rows 1 to 4 each unpack their
                // part of it.
                const u32 c = Mk_TagFighterCombat(team, index, 0, 0);
                if (i == 1) value = kTagCombatPresets[Mk_TagCombatPreset(c)];
                else if (i == 2) value = OnOff((c & kTagCombatBossBit) != 0);
                else if (i == 3 || i == 4) {
                    // The shift binds tighter than the mask, so the received percentage is moved
                    // down first and then cut to its bits.
                    const u32 p =
                        i == 3 ? c & kTagCombatPercentMask : c >> kTagCombatReceivedShift & kTagCombatPercentMask;
                    snprintf(v, sizeof v, Mk_Fmt("%u%%"), p);
                    value = v;
                }
            } else {
                // Each team owns five entries whatever its size, so index 1 of the second team is
                // entry 6.
                const TagHealthRule r = Mk_TagHealthSane(Mk_TagHealth()[team * 5 + index]);
                if (i == 1) snprintf(v, sizeof v, Mk_Fmt("x%d"), r.multiplier), value = v;
                else if (i == 2 || i == 4) {
                    const s32 hp = i == 2 ? r.maximum : r.starting;
                    // Zero stands for an automatic value and is shown as a word, not as "0 HP".
                    if (hp == 0) snprintf(v, sizeof v, "%s", Mk_Fmt("Automatic"));
                    else snprintf(v, sizeof v, Mk_Fmt("%d HP"), hp);
                    // Only the selected row also shows, in brackets, the entry of kTagHealthSteps
                    // that healthStep points to. It is appended at the current end with the
                    // remaining size, so it cannot overrun v.
                    if (i == cur) {
                        const size_t at = strlen(v);
                        snprintf(v + at, sizeof v - at, "  [%d]", kTagHealthSteps[Clamp(s.healthStep, 0, 6)]);
                    }
                    value = v;
                } else if (i == 3) snprintf(v, sizeof v, Mk_Fmt("%d%%"), r.percent), value = v;
                else if (i == 5) value = OnOff(r.frozen);
            }
            break;
        }
        case MKO_PAGE_TAG_RECOVERY: {
            const TagRecoveryRow &r = kTagRecovery[i];
            const s32 raw = Mk_TagOptionValue(r.key, r.def);
            // An option outside its row's limits shows the row's default, not the nearest limit.
            const s32 x = raw < r.lo || raw > r.hi ? r.def : raw;
            label = kTagRecoveryLabels[i];
            // The row number decides how the value reads: 0, 1 and 7 are switches, 2 is seconds, 3
            // a choice of two, 4 and 6 percentages, and the others plain numbers. Reordering
            // kTagRecovery means changing these tests.
            if (i == 0 || i == 1 || i == 7) value = OnOff(x);
            else if (i == 2) snprintf(v, sizeof v, Mk_Fmt("%d s"), x), value = v;
            else if (i == 3) value = x ? "Charge ki" : "Stand still";
            else if (i == 4 || i == 6) snprintf(v, sizeof v, Mk_Fmt("%d%%"), x), value = v;
            else snprintf(v, sizeof v, "%d", x), value = v;
            break;
        }
        case MKO_PAGE_TAG_FUSION:
            label = kTagFusionLabels[i];
            if (i == 0) value = OnOff(Mk_TagOptionValue("tag_off_fusion", 1));
            else snprintf(v, sizeof v, Mk_Fmt("%d s"), FusionSeconds()), value = v;
            break;
        case MKO_PAGE_TAG_RULES: {
            const s32 x = Mk_TagBattleRuleValue(i);
            label = kTagBattleRuleLabels[i];
            if (i == 0) value = kTagReferees[Clamp(x, 0, 6)];
            else if (i <= 3) value = OnOff(x);
            else if (x == 0) value = i == 4 ? "Automatic" : "Disabled";
            else snprintf(v, sizeof v, Mk_Fmt("%d frames"), x), value = v;
            break;
        }
        case MKO_PAGE_TAG_ROOM_SETTINGS:
            label = kTagSharedLabels[i];
            // Only rows 1 and 4 carry a value here; the others are labels across the full width.
            if (i == 1) value = OnOff(Mk_TagOptionValue("tag_off_custom", 1));
            else if (i == 4) value = OnOff(Mk_TagOptionValue("tag_off_joint", 1));
            break;
        case MKO_PAGE_TRAINING: label = kPracticeActions[i]; break;
        default: label = kTutorialActions[i]; break;
        }
        Mk_TagOptionText(i, i == cur, label, value);
    }
}

// One pass over the current page. The tag page and the room return early; what remains is a plain
// list, whose two passes both take their rows from Cursor.
void Draw(bool shapes) {
    const MkoScreen *m = Mk();
    if (!m) return;
    switch (m->mode) {
    case MKO_PAGE_TAG: TagPage(m, shapes); return;
    case MKO_PAGE_TAG_ROOM: RoomPage(m, shapes); return;
    default: break;
    }
    if (shapes) {
        s32 rows = 0;
        const s32 cur = Cursor(m, &rows);
        Mk_TagOptionsPlate(cur, rows);
    } else {
        OptionTexts(m);
    }
}

}  // namespace

// Outside the tag-team menu the column goes no further left than -54, however wide the view: with
// Ps_Left at -100 it starts at -54, but in the menu at -82.
f32 Mk_TagDetailLeft() {
    const f32 left = Ps_Left() + P(18);
    return left < P(-54) && !TagMenu() ? P(-54) : left;
}

// Outside the menu the right edge mirrors the left one, so 18 gives 494 and the limit -54 gives
// 566. In the menu the plate takes 49% of the view, held between 260 and 340: a 512-wide view
// would give 251 and so gets 260.
f32 Mk_TagDetailRight() {
    const f32 left = Ps_Left() + P(18);
    if (!TagMenu()) return left > P(-54) ? P(512) - left : P(566);
    f32 w = (P(512) - Ps_Left() - Ps_Left()) * kMenuShare;
    if (w < P(260)) w = P(260);
    if (w > P(340)) w = P(340);
    return left + w;
}

// Draws the panel from 4 above the first row to 2 below the last, then one pill per row. A cursor
// outside the list, such as -1, selects none, and an empty list draws nothing.
void Mk_TagOptionsPlate(s32 cursor, s32 rows) {
    if (rows <= 0) return;
    const f32 left = Mk_TagDetailLeft(), right = Mk_TagDetailRight();
    const RowMetrics r = Metrics();
    Ps_Panel(MKO_KIT_WINDOW, left, P(74), right, RowTop(rows - 1) + r.height + P(2), 128);
    for (s32 i = 0; i < rows; i++) {
        const f32 top = RowTop(i);
        Ps_Pill(i == cursor ? MKO_KIT_SEL : MKO_KIT_BAR, left + P(10), top, right - P(10), top + r.height, 128);
    }
}

// Null label or value is taken as empty. Use this form for the hub's own wording and the raw one
// below for names and other data.
void Mk_TagOptionText(s32 row, s32 selected, const char *label, const char *value) {
    RowText(row, selected, label ? label : "", value ? value : "", false);
}
void Mk_TagOptionTextRaw(s32 row, s32 selected, const char *label, const char *value) {
    RowText(row, selected, label ? label : "", value ? value : "", true);
}

void Mk_DirectoryDraw(s32 shapes, const KrvPublicDirectory *d, s32 top, s32 row) {
    static const char *const kKinds[3] = {"Duel", "Tournament", "Rar Aver"};
    constexpr s32 kShown = 8;
    // A missing directory counts as empty, and its state then reads as 0, so it shows the looking
    // text.
    const s32 count = d ? Clamp(d->count, 0, kKrvPublicRoomsMax) : 0;
    if (count == 0) {
        if (shapes) {
            // The message takes one ordinary row without a cursor, the same row the text pass
            // writes to.
            Mk_TagOptionsPlate(-1, 1);
            return;
        }
        const s32 state = d ? d->state : 0;
        Mk_TagOptionText(0, 0,
                         state == 0  ? "Looking for open rooms..."
                         : state < 0 ? "Room list unavailable"
                                     : "No open rooms right now",
                         "");
        return;
    }
    // Keeps the window on the list if it shrank since the last scroll, so at least one row is
    // drawn.
    top = Clamp(top, 0, count - 1);
    // With 10 rooms and top at 5, the 5 left are drawn and not the full 8.
    const s32 n = count - top < kShown ? count - top : kShown;
    if (shapes) {
        // row is an index into the whole directory while the plate wants a place on the screen:
        // room 6 with top at 4 is place 2.
        Mk_TagOptionsPlate(row - top, n);
        return;
    }
    for (s32 i = 0; i < n; i++) {
        const KrvPublicRoom &r = d->rooms[top + i];
        // The name and numbers are the directory's data: cut to their fields, never a format.
        char name[sizeof r.name + 1];
        // The name field may fill all its bytes without a terminator, so it is copied whole and
        // ended in the extra byte.
        memcpy(name, r.name, sizeof r.name);
        name[sizeof r.name] = 0;
        char kind[48], value[96];
        // The kind is looked up here because the raw row below does no translation of its own.
        snprintf(kind, sizeof kind, "%s", Mk_Fmt(kKinds[Clamp(r.kind, 0, 2)]));
        snprintf(value, sizeof value, "%s  %d/%d", kind, r.occupancy, r.capacity);
        Mk_TagOptionTextRaw(i, top + i == row, name, value);
    }
}

// A two-row list without values for other pages, drawn in the same two passes; row picks the
// selected one.
void Mk_TwoRowsDraw(s32 shapes, s32 row, const char *first, const char *second) {
    if (shapes) {
        Mk_TagOptionsPlate(row, 2);
        return;
    }
    Mk_TagOptionText(0, row == 0, first, "");
    Mk_TagOptionText(1, row == 1, second, "");
}

// Every tag page draws through the same two passes.
void Mk_TagShapes() { Draw(true); }
void Mk_TagTexts() { Draw(false); }
// The name of a wrapper picks only the pass; the page comes from the mode Draw reads. Calling
// Mk_TrainingTexts in another mode draws that mode's page, so the screen's mode must be set before
// either pass.
void Mk_TagRoomShapes() { Draw(true); }
void Mk_TagRoomTexts() { Draw(false); }
void Mk_TagSettingsShapes() { Draw(true); }
void Mk_TagSettingsTexts() { Draw(false); }
void Mk_TagFightersShapes() { Draw(true); }
void Mk_TagFightersTexts() { Draw(false); }
void Mk_TagRecoveryShapes() { Draw(true); }
void Mk_TagRecoveryTexts() { Draw(false); }
void Mk_TagFusionShapes() { Draw(true); }
void Mk_TagFusionTexts() { Draw(false); }
void Mk_TagRulesShapes() { Draw(true); }
void Mk_TagRulesTexts() { Draw(false); }
void Mk_TagRoomSettingsShapes() { Draw(true); }
void Mk_TagRoomSettingsTexts() { Draw(false); }
void Mk_TrainingShapes() { Draw(true); }
void Mk_TrainingTexts() { Draw(false); }
void Mk_TagTutorialShapes() { Draw(true); }
void Mk_TagTutorialTexts() { Draw(false); }
