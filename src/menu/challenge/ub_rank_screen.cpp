// The ranking ladder screen: its own data file, the two portraits of a challenge, the rows, the
// versus and fight-start clips, and the frame loop over the ladder's rules.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_grid.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/text_box.h"
#include "menu/select/char_sel.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

constexpr s32 kRankFileOffset = 27;  // from the menus' base file
// Resource entries of the ranking file.
enum : int {
    kResLadder = 1,
    kResIconTex = 2,
    kResLadderTex = 3,  // this port's choice: the ladder clip's textures
    kResBg = 4,
    kResVersusTex = 5,  // this port's choice: the versus and fight-start clips' textures
    kResChips = 6,
    kResIconWin = 7,
    // Init reads kUbRankTables consecutive entries from here and hands them to UbRankData_Read in
    // this order.
    kResTables = 8,  // 8..13: rules, intruders, foes, intruder foes, stages, music
    kResText = 14,
    kResVersus = 15,
    kResStart = 16,
    kResSubtitles = 18,
};
constexpr int kTexSlots = 20;
// These index Screen::tex, which Row rewrites on each draw. Slot 14 is left out, as that entry
// holds the player's own chip.
constexpr int kChipSlot[kUbRankRows + 1] = {13, 15, 16, 17, 18, 19};  // rows 0..4, then the row scrolling in
constexpr int kPlayerChipEntry = 14;                                  // of the ladder's texture file
constexpr int kVsUpperSlot = 0, kVsLowerSlot = 1;                     // face slots of the versus clip
constexpr int kMenuPage = 26;
constexpr int kGuide = 1;
constexpr int kVersusX = 197;
constexpr int kPortraitFile = 1820;  // + fighter id
// The first size is both the buffer for a portrait file and the limit RealRequest checks before
// loading; the second is the buffer the picture is unpacked into.
constexpr u32 kPortraitFileBytes = 92160, kPortraitResBytes = 133120;

constexpr UbScriptRow kScript[] = {{1, 74, 0, kUbScriptEnd}, {2, 75, 0, kUbScriptEnd}, {3, 76, 0, kUbScriptEnd},
                                   {4, 80, 0, kUbScriptEnd}, {5, 81, 0, kUbScriptEnd}, {6, 53, 0, kUbScriptEnd}};

// Term releases res, the clips and the faceFile and faceRes buffers; the other addresses are
// looked up in those blocks and are never freed on their own. Init and Term clear the whole struct
// with memset, so its members must stay plain data for which all zero bytes are a valid empty
// state.
struct Screen {
    GAddr res, text, subtitles, bg, chips, playerChip;
    s32 chipCount;
    GAddr tex[kTexSlots];
    GAddr vsTex[kTexSlots];
    Flash flash[3];  // ladder, versus, fight start
    GAddr faceFile[kUbRankFaces], faceRes[kUbRankFaces], face[kUbRankFaces];
    bool requested[kUbRankFaces];
    UbVoice voice;
    UbGuides guides;
    s32 talker;
    TextBox box[kUbRankRows + 1];
    bool windows;  // the icon window is open
};
Screen sS;

Flash *Ladder() { return &sS.flash[0]; }
Flash *Versus() { return &sS.flash[1]; }
Flash *Start() { return &sS.flash[2]; }

// The ids from kChrCellRandom to kChrCellFiller lie inside the table's range but have no portrait
// to load, so both ends are excluded.
bool Fighter(s32 id) { return id >= 0 && id < kChrTblRows && !(id >= kChrCellRandom && id <= kChrCellFiller); }

// The portrait loader's file steps.
void RealCancel() { File_CancelRequests(); }
// A slot counts as requested only if the file has a size, fits the buffer and the request was
// accepted. An id that is no fighter gets size -1 and fails the first test, before the cast to
// unsigned.
int RealRequest(int slot, s32 chara) {
    const int id = kPortraitFile + chara;
    const int size = Fighter(chara) ? File_GetSize(id) : -1;
    sS.requested[slot] = size > 0 && static_cast<u32>(size) <= kPortraitFileBytes &&
                         File_Request(id, sS.faceFile[slot], kPortraitFileBytes);
    return sS.requested[slot] ? 1 : 0;
}
int RealIdle() { return File_UpdateRequests(); }
// A slot without an accepted request gets face 0 and its file buffer is not read, since it may
// still hold the portrait of an earlier challenge.
void RealUnpack(int slot) {
    const GAddr pic = sS.requested[slot] ? CharSel_UnpackPicture(sS.faceFile[slot], kPortraitFileBytes,
                                                                 sS.faceRes[slot], kPortraitResBytes)
                                         : 0;
    sS.face[slot] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
// Only the picture addresses are dropped; the buffers stay allocated for the next challenge until
// Term.
void RealDrop() {
    for (GAddr &f : sS.face) f = 0;
}
const UbRankFaceNeighbours kFaces = {RealCancel, RealRequest, RealIdle, RealUnpack, RealDrop};

// The player's place counted from 0 and kept within the ladder, so it can be compared with row
// places directly. Without a save the player stands on the last place.
s32 Place() {
    const UbSave *s = UbSave_Get();
    if (!s) return kUbRankPlaces - 1;
    return s->place < 0 ? 0 : (s->place >= kUbRankPlaces ? kUbRankPlaces - 1 : s->place);
}

// Without progress data this is -1, which is below any result of Place, so Draw then puts the foe
// in the upper slot.
s32 Course() {
    const UbProgress *u = Ub_Progress();
    return u ? u->course : -1;
}

// Picture files are numbered from 1 here: character 0 uses entry 1. Ids outside 0..chipCount - 1
// yield 0, meaning no texture.
GAddr Chip(s32 chara) {
    if (!sS.chips || chara < 0 || chara >= sS.chipCount) return 0;
    const GAddr file = MenuPack_TexFile(sS.chips, chara + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

// Bytes of resource entry `k`: up to the next entry when that follows it.
u32 EntryBytes(GAddr res, int k) {
    const GAddr e = MenuPack_Entry(res, k), next = MenuPack_Entry(res, k + 1);
    if (!e) return 0;
    // A missing next entry is 0 and so never greater than e; that case and an entry stored earlier
    // in the file both fall back to MenuPack_BytesFrom.
    return next > e ? next - e : MenuPack_BytesFrom(e);
}

// Writes the digits from the lowest up, each as a cell 16 wide and 32 high. For value 27 and count
// 3, clip 0 shows 7 (u 112 to 128), clip 1 shows 2 and clip 2 shows 0, so leading zeros are drawn.
void Digits(const char *parent, const char *fmt, int count, s32 value) {
    for (int d = 0; d < count; d++) {
        char name[32];
        std::snprintf(name, sizeof name, fmt, d);
        const s32 digit = value % 10;
        value /= 10;
        Clip_Uv(Clip_Ref(parent, name), digit * 16, 0, digit * 16 + 16, 32);
    }
}

// One ladder row: its place number, chip, name and record figure.
void Row(int row, s32 place) {
    char plate[32];
    std::snprintf(plate, sizeof plate, "mc_ranking_plate%02d", row);
    // A place off the ladder hides the plate, and the early return keeps its texture slot and text
    // box untouched.
    const bool shown = place >= 0 && place < kUbRankPlaces;
    Clip_Show(plate, shown);
    if (!shown) return;
    Digits(plate, "mc_jyuni_suji%d", 3, place + 1);
    const s32 chara = UbRank_RowChara(place);
    // The ladder clip was created on the address of this array, so changing a slot changes the
    // picture in the plate. This has to happen before Draw draws the clip.
    sS.tex[kChipSlot[row]] = place == Place() ? sS.playerChip : Chip(chara);
    // The character id is also the line number in the text entry, so a negative id attaches no
    // name.
    if (sS.text && chara >= 0) {
        const FlashRef name = Clip_Ref(plate, "mc_name_text");
        TextBox_AttachLine(Ladder(), &name, 0, 0, chara, &sS.box[row]);
    }
    char figure[32];
    std::snprintf(figure, sizeof figure, "mc_senreki_chara%d", row);
    Clip_Show(Clip_Ref(plate, figure), !UbRank_RowFaceHidden(place));
}

// Draws back to front: background, guides, ladder, versus clip, fight-start clip, icon window.
// Each way out must set the menu page back to 0.
void Draw() {
    UbRank &r = gUbRank;
    Port_MenuPage(kMenuPage);
    if (r.state == kUbRankWaiting) {
        // Only the fight-start picture while the battle is about to begin.
        Flash_Draw(Start());
        Port_MenuPage(0);
        return;
    }
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(Ladder(), &sS.guides, 0, kGuide, sS.voice.line >= 0 && sS.voice.request != 0);
    // The bare clip names used by Row and the arrows below are looked up in the clip selected
    // here, so this must come before them.
    Clip_Use(Ladder());
    for (int row = 0; row < kUbRankRows; row++) Row(row, r.top + row);
    // The sixth plate is the row that scrolls in; r.extra is its place, and a value off the ladder
    // hides it.
    Row(kUbRankRows, r.extra);
    Clip_Show("mc_yajirusi_up", r.top > 0);
    Clip_Show("mc_yajirusi_down", r.top < kUbRankTopMax);
    Flash_Draw(Ladder());
    // A negative height means there is no versus clip to draw.
    const s32 y = UbRank_VersusY();
    if (y >= 0) {
        // The foe's chip in the face slot of its side, the player's marker in the other.
        const bool foeAbove = Course() < Place();
        const GAddr foeChip = Chip(r.curFoe ? r.curFoe->chara : -1);
        // A lower place number is higher on the ladder: with course 3 and the player on place 5
        // the foe takes the upper slot and the player's marker the lower one.
        sS.vsTex[kVsUpperSlot] = foeAbove ? foeChip : sS.playerChip;
        sS.vsTex[kVsLowerSlot] = foeAbove ? sS.playerChip : foeChip;
        Flash_SetOffset(Versus(), kVersusX, y);
        // The portraits are set only around the versus clip's draw and cleared after it, so the
        // clips drawn later do not pick them up.
        Flash_PortPortraits(sS.face[0], sS.face[1]);
        Flash_Draw(Versus());
        Flash_PortPortraits(0, 0);
    }
    if (r.state == kUbRankFightStart) Flash_Draw(Start());
    IconWin_Draw();
    Port_MenuPage(0);
}

// Screen loop hooks.
void HUpdate(void *) {
    UbRank_UpdateFaceLoad(&kFaces);
    // The marks are those the clips raised on their last step.
    UbRank_Marks(Ladder()->trig, Versus()->trig, Versus()->se);
    // The fight-start clip plays from its cue on.
    if (gUbRank.state >= kUbRankFightStart && gUbRank.state <= kUbRankWaiting) Flash_Play(Start(), 1);
    // Advancing comes last, so the marks raised here are the ones UbRank_Marks reads on the next
    // frame.
    for (Flash &f : sS.flash) Flash_Advance(&f);
}
void HVoice(void *) {
    UbVoice_Step(&sS.voice, kScript, static_cast<int>(sizeof kScript / sizeof kScript[0]), sS.subtitles, &sS.talker,
                 (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HDraw(void *) { Draw(); }
void HInput(void *) {
    // The pad is ignored until the ladder clip raises its input flag.
    if (!(Ladder()->flags & kFlashInput)) return;
    const s32 before = gUbRank.state;
    UbRank_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
    // The request is moved to the voice player and cleared at the source, so one request is handed
    // over only once.
    if (gUbRank.voiceReq) {
        sS.voice.request = gUbRank.voiceReq;
        gUbRank.voiceReq = 0;
    }
    const bool challenged = gUbRank.state == kUbRankIntruder || gUbRank.state == kUbRankVersus;
    if (before == kUbRankLadder && challenged && Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeRankChallenge, static_cast<int>(Course()),
                  static_cast<int>(gUbRank.curFoe ? gUbRank.curFoe->chara : -1), static_cast<int>(gUbRank.isIntruder));
    if (before == kUbRankAfter && gUbRank.state == kUbRankLadder && Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeRankAfterBattle, static_cast<int>(gUbRank.won), static_cast<int>(Place()));
}
bool HPending(void *) { return sS.voice.request != 0; }
// Nonzero while portraits are loading. Term frees the buffers that File_Request was given, so the
// screen must not close before the load has ended.
bool HMayLeave(void *) { return gUbRank.loadState == 0; }

// Also runs after a failed Init, so each resource is checked before it is released. The pointers
// in gUbRank refer to clips inside sS and are cleared with them; the memset comes last because it
// wipes the addresses needed for freeing.
void Term() {
    if (sS.windows) IconWin_Term();
    for (Flash &f : sS.flash)
        if (f.root) Flash_Destroy(&f);
    for (int k = 0; k < kUbRankFaces; k++) {
        if (sS.faceRes[k]) Heap_Free(sS.faceRes[k]);
        if (sS.faceFile[k]) Heap_Free(sS.faceFile[k]);
    }
    if (sS.res) Heap_Free(sS.res);
    gUbRank.ladder = gUbRank.versus = gUbRank.start = nullptr;
    std::memset(&sS, 0, sizeof sS);
}

// Loads and checks everything the screen cannot do without, then starts the rules. On failure it
// reports the file, cleans up through Term and returns 0.
int Init() {
    std::memset(&sS, 0, sizeof sS);
    gUbRank = UbRank{};
    // The default outcome is 1, on which UbRank_Run sets up a battle.
    gUbRank.result = 1;
    // The cleared value 0 would pass for a valid line in Draw's test, so "no line" has to be set
    // as -1.
    sS.voice.line = -1;
    const GAddr file = File_LoadSync(Progress_BaseFile() + kRankFileOffset, 0, 0);
    sS.res = file ? Sprite_Unpack(file, 0, 0, nullptr) : 0;
    if (file) Heap_Free(file);
    const void *data[kUbRankTables];
    size_t size[kUbRankTables];
    // The loop stops at the first missing table. The arrays are then partly unset, which is why
    // UbRankData_Read is called only while this flag holds.
    bool tables = sS.res != 0;
    for (int k = 0; k < kUbRankTables && tables; k++) {
        const GAddr e = MenuPack_Entry(sS.res, kResTables + k);
        data[k] = e ? Port_Ptr<u8>(e) : nullptr;
        size[k] = EntryBytes(sS.res, kResTables + k);
        tables = e != 0;
    }
    tables = tables && UbRankData_Read(data, size, &gUbRank.data);
    const GAddr ladderTex = MenuPack_TexFile(sS.res, kResLadderTex), vsTex = MenuPack_TexFile(sS.res, kResVersusTex);
    // The texture addresses are copied into arrays of our own so that Row and Draw can replace
    // single slots.
    for (int k = 0; k < kTexSlots; k++) {
        sS.tex[k] = MenuPack_TexEntry(ladderTex, k);
        sS.vsTex[k] = MenuPack_TexEntry(vsTex, k);
    }
    sS.playerChip = MenuPack_TexEntry(ladderTex, kPlayerChipEntry);
    sS.bg = MenuPack_TexFile(sS.res, kResBg);
    sS.text = MenuPack_Entry(sS.res, kResText);
    sS.subtitles = MenuPack_Entry(sS.res, kResSubtitles);
    sS.chips = MenuPack_Entry(sS.res, kResChips);
    // The chip pack starts with its entry count, which Chip uses as its upper bound.
    if (sS.chips) std::memcpy(&sS.chipCount, Port_Ptr<u8>(sS.chips), 4);
    const int clipEntry[3] = {kResLadder, kResVersus, kResStart};
    bool clips = tables;
    for (int k = 0; k < 3 && clips; k++) {
        const GAddr clip = MenuPack_Entry(sS.res, clipEntry[k]);
        // The ladder has its own texture array; the versus and fight-start clips share the second
        // one.
        if (clip) Flash_Create(&sS.flash[k], clip, Port_Addr(k == 0 ? sS.tex : sS.vsTex));
        clips = clip && sS.flash[k].root;
    }
    if (!clips) {
        Ub_FileFault("ranking ladder", Progress_BaseFile() + kRankFileOffset);
        Term();
        return 0;
    }
    gUbRank.ladder = Ladder();
    gUbRank.versus = Versus();
    gUbRank.start = Start();
    Flash_Play(Ladder(), 1);
    Flash_Play(Versus(), 1);
    // The fight-start clip waits for its cue.
    for (int k = 0; k < kUbRankFaces; k++) {
        // Allocated once for the life of the screen and reused by each challenge.
        sS.faceFile[k] = Heap_Alloc(kPortraitFileBytes, 64, 0, kHeapAny);
        sS.faceRes[k] = Heap_Alloc(kPortraitResBytes, 64, 0, kHeapAny);
    }
    UbGuides_Init(&sS.guides);
    IconWin_Init(MenuPack_Entry(sS.res, kResIconWin), MenuPack_TexFile(sS.res, kResIconTex));
    IconWin_Open();
    sS.windows = true;
    for (TextBox &b : sS.box) TextBox_Init(&b, sS.text, 1);
    // Comes last, when the tables and clip pointers in gUbRank are already in place.
    UbRank_Begin(BattleResult_GetFlags());
    return 1;
}

}  // namespace

// Returns the screen's outcome, or 0 when the screen could not open or the chosen battle could not
// be set up.
int UbRank_Run(int) {
    if (!Init()) return 0;
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(ChallengeRankOpened, static_cast<int>(Place()), static_cast<int>(gUbRank.top));
    const UbScreenHooks h = {nullptr, HUpdate,   HVoice,   HDraw,          HInput,        HPending,
                             nullptr, HMayLeave, Ladder(), &gUbRank.flags, &gUbRank.timer};
    UbScreen_Loop(&h);
    int r = gUbRank.result;
    // The battle is set up before Term, while the ranking file is still loaded.
    if (r == 1 && !UbRank_SetupBattle()) r = 0;
    Term();
    Dma_ResetBuffers();
    return r;
}
