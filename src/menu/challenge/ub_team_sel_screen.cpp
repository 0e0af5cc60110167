// The team pick screen: the single pick's steps for each member, the team slot row, the cost
// display and the closing voice.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "gfx/dma.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/challenge/ub_team_sel.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "menu/select/item_panel.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/stream.h"

// Lets the player build a team one member at a time. UbTeamSel_Run creates the record, hands
// UbScreen_Loop the hooks that work on it, and destroys it afterwards. The shared pick code
// handles the grid, form and colour steps and calls back through UbPickHooks, while SlotStep
// handles the row of team slots. A finished pick is copied from pick.entry into its slot, and
// confirming the done plate starts endStep, which UbTeamSel_UpdateEnd walks through the closing
// voice to the decision flags.
GamePtr<UbTeamSel> gUbTeamSel;

namespace {

enum : int {
    kResTex0 = 1,  // this port's choice: texture files of clips 0, 1, 3 and 2 (past the chips)
    kResCost = 3,  // 3..5 the cost textures, read with the rule only
    kResTex1 = 6,
    kResTex3 = 7,
    kResTex2 = 8,
    kResClipGrid = 11,
    kResClipPlates = 17,
    kResClipSlots = 21,
    kResItemPanel = 22,
    kResMsgWin = 23,
    kResItemHelp = 24,
    kResMsgText = 25,
    kResSubtitles = 26,
    kResChips = 27,
    kResNames = 28,
    kResForms = 29,
    kResGrid = 30,
    kResClipMain = 31,
    kResBg = 32,
};
constexpr int kChipSlot = 0, kChipKeepSlot = 7;  // tex2: the row chips, then the previous row
constexpr int kTeamSlot[kUbTeamMax] = {0, 1, 2, 3, 4};  // tex1
// The last tex0 slot belongs to the portrait loader; the archive fills the slots before it.
constexpr int kFaceSlot = kUbTeamTex0 - 1;
constexpr int kGuideA = 1, kGuideB = 2;
constexpr int kMenuPage = 24;
constexpr s32 kGreetLine = 54, kCloseLine = 55;
constexpr s32 kFaceFile = 1820, kFaceFileBytes = 92160, kFaceResBytes = 133120;
constexpr f32 kAlphaStep = F32(0x3D99999A);  // 0.075 a frame
constexpr f32 kAlphaOne = F32(0x3F800000), kAlphaZero = F32(0x00000000), kDim = F32(0x3ECCCCCD);  // 0.4

UbTeamSel *T() { return gUbTeamSel.get(); }
const UbScreenNeighbours &N() { return Ub_Sn(); }

// The special cells from kChrCellRandom to kChrCellFiller lie inside the table's range but have no
// portrait or name to look up.
bool Fighter(s32 id) { return id >= 0 && id < kChrTblRows && !(id >= kChrCellRandom && id <= kChrCellFiller); }

// The face loader's file steps.
bool sRequested;
void RealCancel() { File_CancelRequests(); }
// The file id is 1820 plus the fighter, so fighter 12 reads file 1832. A file that is empty or
// larger than the buffer is not requested; sRequested then stays false and the later steps treat
// the portrait as absent.
void RealRequest(s32 chara) {
    UbTeamSel *t = T();
    const int id = kFaceFile + chara;
    const int size = Fighter(chara) ? File_GetSize(id) : -1;
    sRequested = size > 0 && size <= kFaceFileBytes && File_Request(id, t->faceFile, kFaceFileBytes);
}
// With nothing requested the loader counts as finished, so a missing file cannot hold up the
// screen.
int RealIdle() { return !sRequested || File_UpdateRequests(); }
void RealUnpack() {
    UbTeamSel *t = T();
    // Without a request the buffer may still hold an earlier fighter, so it is not unpacked and
    // the slot becomes empty.
    const GAddr pic = sRequested ? CharSel_UnpackPicture(t->faceFile, kFaceFileBytes, t->faceRes, kFaceResBytes) : 0;
    t->tex0[kFaceSlot] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
void RealDrop() { T()->tex0[kFaceSlot] = 0; }
const UbPortraitNeighbours kRealFace = {RealCancel, RealRequest, RealIdle, RealUnpack, RealDrop};
// For tests: no file is touched and the loader reports idle at once.
const UbPortraitNeighbours kNoFiles = {[] {}, [](s32) {}, [] { return 1; }, [] {}, [] {}};
UbPortraitNeighbours sFace = kRealFace;

GAddr ChipPicture(const UbTeamSel *t, s32 id) {
    // Chip files are stored one past the fighter id, so id 0 uses file 1. Ids above
    // kUbTeamClosedChip have no chip.
    if (!t->chips || id < 0 || id > kUbTeamClosedChip) return 0;
    const GAddr file = MenuPack_TexFile(t->chips, id + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

void BindRow(UbTeamSel *t, const s32 *ids) {
    for (int i = 0; i < kChrGridCols; i++) {
        // The row on show is saved as the previous row before it is overwritten, because the grid
        // clip draws both. Swapping these steps would show the new row twice.
        t->pick.prevRowChara[i] = t->pick.rowChara[i];
        t->tex2[kChipKeepSlot + i] = t->tex2[kChipSlot + i];
        t->pick.rowChara[i] = ids[i];
        t->tex2[kChipSlot + i] = ChipPicture(t, ids[i]);
    }
}

// The portrait shows member cur (member 0 on the done plate).
void FaceOfMember() {
    UbTeamSel *t = T();
    const s32 i = t->state.cur == kUbTeamDone ? 0 : t->state.cur;
    // An index outside the team gives no fighter, and UbTeamSel_RequestFace then hides the
    // portrait.
    t->state.chara = i >= 0 && i < kUbTeamMax ? t->state.team.member[i].chara : kUbTeamNoChara;
    UbTeamSel_RequestFace();
}

void SlotPlate(const char *label) { UbTeamSel_ClipGoto(&T()->flash[1], kUbStepSlots, label); }

// Hooks of the shared input steps.
void HRowGrid(void *) { UbTeamSel_SetChips(); }
void HRowForms(void *) { UbTeamSel_SetFormChips(); }
void HImage(void *) {
    UbTeamSel *t = T();
    t->state.chara = t->pick.image;
    UbTeamSel_RequestFace();
}
s32 HGridConfirm(void *, s32 chara, s32 hasForms) { return UbTeamSel_GridConfirm(chara, hasForms); }
s32 HFormConfirm(void *, s32 chara) { return UbTeamSel_FormConfirm(chara); }
void HGridBack(void *) {
    UbTeamSel *t = T();
    // With no member yet there is no slot row to return to, so back leaves the whole screen with
    // result 0.
    if (t->state.memberCount <= 0) {
        t->result = 0;
        // The fade starts here, so kUbFlagLeaving stays clear and the loop does not call LDecided;
        // the stored team is not overwritten.
        t->flags |= kUbFlagDecided;
        N().fadeOut();
        N().playSe(1, kUbSeBack);
        return;
    }
    // The member keeps what it was before the edit (the edit worked on a copy).
    N().gotoLabel(&t->flash[2], "fl_out");
    N().gotoLabel(&t->flash[1], "fl_in");
    t->pick.flags &= ~kUbPickForm;
    FaceOfMember();
    // The sum was taken without the edited member when the grid opened, so it has to be counted in
    // again.
    UbTeamSel_SumCost(0);
    t->pick.step = kUbStepSlots;
    N().playSe(1, kUbSeBack);
}
void HColorDone(void *) {
    UbTeamSel *t = T();
    UbTeamState &st = t->state;
    N().gotoLabel(&t->flash[2], "fl_out");
    N().gotoLabel(&t->flash[1], "fl_in");
    const s32 slot = st.cur;
    if (slot >= 0 && slot < kUbTeamMax) st.team.member[slot] = t->pick.entry;
    // The cursor equals the count when a new member was added. With two members and the cursor on
    // 2 the count becomes 3 and the cursor 3, or the done plate if the team holds three. Replacing
    // an existing member leaves both alone.
    if (st.cur == st.memberCount) {
        st.memberCount++;
        st.cur = st.memberCount;
        if (st.cur >= t->rule.teamMax) st.cur = kUbTeamDone;
    }
    // Runs after the count has grown, so the new member gets its chip and is part of the cost.
    UbTeamSel_SetTeamTex();
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeTeamMember, static_cast<int>(slot), static_cast<int>(t->pick.entry.chara),
                  static_cast<int>(st.cost), static_cast<int>(t->rule.max));
    // The cursor may have moved above, so this lights the plate of the next slot.
    SlotPlate("fl_on_start");
    FaceOfMember();
    t->pick.flags &= ~kUbPickForm;
    t->flags &= ~kUbTeamGreeted;
    t->pick.step = kUbStepSlots;
}

UbPickHooks Hooks(UbTeamSel *t) {
    // The initialiser is positional: its order must match the fields of UbPickHooks. Clip 2 is the
    // grid and clip 3 the plates.
    return {nullptr, &t->flash[2], &t->flash[3], t->grid, t->gridCount, t->rows, HRowGrid, HRowForms, HImage,
            HGridConfirm, HFormConfirm, HGridBack, HColorDone};
}

// Opens the grid on the member of slot cur.
void EditSlot(UbTeamSel *t) {
    UbTeamState &st = t->state;
    // The pick works on a copy of the slot. The cursor must be a real slot here, which SlotStep
    // ensures by handling the done plate before it calls this.
    t->pick.entry = st.team.member[st.cur];
    t->pick.flags &= ~kUbPickForm;
    UbTeamSel_SetChips();
    // The fighter under the cursor is looked up again, and HImage then passes it to the portrait.
    t->pick.image = UbPick_Chara(&t->pick);
    HImage(nullptr);
    t->pick.step = kUbStepGrid;
}

void SlotStep(UbTeamSel *t, u32 pressed, u32 repeat) {
    UbTeamState &st = t->state;
    if (repeat & (kUbLeft | kUbRight)) {
        // SlotPlate names the clip from the cursor, so the old plate goes off before the move and
        // the new one on after it.
        SlotPlate("fl_off_start");
        if (repeat & kUbLeft) UbTeamSel_SlotLeft();
        else UbTeamSel_SlotRight();
        SlotPlate("fl_on_start");
        FaceOfMember();
        N().playSe(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        if (st.cur == kUbTeamDone) {
            // An empty team cannot be confirmed.
            if (st.memberCount < 1) {
                N().playSe(1, kUbSeRefused);
                return;
            }
            N().gotoLabel(&t->flash[1], "fl_out");
            SlotPlate("fl_ok");
            // From here LPending holds input back and UbTeamSel_UpdateEnd takes over.
            t->endStep = 1;
            N().playSe(1, kUbSeConfirm);
            return;
        }
        // Takes the edited member out of the sum. With a limit of 10 and others costing 6, a
        // replacement may cost up to 4.
        UbTeamSel_SumCost(1);
        N().gotoLabel(&t->flash[1], "fl_out");
        N().gotoLabel(&t->flash[2], "fl_in");
        SlotPlate("fl_ok");
        EditSlot(t);
        N().playSe(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        // Taking back the sole member reopens the grid instead of leaving an empty row. Its slot
        // data is kept, so the grid opens on the same fighter while the count and cost are already
        // zero.
        if (st.memberCount == 1) {
            N().gotoLabel(&t->flash[1], "fl_out");
            N().gotoLabel(&t->flash[2], "fl_in");
            st.cur = 0;
            st.memberCount = 0;
            UbTeamSel_SumCost(0);
            EditSlot(t);
        } else if (st.memberCount > 1) {
            // On the done plate back removes the last member and the cursor stays where it is.
            if (st.cur == kUbTeamDone) {
                UbTeamSel_RemoveMember(st.memberCount - 1);
            } else if (st.cur >= st.memberCount) {
                UbTeamSel_RemoveMember(st.memberCount - 1);
                // The cursor follows to the slot that is about to become free: with three members
                // and the cursor on 3, slot 2 is cleared and the cursor goes to 2.
                st.cur = st.memberCount - 1;
            } else {
                UbTeamSel_RemoveMember(st.cur);
            }
            // Lowered after UbTeamSel_RemoveMember, which needs the old count to close the gap.
            st.memberCount--;
            FaceOfMember();
        }
        // Refreshes the chips and the cost after either kind of removal.
        UbTeamSel_SetTeamTex();
        N().playSe(1, kUbSeBack);
    }
}

void Say(UbTeamSel *t, s32 line) {
    t->voiceLine = line;
    t->talker = 0;
    N().voice(t->subtitles, line);
}

// Screen loop hooks.
void LUpdate(void *) { UbTeamSel_Update(); }
void LVoice(void *) { UbTeamSel_UpdateEnd(); }
void LDraw(void *) { UbTeamSel_Draw(); }
void LInput(void *) { UbTeamSel_Input(&T()->result); }
// Keeps the loop from calling LInput while the closing voice runs; UbTeamSel_UpdateEnd reads the
// pad itself.
bool LPending(void *) { return T()->endStep != 0; }
void LDecided(void *) {
    UbMember *team = Ub_Team();
    // Copies all member slots, the empty ones included, so the target must have room for the full
    // array. A cancelled pick changes nothing.
    if (team && T()->result) std::memcpy(team, T()->state.team.member, sizeof T()->state.team.member);
}
// UbTeamSel_Term frees the portrait buffers, so the screen may not close while a read could still
// be writing to them.
bool LMayLeave(void *) { return UbPortrait_Idle(&T()->portrait); }

// A 32 x 32 digit cell of the cost sheet.
void Digit(const char *name, s32 d) {
    const s32 v = d < 0 ? 0 : d;
    // The sheet holds four digits per row: 6 cuts u 64 to 96 and v 32 to 64.
    Clip_Uv(name, (v % 4) * 32, (v / 4) * 32, (v % 4) * 32 + 32, (v / 4) * 32 + 32);
}

// Common set-up of the record over a grid (Init and the tests).
void Begin(UbTeamSel *t) {
    const UbProgress *u = Ub_Progress();
    t->rule = UbTeamSel_Rule(u ? u->dpRule : 0, Ub_TeamSize());
    if (t->rule.on) t->flags |= kUbTeamRuleOn;
    UbTeamSel_Use(&t->state, &t->rule);
    // A partly filled last row counts as a full one.
    t->rows = t->gridCount / kChrGridCols + (t->gridCount % kChrGridCols ? 1 : 0);
    t->pick.customCount = kUbCustomSets;
    UbMember *team = Ub_Team();
    for (int i = 0; i < kUbTeamMax; i++) {
        UbMember &m = t->state.team.member[i];
        m = team ? team[i] : UbMember{};
        // A member that UbPick_ClearStale clears for this grid is blanked in the stored team as
        // well.
        if (UbPick_ClearStale(&m, t->grid, t->gridCount) && team) team[i] = UbMember{};
    }
    t->state.cur = 0;
    // The grid opens on the first stored member, so its entry is copied before the loop below
    // empties the fighters.
    t->pick.entry = t->state.team.member[0];
    UbTeamSel_SetChips();
    t->pick.image = UbPick_Chara(&t->pick);
    // UbTeamSel_Init reads this to load the first portrait.
    t->state.chara = t->pick.image;
    // The team starts empty; the members' cells stay as cursor positions.
    for (UbMember &m : t->state.team.member) m.chara = kUbTeamNoChara;
    t->state.memberCount = 0;
    t->pick.step = kUbStepGrid;
}

}  // namespace

// Returns 1 with the screen ready to run. Failures after the allocation go through UbTeamSel_Term,
// so the caller has nothing to release.
int UbTeamSel_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(UbTeamSel), 32, 0, kHeapAny);
    if (!a) return 0;
    // UbTeamSel_Term tells by zero fields what was never created, so the record is cleared before
    // anything else is done with it.
    std::memset(Port_Ptr<UbTeamSel>(a), 0, sizeof(UbTeamSel));
    gUbTeamSel = GamePtr<UbTeamSel>{a};
    UbTeamSel *t = T();
    t->result = 1;
    t->voiceLine = -1;
    t->faceAlpha = kAlphaZero;
    t->res = UbSection_Unpack(section, &t->pack);
    const GAddr f0 = MenuPack_TexFile(t->res, kResTex0), f1 = MenuPack_TexFile(t->res, kResTex1),
                f2 = MenuPack_TexFile(t->res, kResTex2), f3 = MenuPack_TexFile(t->res, kResTex3);
    for (int k = 0; k < kFaceSlot; k++) t->tex0[k] = MenuPack_TexEntry(f0, k);
    // The first kUbTeamMax slots are the team's chips, set by UbTeamSel_SetTeamTex; archive
    // entries fill the slots after them, counting from 0.
    for (int k = kUbTeamMax; k < kUbTeamTex1; k++) t->tex1[k] = MenuPack_TexEntry(f1, k - kUbTeamMax);
    // The current and previous chip rows come first here, so entry 0 of the file goes to slot 2 *
    // kChrGridCols.
    for (int k = 2 * kChrGridCols; k < kUbTeamTex2; k++) t->tex2[k] = MenuPack_TexEntry(f2, k - 2 * kChrGridCols);
    for (int k = 0; k < kUbTeamTex3; k++) t->tex3[k] = MenuPack_TexEntry(f3, k);
    t->bg = MenuPack_TexFile(t->res, kResBg);
    t->chips = MenuPack_Entry(t->res, kResChips);
    t->nameText = MenuPack_Entry(t->res, kResNames);
    t->formText = MenuPack_Entry(t->res, kResForms);
    t->msgText = MenuPack_Entry(t->res, kResMsgText);
    t->subtitles = MenuPack_Entry(t->res, kResSubtitles);

    const GAddr gridSrc = MenuPack_Entry(t->res, kResGrid);
    static ChrGridCell source[kUbGridCells];
    // A missing or unreadable grid leaves gridCount at 0, which the check below reports as a data
    // fault.
    const s32 n = gridSrc ? UbGrid_Read(Port_Ptr<u8>(gridSrc), MenuPack_BytesFrom(gridSrc), source) : 0;
    if (n > 0) ChrGrid_Build(&t->gridCount, t->grid, n, source, nullptr, nullptr);

    // Both arrays follow the order of flash[]: main, slots, grid, plates. A change to one must be
    // made in the other and wherever flash[] is indexed by number.
    const int clipEntry[4] = {kResClipMain, kResClipSlots, kResClipGrid, kResClipPlates};
    GAddr *clipTex[4] = {t->tex0, t->tex1, t->tex2, t->tex3};
    bool clips = true;
    for (int k = 0; k < 4; k++) {
        const GAddr clip = MenuPack_Entry(t->res, clipEntry[k]);
        if (clip) Flash_Create(&t->flash[k], clip, Port_Addr(clipTex[k]));
        // One missing clip fails the screen, but the loop goes on; UbTeamSel_Term destroys those
        // that have a root.
        clips = clips && clip && t->flash[k].root;
    }
    if (!clips || t->gridCount <= 0 || !t->msgText) {
        Ub_DataFault("team pick", section);
        UbTeamSel_Term();
        return 0;
    }
    for (Flash &f : t->flash) Flash_Play(&f, 1);
    Begin(t);
    // The cost sheets are looked up just for a limited team; UbTeamSel_Draw shows no cost
    // otherwise.
    if (t->rule.on)
        for (int k = 0; k < 3; k++) t->costTex[k] = MenuPack_TexFile(t->res, kResCost + k);
    // Needs the count and rule that Begin has set, since they decide which slots look empty and
    // which closed.
    UbTeamSel_SetTeamTex();

    t->faceFile = Heap_Alloc(kFaceFileBytes, 64, 0, kHeapAny);
    t->faceRes = Heap_Alloc(kFaceResBytes, 64, 0, kHeapAny);
    // The first portrait is read at once.
    const int id = kFaceFile + t->state.chara;
    // Same limits as RealRequest: a marker cell or an oversized file leaves the portrait out.
    const int size = Fighter(t->state.chara) ? File_GetSize(id) : -1;
    sRequested = size > 0 && size <= kFaceFileBytes && File_LoadSync(id, t->faceFile, kFaceFileBytes);
    // With the test table in place the picture is not unpacked.
    if (sFace.unpack == RealUnpack) RealUnpack();
    // Puts the loader record in the state of a finished load, matching the read that was just
    // made.
    t->portrait.chara = t->state.chara;
    t->portrait.flags = kUbPortraitLoaded;
    t->portrait.state = kUbLoadIdle;

    UbGuides_Init(&t->guides);
    ItemPanel_Init(MenuPack_Entry(t->res, kResItemPanel), 0);
    MsgWin_Init(MenuPack_Entry(t->res, kResMsgWin), t->msgText, 1);
    MsgWin_Open();
    ItemHelp_Init(MenuPack_Entry(t->res, kResItemHelp));
    TextBox_Init(&t->box[0], t->nameText, 1);
    TextBox_Init(&t->box[1], t->formText, 3);
    return 1;
}

// Does nothing without a record, and also serves as the clean-up for a failed UbTeamSel_Init.
void UbTeamSel_Term() {
    UbTeamSel *t = T();
    if (!t) return;
    if (t->flash[0].root && t->flash[1].root && t->flash[2].root && t->flash[3].root) {
        ItemHelp_Term();
        MsgWin_Term();
        ItemPanel_Term(0);
    }
    // The flashes go before the unpacked section that holds their clips and textures.
    for (Flash &f : t->flash)
        if (f.root) Flash_Destroy(&f);
    if (t->faceRes) Heap_Free(t->faceRes);
    if (t->faceFile) Heap_Free(t->faceFile);
    if (t->res) Heap_Free(t->res);
    Heap_Free(Port_Addr(t));
    gUbTeamSel = GamePtr<UbTeamSel>();
    // The rule code still points at the state inside the freed record, so that pointer is dropped
    // too.
    UbTeamSel_Use(nullptr, nullptr);
}

void UbTeamSel_SetChips() {
    UbTeamSel *t = T();
    s32 ids[kChrGridCols];
    UbPick_RowChips(&t->pick, t->grid, t->gridCount, ids);
    BindRow(t, ids);
}

void UbTeamSel_SetFormChips() {
    UbTeamSel *t = T();
    s32 ids[kChrGridCols];
    UbPick_FormChips(&t->pick, t->grid, t->gridCount, ids);
    BindRow(t, ids);
}

void UbTeamSel_SetTeamTex() {
    UbTeamSel *t = T();
    UbTeamSel_SumCost(0);
    for (int i = 0; i < kUbTeamMax; i++) {
        GAddr chip = 0;
        // With room for three and one member, slot 0 shows the member's chip, slots 1 and 2 stay
        // empty, and slots 3 and 4 show the closed chip.
        if (i < t->state.memberCount) chip = ChipPicture(t, t->state.team.member[i].chara);
        else if (i >= t->rule.teamMax) chip = ChipPicture(t, kUbTeamClosedChip);
        t->tex1[kTeamSlot[i]] = chip;
    }
}

void UbTeamSel_ClipGoto(Flash *clip, s32 kind, const char *label) {
    UbTeamSel *t = T();
    // The slot row has clip names of its own, such as mc_team_2 or mc_menu_plate; other kinds go
    // to the shared pick code.
    if (kind != kUbStepSlots) return UbPick_ClipGoto(&t->pick, clip, kind, label);
    char name[32];
    if (t->state.cur == kUbTeamDone) std::snprintf(name, sizeof name, "mc_menu_plate");
    else std::snprintf(name, sizeof name, "mc_team_%d", static_cast<int>(t->state.cur));
    N().clipGoto(clip, name, label);
}

void UbTeamSel_RequestFace() {
    UbTeamSel *t = T();
    t->portrait.chara = t->state.chara;
    // Without a fighter the flag makes UbTeamSel_Update keep the portrait invisible, even if an
    // earlier load is still marked as done.
    if (t->state.chara < 0) t->pick.flags |= kUbPickNoFace;
    else t->pick.flags &= ~kUbPickNoFace;
    UbPortrait_Change(&t->portrait);
}

void UbTeamSel_UpdateFaceLoad() { UbPortrait_Step(&T()->portrait, &sFace); }

void UbTeamSel_Update() {
    UbTeamSel *t = T();
    // The loader runs first, so the fade below works with this frame's load state.
    UbTeamSel_UpdateFaceLoad();
    for (Flash &f : t->flash) Flash_Advance(&f);
    ItemPanel_Update(0);
    if (t->flash[2].trig & 0x1) t->pick.rowAnim = 0;
    // The greeting waits for the ready flag, which the loop sets once the fade-in is done and the
    // main clip takes input.
    if ((t->flags & kUbFlagReady) && !(t->flags & kUbTeamGreeted) && t->voiceLine == -1) {
        t->flags |= kUbTeamGreeted;
        Say(t, kGreetLine);
    }
    const bool shown = (t->portrait.flags & kUbPortraitLoaded) && !(t->pick.flags & kUbPickNoFace);
    if (shown) {
        // At 0.075 a frame the portrait is fully visible after 14 frames: 13 steps give 0.975 and
        // the next is capped at 1. Hiding has no fade and takes effect at once.
        t->faceAlpha += kAlphaStep;
        if (t->faceAlpha > kAlphaOne) t->faceAlpha = kAlphaOne;
    } else {
        t->faceAlpha = kAlphaZero;
    }
}

// Runs one step per frame: 1 starts the closing line, 2 waits for its end or a confirm, 3 sets the
// decision. Step 0 is idle.
void UbTeamSel_UpdateEnd() {
    UbTeamSel *t = T();
    switch (t->endStep) {
    case 1:
        Say(t, kCloseLine);
        t->endStep = 2;
        break;
    case 2:
        // A confirm cuts the voice short and moves on without waiting for its end.
        if (gPad[0].gamePressed & kUbConfirm) {
            N().playSe(1, kUbSeConfirm);
            N().voiceStop();
            t->endStep = 3;
        } else if (N().voiceStat() == kUbVoiceEnded) {
            t->endStep = 3;
        }
        break;
    case 3:
        // Set together, these stop UbTeamSel_Input and let the loop count down the timer before
        // the fade and LDecided.
        t->flags |= kUbFlagDecided | kUbFlagLeaving | kUbTeamDecided;
        t->timer = kUbDecideFrames;
        // LPending no longer blocks input from here on, but the flags set above do.
        t->endStep = 0;
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeTeamChose, static_cast<int>(t->state.memberCount));
        break;
    default: break;
    }
}

void UbTeamSel_Input(s32 *) {
    UbTeamSel *t = T();
    // Nothing is accepted until the main clip takes input, nor after a decision.
    if (!t || !(t->flash[0].flags & kFlashInput) || (t->flags & kUbFlagDecided)) return;
    // The first accepted call lights the grid cursor and drops whatever was pressed in that frame.
    if (!(t->flags & kUbFlagFirstInput)) {
        t->flags |= kUbFlagFirstInput;
        UbTeamSel_ClipGoto(&t->flash[2], kUbClipChip, "fl_on_start");
        return;
    }
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    // The slot row belongs to this screen; the remaining steps go to the shared pick code with
    // this screen's hooks.
    if (t->pick.step == kUbStepSlots) return SlotStep(t, pressed, repeat);
    const UbPickHooks h = Hooks(t);
    UbPick_Input(&t->pick, &h, pressed, repeat);
}

void UbTeamSel_Draw() {
    UbTeamSel *t = T();
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (t->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg), 0, 0, 128);
    Port_MenuFill(0);
    Flash *main = &t->flash[0], *slots = &t->flash[1], *grid = &t->flash[2], *plates = &t->flash[3];
    UbGuides_Draw(main, &t->guides, 0, kGuideA, t->talker == 0);
    UbGuides_Draw(main, &t->guides, 1, kGuideB, t->talker == 1);
    Clip_Use(main);
    Clip_Alpha("mc_single_chara_l", t->faceAlpha);
    // Marker cells have no line in the name and form texts, so no text is attached for them.
    if (Fighter(t->state.chara)) {
        Clip_Use(main);
        const FlashRef name = Clip_Ref(nullptr, "mc_name_text_l"), form = Clip_Ref(nullptr, "mc_form_text_l");
        TextBox_AttachLine(main, &name, 0, 0, t->state.chara, &t->box[0]);
        TextBox_AttachLine(main, &form, 0, 0, t->state.chara, &t->box[1]);
    }
    if (t->rule.on) {
        Clip_Use(main);
        const s32 lv = t->rule.level;
        // The limits are cut from cells of 64 by 32, two per row: level 2 uses u 0 to 64 and v 32
        // to 64.
        Clip_Uv("mc_dp_max_l", (lv % 2) * 64, (lv / 2) * 32, (lv % 2) * 64 + 64, (lv / 2) * 32 + 32);
        // Clip 0 is the tens digit and clip 1 the ones, so a cost of 14 shows 1 and 4.
        Digit("mc_dp_total_l_0", t->state.cost / 10 % 10);
        Digit("mc_dp_total_l_1", t->state.cost % 10);
    }
    // Chips that would break the limit or repeat a member are dimmed.
    Clip_Use(grid);
    for (int i = 0; i < 2 * kChrGridCols; i++) {
        // The first kChrGridCols chips are the current row and the next kChrGridCols the previous
        // one, the same order BindRow uses for the textures.
        const s32 id = i < kChrGridCols ? t->pick.rowChara[i] : t->pick.prevRowChara[i - kChrGridCols];
        char chip[32], cost[32];
        std::snprintf(chip, sizeof chip, "mc_chara_%03d", i);
        std::snprintf(cost, sizeof cost, "mc_dp_num_%03d", i);
        const bool marker = id < 0 || id >= kUbTeamMarkerFrom;
        // Markers are not dimmed, and their ids are kept out of the cost and family tables.
        const bool refused = !marker && ((t->rule.on && !UbTeamSel_FitsDp(id)) || !UbTeamSel_IsCharaFree(id));
        Clip_Color(chip, refused ? kDim : kAlphaOne);
        Clip_Show(cost, t->rule.on && !marker);
        if (t->rule.on && !marker) Digit(cost, ChrTbl_GetCost(id));
    }
    Clip_Use(slots);
    for (int i = 0; i < kUbTeamMax; i++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_team_plate_%d", i);
        // Each slot cuts its own cell of 64 by 72, four to a row: slot 4 uses u 0 to 64 and v 72
        // to 144.
        Clip_Uv(plate, 64 * (i % 4), 72 * (i / 4), 64 * (i % 4) + 64, 72 * (i / 4) + 72);
    }
    UbPick_DrawPlates(plates, kUbCustomSets, t->pick.entry.color, t->pick.colorCount);
    UbPick_DrawTail(t->flash, static_cast<int>(std::size(t->flash)), t->tex0[kFaceSlot], t->voiceLine, t->pick.helpItem);
}

// Returns 1 for an accepted team and 0 when the player backed out or the data failed to load.
int UbTeamSel_Run(int section) {
    const int track = PortSongs_SelectorTrack(nullptr, 0);
    Bgm_Play(Bgm_FileOf(track));
    if (!UbTeamSel_Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengePickOpened, "team");
    UbTeamSel *t = T();
    const UbScreenHooks h = {nullptr, LUpdate, LVoice, LDraw, LInput, LPending, LDecided, LMayLeave,
                             &t->flash[0], &t->flags, &t->timer};
    UbScreen_Loop(&h);
    // The result and the member count are read before UbTeamSel_Term frees the record they live
    // in.
    const int r = T()->result;
    if (r)
        if (UbProgress *u = Ub_Progress()) u->teamSize = T()->state.memberCount;
    UbTeamSel_Term();
    Dma_ResetBuffers();
    return r;
}

// Builds the record over a given grid without an archive, so the rules and input steps can run in
// a test.
void UbTeamSel_UseForTest(const ChrGridCell *grid, s32 count) {
    const GAddr a = Heap_Alloc(sizeof(UbTeamSel), 32, 0, kHeapAny);
    std::memset(Port_Ptr<UbTeamSel>(a), 0, sizeof(UbTeamSel));
    gUbTeamSel = GamePtr<UbTeamSel>{a};
    UbTeamSel *t = T();
    t->result = 1;
    t->voiceLine = -1;
    // The count is limited to the room in the record before the cells are copied.
    t->gridCount = count < 0 ? 0 : (count > kSoloGridRoom ? kSoloGridRoom : count);
    std::memcpy(t->grid, grid, t->gridCount * sizeof(ChrGridCell));
    // The first input frame is marked as done and the main clip as taking input, so the first test
    // press already counts.
    t->flags |= kUbFlagFirstInput;
    t->flash[0].flags = kFlashInput;
    sFace = kNoFiles;
    Begin(t);
    t->portrait.state = kUbLoadIdle;
}

void UbTeamSel_ResetForTest() {
    gUbTeamSel = GamePtr<UbTeamSel>();
    // Brings back the real file steps that UbTeamSel_UseForTest replaced.
    sFace = kRealFace;
    UbTeamSel_Use(nullptr, nullptr);
}
