// Team select loading and drawing: the face and stage picture loaders (one file request at a
// time, in turn), the per-frame clip update and the eleven drawing steps.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/font/font_text.h"
#include "menu/font/text_box.h"
#include "menu/select/item_panel.h"
#include "menu/select/team_sel.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"
#include "port/core/switches.h"
#include "port/online/replay_clip.h"
#include "port/overlay/menu_parts.h"

namespace {

TeamSel *T() { return gTeamSel.get(); }
const TeamSelNeighbours &N() { return TeamSel_Neighbours(); }

constexpr int kFaceSlot[2] = {23, 22};  // main clip texture slots of the two faces

const char *Suffix(int side) { return side ? "r" : "l"; }

// The picture each stageRes buffer holds once unpacked and checked (0: none, or a damaged file),
// so a damaged stage picture is never drawn.
GAddr sStagePicture[2];

// The bounds are inclusive at both ends: ids 0 to 511 count, except the block from kChrCellRandom
// through kChrCellFiller, which marks special grid cells.
bool RealFighter(s32 id) { return id >= 0 && id <= 511 && !(id >= kChrCellRandom && id <= kChrCellFiller); }

}  // namespace

// A picture of 0 empties the slot, so callers can pass a failed unpack straight in. Side 0 goes to
// slot 23 and side 1 to slot 22, the same slots TeamSel_DrawClips reads.
void TeamSel_BindFace(s32 side, GAddr picture) {
    TeamSel *t = T();
    if (!t) return;
    t->tex[kFaceSlot[side & 1]] = picture ? MenuPack_TexEntry(picture, 0) : 0;
}

// ---- loaders ----

void TeamSel_UpdateFaceLoad() {
    TeamSel *t = T();
    if (!t) return;
    // Each call works on one side and advances at most one state, so a plain load goes 6, 1, 2, 3
    // and back to kTsIdle over several calls, with state 2 repeating until the file has arrived.
    const int side = t->faceSide & 1;
    TeamSelSide *s = &t->sideData[side];
    // Sets kTsFaceLoaded even when there was no face or the request was refused: the flag means
    // the request is settled, not that a picture exists. A waiting request on the other side is
    // taken up directly through state 6, without passing kTsIdle, so a stage load cannot start
    // between the two faces.
    auto finish = [&] {
        s->flags |= kTsFaceLoaded;
        if (t->sideData[side ^ 1].flags & kTsFaceRequested) {
            t->faceSide = side ^ 1;
            t->faceState = 6;
        } else {
            t->faceState = kTsIdle;
        }
    };
    switch (t->faceState) {
    case 1:
        N().fileCancel();
        if (s->chara < 0) {
            // No face for this fighter: nothing is read.
            s->flags |= kTsNoFace;
            finish();
            break;
        }
        // The file number is the fighter id added to kTsFaceFile, and each side reads into its own
        // buffer.
        if (!N().fileRequest(s->chara + kTsFaceFile, t->faceFile[side], kTsFaceFileBytes)) {
            // Refused (larger than its buffer): no face rather than the buffer's last one.
            TeamSel_BindFace(side, 0);
            finish();
            break;
        }
        t->faceState = 2;
        break;
    case 2:
        if (N().fileUpdate()) t->faceState = 3;
        break;
    case 3:
        // Unpacks from the side's file buffer into its own faceRes. If that returns 0, the binding
        // empties the slot.
        TeamSel_BindFace(side, N().unpackPicture(t->faceFile[side], t->faceRes[side]));
        finish();
        break;
    case kTsIdle:
        // Face and stage loads share one file request, so a face waits here until the stage loader
        // is idle. TeamSel_UpdateStageLoad makes the matching check on faceState.
        if (t->stageState != kTsIdle) break;
        for (int k = 0; k < 2; k++)
            if (t->sideData[k].flags & kTsFaceRequested) {
                // The old texture is unbound before the new load starts. Side 0 is looked at
                // first; if both sides are waiting, finish() moves on to side 1 afterwards.
                TeamSel_BindFace(k, 0);
                t->faceSide = k;
                t->faceState = 6;
                break;
            }
        break;
    // Reached when TeamSel_RequestFace interrupts the side being loaded. If the other side is
    // waiting too, it goes first, and the interrupted side keeps its request flag for finish() to
    // find. The stale file request is cancelled later, in state 1.
    case 5:
        if (t->sideData[side ^ 1].flags & kTsFaceRequested) t->faceSide = side ^ 1;
        t->faceState = 6;
        break;
    case 6:
        // The request flag is cleared before the load begins, so a request made while the file is
        // being read sets it again and is not lost.
        s->flags &= ~kTsFaceRequested;
        t->faceState = 1;
        break;
    default: t->faceState = kTsIdle; break;
    }
}

void TeamSel_RequestFace(s32 side) {
    TeamSel *t = T();
    if (!t) return;
    TeamSelSide *s = &t->sideData[side & 1];
    // A settled face only loses its loaded flag, which makes TeamSel_DrawFaces drop its alpha to
    // zero. If this side is still being loaded, the loader is sent to state 5 to restart. If the
    // loader is busy with the other side, it is left to finish, and the flag set below queues this
    // one.
    if (s->flags & kTsFaceLoaded) s->flags &= ~kTsFaceLoaded;
    else if (t->faceSide == (side & 1) && t->faceState != kTsIdle) t->faceState = 5;
    // Cleared so that state 1 judges the fighter afresh: the one chosen now may have a face where
    // the last had none.
    s->flags &= ~kTsNoFace;
    s->flags |= kTsFaceRequested;
}

void TeamSel_UpdateStageLoad() {
    TeamSel *t = T();
    if (!t) return;
    const s32 stage = t->stageData.stage;
    // The picture goes to the next stageRes buffer and the cross-fade starts.
    auto show = [&](bool unpack) {
        // stageBuf names the buffer to fill next. It is flipped once this one is filled, so the
        // picture already on screen stays intact in the other buffer during the cross-fade.
        const int buf = t->stageBuf & 1;
        const GAddr pic = unpack ? N().unpackPicture(t->stageFile, t->stageRes[buf]) : 0;
        sStagePicture[buf] = pic;
        // Art from stageArt takes precedence over the unpacked picture. It is stored even when it
        // is 0, which clears any art left from the buffer's previous stage.
        const GAddr art = N().stageArt(stage, 1);
        t->bg[0] = art ? art : pic;
        sPortStagePictures[buf] = art;
        t->stageBuf = buf ^ 1;
        t->flags |= kTsStageFading;
        t->stageState = kTsIdle;
    };
    switch (t->stageState) {
    case 1:
        N().fileCancel();
        // The state must be set before the request: on refusal show(false) sets kTsIdle, and a
        // later assignment would overwrite that. Stages 0 to 98 have their own file, so stage 12
        // reads kTsStageFile + 12, while any other id reads kTsStageFile itself.
        t->stageState = 2;
        // Refused (larger than its buffer): no picture rather than the buffer's last one.
        if (!N().fileRequest(stage >= 0 && stage < 99 ? stage + kTsStageFile : kTsStageFile, t->stageFile,
                             kTsStageFileBytes))
            show(false);
        break;
    case 2:
        if (N().fileUpdate()) t->stageState = 3;
        break;
    case 3: show(true); break;
    case kTsIdle:
        // The stage request stays flagged until the face loader is idle, since state 1 cancels
        // whatever file request is in flight.
        if (t->faceState == kTsIdle && (t->flags & kTsStageRequested)) t->stageState = 6;
        break;
    case 5: t->stageState = 6; break;
    case 6:
        // Cleared before reading starts, so a new request made during the load is still seen once
        // the loader is idle again.
        t->flags &= ~kTsStageRequested;
        t->stageState = 1;
        break;
    default: t->stageState = kTsIdle; break;
    }
}

// Lets code outside the loader record what a stage buffer holds; 0 marks it as having no picture.
void TeamSel_SetStagePicture(s32 buf, GAddr picture) { sStagePicture[buf & 1] = picture; }

void TeamSel_RequestStage() {
    TeamSel *t = T();
    if (!t) return;
    // An idle loader waits for the face loader (its restart would cancel a face request in
    // flight and leave that face unpacked from a buffer that was never filled); only a running
    // stage load is interrupted.
    if (t->flags & kTsStageFading) t->flags &= ~kTsStageFading;
    else if (t->stageState != kTsIdle) t->stageState = 5;
    t->flags |= kTsStageRequested;
    // stageBuf already points at the buffer to be filled, so the other one holds the newest
    // picture. That one becomes bg[1], the layer drawn at full strength while not fading, and
    // bg[0] is replaced by show() when the new picture arrives. For example, after a load into
    // buffer 0 stageBuf is 1, and bg[1] is taken from buffer 0.
    const int buf = t->stageBuf & 1;
    t->bg[0] = sStagePicture[buf];
    t->bg[1] = sPortStagePictures[buf ^ 1] ? sPortStagePictures[buf ^ 1] : sStagePicture[buf ^ 1];
}

void TeamSel_IdleLoaders() {
    TeamSel *t = T();
    if (!t) return;
    // The file request is cancelled only if one of the loaders is running. Clearing the request
    // flags below keeps the idle states from starting a new load on the next update.
    if (t->faceState != kTsIdle || t->stageState != kTsIdle) N().fileCancel();
    t->faceState = t->stageState = kTsIdle;
    for (TeamSelSide &s : t->sideData) s.flags &= ~kTsFaceRequested;
    t->flags &= ~kTsStageRequested;
}

// ---- update ----

void TeamSel_Update() {
    TeamSel *t = T();
    if (!t) return;
    // The clips are advanced before their trig bits are tested, so the masks below follow this
    // update's triggers.
    for (Flash &f : t->flash) Flash_Advance(&f);
    ItemPanel_Update(0);
    ItemPanel_Update(1);
    // Clips 3 and 4 are the grid panels of the two sides. Bit 0 of their trig lifts the mask that
    // TeamSel_DrawGridPanel shows over the fighter chips.
    for (int side = 0; side < 2; side++)
        if (t->flash[3 + side].trig & 0x1) t->sideData[side].mask = 0;
    // On the main clip, bit 0 lifts the mask over the stage chips and bit 31 lifts the one over
    // both faces.
    if (t->flash[0].trig & 0x1) t->stageData.mask = 0;
    if (t->flash[0].trig & 0x80000000u) t->faceMask = 0;
}

// ---- drawing ----

void TeamSel_ClearOverlayNames() {
    PortUiNameHooks *ui = Port_UiNameHooks();
    if (!ui) return;
    // An index of -1 means no name. Both are reset every frame, and TeamSel_DrawStageName and
    // TeamSel_DrawBgmName set them again only when the overlay has a name to show.
    ui->nameIdx = -1;
    ui->songIdx = -1;
}

void TeamSel_DrawStagePictures() {
    TeamSel *t = T();
    // The new picture rises by 5 a frame while the old one falls by 5, so the fade takes 26
    // frames: after 25 they stand at 125 and 3, and the clamps then give 128 and 0. Outside a fade
    // the values are put back to 0 and 128, ready for the next one.
    if (t->flags & kTsStageFading) {
        t->bgAlpha[0] = t->bgAlpha[0] + 5 > 128 ? 128 : t->bgAlpha[0] + 5;
        t->bgAlpha[1] = t->bgAlpha[1] - 5 < 0 ? 0 : t->bgAlpha[1] - 5;
    } else {
        t->bgAlpha[0] = 0;
        t->bgAlpha[1] = 128;
    }
    Port_MenuPage(3);
    Port_MenuFill(1);
    // bg[0] counts only during a fade. The fading flag stays set after the alphas reach their
    // ends, so the new picture goes on being drawn from here until TeamSel_RequestStage moves it
    // to bg[1].
    if ((t->flags & kTsStageFading) && t->bg[0]) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg[0]), 0, 0, t->bgAlpha[0]);
    if (t->bg[1]) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg[1]), 0, 0, t->bgAlpha[1]);
    Port_MenuFill(0);
}

void TeamSel_DrawFaces() {
    TeamSel *t = T();
    Flash *main = &t->flash[0];
    Clip_Use(main);
    const bool mapOpen = t->flags & kTsMapOpen;
    for (int side = 0; side < 2; side++) {
        TeamSelSide *s = &t->sideData[side];
        char name[32];
        snprintf(name, sizeof name, "mc_face_mask_%s", Suffix(side));
        Clip_Show(name, t->faceMask != 0);
        // Both flags are needed, because finish() marks a side loaded even when the fighter has no
        // face.
        const bool present = (s->flags & kTsFaceLoaded) && !(s->flags & kTsNoFace);
        if (present) {
            // From zero, 13 steps give 0.975 and the 14th is clamped to one, so a face fades in
            // over 14 frames.
            t->faceAlpha[side] = t->faceAlpha[side] + F32(0x3D99999A);  // 0.075
            if (t->faceAlpha[side] > kOne) t->faceAlpha[side] = kOne;
        } else {
            t->faceAlpha[side] = kZero;
        }
        snprintf(name, sizeof name, "mc_single_chara_%s", Suffix(side));
        // The open map hides the face without touching faceAlpha, so the face returns at the
        // strength it has reached, not from zero.
        Clip_Alpha(name, mapOpen ? kZero : t->faceAlpha[side]);
        Clip_Show(name, !mapOpen);
        const int line = s->chara >= 0 ? s->chara : 0;
        snprintf(name, sizeof name, "mc_name_text_%s", Suffix(side));
        FlashRef r = Clip_Ref(nullptr, name);
        TextBox_AttachLine(main, &r, 0, 0, line, &t->nameBox[side]);
        snprintf(name, sizeof name, "mc_form_text_%s", Suffix(side));
        r = Clip_Ref(nullptr, name);
        TextBox_AttachLine(main, &r, 0, 0, line, &t->formBox[side]);
    }
}

namespace {

// Whether the text is centred depends on align: the stage name passes 1 with a middle x, the song
// name passes 0 with a left x. The caller's font style is saved first and put back at the end, so
// the shadow does not carry over to later text.
void PrintCentred(int x, int y, const char *text, int align) {
    FontStyle saved;
    Font_GetStyle(&saved);
    Font_SetAlign(align);
    Font_SetColor(0xFFFFFFFFu);
    FontStyle st;
    Font_GetStyle(&st);
    st.shadowMode = 1;
    st.shadowColor = 0xC0000000u;
    st.shadowDx = st.shadowDy = 1;
    Font_SetStyle(&st);
    Font_PrintAsciiAt(x, y, text);
    Font_SetStyle(&saved);
}

}  // namespace

void TeamSel_DrawStageName() {
    TeamSel *t = T();
    Flash *main = &t->flash[0];
    Clip_Use(main);
    const s32 id = t->stageData.stage;
    const FlashRef r = Clip_Ref(nullptr, "mc_map_name");
    // Built-in names are packed four to a texture, each strip 512 by 64. Stage 10 uses texture 10
    // / 4 = 2 and row 10 % 4 = 2, which is v 128 to 192.
    if (id >= 0 && id < 99) {
        Clip_Uv(r, 0, (id % 4) * 64, 512, (id % 4) * 64 + 64);
        Flash_ClipSetTex(main, &r, id / 4);
        // The clip is shown again only if this function hid it for an added stage; otherwise its
        // visibility is left alone.
        if (sPortStageNameHidden) {
            Clip_Show(r, true);
            sPortStageNameHidden = 0;
        }
        return;
    }
    Clip_Show(r, false);
    sPortStageNameHidden = 1;
    int x = 0, y = 0;
    // Added stages are numbered from 99, so id 99 is extra stage 0. Nothing is drawn if the clip
    // is absent, the id is past the added stages or the position cannot be read.
    if (r.index < 0 || id - 99 >= gPortExtraStageCount || Flash_ClipGetPos(main, &r, &x, &y) != 0) return;
    PortUiNameHooks *ui = Port_UiNameHooks();
    if (ui && ui->nameReady) {
        // The overlay box is 384 wide and starts 64 in, which centres it across the 512-wide name
        // strip. The fallback text below uses the same centre, x + 256.
        ui->nameX = x + 64, ui->nameY = y + 14, ui->nameW = 384, ui->nameH = 48;
        ui->nameIdx = id - 99;
    } else if (const char *name = PortStages_Name(id - 99)) {
        PrintCentred(x + 256, y + 24, name, 1);
    }
}

void TeamSel_DrawDp() {
    TeamSel *t = T();
    if (t->battleType != 2) return;
    Flash *main = &t->flash[0];
    Clip_Use(main);
    for (int side = 0; side < 2; side++) {
        char name[32];
        snprintf(name, sizeof name, "mc_dp_max_%s", Suffix(side));
        const s32 c = t->dpLevel;
        // The limit pictures lie two to a row in cells of 64 by 32: level 3 gives u 64 to 128 and
        // v 32 to 64.
        Clip_Uv(name, (c % 2) * 64, (c / 2) * 32, (c % 2) * 64 + 64, (c / 2) * 32 + 32);
        // The doubled percent sign leaves a %d in the finished name, for example mc_dp_total_l_%d,
        // as the pattern Num_Draw needs to find the digit clips.
        snprintf(name, sizeof name, "mc_dp_total_%s_%%d", Suffix(side));
        Num_Draw(main, name, 1, 2, t->sideData[side].cost, 32, 32, 0);
    }
}

void TeamSel_DrawMapChips() {
    TeamSel *t = T();
    Flash *main = &t->flash[0];
    Clip_Use(main);
    Clip_Show("mc_map_mask", t->stageData.mask != 0);
    for (int i = 0; i < 12; i++) {
        char name[24];
        snprintf(name, sizeof name, "mc_map_chip_%02d", i);
        const FlashRef r = Clip_Ref(nullptr, name);
        // The chips carry their own masked flag, so it is set together with the mask clip above
        // and both follow stageData.mask.
        Flash_ClipSetFlags(main, &r, kFlashPropMasked, t->stageData.mask ? 1 : 0);
    }
    // The arrows are useful only when there is more than one row of stages to move through.
    Clip_Show("mc_yajirusi_up", sPortStageRows > 1);
    Clip_Show("mc_yajirusi_down", sPortStageRows > 1);
}

void TeamSel_DrawBgmName() {
    TeamSel *t = T();
    Flash *main = &t->flash[0];
    Clip_Use(main);
    const s32 *ids = Port_Ptr<s32>(t->bgmIds);
    const s32 cur = t->stageData.bgmCursor;
    if (!ids || cur < 0 || cur >= t->bgmCount) return;
    const s32 id = ids[cur];
    // Ids below 256 have a drawn name, packed eight to a texture in strips 32 high: song 19 uses
    // texture 2 and v 96 to 128. Higher ids are added songs, whose names are written as text
    // instead.
    if (id < 256) {
        for (const char *n : {"mc_bgm_now_text_off", "mc_bgm_now_text_on"}) {
            const FlashRef r = Clip_Ref(nullptr, n);
            Clip_Uv(r, 0, (id % 8) * 32, 512, (id % 8) * 32 + 32);
            Flash_ClipSetTex(main, &r, id / 8);
            if (sPortSongNameHidden) Clip_Show(r, true);
        }
        // Cleared after the loop, not inside it, because both the off and the on clip must see the
        // flag to be shown again.
        sPortSongNameHidden = 0;
        return;
    }
    Clip_Show("mc_bgm_now_text_off", false);
    Clip_Show("mc_bgm_now_text_on", false);
    sPortSongNameHidden = 1;
    const FlashRef on = Clip_Ref(nullptr, "mc_bgm_now_text_on");
    const FlashRef off = Clip_Ref(nullptr, "mc_bgm_now_text_off");
    // Takes the position from the on clip if it exists, otherwise from the off clip.
    const FlashRef &r = on.index >= 0 ? on : off;
    int x = 0, y = 0;
    if (r.index < 0 || Flash_ClipGetPos(main, &r, &x, &y) != 0) return;
    PortUiNameHooks *ui = Port_UiNameHooks();
    if (ui && ui->songReady) {
        ui->songX = x, ui->songY = y, ui->songW = 512, ui->songH = 32;
        // The name is lit only when the on clip is found and the off clip is not.
        ui->songLit = on.index >= 0 && off.index < 0;
        ui->songIdx = id - 256;
    } else if (id - 256 < gPortSongCount) {
        // A song past the added ones has no name to show.
        if (const char *name = PortSongs_Name(id - 256)) PrintCentred(x, y + 8, name, 0);
    }
}

void TeamSel_DrawPlatePanel(s32 side) {
    TeamSel *t = T();
    side &= 1;
    // Clips 5 and 6 are the plate panels of the two sides.
    Flash *f = &t->flash[5 + side];
    Clip_Use(f);
    const TeamSelSide *s = &t->sideData[side];
    const TsMember *m = &s->member[TeamSel_CurSlot(side)];
    const s32 plates = t->plateCount[side];
    for (int j = 1; j <= 4; j++) {
        char name[24];
        snprintf(name, sizeof name, "mc_custom_plate_%d", j);
        // Plate j is bright when there are at least j plates: with two, plates 1 and 2 are full
        // and plates 3 and 4 are dimmed to 0.3.
        const bool bright = j == 1 ? plates >= 1 : j - 1 < plates;
        const FlashRef r = Clip_Ref(nullptr, name);
        Flash_ClipSetColor(f, &r, bright ? kOne : F32(0x3E99999A));  // 0.3
    }
    // The cursor's row and column become one index into the side's grid. An index outside the
    // filled cells counts as filler, so the array is not read there and the arrow below stays
    // visible.
    const s32 cell = (m->row * kChrGridCols + m->col >= 0 && m->row * kChrGridCols + m->col < t->cellCount[side])
                         ? t->grid[side][m->row * kChrGridCols + m->col].id
                         : kChrCellFiller;
    Clip_Show("mc_yajirusi", cell != kChrCellRandom);
    for (int j = 1; j <= 8; j++) {
        char name[24];
        snprintf(name, sizeof name, "mc_color_plate_%d", j);
        Clip_Show(name, false);
    }
    // The costume caption: the hero costume pack lends fighter 3's table to 220 and 64.
    s32 table = s->chara;
    if ((table == 220 || table == 64) && !Port_RankedActive() && Port_KaelenCostumesReady() == 1) table = 3;
    const FlashRef caption = Clip_Ref(nullptr, "mc_color_name_text");
    // An unknown colour or a missing fighter clears the caption. Otherwise the fighter's table is
    // put in the box first, and the colour then picks the line within it.
    if (m->color < 0 || m->color >= t->colorCount[side] || table < 0) {
        static const u16 kEmpty[1] = {0};
        TextBox_AttachString(f, &caption, 0, 0, kEmpty, &t->costumeBox[side]);
    } else {
        t->costumeBox[side].text = MenuPack_Entry(t->costumeText, table);
        TextBox_AttachLine(f, &caption, 0, 0, m->color, &t->costumeBox[side]);
    }
}

void TeamSel_DrawGridPanel(s32 side) {
    TeamSel *t = T();
    side &= 1;
    Flash *f = &t->flash[3 + side];
    Clip_Use(f);
    const TeamSelSide *s = &t->sideData[side];
    // The title picture is one of four 64 by 32 cells, two to a row. Title 2 replaces the side's
    // own when players is 2, or on side 1 when players is 0; it reads u 0 to 64, v 32 to 64.
    int title = side;
    if (t->players == 2 || (t->players == 0 && side == 1)) title = 2;
    Clip_Uv("mc_plate_text", (title & 1) * 64, (title & 2) * 16, (title & 1) * 64 + 64, (title & 2) * 16 + 32);
    bool arrows = t->rows[side] >= 2 && !(s->flags & kTsFormChoice);
    // Unless players is 1, side 1 shows no arrows until side 0 is ready.
    if (side == 1 && t->players != 1 && t->sideData[0].state != kTsReady) arrows = false;
    Clip_Show("mc_yajirusi_up", arrows);
    Clip_Show("mc_yajirusi_down", arrows);
    Clip_Show("mc_chara_mask", s->mask != 0);
    const bool tp = t->battleType == 2;
    for (int i = 0; i < 7; i++) {
        const s32 id = s->chip[0][i];
        char name[32];
        snprintf(name, sizeof name, "mc_chara_chip_%03d", i);
        const FlashRef chip = Clip_Ref(nullptr, name);
        Flash_ClipSetFlags(f, &chip, kFlashPropMasked, s->mask ? 1 : 0);
        snprintf(name, sizeof name, "mc_chara_%03d", i);
        const bool real = RealFighter(id);
        // Special cells such as random count as free, so TeamSel_IsCharaFree and the cost lookups
        // are asked only about real fighters.
        const bool free = !real || TeamSel_IsCharaFree(side, id);
        f32 a = free ? kOne : F32(0x3ECCCCCD);  // 0.4
        // In battle type 2 a fighter that is free but does not fit the side's points is dimmed
        // just like a taken one.
        if (tp && real && !TeamSel_FitsDp(side, id)) a = F32(0x3ECCCCCD);
        Clip_Alpha(name, a);
        snprintf(name, sizeof name, "mc_dp_num_%03d", i);
        Clip_Show(name, tp && real);
        if (tp && real) {
            const int c = ChrTbl_GetCost(id);
            // Cost pictures lie four to a row in 32 by 32 cells: a cost of 6 gives u 64 to 96 and
            // v 32 to 64. TeamSel_DrawTeamPanel uses the same layout.
            Clip_Uv(name, (c % 4) * 32, (c / 4) * 32, (c % 4) * 32 + 32, (c / 4) * 32 + 32);
        }
    }
}

void TeamSel_DrawTeamPanel(s32 side) {
    TeamSel *t = T();
    side &= 1;
    Flash *f = &t->flash[1 + side];
    Clip_Use(f);
    const TeamSelSide *s = &t->sideData[side];
    for (int i = 0; i < kTsMembers; i++) {
        const s32 id = s->member[i].chara;
        char name[32];
        snprintf(name, sizeof name, "mc_dp_plate_%03d", i);
        // A negative id marks an empty team place, which gets no cost plate and must not reach
        // ChrTbl_GetCost.
        Clip_Show(name, id >= 0 && t->battleType == 2);
        if (id >= 0 && t->battleType == 2) {
            const int c = ChrTbl_GetCost(id);
            Clip_Uv(name, (c % 4) * 32, (c / 4) * 32, (c % 4) * 32 + 32, (c / 4) * 32 + 32);
        }
        snprintf(name, sizeof name, "mc_team_plate_%d", i);
        Clip_Uv(name, 0, 0, 64, 72);
    }
}

void TeamSel_DrawTagFaces() {
    TeamSel *t = T();
    if (!sTagSelectActive) return;
    Clip_Use(&t->flash[0]);
    static const char *const kClips[6] = {"mc_single_chara_l", "mc_single_chara_r", "mc_name_text_l",
                                          "mc_name_text_r",    "mc_form_text_l",    "mc_form_text_r"};
    const bool mapOpen = t->flags & kTsMapOpen;
    // sTagFacesHidden records that the clips were hidden here, so they are shown again once, on
    // the first frame after the map closes, and left alone after that.
    if (mapOpen) {
        for (const char *n : kClips) Clip_Show(n, false);
        sTagFacesHidden = 1;
    } else if (sTagFacesHidden) {
        for (const char *n : kClips) Clip_Show(n, true);
        sTagFacesHidden = 0;
    }
}

void TeamSel_DrawClips() {
    TeamSel *t = T();
    // The two face textures are handed over just for the clip drawing and withdrawn with zeros
    // afterwards.
    Flash_PortPortraits(t->tex[kFaceSlot[0]], t->tex[kFaceSlot[1]]);
    Port_MenuMovie(0);
    Flash_Draw(&t->flash[0]);
    // With tag select active and the map open, only the main clip is drawn; the side panels in
    // clips 1 and up are skipped.
    const bool hidePanels = sTagSelectActive && (t->flags & kTsMapOpen);
    if (!hidePanels)
        for (int k = 1; k < kTsClips; k++) {
            Port_MenuMovie(k);
            Flash_Draw(&t->flash[k]);
        }
    Port_MenuMovie(0);
    Flash_PortPortraits(0, 0);
    // Text is flushed before the icon window, item panels and help are drawn, so these come after
    // it in the drawing order.
    Font_FlushAll();
    IconWin_Draw();
    ItemPanel_Draw(0);
    ItemPanel_Draw(1);
    ItemHelp_Draw(t->help);
    // Returns to page 0 after the page 3 chosen in TeamSel_DrawStagePictures.
    Port_MenuPage(0);
}

void TeamSel_Draw() {
    TeamSel *t = T();
    // This is the null check for the whole frame: most of the steps below use the screen state
    // without testing it themselves.
    if (!t) return;
    // The overlay names must be cleared before the stage and song steps, which may set them.
    // TeamSel_DrawClips comes last because the steps before it only prepare clip properties and
    // text that it then draws.
    TeamSel_ClearOverlayNames();
    TeamSel_DrawStagePictures();
    TeamSel_DrawFaces();
    TeamSel_DrawStageName();
    TeamSel_DrawDp();
    TeamSel_DrawMapChips();
    TeamSel_DrawBgmName();
    for (int side = 0; side < 2; side++) TeamSel_DrawPlatePanel(side);
    for (int side = 0; side < 2; side++) TeamSel_DrawGridPanel(side);
    for (int side = 0; side < 2; side++) TeamSel_DrawTeamPanel(side);
    TeamSel_DrawTagFaces();
    TeamSel_DrawClips();
}
