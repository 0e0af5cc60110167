// The versus select's render-test fixtures: a scripted fighter pick, a scripted way to the stage
// select with a stage and song (and a browse over the stage grid), and a costume-plate capture.
// Each drives pad 0's game buttons for the frame before the screen reads them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "char_sel_private.h"
#include "port/a11y/game_text.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {

// Frame counters of the fixtures; reset with the screen.
struct Fixtures {
    int pickFrame;  // frames since the fighter fixture placed the cursor (-1 before)
    // The fighter id asked for, compared with the confirmed pick at the end.
    int requested;
    int mapFrame;   // frames since the map fixture reached the stage select (-1 before)
    int driveFrame;
    // Frames spent choosing a costume; once nonzero it also stops the confirm presses.
    int costumeFrames;
};
Fixtures sFx = {-1, -1, -1, 0, 0};

bool On(Sw sw) { return Port_EnvOn(sw); }
// Unset or empty gives the default. Base 0 accepts hex, so 0x10 reads as 16, and text that is no
// number reads as 0.
int Number(Sw sw, int def) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? static_cast<int>(strtol(v, nullptr, 0)) : def;
}

// Without a repeat value the press counts as a repeat too. Drive(0, button) sends a repeat with no
// fresh press, and Drive(0) clears both.
void Drive(u32 pressed, u32 repeat = 0) {
    gPad[0].gamePressed = pressed;
    gPad[0].gameRepeat = repeat ? repeat : pressed;
}

// Confirm every 30 frames while the chips are up.
void ConfirmEvery30(const CharSel *c) {
    if (!(c->flags & kCharSelChipsUp)) return;
    if (++sFx.driveFrame % 30 == 0) Drive(kGameCross);
}

// Runs in three stages: the first call puts the cursor on the wanted fighter, later calls press a
// button every 30 frames, and once side 0 is done the result is compared and the program exits.
void FighterPick(CharSel *c) {
    if (!(c->flags & kCharSelChipsUp)) return;
    CharSelSide &s = c->sideData[0];
    if (sFx.pickFrame < 0) {
        const int want = Number(Sw::FighterSelectionTest, -1);
        int slot = -1, forms = 0;
        for (int i = 0; i < c->cellCount[0] && slot < 0; i++)
            if (c->grid[0][i].id == want) slot = i, forms = c->grid[0][i].formCount;
        if (slot < 0) {
            TEST_LINE(FighterSelectionMissing, want);
            Port_ExitFlushed(ExitStatus::FixtureTargetMissing);
        }
        // Seven cells make a row, so slot 16 is row 2, column 2. The row has to be set before its
        // chips are loaded.
        s.col = slot % 7;
        s.row = slot / 7;
        CharSel_SetRowChips(0);
        CharSel_ClipGoto(1, 0, 0, "fl_on_start");
        s.chara = want;
        CharSel_RequestFace(0);
        char name[41];
        chara_name(name, sizeof name, c->nameText, c->formText, want);
        TEST_LINE(FighterSelectionRequested, want, slot, forms, name);
        sFx.requested = want;
        sFx.pickFrame = 0;
        return;
    }
    if (s.state == kCharSelDone || c->turn == 1) {
        const int costume = Number(Sw::FighterSelectionCostume, -1);
        TEST_LINE(FighterSelectionConfirmed, s.picked, s.colorPlate);
        // A negative costume means none was asked for, and then any plate passes.
        const bool ok = s.picked == sFx.requested && (costume < 0 || costume == s.colorPlate);
        Port_ExitFlushed(ExitIf(!ok, ExitStatus::FixtureFailed));
    }
    if (++sFx.pickFrame % 30 != 0) return;
    if (s.state == kCharSelCostume) {
        if (On(Sw::FighterSelectionStale)) s.chip[s.col] = Number(Sw::FighterSelectionStale, 0);
        const int costume = Number(Sw::FighterSelectionCostume, -1);
        if (costume >= 0) {
            if (costume >= c->colorCount[0]) {
                TEST_LINE(FighterSelectionCostumeOutside, costume, c->colorCount[0] - 1);
                Port_ExitFlushed(ExitStatus::FixtureTargetMissing);
            }
            // Confirm is held back until the plate matches, with one press to the right every 30
            // frames.
            if (s.colorPlate != costume) {
                Drive(kGameRight);
                return;
            }
        }
    }
    Drive(kGameCross);
}

int FirstPosition(const CharSel *c, int id) {
    const s32 *ids = Port_Ptr<s32>(c->stageIds);
    // The search stops at the shorter of the rows in use and the list's capacity.
    const int n = c->stageRows * 6 < kCharSelStageListMax ? c->stageRows * 6 : kCharSelStageListMax;
    for (int i = 0; i < n; i++)
        if (ids[i] == id) return i;
    return -1;
}

void MapSelector(CharSel *c) {
    CharSelStage &st = c->stageData;
    if (!(c->flags & kCharSelStageOpen)) {
        // Once the stage select has been reached, mapFrame is no longer negative and the confirms
        // stop for good, even after it closes.
        if (sFx.mapFrame < 0) ConfirmEvery30(c);
        return;
    }
    const s32 *bgmIds = Port_Ptr<s32>(c->bgmIds);
    if (sFx.mapFrame < 0) {
        // Never null here, as CharSel_FixtureFrame calls this only when the variable is set.
        const char *want = Port_GetEnv(Sw::MapSelectorTest);
        if (!strcmp(want, "default")) {
            if (st.stage != kStgRandom) {
                TEST_LINE(MapSelectorNotRandom, st.stage);
                Port_ExitFlushed(ExitStatus::MapNotOnDefault);
            }
            TEST_LINE(MapSelectorRandom, c->bgmCount > 0 ? bgmIds[st.bgmPlaying] : -1);
        } else {
            const int at = FirstPosition(c, static_cast<int>(strtol(want, nullptr, 0)));
            // An id that is not in the list moves nothing, and the line logged below reports the
            // stage already selected.
            if (at >= 0) {
                CharSel_ClipGoto(0, 0, 8, "fl_off_start");
                // The stage list has six columns: position 20 is row 3, column 2. The highlight is
                // switched off before the move and on again after it.
                st.col = at % 6;
                st.row = at / 6;
                CharSel_SetStageChips();
                st.stage = Port_Ptr<s32>(c->stageIds)[at];
                CharSel_RequestStage();
                CharSel_ClipGoto(0, 0, 8, "fl_on_start");
            }
        }
        TEST_LINE(MapSelectorStage, st.stage, st.row * 6 + st.col, c->stageCount, st.row, st.col);
        if (On(Sw::MapSelectorSong)) {
            const int song = Number(Sw::MapSelectorSong, -1);
            int at = -1;
            for (int i = 0; i < c->bgmCount && at < 0; i++)
                if (bgmIds[i] == song) at = i;
            if (at < 0) {
                TEST_LINE(MapSelectorSongMissing, song);
                Port_ExitFlushed(ExitStatus::MapSongMissing);
            }
            st.bgm = st.bgmPlaying = at;
            TEST_LINE(MapSelectorSongConfirmed, song);
        }
        sFx.mapFrame = 0;
        return;
    }
    const int f = ++sFx.mapFrame;
    if (!On(Sw::MapBrowseTest)) {
        // Without the browse the stage gets 150 frames on screen, then confirm is pressed each
        // frame until the stage is done.
        if (f >= 150 && !(c->flags & kCharSelStageDone)) Drive(kGameCross);
        return;
    }
    if (f == 149) Port_TagUiCapture(20);
    if (f == 2570) {
        TEST_LINE(MapBrowseComplete);
        Port_ExitFlushed(ExitStatus::Ok);
    }
    if (f < 170 || (f - 170) % 40 != 0) return;
    // One repeat every 40 frames from 170: ten to the right, ten to the left from 570, twenty down
    // from 970 and twenty up from 1770. The last falls on 2530, 40 frames before the exit.
    Drive(0, f < 570 ? kGameRight : f <= 969 ? kGameLeft : f < 1770 ? kGameDown : kGameUp);
}

void CostumeSelector(CharSel *c) {
    if (c->sideData[0].state == kCharSelCostume) {
        // The counter keeps rising past 60, so the capture is taken once.
        if (++sFx.costumeFrames == 60) Port_TagUiCapture(21);
        return;
    }
    if (sFx.costumeFrames == 0) ConfirmEvery30(c);
}
}  // namespace

void CharSel_FixtureFrame() {
    CharSel *c = CharSel_Get();
    if (!c || !Port_EnvOn(Sw::RenderTest)) return;
    // Being set is enough for the map fixture, even with an empty value.
    const bool map = Port_GetEnv(Sw::MapSelectorTest) != nullptr;
    const bool pick = On(Sw::FighterSelectionTest), costume = On(Sw::CostumeSelectorTest);
    if (!map && !pick && !costume) return;
    // Pad 0 is cleared on each frame a fixture is active, so real input cannot disturb the script
    // and a press lasts one frame. If several are switched on, the fighter pick wins, then the
    // map.
    Drive(0);
    if (pick) FighterPick(c);
    else if (map) MapSelector(c);
    else CostumeSelector(c);
}

void CharSel_FixtureReset() { sFx = Fixtures{-1, -1, -1, 0, 0}; }
