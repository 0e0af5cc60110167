// Tournament menu rules: the session block of the progress record, the in-game clock and its
// invitations, the guide script and the menu steps (way, kind, explanation, difficulty, entrants).
#include <cstring>

#include "maths/rand.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "sys/save.h"

namespace {

// Without a progress record the rules read and write a stand-in block.
TourSession sStandIn;
// Tour_Mode hands out a reference to this, so a mode written without a record lasts until the next
// call.
s32 sStandInMode;

// Voice lines of the menu.
constexpr s32 kLineGreet = 3;
constexpr s32 kLineInvite = 4;
constexpr s32 kLineInviteMore0 = 5;
constexpr s32 kLineInviteMore1 = 9;
constexpr s32 kLineWayFirst = 14;  // + way
constexpr s32 kLineScheduled = 17;
// Each kind owns two consecutive lines: kind 4 has 26 and 27, which ends right before kLineClosed.
constexpr s32 kLineKindFirst = 18;  // + 2 * kind
constexpr s32 kLineClosed = 28;
constexpr s32 kLineLevelFree = 29;
constexpr s32 kLineLevelScheduled = 30;
constexpr s32 kLineCountFree = 31;
constexpr s32 kLineCountScheduled = 32;
constexpr s32 kLineGo = 33;
constexpr s32 kLeaveFrames = 15;

// Sounds (bank 1).
constexpr int kSeMove = 0, kSeConfirm = 1, kSeCancel = 2, kSeRefused = 7;

// Plates of TourMenu_ClipGoto (-1: the clip itself).
constexpr int kClipSelf = -1, kPlateWay = 0, kPlateKind = 1, kPlateTitle = 2, kPlateLevel = 3;

// Script states.
constexpr s32 kSeqIntro = 1, kSeqAfterIntro = 7, kSeqInvite = 51, kSeqInviteWait = 52, kSeqInviteLine = 53,
              kSeqInviteOut = 55, kSeqInviteOutWait = 56, kSeqInviteDone = 57, kSeqInviteMore = 101,
              kSeqInviteMoreDone = 105, kSeqKindBase = 151, kSeqKindStride = 50, kSeqCancelKind = 401, kSeqGo = 451,
              kSeqGoDone = 453;

// Tests hand in their own neighbours; otherwise the screen's.
TourMenuHooks sTest;
bool sHasTest;
// The choice is made on each call, so a test can swap its hooks between two steps.
const TourMenuHooks &H() { return sHasTest ? sTest : TourMenu_RealHooks(); }

struct BandRow {
    s32 first, last;
};
// The row index is the kind and also its bit number in unkA08. The rows cover hours 0 to 23
// without gap or overlap, so each valid hour has exactly one kind; row 3 starts at midnight, after
// row 2 ends at 23.
constexpr BandRow kBands[kTourKinds] = {{7, 12}, {13, 18}, {19, 23}, {0, 4}, {5, 6}};

// Records the line as well as playing it: the greeting follow-up, the second explanation line and
// the screen's message window all read voiceLine.
void Play(TourMenuState *m, s32 line) {
    m->voiceLine = line;
    H().playLine(line);
}

// The second modulo is for steps below zero: Wrap(-1, 5) gives -1, then 4, then 4, the last entry.
int Wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

// The session is a view onto the progress record's own bytes, not a copy, so writes through the
// pointer change the record directly.
TourSession *Tour_Session() {
    if (ViewProgress *p = gProgress.get()) return reinterpret_cast<TourSession *>(p->unk7C);
    return &sStandIn;
}
s32 &Tour_Mode() {
    if (ViewProgress *p = gProgress.get()) return p->mode;
    return sStandInMode;
}

// Pulls a session's fields into range before they serve as indices or counts. Plain numbers go to
// the nearest limit, so an entryNum of 0 becomes 1, while bad references between matches and
// entrants are reset to 0.
void Tour_BoundSession(TourSession *s) {
    auto clamp = [](s32 &v, s32 lo, s32 hi) { v = v < lo ? lo : v > hi ? hi : v; };
    clamp(s->entry, kTourScheduled, kTourFree);
    clamp(s->tour, 0, kTourKinds - 1);
    clamp(s->level, 0, kTourLevels - 1);
    clamp(s->entryNum, 1, kTourMaxHumans);
    clamp(s->round, 0, kTourRounds - 1);
    clamp(s->match, 0, kTourMatches - 1);
    for (BrkEntrant &e : s->entrant) {
        clamp(e.player, 0, kTourMaxHumans - 1);
        clamp(e.pos, 0, 32);
    }
    for (TourMatch &t : s->matches) {
        // The entrant references are unsigned, so the upper bound is the one check they need.
        for (u16 &x : t.ent)
            if (x >= kTourEntrants) x = 0;
        if (t.next >= kTourMatches) t.next = 0;
    }
}

// Gives -1 for an hour outside 0 to 23; callers must test for it before shifting a bit by the
// result.
int Tour_BandOfHour(s32 hour) {
    for (int b = 0; b < kTourKinds; b++)
        if (hour >= kBands[b].first && hour <= kBands[b].last) return b;
    return -1;
}

// Any value at or past the last hour goes back to 0, so an oversized saved hour recovers at the
// next step.
s32 Tour_NextHour(s32 hour) { return hour + 1 > kTourHours - 1 ? 0 : hour + 1; }

// Opens the kind that belongs to the saved hour. A bit already set means this band's invitation
// was given before, so nothing changes and its difficulty stays as drawn. At hour 20, for example,
// the band is 2 and the bit is 4.
void TourMenu_CheckInvite(TourMenuState *m, SaveData *save) {
    const int band = Tour_BandOfHour(save->unkA0C);
    if (band < 0) return;
    const s32 bit = 1 << band;
    if (save->unkA08 & bit) return;
    m->flags |= kTourMenuInvite;
    m->invite = band;
    // Clearing the band bits first leaves one scheduled kind open at a time; the bits outside
    // kTourBandBits survive.
    save->unkA08 = (save->unkA08 & ~kTourBandBits) | bit;
    save->unkA10 = static_cast<s32>(Rand_Range(kTourLevels));
}

void TourMenu_Open(TourMenuState *m, SaveData *save) {
    std::memset(m, 0, sizeof *m);
    m->voiceLine = -1;
    m->result = 1;
    // Until the introduction has been heard, each opening puts the clock back to the first hour.
    // This must come before the invitation check, which picks the band from that hour.
    if (!(save->unkA08 & kTourIntroHeard)) save->unkA0C = kTourFirstHour;
    TourMenu_CheckInvite(m, save);
}

// The hooks are copied, so the caller's structure need not outlive the call; null brings the
// screen's own back.
void TourMenu_SetHooksForTest(const TourMenuHooks *h) {
    sHasTest = h != nullptr;
    if (h) sTest = *h;
}

void TourMenu_Greet(TourMenuState *m) {
    Play(m, kLineGreet);
    H().clip(0, kClipSelf, "fl_menu_in");
    H().clip(0, kPlateWay, "fl_on_start");
}

// Advances the script by at most one state per call, because the switch works on the copy in s.
// State 0 is idle, the one state in which TourMenu_Step passes input to the menu. The introduction
// runs 1 play, 2 wait, 3 play, 4 wait, 5 play, 6 wait, then 7 decides what follows.
void TourMenu_UpdateSeq(TourMenuState *m, SaveData *save, int confirm, int cancel) {
    const s32 s = m->seq;
    // Waiting states: the line's end or a confirm press.
    auto wait = [&] {
        // The line's end is tested first, so a press in that same frame makes no confirm sound.
        if (H().lineEnded()) {
            m->seq++;
        } else if (confirm) {
            H().se(1, kSeConfirm);
            m->seq++;
        }
    };
    auto greetOrInvite = [&] {
        if (m->flags & kTourMenuInvite) {
            m->voiceLine = -1;
            H().stopVoice();
            m->seq = kSeqInvite;
        } else {
            TourMenu_Greet(m);
            m->seq = 0;
        }
    };
    switch (s) {
    case 1: case 3: case 5:
        m->seq++;
        Play(m, (s - kSeqIntro) / 2);
        return;
    // Each of these follows a state that plays a line: 54 the invitation, 102 and 104 its two
    // extra lines, 452 the closing line.
    case 2: case 4: case 6: case 54: case 102: case 104: case 452:
        wait();
        return;
    case kSeqAfterIntro:
        // Set once the third line has ended or been skipped, which also stops TourMenu_Open from
        // resetting the clock.
        save->unkA08 |= kTourIntroHeard;
        greetOrInvite();
        return;
    case kSeqInvite:
        H().clip(1, kClipSelf, "fl_taikai_syotai_in");
        m->seq = kSeqInviteWait;
        return;
    case kSeqInviteWait:
    case kSeqInviteOutWait:
        // Confirm is not looked at here, so the picture's animation can't be skipped.
        if (H().clipTrigger(1)) m->seq++;
        return;
    case kSeqInviteLine:
        m->seq++;
        Play(m, kLineInvite);
        return;
    case kSeqInviteOut:
        H().clip(1, kClipSelf, "fl_taikai_syotai_out");
        m->seq = kSeqInviteOutWait;
        return;
    case kSeqInviteDone:
        // The two extra lines are for the first invitation; once they are marked as heard, later
        // ones go straight to the greeting.
        if (save->unkA08 & kTourInviteHeard) {
            TourMenu_Greet(m);
            m->seq = 0;
        } else {
            m->seq = kSeqInviteMore;
        }
        return;
    case kSeqInviteMore:
        m->seq++;
        Play(m, kLineInviteMore0);
        return;
    case kSeqInviteMore + 2:
        m->seq++;
        Play(m, kLineInviteMore1);
        return;
    case kSeqInviteMoreDone:
        save->unkA08 |= kTourInviteHeard;
        TourMenu_Greet(m);
        m->seq = 0;
        return;
    case kSeqCancelKind:
        // Reached when the player cancels during an explanation. It does what cancel at level 2
        // does in TourMenu_Input, and stops the running voice too.
        m->seq = 0;
        m->voiceLine = -1;
        H().stopVoice();
        H().clip(0, kClipSelf, "fl_taikai_setumei_cancel");
        H().clip(0, kPlateTitle, "fl_off_start");
        m->level = 1;
        return;
    case kSeqGo:
        m->seq++;
        Play(m, kLineGo);
        return;
    case kSeqGoDone:
        m->seq = 0;
        // The script ends here but the menu stays up: TourMenu_Step counts leaveTimer down and
        // then starts the fade.
        m->flags |= kTourMenuDecided;
        m->leaveTimer = kLeaveFrames;
        return;
    default:
        break;
    }
    // The kinds' explanations: 151 + 50k play, 152 + 50k wait or cancel, 153 + 50k the second line.
    if (s >= kSeqKindBase && s < kSeqKindBase + kSeqKindStride * kTourKinds) {
        // State 252 gives kind 2 and step 1, the wait of the third kind. The last kind's range
        // ends at 400, just below kSeqCancelKind.
        const int k = (s - kSeqKindBase) / kSeqKindStride;
        const int step = (s - kSeqKindBase) % kSeqKindStride;
        if (step == 0) {
            m->seq++;
            Play(m, kLineKindFirst + 2 * k);
        } else if (step == 1) {
            if (H().lineEnded()) {
                m->seq++;
            } else if (confirm) {
                H().se(1, kSeConfirm);
                m->seq++;
            } else if (cancel) {
                H().se(1, kSeCancel);
                m->seq = kSeqCancelKind;
            }
        } else if (step == 2) {
            m->seq = 0;
            // Builds on the line step 0 recorded: for kind 2 that is 22, so 23 plays now. With seq
            // already 0, the player can act while it is heard.
            Play(m, m->voiceLine + 1);
        }
    }
    // Any other state (only from a damaged record) stays: nothing answers it.
}

// One step of the menu, by level: 0 way, 1 kind, 2 explanation, 3 difficulty, 4 entrants. The
// cursor slots share these numbers, except that level 2 has nothing to choose. Must run with the
// script idle, since several branches start a script by setting seq.
void TourMenu_Input(TourMenuState *m, const SaveData *save, u32 repeat, u32 pressed) {
    m->flags |= kTourMenuFirstInput;
    const bool scheduled = m->cursor[0] == kTourScheduled;
    const bool up = repeat & kTourPadUp, down = repeat & kTourPadDown;
    const bool left = repeat & kTourPadLeft, right = repeat & kTourPadRight;
    const bool ok = pressed & kTourPadConfirm, back = pressed & kTourPadCancel;
    auto move = [&](int plate, int slot, int n, int dir) {
        // The screen's clip hook builds the plate name from the cursor at the time of the call, so
        // the old plate must be switched off before the cursor moves and the new one on after it.
        H().clip(0, plate, "fl_off_start");
        m->cursor[slot] = Wrap(m->cursor[slot] + dir, n);
        H().clip(0, plate, "fl_on_start");
        H().se(1, kSeMove);
    };
    switch (m->level) {
    case 0:
        if (up || down) {
            move(kPlateWay, 0, 2, up ? -1 : 1);
            Play(m, kLineWayFirst + m->cursor[0]);
        } else if (ok) {
            H().se(1, kSeConfirm);
            H().clip(0, kClipSelf, "fl_taikaisentaku_in");
            H().clip(0, kPlateWay, "fl_ok");
            H().clip(0, kPlateKind, "fl_on_start");
            if (scheduled) Play(m, kLineScheduled);
            m->level = 1;
        } else if (back) {
            H().se(1, kSeCancel);
            H().clip(0, kClipSelf, "fl_menu_cansel");
            // Only records the wish to leave; TourMenu_Step sees fadingOut and starts the fade.
            m->result = 0;
            m->fadingOut = 1;
        }
        return;
    case 1:
        if (up || down) {
            move(kPlateKind, 1, kTourKinds, up ? -1 : 1);
        } else if (ok) {
            // In the scheduled way a kind is open when its bit is set. A closed one is refused and
            // the level stays at 1.
            if (scheduled && !(save->unkA08 & (1 << m->cursor[1]))) {
                Play(m, kLineClosed);
                H().se(1, kSeRefused);
                return;
            }
            H().se(1, kSeConfirm);
            H().clip(0, kClipSelf, "fl_taikai_setumei_in");
            H().clip(0, kPlateKind, "fl_ok");
            H().clip(0, kPlateTitle, "fl_on_start");
            // Kind 3 starts at state 301. The level is already 2 while the explanation runs, so
            // kSeqCancelKind has to set it back to 1.
            m->seq = kSeqKindBase + kSeqKindStride * m->cursor[1];
            m->level = 2;
        } else if (back) {
            H().se(1, kSeCancel);
            H().clip(0, kClipSelf, "fl_taikaisentaku_cancel");
            H().clip(0, kPlateKind, "fl_off_start");
            H().clip(0, kPlateWay, "fl_on_start");
            m->level = 0;
        }
        return;
    case 2:
        if (ok) {
            H().se(1, kSeConfirm);
            H().clip(0, kClipSelf, "fl_nanidoi_in");
            s32 line = kLineLevelFree;
            if (scheduled) {
                line = kLineLevelScheduled;
                // A scheduled tournament takes the difficulty drawn with its invitation; a saved
                // value out of range counts as 0. Level 3 then ignores left and right.
                const s32 lv = save->unkA10;
                m->cursor[3] = lv >= 0 && lv < kTourLevels ? lv : 0;
            }
            H().clip(0, kPlateLevel, "fl_on_start");
            Play(m, line);
            m->level = 3;
        } else if (back) {
            H().se(1, kSeCancel);
            H().clip(0, kClipSelf, "fl_taikai_setumei_cancel");
            H().clip(0, kPlateTitle, "fl_off_start");
            m->level = 1;
        }
        return;
    case 3:
        if ((left || right) && !scheduled) {
            move(kPlateLevel, 3, kTourLevels, left ? -1 : 1);
        } else if (ok) {
            H().se(1, kSeConfirm);
            H().clip(0, kClipSelf, "fl_ninzu_in");
            s32 line = kLineCountFree;
            if (scheduled) {
                line = kLineCountScheduled;
                // Scheduled play is fixed at one entrant: cursor 0 is stored as 1 by
                // TourMenu_WriteChoice.
                m->cursor[4] = 0;
            }
            H().clip(0, kPlateLevel, "fl_ok");
            Play(m, line);
            m->level = 4;
        } else if (back) {
            H().se(1, kSeCancel);
            H().clip(0, kClipSelf, "fl_nanidoi_cancel");
            H().clip(0, kPlateLevel, "fl_off_start");
            // Going back from the difficulty starts the kind's explanation again from its first
            // line.
            m->seq = kSeqKindBase + kSeqKindStride * m->cursor[1];
            m->level = 2;
        }
        return;
    case 4:
        if ((left || right) && !scheduled) {
            m->cursor[4] = Wrap(m->cursor[4] + (left ? -1 : 1), kTourMaxHumans);
            H().se(1, kSeMove);
        } else if (ok) {
            H().se(1, kSeConfirm);
            m->seq = kSeqGo;
        } else if (back) {
            H().se(1, kSeCancel);
            H().clip(0, kClipSelf, "fl_ninzu_cancel");
            Play(m, scheduled ? kLineLevelScheduled : kLineLevelFree);
            m->level = 3;
        }
        return;
    default:
        m->level = 0;
        return;
    }
}

void TourMenu_UpdateGreeting(TourMenuState *m) {
    // Playing the way's line replaces kLineGreet in voiceLine, so this happens once per greeting.
    // Moving the cursor earlier has the same effect, as that plays its own line.
    if ((m->flags & kTourMenuReady) && m->voiceLine == kLineGreet && H().lineEnded()) Play(m, kLineWayFirst + m->cursor[0]);
}

void TourMenu_WriteChoice(const TourMenuState *m, TourSession *s) {
    s->entry = m->cursor[0];
    s->tour = m->cursor[1];
    s->level = m->cursor[3];
    // The cursor counts from 0, the session from 1.
    s->entryNum = m->cursor[4] + 1;
}

// Accepts the data only if it holds a row for each kind and is aligned to 4 bytes. The result
// points into data, which must stay loaded while it is used; on failure out is left untouched.
int TourMenu_ReadInfo(const u8 *data, u32 size, const LTourPrize **out) {
    if (!data || size < sizeof(LTourPrize) * kTourKinds || reinterpret_cast<uintptr_t>(data) % 4) return 0;
    *out = reinterpret_cast<const LTourPrize *>(data);
    return 1;
}
