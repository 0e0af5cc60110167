// One frame of the versus select's drawing: the cross-faded stage pictures, faces and names, the
// stage and music names (or the overlay's strips for added ones), the plates and the chips.
#include <cstdio>

#include "char_sel_private.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/collection/data_center.h"
#include "menu/core/clip_draw.h"
#include "menu/core/costume_caption.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/font/font_text.h"
#include "menu/select/item_panel.h"
#include "port/core/extras.h"
#include "port/core/files.h"
#include "port/core/menu_phase.h"
#include "port/online/replay_clip.h"
#include "port/overlay/menu_parts.h"

namespace {
// Thirteen steps bring a face to 0.975 and the fourteenth is clamped to full, so a fade-in lasts
// 14 frames.
constexpr f32 kFaceStep = F32(0x3D99999A);  // 0.075 a frame
constexpr f32 kDim = F32(0x3E99999A);       // 0.3
constexpr s32 kPictureStep = 5;

void Picture(GAddr pic, s32 alpha) {
    if (pic) Sprite_DrawPicture(Port_Ptr<TexFile>(pic), 0, 0, alpha);
}

// Slot 0 rises under slot 1, which falls and is drawn last. Without the fading flag the alphas are
// reset for the next fade and slot 1 alone is drawn, at full strength, so the picture that should
// stay must be in slot 1 when the flag drops. The alphas step here, once per drawn frame.
void StagePictures(CharSel *c) {
    Port_MenuFill(1);
    if (c->flags & kCharSelStageFading) {
        // The clamp matters because 5 does not divide 128: the rise goes 125, then 128 instead of
        // 130, and the fall goes 3, then 0 instead of -2. Either takes 26 frames.
        c->bgAlpha[0] = c->bgAlpha[0] + kPictureStep > 128 ? 128 : c->bgAlpha[0] + kPictureStep;
        Picture(c->bg[0], c->bgAlpha[0]);
        c->bgAlpha[1] = c->bgAlpha[1] - kPictureStep < 0 ? 0 : c->bgAlpha[1] - kPictureStep;
    } else {
        c->bgAlpha[0] = 0;
        c->bgAlpha[1] = 128;
    }
    Picture(c->bg[1], c->bgAlpha[1]);
    Port_MenuFill(0);
}

// A name printed with the text engine, centred at x in a row of `height` pixels from y.
void PrintName(const char *name, int x, int y, int height) {
    if (!name || !*name) return;
    // The push and pop keep the centred alignment from reaching text printed later.
    Font_PushStyle();
    Font_SetAlign(1);
    // Half of the spare height goes above the text: a line height of 40 in a row of 64 starts 12
    // pixels down.
    Font_PrintAsciiAt(x, y + (height - Font_GetLineHeight()) / 2, name);
    Font_PopStyle();
}

void Faces(CharSel *c) {
    // StageName, StageGrid and MusicName select no clip file themselves and work on this one, so
    // Faces has to run before them, and Plates and Chips, which switch to others, after them.
    Clip_Use(&c->flash[0]);
    static const char *const kSuffix[2] = {"_l", "_r"};
    const bool stageOpen = c->flags & kCharSelStageOpen;
    for (int side = 0; side < 2; side++) {
        const CharSelSide &s = c->sideData[side];
        char name[40];
        snprintf(name, sizeof name, "mc_face_mask%s", kSuffix[side]);
        Clip_Show(name, c->faceMask != 0);
        if (s.flags & kCharSelSideFaceShown) {
            c->faceAlpha[side] += kFaceStep;
            if (c->faceAlpha[side] > kOne) c->faceAlpha[side] = kOne;
        } else {
            // There is no fade-out: once the flag is cleared the alpha drops to zero at once, and
            // the next face fades in from the start.
            c->faceAlpha[side] = kZero;
        }
        snprintf(name, sizeof name, "mc_single_chara%s", kSuffix[side]);
        const FlashRef face = Clip_Ref(nullptr, name);
        // The stage select hides the face but leaves faceAlpha counting, so a face still flagged
        // as shown returns without a new fade.
        Flash_ClipSetAlpha(Clip_Flash(), &face, stageOpen ? kZero : c->faceAlpha[side]);
        Clip_Show(face, !stageOpen);
        snprintf(name, sizeof name, "mc_name_text%s", kSuffix[side]);
        const FlashRef nameRef = Clip_Ref(nullptr, name);
        TextBox_AttachLine(Clip_Flash(), &nameRef, 0, 0, s.chara, &c->nameBox[side]);
        snprintf(name, sizeof name, "mc_form_text%s", kSuffix[side]);
        const FlashRef formRef = Clip_Ref(nullptr, name);
        TextBox_AttachLine(Clip_Flash(), &formRef, 0, 0, s.chara, &c->formBox[side]);
    }
}

// Ids below kPortStageBase have their names in textures; higher ones hide the clip and use its
// position to place a name drawn by the overlay or the text engine. A negative id shows no name.
void StageName(CharSel *c) {
    const s32 id = c->stageData.stage;
    const FlashRef ref = Clip_Ref(nullptr, "mc_map_name");
    if (id >= 0 && id < kPortStageBase) {
        Clip_Show(ref, true);
        // Each texture stacks four names of 512 by 64: id 6 takes texture 1 and the rows from 128
        // to 192.
        Flash_ClipSetTex(Clip_Flash(), &ref, id / 4);
        Clip_Uv(ref, 0, 64 * (id % 4), 512, 64 * (id % 4) + 64);
        return;
    }
    Clip_Show(ref, false);
    if (id < kPortStageBase) return;
    int x = 0, y = 0;
    Flash_ClipGetPos(Clip_Flash(), &ref, &x, &y);
    PortUiNameHooks *ui = Port_UiNameHooks();
    if (ui->nameReady) {
        // The 384-wide strip sits in the middle of the 512-wide name, with 64 pixels left on
        // either side.
        ui->nameX = x + 64;
        ui->nameY = y + 14;
        ui->nameW = 384;
        ui->nameH = 48;
        ui->nameIdx = id - kPortStageBase;
    } else {
        // Until the overlay reports its names ready, the text engine prints the name, centred on
        // the middle of the 512-wide strip.
        PrintName(PortStages_Name(id - kPortStageBase), x + 256, y, 64);
    }
}

void StageGrid(CharSel *c) {
    const CharSelStage &st = c->stageData;
    // The mask and the twelve chips exclude each other: a nonzero mask hides every chip.
    Clip_Show("mc_map_mask", st.mask != 0);
    for (int i = 0; i < 12; i++) {
        char name[24];
        snprintf(name, sizeof name, "mc_map_chip_%02d", i);
        Clip_Show(name, st.mask == 0);
    }
    // The music list shows the arrows even when the stages fill a single row.
    const bool arrows = c->stageRows > 1 || st.state == kCharSelMusicList;
    Clip_Show("mc_yajirusi_icon_up", arrows);
    Clip_Show("mc_yajirusi_icon_down", arrows);
}

void MusicName(CharSel *c) {
    const CharSelStage &st = c->stageData;
    // An empty list has to leave here, because the clamp below would turn a count of 0 into index
    // -1.
    if (c->bgmCount <= 0) return;
    const s32 *ids = Port_Ptr<s32>(c->bgmIds);
    // Holds the index inside the list: with 10 songs, -1 reads entry 0 and 12 reads entry 9.
    const int at = st.bgm < 0 ? 0 : st.bgm >= c->bgmCount ? c->bgmCount - 1 : st.bgm;
    const s32 id = ids[at];
    const FlashRef now = Clip_Ref(nullptr, "mc_bgm_now");
    const FlashRef off = Clip_Ref("mc_bgm_now", "mc_bgm_now_text_off"),
                   on = Clip_Ref("mc_bgm_now", "mc_bgm_now_text_on");
    if (id >= 0 && id < kPortSongBase) {
        // The off and on clips get the same picture, so the name is right whichever is lit. Eight
        // names of 32 rows share a texture: id 11 takes texture 1 and the rows from 96 to 128.
        for (const FlashRef &r : {off, on}) {
            Clip_Show(r, true);
            Flash_ClipSetTex(Clip_Flash(), &r, id / 8);
            Clip_Uv(r, 0, 32 * (id % 8), 512, 32 * (id % 8) + 32);
        }
        return;
    }
    Clip_Show(off, false);
    Clip_Show(on, false);
    if (id < kPortSongBase) return;
    int px = 0, py = 0, cx = 0, cy = 0;
    // The text clip sits inside mc_bgm_now, so the two positions are added to place the name on
    // the screen.
    Flash_ClipGetPos(Clip_Flash(), &off, &px, &py);
    Flash_ClipGetPos(Clip_Flash(), &now, &cx, &cy);
    PortUiNameHooks *ui = Port_UiNameHooks();
    if (ui->songReady) {
        ui->songX = px + cx;
        ui->songY = py + cy;
        ui->songW = 512;
        ui->songH = 32;
        ui->songLit = st.state == kCharSelMusicList;
        ui->songIdx = id - kPortSongBase;
        Port_SongDebug(st.state, ui->songIdx, px, py, cx, cy);
    } else {
        PrintName(PortSongs_Name(id - kPortSongBase), px + cx + 256, py + cy, 32);
    }
}

// The caption table of a fighter: the hero costume pack lends fighter 3's to 220 and 64.
GAddr CaptionTable(const CharSel *c, int chara) {
    // In ranked play, or when the costume check returns anything but 1, both fighters keep their
    // own tables.
    if ((chara == 220 || chara == 64) && !Port_RankedActive() && Port_KaelenCostumesReady() == 1) chara = 3;
    return MenuPack_Entry(c->costumeText, chara);
}

void Plates(CharSel *c, int side) {
    Clip_Use(&c->flash[3 + side]);
    const CharSelSide &s = c->sideData[side];
    const FlashRef arrow = Clip_Ref(nullptr, "mc_yajirusi");
    if (side == 0) Clip_Uv(arrow, 32, 0, 64, 32);
    else Clip_Uv(arrow, 0, 0, 32, 32);
    // The cursor becomes an index into a grid of seven columns, held to 0 through 164: row 23,
    // column 3 gives 164, and column 4 would give 165 and is pulled back.
    const s32 cellId = c->grid[side][(s.row * 7 + s.col) < 0 ? 0 : (s.row * 7 + s.col) > 164 ? 164 : s.row * 7 + s.col].id;
    for (int j = 1; j <= 4; j++) {
        char name[32];
        snprintf(name, sizeof name, "mc_custom_plate_%d", j);
        const FlashRef plate = Clip_Ref(nullptr, name);
        // Plates up to the side's row count are bright and the others dim: a count of 2 lights
        // plates 1 and 2 and leaves 3 and 4 at 0.3.
        Flash_ClipSetColor(Clip_Flash(), &plate, j <= c->customRows[side] ? kOne : kDim);
        const FlashRef text = Clip_Ref(name, "mc_custom_text");
        Clip_Uv(text, 0, 32 * (j - 1), 256, 32 * j);
        // On the random cell plates 2 to 4 lose their arrows; plate 1 is not touched here.
        if (j >= 2) Clip_Show(Clip_Ref(name, "mc_yajirusi"), cellId != kChrCellRandom);
    }
    KrvCostume_FixArrows(Clip_Flash());
    for (int j = 1; j <= 8; j++) {
        char name[32];
        snprintf(name, sizeof name, "mc_color_plate_%d", j);
        Clip_Show(name, false);
    }
    const FlashRef caption = Clip_Ref(nullptr, "mc_color_name_text");
    const GAddr table = CaptionTable(c, s.chara);
    if (s.colorPlate < 0 || s.colorPlate >= c->colorCount[side]) {
        // Static storage keeps the empty string's address valid after Plates returns, since the
        // clips are drawn only later in the frame.
        static const u16 kEmpty[1] = {0};
        TextBox_AttachString(Clip_Flash(), &caption, 0, 0, kEmpty, &c->costumeBox[side]);
    } else {
        // The caption keys on the box, whose text word names the table holding the line.
        c->costumeBox[side].text = table;
        const u16 *line = TextBlock_Line(table, s.colorPlate);
        // colorPlate counts from 0 but is passed counting from 1. A missing line goes in as
        // address 0.
        KrvCostume_AttachCaption(Clip_Flash(), &caption, s.chara, s.colorPlate + 1, c->colorCount[side],
                                 line ? Port_Addr(line) : 0, Port_Addr(&c->costumeBox[side]));
    }
}

void Chips(CharSel *c, int side) {
    Clip_Use(&c->flash[1 + side]);
    const CharSelSide &s = c->sideData[side];
    // Picks the label's 64 by 32 cell: bit 0 moves it right by 64 and bit 1 down by 32. Two
    // players use cell 2 on both sides, one player uses cell 0 or 1 by side, and any other count
    // uses 0 or 2.
    const int cell = c->players == 2 ? 2 : c->players == 1 ? side : side * 2;
    const s32 x = (cell & 1) * 64, y = (cell & 2) * 16;
    Clip_Uv("mc_plate_text", x, y, x + 64, y + 32);
    bool arrows = c->rows[side] >= 2 && !(s.flags & kCharSelSideForm);
    // Side 1 shows no arrows until side 0 is done, unless the player count is 1.
    if (side == 1) arrows = arrows && (c->players == 1 || c->sideData[0].state == kCharSelDone);
    Clip_Show("mc_yajirusi_icon_up", arrows);
    Clip_Show("mc_yajirusi_icon_down", arrows);
    Clip_Show("mc_chara_mask", s.mask != 0);
    for (int i = 0; i < 14; i++) {
        char name[24];
        snprintf(name, sizeof name, "mc_chara_chip_%03d", i);
        Clip_Show(name, s.mask == 0);
    }
}
}  // namespace

void CharSel_Draw() {
    CharSel *c = CharSel_Get();
    PortUiNameHooks *ui = Port_UiNameHooks();
    // Cleared before the null check, so a strip asked for in an earlier frame does not outlive the
    // screen.
    ui->nameIdx = ui->songIdx = -1;
    if (!c) return;
    Port_MenuPage(3);
    StagePictures(c);
    Faces(c);
    StageName(c);
    StageGrid(c);
    MusicName(c);
    for (int side = 0; side < 2; side++) Plates(c, side);
    for (int side = 0; side < 2; side++) Chips(c, side);
    // The portraits are set just for the five clip draws and cleared after them. Everything above
    // has to come first, as it prepares the clips that Flash_Draw then shows.
    Flash_PortPortraits(c->tex[kCharSelFaceSlot[0]], c->tex[kCharSelFaceSlot[1]]);
    for (int k = 0; k < 5; k++) {
        Port_MenuMovie(k);
        Flash_Draw(&c->flash[k]);
    }
    Port_MenuMovie(0);
    Flash_PortPortraits(0, 0);
    // Flushed after the clips and before the windows and item panels, which keeps the names above
    // the former and below the latter.
    Font_FlushAll();
    IconWin_Draw();
    ItemPanel_Draw(0);
    ItemPanel_Draw(1);
    ItemHelp_Draw(c->itemInfo);
    Port_MenuPage(0);
}
