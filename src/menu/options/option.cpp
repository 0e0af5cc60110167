// The options screen: record, start and end, and the input state machine of every row.
#include "menu/core/clip_draw.h"
#include "menu/options/option.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/core/menu_grid.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/hub/screen_kit.h"
#include "menu/options/option_res.h"
#include "menu/options/tag_hud_editor.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Runs the options screen from allocation to release, as a state machine over one heap record and
// the save data. Each frame Option_Input passes the first pad's buttons to the handler of the
// current state; some handlers edit the save data at once and keep the old value for comparing or
// undoing, others write it only on confirmation. Plates are named from the record's cursor, value
// and pad, so a handler darkens a plate before changing those fields and lights one after. A dirty
// flag collects changes and decides whether leaving goes through the card save first.
GamePtr<Option> gOption;

namespace {

constexpr int kVoiceBase = 34618;
constexpr int kOptionsMusic = 2110;
constexpr int kMusicFileBase = 2070;
// The assignment written to the save for the standard setup and on a reset of the controls. Each
// of 0 to 7 occurs once, which the key editor's swap keeps true.
constexpr s32 kDefaultKeys[8] = {2, 1, 0, 3, 4, 5, 6, 7};
// Assignment cursor position -> button slot (two columns of four).
constexpr s32 kCursorSlot[8] = {5, 4, 3, 2, 7, 6, 0, 1};

// Chooses the clip family and the field that numbers it in Option_PlateGoto. Top, screen, sound
// and control rows share one family, so only the lit page's rows are addressed.
enum PlateKind : s32 {
    kPlateTop = 0,
    kPlateScreen = 1,
    kPlateSound = 2,
    kPlateBottom = 3,
    kPlateChoice = 4,
    kPlateVibration = 5,
    kPlateOwnKeys = 6,
    kPlateAlbum = 7,
    kPlateMusicLevel = 8,
    kPlateEffectsLevel = 9,
    kPlateCtrl = 10,
};

// Real neighbours -------------------------------------------------------------------------------

void RealPlaySe(int id) { Snd_PlaySe(1, id); }
void RealVoice(GAddr subtitles, int line) { Voice_PlayWithSubtitle(subtitles, kVoiceBase, line); }
int RealVoiceStat() { return Voice_GetStat(0); }
void RealVoiceFadeStep() { Voice_FadeOutStep(0); }
int RealMcUpdate() { return McFlow_Update(); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, 20); }
void RealMsgWin(int open) { open ? MsgWin_Open() : MsgWin_Close(); }
void RealIconWin(int open) { open ? IconWin_Open() : IconWin_Close(); }
// The dialog is set up anew for each question, with its choices switched on before it starts;
// RealDialogClose switches them off before running it the other way.
void RealDialogOpen(GAddr msgTable) {
    Option *o = gOption.get();
    Dialog_Init(OptionRes_Entry(o ? o->res : 0, 35), 0, 0);
    Dialog_SetCursor(1);
    Dialog_SetMsgTable(msgTable);
    Dialog_SetMsg(0);
    Dialog_SetChoices(1);
    Dialog_Start(0);
}
int RealDialogInput() { return Dialog_Input(1); }
void RealDialogClose() {
    Dialog_SetChoices(0);
    Dialog_Start(1);
}
// Fills the height of 448 lines between x0 and x1, with one colour at all four corners.
void RealScreenQuad(f32 x0, f32 x1) {
    const f32 h = f32::fromInt(448);
    Ps_ScreenQuad(x0, kZero, x1, kZero, x0, h, x1, h, 0x80000000, 0x80000000, 0x80000000, 0x80000000);
}

// Filled by position: the order must follow the fields of OptionNeighbours.
const OptionNeighbours kReal = {
    Clip_Goto,     Clip_GotoLabel,      RealPlaySe,      RealVoice,        RealVoiceStat,     RealVoiceFadeStep,
    McFlow_Start,  RealMcUpdate,        RealFadeOut,     ColorFade_IsFadingOut, ColorFade_IsOutDone, Bgm_Play,
    Bgm_Stop,      Bgm_SetVolume,       Bgm_FadeOutStep, RealMsgWin,       RealIconWin,       Port_SettingSave,
    Port_SettingsWrite, SndOpt_Apply,   RealDialogOpen,  RealDialogInput,  RealDialogClose,   Dialog_IsClosed,
    RealScreenQuad, Port_MenuFill,
};
OptionNeighbours sN = kReal;

// Frames with the clip's pad flag raised, for the test drivers.
s32 sDriverFrames;

// Null before Option_Init and after Option_Term. The helpers below use it unchecked, so they may
// only run between the two.
Option *O() { return gOption.get(); }
SaveData *S() { return gSaveData.get(); }

void Se(int id) { sN.playSe(id); }
void Label(const char *label) { sN.gotoLabel(O()->flash, label); }
void Plate(s32 kind, const char *label) { Option_PlateGoto(O(), kind, label); }
void Say(int line) { sN.voice(O()->subtitles, line); }
// Also records the line in the record; plain Say leaves the recorded one alone.
void SayLine(int line) {
    O()->voiceLine = line;
    Say(line);
}
// Only ever raises the flag, so a later unchanged setting can't hide an earlier change.
// Option_OnSaved lowers it.
void MarkIf(bool changed) {
    if (changed) O()->dirty = 1;
}

s32 ClampLevel(s32 v) { return v < 0 ? 0 : v > 9 ? 9 : v; }

// Injects the options test scripts' buttons into pad 0.
void RunDrivers() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    sDriverFrames++;
    if (sDriverFrames % 15) return;
    Option *o = O();
    Pad &pad = gPad[0];
    const bool position = Port_EnvOn(Sw::ScreenPositionTest);
    const bool hudMenu = Port_EnvOn(Sw::HudMenuTest);
    if (!position && !hudMenu) return;
    if (o->state == kOptTop) {
        if (o->cursor == 2) pad.gamePressed |= kGameCross;
        else pad.gameRepeat |= kGameDown;
    } else if (o->state == kOptScreenPage) {
        if (position && o->cursor == 9) pad.gamePressed |= kGameCross;
        else pad.gameRepeat |= kGameDown;
    }
}

// Moves the cursor over rows first..last with wrap and lights the new row.
void MoveRow(s32 first, s32 last, bool up, s32 (*kind)(s32 row), s32 (*line)(s32 row)) {
    Option *o = O();
    Plate(kind(o->cursor), "fl_off_start");
    o->cursor += up ? -1 : 1;
    if (o->cursor < first) o->cursor = last;
    if (o->cursor > last) o->cursor = first;
    Plate(kind(o->cursor), "fl_on_start");
    Se(0);
    SayLine(line(o->cursor));
}

// On each page the last row is the bottom plate, the others are numbered ones.
s32 TopKind(s32 row) { return row == 5 ? kPlateBottom : kPlateTop; }
s32 ScreenKind(s32 row) { return row == 10 ? kPlateBottom : kPlateScreen; }
s32 SoundKind(s32 row) { return row == 16 ? kPlateBottom : kPlateSound; }
s32 CtrlKind(s32 row) { return row == 19 ? kPlateBottom : kPlateCtrl; }
s32 SameLine(s32 row) { return row; }
// Rows 12 to 16 index this table; another row would read outside it. The same holds for rows 17 to
// 19 in CtrlLine.
s32 SoundLine(s32 row) {
    static constexpr s32 kLines[5] = {11, 13, 17, 18, 10};
    return kLines[row - 12];
}
s32 CtrlLine(s32 row) {
    static constexpr s32 kLines[3] = {23, 24, 10};
    return kLines[row - 17];
}

void Top(u32 pressed, u32 repeat) {
    Option *o = O();
    // Holds the first row's line back until the voice status reads 5. Any move or accept sets
    // greeted and so cancels it.
    if (!o->greeted && sN.voiceStat() == 5) {
        SayLine(1);
        o->greeted = 1;
    }
    if (repeat & (kGameUp | kGameDown)) {
        MoveRow(1, 5, repeat & kGameUp, TopKind, SameLine);
        o->greeted = 1;
    } else if (pressed & kGameCross) {
        if (o->cursor <= 4) Plate(kPlateTop, "fl_ok");
        // Row numbers double as states, so the first four rows and their states must keep matching
        // numbers.
        o->state = o->cursor;
        Se(1);
        switch (o->cursor) {
        case 1:
            if (!o->greeted) SayLine(1);
            Label("fl_value_in");
            // value also selects the choice plate, so each is set just to address one: plate 2 is
            // darkened, then plate 1 lit, and value ends at 0.
            o->value = 1;
            Plate(kPlateChoice, "fl_off_start");
            o->value = 0;
            Plate(kPlateChoice, "fl_on_start");
            o->picker = 0;
            break;
        case 2:
        case 3:
        case 4: {
            static constexpr s32 kRow[3] = {7, 12, 17}, kLine[3] = {7, 11, 23}, kKind[3] = {1, 2, 10};
            const int p = o->cursor - 2;
            Label("fl_menu_change");
            // Must come before the cursor changes, as it darkens the row the cursor is still on.
            Plate(kPlateTop, "fl_off_start");
            o->cursor = kRow[p];
            o->voiceLine = kLine[p];
            o->page = p + 1;
            Plate(kKind[p], "fl_on_start");
            o->fromPage = 0;
            Say(o->voiceLine);
            break;
        }
        default:
            break;
        }
        o->greeted = 1;
    } else if (pressed & kGameTriangle) {
        // Triangle takes two presses to leave: the first jumps to the bottom row, the second
        // exits.
        if (o->cursor == 5) {
            Se(2);
            // With unsaved changes the card flow starts first. mcBusy keeps Option_Input from
            // running meanwhile, and kOptLeaveSaved starts the fade afterwards.
            if (o->dirty) {
                o->unk194 = 1;
                o->state = kOptLeaveSaved;
                sN.mcStart(4);
                o->mcBusy = 1;
            } else {
                sN.fadeOut();
                o->state = kOptLeaving;
                Say(5);
            }
        } else {
            Plate(kPlateTop, "fl_off_start");
            o->cursor = 5;
            o->voiceLine = 5;
            Plate(kPlateBottom, "fl_on_start");
            Se(2);
            Say(5);
        }
    }
}

// The row is both the top row to light and the voice line to say. Callers must darken their own
// plate first, since the cursor they need for it is overwritten here.
void BackToTop(s32 row, s32 fromPage) {
    Option *o = O();
    o->state = kOptTop;
    o->cursor = o->voiceLine = row;
    o->page = 0;
    o->fromPage = fromPage;
    Plate(kPlateTop, "fl_on_start");
    Label("fl_menu_change");
    Se(2);
    Say(row);
}

void ScreenPage(u32 pressed, u32 repeat) {
    Option *o = O();
    SaveData *s = S();
    if (repeat & (kGameUp | kGameDown)) {
        MoveRow(7, 10, repeat & kGameUp, ScreenKind, SameLine);
    } else if (pressed & kGameCross) {
        switch (o->cursor) {
        case 7:
            Plate(kPlateScreen, "fl_ok");
            o->state = kOptCameraType;
            // valueOld keeps the raw saved number while type is limited to 0..2. A saved 7 shows
            // as 2, and accepting it then counts as a change and repairs the save.
            o->valueOld = s->unk1694;
            // A camera type from a damaged card shows as the nearest of the three.
            o->type = s->unk1694 < 0 ? 0 : s->unk1694 > 2 ? 2 : s->unk1694;
            Label("fl_type_in");
            break;
        case 8:
            // Both choice plates are darkened before the saved one is lit, since the picker may
            // still show what another setting left.
            o->value = 0;
            Plate(kPlateChoice, "fl_off_start");
            o->value = 1;
            Plate(kPlateChoice, "fl_off_start");
            o->value = s->unk1698 ? 1 : 0;
            Plate(kPlateChoice, "fl_on_start");
            o->valueOld = o->value;
            Plate(kPlateScreen, "fl_ok");
            o->state = kOptShake;
            o->picker = 4;
            Label("fl_value_in");
            break;
        case 9:
            // Position moves the saved values directly, so these copies are what triangle restores
            // and what cross compares with.
            o->screenX = s->screenX;
            o->screenY = s->screenY;
            Plate(kPlateScreen, "fl_ok");
            sN.iconWin(0);
            sN.msgWin(0);
            o->state = kOptPosition;
            Label("fl_layout_in");
            break;
        default:
            Plate(kPlateBottom, "fl_ok");
            // Returns early, so the reset question opens without the accept sound.
            o->state = kOptResetScreen;
            return;
        }
        Se(1);
    } else if (pressed & kGameTriangle) {
        // The lit row is either a numbered plate or the bottom one; darkening both covers either
        // case.
        Plate(kPlateScreen, "fl_off_start");
        Plate(kPlateBottom, "fl_off_start");
        BackToTop(2, 1);
    }
}

void SoundPage(u32 pressed, u32 repeat) {
    Option *o = O();
    SaveData *s = S();
    if (repeat & (kGameUp | kGameDown)) {
        MoveRow(12, 16, repeat & kGameUp, SoundKind, SoundLine);
    } else if (pressed & kGameCross) {
        switch (o->cursor) {
        case 12:
            o->value = 0;
            Plate(kPlateChoice, "fl_off_start");
            o->value = 1;
            Plate(kPlateChoice, "fl_off_start");
            Plate(kPlateSound, "fl_ok");
            // Any nonzero mode counts as 1, for the choice shown and for the later comparison
            // alike.
            o->value = o->valueOld = s->soundMode ? 1 : 0;
            o->picker = 3;
            o->state = kOptStereo;
            Label("fl_value_in");
            Plate(kPlateChoice, "fl_on_start");
            break;
        case 13:
            Plate(kPlateSound, "fl_ok");
            // In the volume state value picks the slider: 0 for music, 1 for effects.
            o->value = 0;
            o->picker = 7;
            // Copies of the confirmed levels, which triangle in Volume writes back.
            o->bgmVolume = s->bgmVolume;
            o->seVolume = s->seVolume;
            Plate(kPlateMusicLevel, "fl_on_start");
            Plate(kPlateEffectsLevel, "fl_off_start");
            o->state = kOptVolume;
            Label("fl_value_in");
            break;
        case 14:
            Plate(kPlateSound, "fl_ok");
            sN.msgWin(0);
            o->state = kOptAlbum;
            Label("fl_bgm_in");
            Plate(kPlateAlbum, "fl_on_start");
            // Silences the screen's music while tracks are chosen; leaving the album starts it
            // again.
            sN.bgmStop();
            break;
        case 15:
            Plate(kPlateSound, "fl_ok");
            o->value = 0;
            Plate(kPlateChoice, "fl_off_start");
            o->value = 1;
            Plate(kPlateChoice, "fl_off_start");
            // The flag and the choice run opposite ways: bit 0 set shows as choice 0.
            o->value = (s->flags & 1) ? 0 : 1;
            Plate(kPlateChoice, "fl_on_start");
            o->state = kOptVoices;
            o->picker = 6;
            Label("fl_value_in");
            break;
        default:
            Plate(kPlateBottom, "fl_ok");
            o->state = kOptResetSound;
            return;
        }
        Se(1);
    } else if (pressed & kGameTriangle) {
        Plate(SoundKind(o->cursor), "fl_off_start");
        BackToTop(3, 3);
    }
}

void CtrlPage(u32 pressed, u32 repeat) {
    Option *o = O();
    if (repeat & (kGameUp | kGameDown)) {
        MoveRow(17, 19, repeat & kGameUp, CtrlKind, CtrlLine);
    } else if (pressed & kGameCross) {
        // As on the top page the row becomes the state: 17, 18 and 19 select the button setup, the
        // vibration and the reset.
        o->state = o->cursor;
        // Starts on the first controller. Both fields must be set before the plates below, which
        // are named from them.
        o->value = o->pad = 0;
        Option_DimPickers();
        if (o->cursor == 17) {
            Plate(kPlateCtrl, "fl_ok");
            o->ctrlKind = 1;
            o->picker = 2;
            Label("fl_ctrl_in");
            Plate(kPlateChoice, "fl_on_start");
            o->pad = 0;
            Plate(kPlateOwnKeys, "fl_ok");
            Se(1);
        } else if (o->cursor == 18) {
            Plate(kPlateCtrl, "fl_ok");
            o->ctrlKind = 0;
            o->picker = 2;
            Label("fl_value_in");
            Plate(kPlateChoice, "fl_on_start");
            Plate(kPlateVibration, "fl_ok");
            Se(1);
        } else {
            Plate(kPlateBottom, "fl_ok");
        }
    } else if (pressed & kGameTriangle) {
        Plate(kPlateCtrl, "fl_off_start");
        Plate(kPlateBottom, "fl_off_start");
        BackToTop(4, 4);
    }
}

// One handler for four two-way settings, told apart by state. Left and right both flip value, and
// the save data is touched only on cross, so triangle has nothing to undo there.
void Picker(u32 pressed) {
    Option *o = O();
    SaveData *s = S();
    if (pressed & (kGameLeft | kGameRight)) {
        Plate(kPlateChoice, "fl_off_start");
        o->value ^= 1;
        Plate(kPlateChoice, "fl_on_start");
        Se(0);
    } else if (pressed & kGameCross) {
        Plate(kPlateChoice, "fl_ok");
        Se(1);
        switch (o->state) {
        case kOptSaveLoad:
            // Choice 0 starts card action 0 and choice 1 action 1. The state stays, so the picker
            // is still up when the card flow ends.
            sN.mcStart(o->value == 0 ? 0 : 1);
            o->mcBusy = 1;
            break;
        case kOptShake:
            MarkIf(o->value != o->valueOld);
            s->unk1698 = o->value;
            o->state = kOptScreenPage;
            o->cursor = 8;
            Label("fl_value_out");
            Plate(kPlateScreen, "fl_on_start");
            break;
        case kOptStereo:
            MarkIf(o->value != o->valueOld);
            o->state = kOptSoundPage;
            // The mode is stored before soundApply is called, so the new one is in the save data
            // by then.
            s->soundMode = o->value;
            sN.soundApply();
            Label("fl_value_out");
            Plate(kPlateSound, "fl_on_start");
            break;
        default:  // voices: always counts as a change
            o->dirty = 1;
            o->state = kOptSoundPage;
            Label("fl_value_out");
            Plate(kPlateSound, "fl_on_start");
            // The reverse of the mapping used when the row was opened: choice 1 clears the bit,
            // choice 0 sets it.
            if (o->value == 1) s->flags &= ~1;
            else s->flags |= 1;
            break;
        }
    } else if (pressed & kGameTriangle) {
        Se(2);
        Plate(kPlateChoice, "fl_off_start");
        switch (o->state) {
        case kOptSaveLoad:
            o->state = kOptTop;
            o->cursor = 1;
            Plate(kPlateTop, "fl_on_start");
            Say(1);
            break;
        case kOptShake:
            // The flipped but refused choice is put back from the save, so the plate lit next is
            // the one in force.
            o->value = s->unk1698 ? 1 : 0;
            Plate(kPlateChoice, "fl_on_start");
            o->state = kOptScreenPage;
            Plate(kPlateScreen, "fl_on_start");
            Say(8);
            break;
        case kOptStereo:
            o->value = s->soundMode ? 1 : 0;
            Plate(kPlateChoice, "fl_on_start");
            o->state = kOptSoundPage;
            Plate(kPlateSound, "fl_on_start");
            SayLine(11);
            break;
        default:
            o->state = kOptSoundPage;
            o->cursor = 15;
            Plate(kPlateSound, "fl_on_start");
            Say(18);
            break;
        }
        Label("fl_value_out");
    }
}

void CameraType(u32 pressed) {
    Option *o = O();
    if (pressed & kGameLeft) {
        // The type being left is remembered before the step. Types wrap both ways: left from 0
        // gives 2, right from 2 gives 0.
        o->typePrev = o->type;
        if (--o->type < 0) o->type = 2;
        Label("fl_type_right");
        Se(0);
    } else if (pressed & kGameRight) {
        o->typePrev = o->type;
        if (++o->type > 2) o->type = 0;
        Label("fl_type_left");
        Se(0);
    } else if (pressed & kGameCross) {
        MarkIf(o->type != o->valueOld);
        // The only place this handler writes the save; triangle just leaves, and the old type
        // stays.
        S()->unk1694 = o->type;
        o->state = kOptScreenPage;
        Plate(kPlateScreen, "fl_on_start");
        Label("fl_type_out");
        Se(1);
    } else if (pressed & kGameTriangle) {
        o->state = kOptScreenPage;
        Plate(kPlateScreen, "fl_on_start");
        Label("fl_type_out");
        Se(2);
        Say(o->cursor);
    }
}

void Position(u32 pressed, u32 repeat) {
    Option *o = O();
    SaveData *s = S();
    // The test is on the value before the step, so -15 still moves to -16 and then stops: both
    // axes run from -16 to 16. The chain of else branches allows one axis and one step a frame.
    if ((repeat & kGameLeft) && s->screenX >= -15) {
        s->screenX--;
    } else if ((repeat & kGameRight) && s->screenX <= 15) {
        s->screenX++;
    } else if ((repeat & kGameUp) && s->screenY >= -15) {
        s->screenY--;
    } else if ((repeat & kGameDown) && s->screenY <= 15) {
        s->screenY++;
    } else if (pressed & kGameStart) {
        // The question runs on this state and comes back to kOptPosition. The copies made on entry
        // stay, so triangle can still restore the position from before the reset.
        o->state = kOptResetPosition;
    } else if (pressed & kGameCross) {
        MarkIf(s->screenX != o->screenX || s->screenY != o->screenY);
        Plate(kPlateScreen, "fl_on_start");
        Label("fl_layout_out");
        o->state = kOptScreenPage;
        sN.iconWin(1);
        sN.msgWin(1);
        Se(1);
    } else if (pressed & kGameTriangle) {
        Label("fl_layout_out");
        // Puts back the position held on entry, undoing every step made since.
        s->screenX = o->screenX;
        s->screenY = o->screenY;
        o->state = kOptScreenPage;
        sN.msgWin(1);
        sN.iconWin(1);
        Plate(kPlateScreen, "fl_on_start");
        Se(2);
        Say(o->cursor);
    }
}

void Volume(u32 pressed, u32 repeat) {
    Option *o = O();
    SaveData *s = S();
    if ((pressed & kGameUp) && o->value == 1) {
        o->value = 0;
        Plate(kPlateMusicLevel, "fl_on_start");
        Plate(kPlateEffectsLevel, "fl_off_start");
        Se(0);
        return;
    }
    if ((pressed & kGameDown) && o->value == 0) {
        o->value = 1;
        Plate(kPlateMusicLevel, "fl_off_start");
        Plate(kPlateEffectsLevel, "fl_on_start");
        Se(0);
        return;
    }
    if (pressed & kGameTriangle) {
        Plate(kPlateMusicLevel, "fl_off_start");
        Plate(kPlateEffectsLevel, "fl_off_start");
        Plate(kPlateSound, "fl_on_start");
        // Returns both levels to those last confirmed. Cross updates the copies, so a level
        // already accepted survives leaving with triangle.
        s->bgmVolume = o->bgmVolume;
        s->seVolume = o->seVolume;
        // Sent after the level is written, here as on each music step below.
        sN.bgmSetVolume(64);
        o->state = kOptSoundPage;
        Label("fl_value_out");
        Se(2);
        Say(o->cursor);
        return;
    }
    const bool music = o->value == 0;
    // References to the live level and its confirmed copy, so the code below serves both sliders.
    s32 &level = music ? s->bgmVolume : s->seVolume;
    s32 &kept = music ? o->bgmVolume : o->seVolume;
    const s32 kind = music ? kPlateMusicLevel : kPlateEffectsLevel;
    if (repeat & (kGameLeft | kGameRight)) {
        Plate(kind, "fl_off_start");
        // A level from a damaged card steps from the nearest valid one.
        level = ClampLevel(level);
        // Levels wrap within 0..9: left from 0 gives 9, right from 9 gives 0.
        if (repeat & kGameLeft) level = level == 0 ? 9 : level - 1;
        else level = level == 9 ? 0 : level + 1;
        Plate(kind, "fl_on_start");
        if (music) sN.bgmSetVolume(64);
        Se(0);
    } else if (pressed & kGameCross) {
        // Compares with the last confirmed level, not with the one at entry, and then confirms
        // this one; the state doesn't change, so the other slider can follow.
        MarkIf(level != kept);
        kept = level;
        Plate(kind, "fl_ok");
        Se(1);
    }
}

// Shows the rows from bgmTop up to but not including bgmBottom. Unlike the menu pages the list
// doesn't wrap, so moves at either end do nothing.
void Album(u32 pressed, u32 repeat) {
    Option *o = O();
    if ((repeat & kGameUp) && o->bgmCursor > 0) {
        Plate(kPlateAlbum, "fl_off_start");
        o->bgmCursor--;
        if (o->bgmTop > o->bgmCursor) {
            // bgmExtra names the row that scrolls out at the bottom, taken before the window
            // moves.
            o->bgmExtra = o->bgmBottom - 1;
            o->bgmTop--;
            o->bgmBottom--;
            Label("fl_bgm_down");
        }
        Plate(kPlateAlbum, "fl_on_start");
        Se(0);
    } else if ((repeat & kGameDown) && o->bgmCursor < o->bgmCount - 1) {
        Plate(kPlateAlbum, "fl_off_start");
        o->bgmCursor++;
        // With rows 0 to 5 shown, down from 5 gives cursor 6: row 0 becomes the extra one and the
        // window runs from 1 to 7. The lit plate is then 6 - 1 + 1, again the sixth.
        if (o->bgmCursor >= o->bgmBottom) {
            o->bgmExtra = o->bgmTop;
            o->bgmTop++;
            o->bgmBottom++;
            Label("fl_bgm_up");
        }
        Plate(kPlateAlbum, "fl_on_start");
        Se(0);
    } else if (pressed & kGameCross) {
        // An empty album has no track to choose.
        if (o->bgmCursor < 0 || o->bgmCursor >= o->bgmCount) return;
        Plate(kPlateAlbum, "fl_ok");
        // The album stores offsets; adding the base gives the number that is both saved and
        // played. The choice goes to the settings and not the save data, so dirty stays as it was.
        const s32 id = Port_Ptr<s32>(o->bgmIds)[o->bgmCursor] + kMusicFileBase;
        sN.settingSave("main_menu_bgm", id);
        sN.settingsWrite();
        sN.bgmPlay(id);
        Se(1);
    } else if (pressed & kGameTriangle) {
        sN.msgWin(1);
        o->state = kOptSoundPage;
        // The bottom of the sound page isn't involved here, so row 14 is set before its plate is
        // lit.
        o->cursor = 14;
        Label("fl_bgm_cansel");
        Plate(kPlateSound, "fl_on_start");
        sN.bgmPlay(kOptionsMusic);
        Se(2);
        Say(17);
    }
}

// One bit per controller in the save's flags: 8 and 16 for own keys, 2 and 4 for vibration. Bit 1
// belongs to the voices.
s32 OwnKeysBit(s32 pad) { return pad ? 16 : 8; }
s32 VibrationBit(s32 pad) { return pad ? 4 : 2; }

// The upper row of both two-row controller settings: left and right pick the controller, down
// enters its setting.
void ChooseController(u32 pressed) {
    Option *o = O();
    SaveData *s = S();
    const bool keys = o->state == kOptButtonSetup;
    const s32 setting = keys ? kPlateOwnKeys : kPlateVibration;
    if (pressed & (kGameLeft | kGameRight)) {
        // The setting's plate depends on the controller's flag, so it is darkened for the old
        // controller and shown again for the new one.
        Plate(setting, "fl_off_start");
        Plate(kPlateChoice, "fl_off_start");
        o->value ^= 1;
        o->pad = o->value;
        Plate(kPlateChoice, "fl_on_start");
        Plate(setting, "fl_ok");
        Se(0);
    } else if (pressed & kGameDown) {
        Plate(kPlateChoice, "fl_ok");
        Plate(setting, "fl_on_start");
        o->pad = o->value;
        s32 line;
        // From here value changes meaning, from the controller's index to the setting's on or off.
        // pad has taken over the index, and the lower row needs it to find the right bit.
        if (keys) {
            o->value = (s->flags & OwnKeysBit(o->pad)) ? 1 : 0;
            o->state = kOptKeyKind;
            line = o->value ? 31 : 30;
        } else {
            o->value = (s->flags & VibrationBit(o->pad)) ? 1 : 0;
            o->state = kOptVibrationPad;
            line = o->value ? 39 : 40;
        }
        // Kept so that VibrationPad can tell on the way back whether anything changed.
        o->valueOld = o->value;
        Se(1);
        SayLine(line);
    } else if (pressed & kGameTriangle) {
        o->state = kOptCtrlPage;
        if (keys) {
            o->cursor = 17;
            SayLine(23);
            Plate(kPlateCtrl, "fl_on_start");
            Label("fl_ctrl_out");
        } else {
            o->cursor = 18;
            Label("fl_value_out");
            Plate(kPlateCtrl, "fl_on_start");
            SayLine(24);
        }
        Se(2);
    }
}

// Flips value and the saved bit together, so they must agree on entry, as ChooseController sees
// to. Going up is the only way out, and there is no undo.
void VibrationPad(u32 pressed) {
    Option *o = O();
    if (pressed & (kGameLeft | kGameRight)) {
        Plate(kPlateVibration, "fl_off_start");
        o->value ^= 1;
        S()->flags ^= VibrationBit(o->pad);
        Plate(kPlateVibration, "fl_on_start");
        Se(0);
        SayLine(o->value ? 39 : 40);
    } else if (pressed & kGameUp) {
        MarkIf(o->value != o->valueOld);
        Plate(kPlateVibration, "fl_ok");
        o->state = kOptVibration;
        // value becomes the controller's index again before the choice plate is lit from it.
        o->value = o->pad;
        Plate(kPlateChoice, "fl_on_start");
        Se(2);
    }
}

// Value 1 stands for the player's own keys, 0 for the standard ones. The flag flips at once, but
// the keys themselves are copied only on leaving upwards.
void KeyKind(u32 pressed) {
    Option *o = O();
    SaveData *s = S();
    if ((pressed & (kGameLeft | kGameRight)) && !o->keyEdit) {
        Plate(kPlateOwnKeys, "fl_off_start");
        o->value ^= 1;
        s->flags ^= OwnKeysBit(o->pad);
        Plate(kPlateOwnKeys, "fl_on_start");
        Se(0);
        SayLine(o->value ? 31 : 30);
    } else if (pressed & kGameUp) {
        // Always counts as a change, without comparing.
        o->dirty = 1;
        // keyEdit holds the player's own layout and key the one in force, so choosing the standard
        // keys loses nothing that was edited.
        if (o->value == 1) memcpy(s->key[o->pad], s->keyEdit[o->pad], sizeof s->key[0]);
        else memcpy(s->key[o->pad], kDefaultKeys, sizeof kDefaultKeys);
        Plate(kPlateOwnKeys, "fl_ok");
        o->value = o->pad;
        o->state = kOptButtonSetup;
        Plate(kPlateChoice, "fl_on_start");
        Se(2);
    } else if ((pressed & kGameCross) && o->value == 1) {
        Plate(kPlateOwnKeys, "fl_ok");
        o->state = kOptKeyEditor;
        o->keyEdit = 1;
        // Row and cursor must name the same button: cursor position 2 is slot 3 in kCursorSlot.
        o->keyRow = 3;
        o->keyCursor = 2;
        Option_SetKeyMark(3);
        Se(1);
    }
}

// Works in two phases. With keyOld negative the directions move the cursor; while cross is held
// they change the function in the marked slot; letting go settles duplicates and returns to
// moving.
void KeyEditor(u32 pressed, u32 held) {
    Option *o = O();
    s32 *keys = S()->keyEdit[o->pad & 1];
    o->keyHeld = 0;
    if (o->keyOld < 0) {
        s32 &c = o->keyCursor;
        if (pressed & kGameLeft) {
            // The positions are two columns of four, so left and right both swap columns: 2 - 4 =
            // -2 becomes 6.
            c -= 4;
            if (c < 0) c += 8;
            Se(0);
        } else if (pressed & kGameRight) {
            c += 4;
            if (c >= 8) c -= 8;
            Se(0);
        } else if (pressed & (kGameUp | kGameDown)) {
            // Up and Down wrap inside the column, so the cursor never leaves 0..7.
            const s32 column = (c >= 4 ? 4 : 0), row = c & 3;
            c = column + ((pressed & kGameUp) ? (row + 3) & 3 : (row + 1) & 3);
            // Adding 3 and masking moves up by one: row 0 goes to 3, with the column kept.
            Se(0);
        } else if (pressed & kGameTriangle) {
            o->dirty = 1;
            o->keyEdit = 0;
            o->state = kOptKeyKind;
            Plate(kPlateOwnKeys, "fl_on_start");
            Se(2);
            return;
        }
    }
    if (pressed && o->keyCursor >= 0 && o->keyCursor <= 7) {
        // The position is turned into a slot on each press. While a function is being changed the
        // cursor stands still, so the slot stays the same until cross is let go.
        o->keyRow = kCursorSlot[o->keyCursor];
        Option_SetKeyMark(o->keyRow);
    }
    const s32 slot = o->keyRow & 7;
    if (held & kGameCross) {
        o->keyHeld = 1;
        // Taken once, on the first frame of the hold, so that the swap gives away the function the
        // slot had before all steps.
        if (o->keyOld < 0) o->keyOld = keys[slot];
        s32 &f = keys[slot];
        if (pressed & kGameLeft) {
            // Steps cycle through functions 0 to 3: left from 0 gives 3, and right from 3 gives 0.
            f = (f <= 0 || f > 7) ? 3 : f - 1;
            Se(0);
        } else if (pressed & kGameRight) {
            f = (f >= 3 || f < 0) ? 0 : f + 1;
            Se(0);
        }
    }
    if (!o->keyHeld && o->keyOld >= 0) {
        const s32 now = keys[slot];
        if (now != o->keyOld) {
            // Whichever other slot has the chosen function receives the old one. From the standard
            // keys, changing slot 0 from 2 to 1 gives slot 1 the 2, so no function is lost or
            // doubled.
            for (int i = 0; i < 8; i++) {
                if (i != slot && keys[i] == now) {
                    keys[i] = o->keyOld;
                    break;
                }
            }
        }
        o->keyOld = -1;
    }
}

// The order is fixed: the section is found in the archive, unpacked into res, and then bound to
// the record. Option_Term gives res back to the heap.
void BindScreen(Option *o, int section) {
    const GAddr arc = gMenuArc10;
    o->pack = OptionRes_Section(arc, section);
    o->res = OptionRes_Unpack(o->pack);
    OptionRes_Bind(o);
    if (Port_EnvOn(Sw::BgmDebug)) {
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "bgm album: count %d, ids:%s\n", o->bgmCount,
                 Port_LogHexList(Port_Ptr<s32>(o->bgmIds), o->bgmCount, 0).c_str());
    }
}

}  // namespace

void Option_SetNeighboursForTest(const OptionNeighbours *n) { sN = n ? *n : kReal; }
const OptionNeighbours &Option_Neighbours() { return sN; }

// Drops the pointer without freeing, so a test that allocated a record must release it itself.
void Option_ResetForTest() {
    sN = kReal;
    sDriverFrames = 0;
    gOption = GamePtr<Option>();
}

// Ignores the record passed in and uses the live one, doing nothing without it. Rows are numbered
// from 1 within their page: row 7 of the screen page, 12 of sound and 17 of controls each give
// plate 1.
void Option_PlateGoto(Option *, s32 clip, const char *label) {
    Option *o = O();
    if (!o) return;
    SaveData *s = S();
    const char *format = "mc_menu_plate_%d";
    s32 n = 0;
    switch (clip) {
    case kPlateTop: n = o->cursor; break;
    case kPlateScreen: n = o->cursor - 6; break;
    case kPlateSound: n = o->cursor - 11; break;
    case kPlateBottom: format = "mc_bottom_plate_%d", n = 1; break;
    case kPlateChoice: format = "mc_select_plate_%d", n = o->value + 1; break;
    case kPlateVibration:
        // The two settings use plates 3 and 4 the opposite way round: an enabled vibration is 3,
        // enabled own keys are 4.
        format = "mc_select_plate_%d", n = (s->flags & VibrationBit(o->pad)) ? 3 : 4;
        break;
    case kPlateOwnKeys: format = "mc_select_plate_%d", n = (s->flags & OwnKeysBit(o->pad)) ? 4 : 3; break;
    // Counted from the first visible row, since only the rows in the window have plates.
    case kPlateAlbum: format = "mc_bgm_plate_%d", n = o->bgmCursor - o->bgmTop + 1; break;
    // Levels from a damaged card still name one of the ten plates.
    case kPlateMusicLevel: format = "mc_vol_plate_bgm_%d", n = ClampLevel(s->bgmVolume); break;
    case kPlateEffectsLevel: format = "mc_vol_plate_se_%d", n = ClampLevel(s->seVolume); break;
    case kPlateCtrl: n = o->cursor - 16; break;
    default: return;
    }
    char name[32];
    snprintf(name, sizeof name, format, n);
    sN.clipGoto(o->flash, name, label);
}

// Darkens all four plates, the two choices and the two setting states, so that entering a control
// setting starts from a clean picker.
void Option_DimPickers() {
    Option *o = O();
    if (!o) return;
    char name[32];
    for (int i = 1; i <= 4; i++) {
        snprintf(name, sizeof name, "mc_select_plate_%d", i);
        sN.clipGoto(o->flash, name, "fl_off_start");
    }
}

// Indexed by button slot, not by cursor position. Returns the row it was given, or 0 without
// moving the marks when that is out of range.
s32 Option_SetKeyMark(s32 row) {
    static constexpr s32 kMarkX[8] = {180, 180, 0, 0, 0, 0, 180, 180};
    static constexpr s32 kMarkY[8] = {80, 120, 120, 80, 40, 0, 40, 0};
    static constexpr s32 kArrowX[8] = {180, 180, 0, 0, -180, -180, 0, 0};
    static constexpr s32 kArrowY[8] = {80, 120, 120, 80, 0, -40, 0, -40};
    // The cast turns a negative row into a huge number, so one test covers both ends.
    if (static_cast<u32>(row) > 7) return 0;
    if (Option *o = O()) {
        o->markX = kMarkX[row];
        o->markY = kMarkY[row];
        o->arrowX = kArrowX[row];
        o->arrowY = kArrowY[row];
    }
    return row;
}

// Registered in Option_Init as the card flow's callback. Clearing dirty here keeps kOptLeaving
// from saving again.
void Option_OnSaved(s32) {
    if (Option *o = O()) {
        o->unk194 = 0;
        o->dirty = 0;
    }
}

// Serves all four resets in five steps over several frames: open the question, await the answer,
// apply, close, and wait until it has closed. Refusing skips the applying step.
void Option_UpdateReset() {
    Option *o = O();
    SaveData *s = S();
    switch (o->resetStep) {
    case 0:
        sN.dialogOpen(o->dialogMsg);
        o->resetStep = 1;
        break;
    case 1: {
        const int answer = sN.dialogInput();
        // Zero means no answer yet, so the step stays and asks again next frame.
        if (answer < 0) o->resetStep = 3;
        else if (answer > 0) o->resetStep = 2;
        break;
    }
    case 2: {
        bool changed = false;
        // Writes the field and remembers any difference, so resetting values that are already
        // standard doesn't call for a save.
        auto set = [&changed](s32 &field, s32 value) {
            changed |= field != value;
            field = value;
        };
        if (o->state == kOptResetScreen || o->state == kOptResetPosition) {
            set(s->screenX, 0);
            set(s->screenY, 0);
            // The position reset stops at the two offsets; the screen page's reset also clears the
            // camera type and the shake.
            if (o->state == kOptResetScreen) {
                set(s->unk1694, 0);
                set(s->unk1698, 0);
            }
        } else if (o->state == kOptResetSound) {
            set(s->soundMode, 0);
            set(s->bgmVolume, 9);
            set(s->seVolume, 9);
            set(s->flags, s->flags | 1);
            // Called after the fields are set, so the restored sound mode is what gets applied.
            sN.soundApply();
        } else if (o->state == kOptResetCtrl) {
            set(s->flags, (s->flags & ~(8 | 16)) | 2 | 4);
            for (int p = 0; p < 2; p++)
                for (int i = 0; i < 8; i++) set(s->keyEdit[p][i], kDefaultKeys[i]);
        }
        MarkIf(changed);
        o->resetStep = 3;
        break;
    }
    case 3:
        sN.dialogClose();
        o->resetStep = 4;
        break;
    case 4:
        // The state changes only once the dialog is gone, so the page can't take the button press
        // that answered it.
        if (sN.dialogClosed()) {
            const s32 next = o->state == kOptResetScreen     ? kOptScreenPage
                             : o->state == kOptResetPosition ? kOptPosition
                             : o->state == kOptResetSound    ? kOptSoundPage
                                                             : kOptCtrlPage;
            o->state = next;
            // The position reset is started with a button, not from a bottom row, so it has no
            // plate to light again.
            if (next != kOptPosition) Plate(kPlateBottom, "fl_on_start");
            o->resetStep = 0;
        }
        break;
    default:
        o->resetStep = 0;
        break;
    }
}

// Returns 0 only when the closing fade has finished, which ends the loop in Option_Run.
int Option_Input() {
    // An open HUD editor takes all input, and the screen below stays in its state.
    if (TagHudEditor_IsOpen()) {
        TagHudEditor_Input();
        return 1;
    }
    Option *o = O();
    // Until the movie raises its input flag, no state advances, so transitions can't be cut short
    // by a press.
    if (!(o->flash->flags & kFlashInput)) return 1;
    // Must come before the pad is read below, as it adds its presses to the same fields.
    RunDrivers();
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat, held = gPad[0].gameHeld;
    switch (o->state) {
    case kOptLeaveSaved:
        sN.fadeOut();
        o->state = kOptFadeOut;
        break;
    case kOptFirst:
        // Lights the first row and speaks once, then hands over to the top page.
        if (!o->started) {
            Plate(kPlateTop, "fl_on_start");
            o->started = 1;
            Say(o->voiceLine);
            o->state = kOptTop;
        }
        break;
    case kOptTop: Top(pressed, repeat); break;
    case kOptSaveLoad:
    case kOptShake:
    case kOptStereo:
    case kOptVoices: Picker(pressed); break;
    case kOptScreenPage: ScreenPage(pressed, repeat); break;
    case kOptSoundPage: SoundPage(pressed, repeat); break;
    case kOptCtrlPage: CtrlPage(pressed, repeat); break;
    case kOptLeaving:
        // Changes are saved before fading; without any the fade starts directly.
        if (o->dirty) {
            o->state = kOptLeaveSaved;
            sN.mcStart(4);
            o->mcBusy = 1;
        } else {
            sN.fadeOut();
            o->state = kOptFadeOut;
        }
        break;
    case kOptFadeOut:
        // Voice and music are lowered one step per frame for as long as the fade runs.
        if (sN.fadingOut()) {
            sN.voiceFadeStep();
            sN.bgmFadeStep();
        }
        return sN.fadeOutDone() ? 0 : 1;
    case kOptCameraType: CameraType(pressed); break;
    case kOptPosition: Position(pressed, repeat); break;
    case kOptResetScreen:
    case kOptResetPosition:
    case kOptResetSound:
    case kOptResetCtrl: Option_UpdateReset(); break;
    case kOptVolume: Volume(pressed, repeat); break;
    case kOptAlbum: Album(pressed, repeat); break;
    case kOptButtonSetup:
    case kOptVibration: ChooseController(pressed); break;
    case kOptVibrationPad: VibrationPad(pressed); break;
    case kOptKeyKind: KeyKind(pressed); break;
    case kOptKeyEditor: KeyEditor(pressed, held); break;
    default: break;
    }
    return 1;
}

// The record is zeroed first, so fields not set below start at 0, among them resetStep, dirty and
// bgmTop.
int Option_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
    memset(Port_Ptr<Option>(a), 0, sizeof(Option));
    // Set before anything else runs, because the helpers reach the record through gOption.
    gOption = GamePtr<Option>{a};
    Option *o = O();
    sDriverFrames = 0;
    BindScreen(o, section);

    Flash_Create(o->flash, OptionRes_Entry(o->res, 8), Port_Addr(o->tex));
    Flash_Play(o->flash, 1);

    Dialog_Init(OptionRes_Entry(o->res, 35), 0, 0);
    o->dialogMsg = OptionRes_Entry(o->res, 38);
    // The card flow is initialised before the callback is attached to it.
    McFlow_Init();
    McFlow_SetDoneCb(0, Option_OnSaved, 0);
    o->subtitles = OptionRes_Entry(o->res, 36);
    IconWin_Init(OptionRes_Entry(o->res, 32), OptionRes_Texture(o->res, 18));
    IconWin_Open();
    o->msgText = OptionRes_Entry(o->res, 33);
    MsgWin_Init(OptionRes_Entry(o->res, 31), o->msgText, 0);
    MsgWin_Open();

    SaveData *s = S();
    o->cursor = 1;
    o->state = kOptFirst;
    o->bgmVolume = s->bgmVolume;
    o->seVolume = s->seVolume;
    o->voiceLine = o->picker = o->page = o->unk134 = 0;
    // With bgmTop at 0 this makes an album window of six rows.
    o->bgmBottom = 6;
    // Zero is a real function, so idle needs a negative value; otherwise the editor would start as
    // if a key were being changed.
    o->keyOld = -1;
    o->keyRow = 5;
    for (int p = 0; p < 2; p++) memcpy(o->key[p], kDefaultKeys, sizeof kDefaultKeys);
    return 1;
}

// The dialog, windows and movie were given entries of res, so they end before it is freed. The
// pointer is cleared last, and a second call finds nothing to do.
void Option_Term() {
    Option *o = O();
    if (!o) return;
    Dialog_Term();
    MsgWin_Term();
    IconWin_Term();
    McFlow_Term();
    Flash_Destroy(o->flash);
    if (o->res) Heap_Free(o->res);
    Heap_Free(Port_Addr(o));
    gOption = GamePtr<Option>();
}

// Blocks until the screen is left, and always returns 0.
int Option_Run(int section) {
    Option_Init(section);
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::HudEditorTest) && !Port_EnvOn(Sw::TagLongVideo))
        TagHudEditor_Open();
    ColorFade_StartIn(0, 0, 0, 20);
    // While the card flow is busy Option_Input isn't called at all, so no state can move under it.
    // When the input returns 0 the loop ends without drawing another frame.
    while (O()->mcBusy || Option_Input()) {
        Gfx_BeginFrame();
        // Runs after the input test, so each pass acts on the buttons read in the pass before.
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        Option_Draw();
        File_Stub264D90();
        Gfx_EndFrame(1);
        // The frame's transfers are flushed before the next pass, and the buffers are reset only
        // after Option_Term has released what was drawn.
        Dma_Flush();
    }
    Option_Term();
    Dma_ResetBuffers();
    return 0;
}
