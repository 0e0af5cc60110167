// The tag draft's link between the room and the team select screen: the roster mirror, opening
// and closing the stage map, the stage and music exchange between host and guests, the header.
#include <cstdio>
#include <cstring>

#include "menu/core/chr_tbl.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "port/pacing/aspect.h"
#include "tag_draft_private.h"

// The confirmed seats of the last availability lines (draft lifetime).
u32 sTagAvailabilityMask = ~0u;

namespace {

const TagDraftScreen &S() { return TagDraft_Screen(); }
const TagDraftRoom &R() { return TagDraft_Room(); }

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whether this machine's grid of the side offers the fighter (as a cell or one of its forms).
int GridOffers(const TeamSel *ts, s32 side, s32 chara) {
    // Ids 161 to 164 are refused even when a grid cell carries them, so a confirmed seat holding
    // one makes the roster mirror close the room.
    if (chara < 0 || (chara >= 161 && chara <= 164)) return 0;
    // The built cell count is used, or the master count while it is still zero. The clamp keeps
    // the walk inside the grid array whatever the record holds.
    const s32 n = Clamp(ts->cellCount[side] > 0 ? ts->cellCount[side] : ts->masterCount[side], 0, kTsGridCells);
    for (s32 i = 0; i < n; i++) {
        const TsCell &c = ts->grid[side][i];
        if (c.id == chara) return 1;
        for (s32 f = 0; f < Clamp(c.formCount, 0, kChrGridForms); f++)
            if (c.form[f] == chara) return 1;
    }
    return 0;
}

// The costume must be one of the fighter's, as the room gave it.
int CostumeShown(s32 chara, s32 costume) {
    if (costume < 0) return 0;
    s32 wrapped = costume;
    // The helper works on a copy. A costume that comes back changed was outside the fighter's own
    // set and is refused, rather than being shown as a different one here than in the room.
    return ChrTbl_WrapCostume(chara, &wrapped) >= 1 && wrapped == costume;
}


// Packs the confirmed seats into one bit per seat, so seats 0 and 3 give 9, and prints when that
// mask differs from the last one. The all-ones start value differs from an empty mask, so the
// first call prints even with nobody confirmed.
void AvailabilityLines(const TagRoomView &v) {
    u32 mask = 0;
    for (s32 s = 0; s < kTagSeats; s++)
        if (v.seats[s].team >= 0 && v.seats[s].confirmed) mask |= 1u << s;
    if (mask == sTagAvailabilityMask) return;
    sTagAvailabilityMask = mask;
    for (s32 team = 0; team < 2; team++)
        TEST_LINE(TagAvailability, mask, team, ChrTbl_Row(184) ? 1 : 0, S().isCharaFree(team, 184));
}

// The stage list's index of a stage id, -1 when absent.
s32 StageIndex(const TeamSel *ts, s32 stage) {
    // The position found doubles as the map cell, row times 6 plus column, so callers can turn it
    // straight into a cursor. With duplicates the first one wins.
    const s32 *ids = Port_Ptr<s32>(ts->stageIds);
    if (!ids) return -1;
    for (s32 i = 0; i < Clamp(ts->stageCount, 0, 132); i++)
        if (ids[i] == stage) return i;
    return -1;
}

// The stage record keeps music as a position in this list while the room sends the id, so this
// search translates from the room's form to the screen's.
s32 BgmIndex(const TeamSel *ts, s32 bgm) {
    const s32 *ids = Port_Ptr<s32>(ts->bgmIds);
    if (!ids) return -1;
    for (s32 i = 0; i < Clamp(ts->bgmCount, 0, 512); i++)
        if (ids[i] == bgm) return i;
    return -1;
}

}  // namespace

// Copies the room's confirmed seats into the two side records, one page of members per team. It
// picks the page, fills the slots, then refreshes pictures and cursor if something visible
// changed. It can be called repeatedly, because sTagPage and memberCount remember what is already
// shown.
void TeamSel_TagSetRoster() {
    TeamSel *ts = TagDraft_Rec();
    if (!ts) return;
    const TagRoomView &v = TagDraft_View();
    for (s32 team = 0; team < 2; team++) {
        TeamSelSide &sd = ts->sideData[team];
        const s32 seats = v.teamSeats[team];
        s32 firstOpen = -1;
        for (s32 s = 0; s < kTagSeats; s++)
            if (v.seats[s].team == team && !v.seats[s].confirmed && (firstOpen < 0 || v.seats[s].index < firstOpen))
                firstOpen = v.seats[s].index;
        const int allConfirmed = firstOpen < 0;
        if (allConfirmed) firstOpen = seats;
        // The page follows the lowest open seat: with pages of five, open index 6 gives page 1.
        // With everyone confirmed the last seat decides, so a full team of five stays on page 0 (4
        // / 5) instead of turning to an empty page 1.
        s32 page = (allConfirmed ? firstOpen - 1 : firstOpen) / kTsMembers;
        if (page < 0) page = 0;
        const int pageChanged = page != sTagPage[team];
        // Slots are reused between pages, so the old page's fighters are wiped before the new
        // seats are copied in. The fighter becomes -1 because 0 is a valid id.
        if (pageChanged) {
            for (TsMember &m : sd.member) {
                std::memset(&m, 0, sizeof m);
                m.chara = -1;
            }
            sTagPage[team] = page;
        }
        // The seat edited here right now keeps what the player is choosing.
        s32 editing = -1;
        if (sTagDraftSeat >= 0 && v.seats[sTagDraftSeat].team == team &&
            v.seats[sTagDraftSeat].index % kTsMembers == sd.cur && sd.state != kTsTeam)
            editing = sTagDraftSeat;
        s32 count = 0;
        for (s32 s = 0; s < kTagSeats; s++) {
            const TagRoomSeat &seat = v.seats[s];
            if (seat.team != team || seat.index / kTsMembers != page) continue;
            TsMember &m = sd.member[seat.index % kTsMembers];
            if (seat.confirmed && s != editing) {
                // A fighter or costume this machine cannot show ends the draft at once: the room
                // is closed and the mirror stops before the seat is copied or later seats are
                // looked at.
                if (!GridOffers(ts, team, seat.chara) || !CostumeShown(seat.chara, seat.costume)) {
                    Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                             "qor: tag draft: seat %d holds fighter %d costume %d this grid lacks; room closed\n", s,
                             seat.chara, seat.costume);
                    R().close();
                    return;
                }
                m.chara = seat.chara;
                m.color = seat.costume;
                // The mirror takes just fighter and costume from the seat, so items left in the
                // slot by an earlier edit are zeroed.
                std::memset(m.items, 0, sizeof m.items);
                // The count is the highest confirmed slot plus one, not the number of confirmed
                // seats: slots 0 and 2 give 3, and slot 1 lies inside the count while still empty.
                if (seat.index % kTsMembers + 1 > count) count = seat.index % kTsMembers + 1;
            } else if (!seat.confirmed && s != sTagDraftSeat) {
                // An open seat shows as empty, except the one drafted here, whose unfinished
                // choice must survive the mirror.
                m.chara = -1;
            }
        }
        // These calls rebind pictures and restart clips, so they are held back until the page or
        // the count changes. They read the member slots and therefore follow the copy loop.
        if (pageChanged || count != sd.memberCount) {
            sd.memberCount = count;
            S().setTeamTex(team);
            const int draftingHere = sTagDraftSeat >= 0 && v.seats[sTagDraftSeat].team == team &&
                                     !v.seats[sTagDraftSeat].confirmed;
            // While the local player still has an open seat on this team, cursor and face belong
            // to that player. Otherwise the cursor moves to the slot after the last confirmed one,
            // which is kTsMembers on a full page, and the face shows that last fighter.
            if (!draftingHere) {
                sd.cur = count < kTsMembers ? count : kTsMembers;
                if (count > 0) sd.chara = sd.member[count - 1].chara;
                S().requestFace(team);
                S().gotoLabel(1 + team, "fl_in");
                S().gotoLabel(3 + team, "fl_out");
            }
        }
    }
    if (sRun.renderTest && Port_EnvOn(Sw::TagAvailabilityTest)) AvailabilityLines(v);
}

// Switches the screen from fighter grid to stage map. The random stage is selected before the
// highlight starts, because the cell clip is named after the cursor's column. The record must
// exist here, as there is no null check.
void TagDraft_OpenMap() {
    TeamSel *ts = TagDraft_Rec();
    S().gotoLabel(0, "fl_map");
    S().iconWin(1);
    S().selectRandomStage();
    S().clipGoto(0, 0, 9, "fl_on_start");
    ts->flags |= kTsMapOpen;
    ts->faceMask = 1;
    ts->stageData.state = kTsStageGrid;
    if (sRun.renderTest) TEST_LINE(TagSelectMapEntered);
}

void TeamSel_TagCloseMap() {
    TeamSel *ts = TagDraft_Rec();
    if (!ts) return;
    // The chosen and countdown flags go together with the map flag, so a battle start that was
    // already counting down is cancelled with the map.
    ts->flags &= ~(kTsMapOpen | kTsBattleChosen | kTsCountdown);
    ts->stageData.mask = 0;
    ts->faceMask = 0;
    sTagTransition = 0;
    S().gotoLabel(0, "fl_map_cansel");
    S().iconWin(0);
    S().clipGoto(0, 0, 9, "fl_off_start");
    for (TeamSelSide &sd : ts->sideData) {
        sd.state = kTsGrid;
        sd.mask = 0;
    }
    // This has to follow the loop above: the mirror reads each side's state to decide whether the
    // local seat is being edited.
    TeamSel_TagSetRoster();
}

// Takes the room's stage and music into the map. Each is compared with the last value applied, so
// an unchanged room value does not pull the cursor back after a local move.
void TagDraft_ApplyArena() {
    TeamSel *ts = TagDraft_Rec();
    const TagRoomView &v = TagDraft_View();
    TeamSelStage &st = ts->stageData;
    if (v.stage >= 0 && v.stage != sTagAppliedStage) {
        const s32 index = StageIndex(ts, v.stage);
        int moved = 0;
        if (index >= 0) {
            // Column 6 lies beside the six stage columns and names no stage, so it becomes -1,
            // which cannot equal a found index.
            const s32 under = st.col < 6 ? st.row * 6 + st.col : -1;
            if (index == under) {
                if (st.stage != v.stage) {
                    st.stage = v.stage;
                    S().requestStage();
                }
            } else {
                // The highlight is switched off while the cursor still names the old cell and on
                // again after the move. Index 20, for example, lands on column 2, row 3. The chips
                // show a single row, so they are rebuilt just when the row changes.
                S().clipGoto(0, 0, 9, "fl_off_start");
                const s32 oldRow = st.row;
                st.col = index % 6;
                st.row = index / 6;
                if (st.row != oldRow) S().setStageChips();
                if (st.stage != v.stage) {
                    st.stage = v.stage;
                    S().requestStage();
                }
                S().clipGoto(0, 0, 9, "fl_on_start");
                moved = 1;
            }
        }
        // A stage is marked as applied even when the list lacks it, so it is not searched for
        // again. Music below is marked once found, so a missing id is looked up again on the next
        // call.
        sTagAppliedStage = v.stage;
        if (sRun.renderTest) TEST_LINE(TagMapPreviewStage, v.stage, index, st.col, st.row, moved);
    }
    if (v.bgm >= 0 && v.bgm != sTagAppliedBgm) {
        const s32 index = BgmIndex(ts, v.bgm);
        if (index >= 0) {
            st.bgmCursor = st.bgm = index;
            sTagAppliedBgm = v.bgm;
            if (sRun.renderTest) TEST_LINE(TagMapPreviewBgm, v.bgm);
        }
    }
}

// Sends the local stage and music to the room when either differs from the last pair sent. If a
// value is out of range nothing is sent and the published pair stays as it was.
void TagDraft_PublishArena() {
    TeamSel *ts = TagDraft_Rec();
    const TeamSelStage &st = ts->stageData;
    const s32 stage = st.stage;
    const s32 cell = st.row * 6 + (st.col < 6 ? st.col : 5);
    const s32 *bgmIds = Port_Ptr<s32>(ts->bgmIds);
    // While the music list is open the highlighted song is sent, so the room follows the cursor
    // before a song is chosen.
    const s32 which = st.state == kTsMusicList ? st.bgmCursor : st.bgm;
    if (stage < 0 || stage > 98 || cell < 0 || cell >= ts->stageCount || !bgmIds || which < 0 ||
        which >= ts->bgmCount)
        return;
    const s32 music = bgmIds[which];
    if (music < 0 || music > 65535) return;
    if (stage == sTagPublishedStage && music == sTagPublishedBgm) return;
    R().arena(stage, music, 1);
    sTagPublishedStage = stage;
    sTagPublishedBgm = music;
    if (sRun.renderTest) TEST_LINE(TagMapPreviewPublished, stage, music, cell, st.col, st.row);
}

// Writes one team's footer: label, next player to choose, and the seats shown. Page 1 of a team of
// eight reads 6-8/8, as the upper end is cut to the team size. With no open seat the name is
// replaced by READY.
void TagDraft_TeamLine(s32 team, char *out, int size) {
    if (!out || size <= 0) return;
    const TagRoomView &v = TagDraft_View();
    s32 first = -1, firstIndex = 0;
    for (s32 s = 0; s < kTagSeats; s++) {
        const TagRoomSeat &seat = v.seats[s];
        if (seat.team != team || seat.confirmed) continue;
        if (first < 0 || seat.index < firstIndex) {
            first = s;
            firstIndex = seat.index;
        }
    }
    const char *label = v.freeForAll ? "Fighters: " : team == 0 ? "BLUE TEAM: " : "RED TEAM: ";
    const char *who = first >= 0 ? R().playerName(first) : PortOnline_Text("READY");
    if (!who) who = "";
    const s32 seats = v.teamSeats[team];
    const s32 page = sTagPage[team] > 0 ? sTagPage[team] : 0;
    const s32 lo = page * kTsMembers + 1;
    s32 hi = page * kTsMembers + kTsMembers;
    if (hi > seats) hi = seats;
    int n = std::snprintf(out, size, "%s%s | %d-%d/%d", PortOnline_Text(label), who, lo, hi, seats);
    // snprintf returns the length it needed, so n >= size means the line was cut and no room is
    // left for a suffix. This also keeps size - n positive below. The suffix is added just when
    // the next seat is the one drafted here.
    if (n < 0 || n >= size || first < 0 || first != sRun.seat) return;
    const char *turn = sRun.pending ? " | CONFIRMING" : v.seats[first].cpu ? " | SELECT CPU" : " | YOUR TURN";
    std::snprintf(out + n, size - n, "%s", PortOnline_Text(turn));
}

void TagDraft_DrawHeader() {
    // The same offset is added on the left side and subtracted on the right, which keeps the
    // header and footers symmetric on a wide screen.
    const f32 left = Port_MenusWide() ? Ps_Left() : kZero;
    const f32 two = F32(0x40000000);
    auto at = [](s32 v) { return f32::fromInt(v); };
    const TagRoomView &v = TagDraft_View();
    Ps_Panel(MKO_KIT_WINDOW, left + at(10), at(1), at(502) - left, at(29), 120);
    Ps_Text(left + at(24), at(7),
            PortOnline_Text(sTagTransition ? "TAG TEAM | PREPARING STAGE SELECT" : "TAG TEAM | CHARACTER SELECT"),
            F32(0x3F0F5C29), at(365) - two * left, 0);
    if (sTagTurnSeconds > 0) {
        char secs[12];  // fits any int
        std::snprintf(secs, sizeof secs, "%02d", sTagTurnSeconds > 99 ? 99 : sTagTurnSeconds);
        Ps_Align(2);
        Ps_Text(at(486) - left, at(3), secs, F32(0x3F733333), at(65), sTagTurnSeconds < 11 ? 1 : 0);
        Ps_Align(0);
        // The bar is 76 units long and full at 60 seconds or more: 30 seconds give 30 * 76 / 60 =
        // 38. The number beside it stops at 99.
        const s32 fill = (sTagTurnSeconds > 60 ? 60 : sTagTurnSeconds) * 76 / 60;
        Ps_Rect(at(411) - left, at(25), at(487) - left, at(26), Ps_Rgba(23, 50, 60, 128), Ps_Rgba(23, 50, 60, 128));
        Ps_Rect(at(411) - left, at(25), at(411 + fill) - left, at(26), Ps_Rgba(255, 213, 91, 128),
                Ps_Rgba(255, 213, 91, 128));
    }
    char line[160];
    for (s32 team = 0; team < 2; team++) {
        if (team == 0) Ps_Panel(MKO_KIT_WINDOW, left + at(10), at(431), at(249), at(447), 120);
        else Ps_Panel(MKO_KIT_WINDOW, at(263), at(431), at(502) - left, at(447), 120);
        TagDraft_TeamLine(team, line, sizeof line);
        Ps_Text(team == 0 ? left + at(20) : at(273), at(433), line, F32(0x3EDC28F6), at(217) - left, team == 0 ? 3 : 1);
    }
    Ps_PromptsClear();
    // The back button reads Reselect when there is a choice to undo, either in the history or in
    // this machine's own confirmed seat.
    const int reselect = sTagChoiceHistoryCount > 0 || (v.seat >= 0 && v.seats[v.seat].confirmed);
    Ps_Prompt(2, PortOnline_Text(reselect ? "Reselect" : "Back"));
    if (sRun.seat >= 0 && !v.seats[sRun.seat].confirmed) Ps_Prompt(0, PortOnline_Text("Confirm"));
    Ps_PromptsDrawAt(at(494) - left);
}
