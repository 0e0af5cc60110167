// The character reference screen: the fighter list, the details page with profile, voice and the
// guide's comments, the costume choice and the 3D model page.
#include "menu/viewer/char_ref.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/viewer/chr_view.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Lives from CharRef_Init to CharRef_Term.
GamePtr<CharRef> gCharRef;

namespace {
constexpr int kVoiceEnded = 5;
constexpr int kIdleFrames = 300;
constexpr f32 kPictureStep = F32(0x3D99999A);  // 0.075 a frame

// The model test's frame counters (KRV_CHARREF_MODEL_TEST); reset with the screen.
struct ModelTest {
    int frame, visibleFrames, shown;
};
ModelTest sTest;

CharRef *R() { return gCharRef.get(); }
const s32 *Tbl(GAddr t) { return Port_Ptr<const s32>(t); }
u32 Repeat() { return gPad[0].gameRepeat; }
u32 Pressed() { return gPad[0].gamePressed; }
u32 Held() { return gPad[0].gameHeld; }
bool InputOn() { return (R()->flash.flags & kFlashInput) != 0; }

void Se(int n) { Snd_PlaySe(1, n); }

FlashRef Ref(const char *parent, const char *name) {
    FlashRef ref;
    Flash_FindLabel(&R()->flash, parent, name, &ref);
    return ref;
}
void Goto(const char *label) { Flash_GotoLabel(&R()->flash, label, 1); }
void Plate(const char *fmt, int n, const char *label) {
    char name[40];
    snprintf(name, sizeof name, fmt, n);
    FlashRef ref = Ref(nullptr, name);
    Flash_ClipGotoLabel(&R()->flash, &ref, label);
}

// Wraps i into 0..count-1 by adding or subtracting count once.
int WrapOnce(int i, int count) {
    if (i < 0) return i + count;
    if (i >= count) return i - count;
    return i;
}

bool VoiceEnded() { return Voice_GetStat(0) == kVoiceEnded; }
void SayGuide(int line) { Voice_PlayWithSubtitle(R()->subtitles, kCharRefVoiceBase, line); }

const CharRefEntry *Cur() { return CharRef_EntryAt(R()->cursor); }
int CurChara() {
    const CharRefEntry *e = Cur();
    return e ? e->chara : -1;
}

// An entry in the pack's tables of 161 positions; 0 when the table is absent.
s32 TableAt(GAddr t, int i) {
    if (!t || i < 0 || i >= R()->total) return 0;
    // Entry i needs 4 * (i + 1) bytes from the table's start: entry 2 needs 12. A table that ends
    // earlier reads as 0, the same as a missing one.
    if (Heap_BytesFrom(t) < static_cast<u32>(4 * (i + 1))) return 0;
    return Tbl(t)[i];
}

void PlayComment(CharRef *r) {
    const CharRefEntry *e = Cur();
    r->pose = e ? TableAt(r->poseTbl, e->commentLine + r->comment) & 1 : 0;
    SayGuide(r->commentBase + r->voiceLine + r->comment);
}

void CloseComments(CharRef *r) {
    MsgWin_Close();
    Goto("fl_chara_3_out");
    CharRef_ClipGoto(0, 1, "fl_on_start");
    // Draw picks the message line by prevState while on the details page, so this keeps the
    // guide's last comment in the closing window instead of a list line.
    r->prevState = kCharRefComment;
    r->state = kCharRefDetails;
}

// The unpacked picture is a texture file from the disc: its entry table and texel blocks must lie
// inside the buffer before it is relocated.
GAddr RelocatePicture(GAddr file, u32 size) {
    if (size < sizeof(TexFile)) return 0;
    TexFile *f = Port_Ptr<TexFile>(file);
    // Offsets in the file count 4-byte words, sizes count bytes. The sum is taken in 64 bits so
    // that a huge offset can't wrap round and pass the test below.
    const u64 ent = 4ull * f->entOfs;
    // The table is read as 8-byte records, and the relocation writes the header's table address:
    // a table over the header would have its offsets changed after they were checked.
    if (f->count == 0 || f->count > 64 || ent + 64ull * f->count > size || (file + ent) % 8 ||
        f->entOfs < sizeof(TexFile) / 4)
        return 0;
    const TexEntry *e = Port_Ptr<const TexEntry>(file + static_cast<u32>(ent));
    // Pixels and palette of every entry must end inside the buffer: pixOfs 256 with pixSize 4096
    // ends at 1024 + 4096 = 5120, which size must cover.
    for (u32 i = 0; i < f->count; i++)
        if (4ull * e[i].pixOfs + e[i].pixSize > size || 4ull * e[i].clutOfs + e[i].clutSize > size) return 0;
    GAddr out;
    Res_RelocateOffsets(&out, file, f);
    return f->ent;
}

// The fighter picture from the packed file just read (when `read`), or none.
GAddr LoadPicture(CharRef *r, bool read) {
    // Each picture goes into the one imageRes buffer, so an earlier picture can't be kept once the
    // next is unpacked. A step that fails gives 0, an empty slot.
    if (!read || !Sprite_Unpack(r->imageFile, r->imageRes, kCharRefPictureResBytes, nullptr)) return 0;
    return RelocatePicture(r->imageRes, kCharRefPictureResBytes);
}

using Handler = void (*)();
// Indexed by r->state, so the order must follow the state values. kCharRefLeave has no handler:
// CharRef_Run stops dispatching once it is set.
const Handler gCharRefState[9] = {
    CharRef_StateIntro,   CharRef_StateList, CharRef_StateDetails, CharRef_StateProfile,  CharRef_StateVoice,
    CharRef_StateComment, CharRef_StateCostume, CharRef_StateView, CharRef_StateViewWait,
};

// Texture slots: pack entry and texture entry of each, -1 none (slot 2 is the picture, 32 the
// guide's current body).
constexpr s8 kTexSlots[44][2] = {
    {16, 0}, {16, 5}, {-1, -1}, {13, 0}, {13, 1}, {13, 2}, {13, 3}, {9, 0},  {8, 0},  {9, 5},  {9, 1},
    {14, 0}, {8, 1},  {7, 0},   {16, 3}, {16, 2}, {9, 2},  {-1, -1}, {-1, -1}, {9, 4}, {9, 3},  {5, 2},
    {5, 0},  {5, 1},  {5, 3},   {24, 0}, {16, 1}, {-1, -1}, {11, 0}, {11, 1}, {11, 2}, {-1, -1}, {-1, -1},
    {12, 6}, {12, 8}, {12, 1},  {12, 3}, {3, 0},  {3, 1},  {16, 4}, {10, 0}, {2, 0},  {12, 0}, {12, 5},
};
}  // namespace

CharRefEntry *CharRef_EntryAt(int index) {
    CharRef *r = R();
    if (!r || !r->head || index < 0 || index >= r->count) return nullptr;
    // Walks the links from the head, so the cost grows with the index. The pointer returned leads
    // into r->entry and is good only until the list is rebuilt or the screen ends.
    GAddr a = r->head;
    for (int i = 0; i < index && a; i++) a = Port_Ptr<CharRefEntry>(a)->next;
    return a ? Port_Ptr<CharRefEntry>(a) : nullptr;
}

void CharRef_BuildList() {
    CharRef *r = R();
    r->head = 0;
    r->count = 0;
    CharRefEntry *prev = nullptr;
    const SaveData *save = gSaveData.get();
    for (int i = 0; i < r->total && i < kCharRefPositions; i++) {
        // Position i, not the fighter id, is the key to all three tables, and the list keeps the
        // pack's order.
        const s32 chara = TableAt(r->charaTbl, i);
        // Fighter ids come from the pack: only ids inside the 192 unlock bits can be listed.
        if (chara < 0 || chara >= 192 || !save) continue;
        // Unlock bits lie 64 to a word: fighter 70 is bit 6 of charaBits[1]. A locked fighter
        // takes no entry, so list indexes and table positions can drift apart.
        if (!((save->charaBits[chara >> 6] >> (chara & 63)) & 1)) continue;
        CharRefEntry *e = &r->entry[r->count++];
        e->chara = chara;
        e->commentLine = TableAt(r->commentTbl, i);
        e->commentNum = TableAt(r->commentNumTbl, i);
        e->next = 0;
        e->prev = prev ? Port_Addr(prev) : 0;
        if (prev) prev->next = Port_Addr(e);
        else r->head = Port_Addr(e);
        prev = e;
    }
}

void CharRef_Init(int section) {
    gCharRef.addr = Heap_Alloc(sizeof(CharRef), 32, 0, 2);
    CharRef *r = R();
    memset(r, 0, sizeof *r);
    sTest = ModelTest{};
    r->pack = MenuPack_Entry(gMenuArc9, section);
    r->res = r->pack ? Sprite_Unpack(r->pack, 0, 0, nullptr) : 0;
    for (int s = 0; s < 44; s++)
        if (kTexSlots[s][0] >= 0)
            r->tex[s] = MenuPack_TexEntry(MenuPack_TexFile(r->res, kTexSlots[s][0]), kTexSlots[s][1]);
    r->charaTbl = MenuPack_Entry(r->res, 17);
    r->commentTbl = MenuPack_Entry(r->res, 26);
    r->poseTbl = MenuPack_Entry(r->res, 27);
    r->commentNumTbl = MenuPack_Entry(r->res, 28);
    r->total = kCharRefPositions;
    r->bg = MenuPack_TexFile(r->res, 15);

    // One buffer for the packed file and one for the unpacked picture serve the whole visit; every
    // later load reuses them.
    r->imageFile = Heap_Alloc(kCharRefPictureBytes, 64, 0, 2);
    r->imageRes = Heap_Alloc(kCharRefPictureResBytes, 32, 0, 2);
    // The first picture is read synchronously and leaves the loader at rest; later ones go through
    // CharRef_UpdateImage.
    r->tex[2] = LoadPicture(r, File_LoadSync(kCharRefPictureFile, r->imageFile, kCharRefPictureBytes) != 0);

    r->text[0] = MenuPack_Entry(r->res, 22);
    r->text[1] = MenuPack_Entry(r->res, 23);
    r->text[2] = r->text[3] = MenuPack_Entry(r->res, 25);
    for (int i = 0; i < 5; i++) r->nameText[i] = r->text[0], r->formText[i] = r->text[1];
    static constexpr s8 kPreset[4] = {2, 4, 2, 0};
    for (int i = 0; i < 4; i++) TextBox_Init(&r->box[i], r->text[i], kPreset[i]);
    TextBox_SetRect(&r->box[3], 0, 512, 296, 408);
    for (int i = 0; i < 5; i++) {
        // Boxes 4 to 8 hold the names and 9 to 13 the forms of the five list plates, so plate 3 (i
        // = 2) uses 6 and 11.
        TextBox_Init(&r->box[4 + i], r->nameText[i], 2);
        TextBox_Init(&r->box[9 + i], r->formText[i], 4);
        TextBox_SetRect(&r->box[4 + i], 0, 512, 73, 309);
        TextBox_SetRect(&r->box[9 + i], 0, 512, 73, 309);
    }
    for (TextBox &b : r->box) TextBox_SetUnk80(&b, 1);
    r->subtitles = MenuPack_Entry(r->res, 20);

    Flash_Create(&r->flash, MenuPack_Entry(r->res, 1), Port_Addr(r->tex));
    Flash_Play(&r->flash, 1);
    Goto("fl_chara_list_in");

    IconWin_Init(MenuPack_Entry(r->res, 19), MenuPack_TexFile(r->res, 4));
    IconWin_Open();
    r->msgText = MenuPack_Entry(r->res, 21);
    MsgWin_Init(MenuPack_Entry(r->res, 18), r->msgText, 0);
    MsgWin_Open();
    ChrView_Init();

    r->state = kCharRefIntro;
    r->loadState = 4;
    r->imageAlpha = kOne;
    r->commentBase = 9;
    r->voiceLine = -1;
    CharRef_BuildList();
}

// Windows and clip are ended before the resources they were built from are freed. Clearing the
// address makes R() null, so a second call returns at once.
void CharRef_Term() {
    CharRef *r = R();
    if (!r) return;
    ChrView_Term();
    MsgWin_Term();
    IconWin_Term();
    Flash_Destroy(&r->flash);
    // A picture request may still point into the buffer.
    File_CancelRequests();
    Heap_Free(r->imageFile);
    Heap_Free(r->imageRes);
    Heap_Free(r->res);
    Heap_Free(gCharRef.addr);
    gCharRef.addr = 0;
}

// Kind 0 is the list row and kind 1 the details menu, both counted from 0 while the clips count
// from 1; any other kind is the fixed costume plate 5. Row and cursor are read at the time of the
// call, so a plate must be switched off before they change.
void CharRef_ClipGoto(int, int kind, const char *label) {
    CharRef *r = R();
    if (kind == 0) Plate("mc_menu_plate2_%d", r->row + 1, label);
    else if (kind == 1) Plate("mc_menu_plate_%d", r->menuCursor + 1, label);
    else Plate("mc_menu_plate_%d", 5, label);
}

void CharRef_ScissorOn(u32) { Sprite_SetScissor(0, 512, 73, 309); }
void CharRef_ScissorOff(u32) { Sprite_SetScissor(0, 511, 0, 447); }

void CharRef_StateIntro() {
    CharRef *r = R();
    if (!InputOn()) return;
    CharRef_ClipGoto(0, 0, "fl_on_start");
    r->state = kCharRefList;
    r->voiceLine = 0;
    SayGuide(0);
}

void CharRef_StateList() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 rep = Repeat(), press = Pressed();
    // An empty list has nothing to move to or open.
    if (r->count <= 0) {
        if (press & kGameTriangle) {
            ColorFade_StartOut(0, 0, 0, 20);
            r->state = kCharRefLeave;
            Se(2);
        } else if (press & kGameCross) {
            Se(7);
        }
        return;
    }
    bool moved = false;
    if (rep & kGameUp) {
        CharRef_ClipGoto(0, 0, "fl_off_start");
        // cursor is the index in the whole list, row the place among the four visible plates. At
        // an edge row only the cursor moves, and the clip scrolls the list instead.
        if (r->row == 0) {
            r->scrollDir = 8;
            Goto("fl_chara_list_down");
        } else {
            r->row--;
        }
        r->cursor = r->cursor == 0 ? r->count - 1 : r->cursor - 1;
        CharRef_ClipGoto(0, 0, "fl_on_start");
        moved = true;
    } else if (rep & kGameDown) {
        CharRef_ClipGoto(0, 0, "fl_off_start");
        if (r->row == 3) {
            r->scrollDir = 4;
            Goto("fl_chara_list_up");
        } else {
            r->row++;
        }
        r->cursor = r->cursor + 1 >= r->count ? 0 : r->cursor + 1;
        CharRef_ClipGoto(0, 0, "fl_on_start");
        moved = true;
    } else if (rep & kGameLeft) {
        // Left and right jump by four and keep the row. Past an end they land on the entry at the
        // far end, not round by the remainder: of 10 entries, 8 plus 4 gives 0, and 2 minus 4
        // gives 9.
        r->cursor -= 4;
        if (r->cursor < 0) r->cursor = r->count - 1;
        moved = true;
    } else if (rep & kGameRight) {
        r->cursor += 4;
        if (r->cursor >= r->count) r->cursor = 0;
        moved = true;
    }
    if (moved) {
        Se(0);
        r->idle = 0;
        return;
    }
    if (press & kGameCross) {
        CharRef_ClipGoto(0, 0, "fl_ok");
        r->prevState = kCharRefList;
        r->state = kCharRefDetails;
        MsgWin_Close();
        IconWin_Close();
        CharRef_ClipGoto(0, 1, "fl_on_start");
        CharRef_ChangeImage();
        Goto("fl_chara_details_in");
        Se(1);
        if (!VoiceEnded()) Voice_Stop(0);
        return;
    }
    if (press & kGameTriangle) {
        ColorFade_StartOut(0, 0, 0, 20);
        r->state = kCharRefLeave;
        Se(2);
        return;
    }
    // The idle count only grows while the voice is silent, since the left side is tested first.
    // The 301st counted frame speaks.
    if (VoiceEnded() && ++r->idle > kIdleFrames) {
        r->idle = 0;
        int line;
        do line = static_cast<int>(Rand_Range(7)) + 2;
        while (line == r->lastLine);
        r->lastLine = line;
        r->voiceLine = line;
        SayGuide(line);
    }
}

void CharRef_StateDetails() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 rep = Repeat(), press = Pressed();
    if (rep & (kGameUp | kGameDown)) {
        CharRef_ClipGoto(0, 1, "fl_off_start");
        // Adding 3 modulo 4 steps back by one without a negative value: from 0, up gives 3.
        r->menuCursor = (r->menuCursor + ((rep & kGameUp) ? 3 : 1)) % 4;
        CharRef_ClipGoto(0, 1, "fl_on_start");
        Se(0);
    } else if (rep & kGameLeft) {
        r->cursor = r->cursor == 0 ? r->count - 1 : r->cursor - 1;
        // Tells Draw on which side of the cursor the entry just left now lies. The row is not
        // touched by paging, so the list later returns with the new entry in the same row as
        // before.
        r->pageDir = 0;
        Goto("fl_page_down");
        Se(0);
        CharRef_ChangeImage();
    } else if (rep & kGameRight) {
        r->cursor = r->cursor + 1 >= r->count ? 0 : r->cursor + 1;
        r->pageDir = 1;
        Goto("fl_page_up");
        Se(0);
        CharRef_ChangeImage();
    } else if (press & kGameCross) {
        CharRef_ClipGoto(0, 1, "fl_ok");
        switch (r->menuCursor) {
        case 0:
            r->scroll = 0;
            // The height must be known before the profile page runs, since its scroll limit and
            // arrows come from it.
            CharRef_MeasureText();
            r->state = kCharRefProfile;
            Goto("fl_chara_1_in");
            break;
        case 1:
            Voice_PlayChara(0, CurChara(), static_cast<int>(Port_Rand() % 2));
            r->state = kCharRefVoice;
            Goto("fl_voise_in");
            break;
        case 2: {
            const CharRefEntry *e = Cur();
            // voiceLine is part of the comment's line sum and may still hold a list line, so it is
            // cleared before PlayComment.
            r->voiceLine = 0;
            r->commentBase = 9 + (e ? e->commentLine : 0);
            r->comment = 0;
            r->state = kCharRefComment;
            MsgWin_SetSide(1);
            MsgWin_Open();
            PlayComment(r);
            Goto("fl_chara_3_in");
            break;
        }
        default:
            r->costume = 0;
            r->menuCursor = 5;
            CharRef_ClipGoto(0, 1, "fl_off_start");
            CharRef_ClipGoto(0, 2, "fl_on_start");
            r->state = kCharRefCostume;
            Goto("fl_model_view_in");
            break;
        }
        Se(1);
    } else if (press & kGameTriangle) {
        MsgWin_SetSide(0);
        Goto("fl_chara_details_cancel");
        CharRef_ClipGoto(0, 1, "fl_off_start");
        r->menuCursor = 0;
        MsgWin_Open();
        IconWin_Open();
        r->state = kCharRefList;
        r->pose = 0;
        SayGuide(1);
        r->voiceLine = 1;
        Se(2);
    }
}

void CharRef_StateProfile() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 held = Held();
    if ((held & kGameUp) && r->scroll > 0) r->scroll -= 2;
    // With textHeight 200 the limit is 90: a step taken at 90 still goes through, to 92, and then
    // down stops. A text height below 110 does not scroll at all.
    if ((held & kGameDown) && r->scroll <= r->textHeight - 110) r->scroll += 2;
    if (Pressed() & kGameTriangle) {
        Goto("fl_chara_1_out");
        CharRef_ClipGoto(0, 1, "fl_on_start");
        r->state = kCharRefDetails;
        Se(2);
    }
}

void CharRef_StateVoice() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 press = Pressed();
    if (press & kGameCross) {
        Voice_Stop(0);
        Voice_PlayChara(0, CurChara(), static_cast<int>(Port_Rand() % 2));
    } else if (press & kGameTriangle) {
        Goto("fl_voise_out");
        CharRef_ClipGoto(0, 1, "fl_on_start");
        r->state = kCharRefDetails;
        Se(2);
        Voice_Stop(0);
    }
}

void CharRef_StateComment() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 press = Pressed();
    const CharRefEntry *e = Cur();
    const int last = e ? e->commentNum - 1 : 0;
    if (press & kGameTriangle) {
        CloseComments(r);
        Voice_StopWithLip();
        Se(2);
        return;
    }
    const bool confirm = (press & kGameCross) != 0;
    // A comment gives way to the next on cross, or by itself when the voice ends. Cross on the
    // last one also stops the voice; a voice that ran out plays the closing sound instead, as no
    // confirm sound was heard.
    if (!VoiceEnded() && !confirm) return;
    if (confirm) Se(1);
    if (r->comment >= last) {
        CloseComments(r);
        if (confirm) Voice_StopWithLip();
        else Se(2);
        return;
    }
    r->comment++;
    PlayComment(r);
}

void CharRef_StateCostume() {
    CharRef *r = R();
    if (!InputOn()) return;
    const u32 press = Pressed();
    const int chara = CurChara();
    if (press & kGameUp) {
        const int n = ChrTbl_WrapCostume(chara, nullptr);
        // Called with null, ChrTbl_WrapCostume serves only as the count: with 4 costumes, up from
        // 0 gives 3. A count of 0 or less leaves 0.
        r->costume = r->costume - 1 < 0 ? (n > 0 ? n - 1 : 0) : r->costume - 1;
        Se(0);
    } else if (press & kGameDown) {
        s32 c = r->costume + 1;
        ChrTbl_WrapCostume(chara, &c);
        r->costume = c;
        Se(0);
    } else if (press & kGameCross) {
        CharRef_ClipGoto(0, 2, "fl_ok");
        r->state = kCharRefViewWait;
        ChrView_Show(chara, r->costume, 0);
        Se(1);
    } else if (press & kGameTriangle) {
        CharRef_ClipGoto(0, 2, "fl_off_start");
        // Back to the fourth entry, which opened this page; the plate call below names its clip
        // from menuCursor.
        r->menuCursor = 3;
        Goto("fl_model_view_out");
        CharRef_ClipGoto(0, 1, "fl_on_start");
        r->state = kCharRefDetails;
        Se(2);
    }
}

void CharRef_StateView() {
    CharRef *r = R();
    if (!InputOn()) return;
    if (sTest.shown) return;  // the model test holds the page
    if (Pressed() & kGameTriangle) {
        ChrView_Hide();
        CharRef_ClipGoto(0, 2, "fl_on_start");
        r->state = kCharRefCostume;
        Se(2);
    }
}

void CharRef_StateViewWait() {
    if (!InputOn() && !sTest.shown) return;
    if (ChrView_IsVisible()) R()->state = kCharRefView;
}

void CharRef_RunState() {
    CharRef *r = R();
    if (r->state >= 0 && r->state < 9) gCharRefState[r->state]();
}

void CharRef_ChangeImage() {
    CharRef *r = R();
    // Flag 1 asks for a load, flag 2 says the last one has finished. With flag 2 set the loader
    // rests in step 4, which sees flag 1 by itself; otherwise a load may be under way, and step 5
    // makes it start again.
    if (r->flags & 2) r->flags &= ~2;
    else r->loadState = 5;
    r->flags |= 1;
}

void CharRef_UpdateImage() {
    CharRef *r = R();
    // One step per call. A request after a finished load goes 4, 6, 1, 2, 3, 4; a request during a
    // load goes 5, 6, 1, and step 1 cancels the old file request before the buffer is used again.
    switch (r->loadState) {
    case 1: {
        const int chara = CurChara();
        File_CancelRequests();
        if (chara < 0) {
            r->loadState = 4;
            break;
        }
        r->loadState = 2;
        if (File_Request(kCharRefPictureFile + chara, r->imageFile, kCharRefPictureBytes)) break;
        // Refused (larger than its buffer): no picture rather than the buffer's last one.
        r->tex[2] = LoadPicture(r, false);
        // Raised even without a picture: the flag means the load is over, and CharRef_ChangeImage
        // relies on it.
        r->flags |= 2;
        r->loadState = 4;
        break;
    }
    case 2:
        if (File_UpdateRequests()) r->loadState = 3;
        break;
    case 3:
        r->tex[2] = LoadPicture(r, true);
        r->flags |= 2;
        r->loadState = 4;
        break;
    case 4:
        if (r->flags & 1) r->loadState = 6;
        break;
    case 5: r->loadState = 6; break;
    case 6:
        // Taken back as the load starts, otherwise step 4 would load the same picture over and
        // over.
        r->flags &= ~1;
        r->loadState = 1;
        break;
    default: break;
    }
}

void CharRef_MeasureText() {
    CharRef *r = R();
    const u16 *line = TextBlock_Line(r->text[3], 2 * CurChara() + 1);
    r->textHeight = (line ? Font_GetHeight(line) : 0) + 4;
}

int CharRef_RowEntry(int i) {
    CharRef *r = R();
    if (!r || r->count <= 0) return -1;
    // cursor - row is the entry on the top plate: cursor 5 in row 3 puts entry 2 there and entry 4
    // on plate i = 2.
    int e = WrapOnce(r->cursor - r->row + i, r->count);
    // The fifth plate is a spare for scrolling. It normally holds the entry below the fourth, but
    // after a downward scroll it holds the one above the top: entry 1 in the case above.
    if (i == 4 && r->scrollDir == 4) e = WrapOnce(r->cursor - r->row - 1, r->count);
    // With fewer entries than rows one wrap is not enough.
    e %= r->count;
    // A remainder keeps its sign in C++: count 2, cursor 0, row 3, i 0 gives -3, then -1 after the
    // one wrap, and finally 1.
    return e < 0 ? e + r->count : e;
}

void CharRef_Draw() {
    CharRef *r = R();
    Flash *fl = &r->flash;
    Job_Run();
    const bool listPage = r->state == kCharRefIntro || r->state == kCharRefList || r->state == kCharRefLeave;
    Port_MenuPage(listPage ? 17 : 53);
    Port_MenuFill(1);
    if (r->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(r->bg), 0, 0, 128);
    Port_MenuFill(0);

    // Advanced before the texts, cells and flags below are set, so that they apply to the frame
    // Flash_Draw is about to show.
    Flash_Advance(fl);
    // Slot 32 carries the body for the current pose; the face clips below follow the same flag,
    // with the other face hidden.
    r->tex[32] = r->tex[r->pose ? 43 : 42];
    const char *eye = r->pose ? "b_eye" : "a_eye", *mouth = r->pose ? "b_mouth" : "a_mouth";
    const char *eyeOff = r->pose ? "a_eye" : "b_eye", *mouthOff = r->pose ? "a_mouth" : "b_mouth";
    FlashRef ref = Ref(nullptr, eye);
    FlashAnim_Blink(fl, &ref, &r->blink, 0);
    ref = Ref(nullptr, mouth);
    FlashAnim_Talk(fl, &ref, &r->talk, 0);
    ref = Ref(nullptr, eyeOff);
    Flash_ClipSetFlags(fl, &ref, kFlashHidden, 1);
    ref = Ref(nullptr, mouthOff);
    Flash_ClipSetFlags(fl, &ref, kFlashHidden, 1);

    const int chara = CurChara();
    if (chara >= 0) {
        ref = Ref(nullptr, "mc_name_text_1");
        TextBox_AttachLine(fl, &ref, 0, 0, chara, &r->box[0]);
        ref = Ref(nullptr, "mc_form_text_1");
        TextBox_AttachLine(fl, &ref, 0, 0, chara, &r->box[1]);
        ref = Ref(nullptr, "mc_voice_text_1");
        TextBox_AttachLine(fl, &ref, 0, 0, 2 * chara, &r->box[2]);
    }
    for (int p : {1, 4, 5}) {
        char name[32];
        snprintf(name, sizeof name, "mc_menu_plate2_%d", p);
        ref = Ref(nullptr, name);
        // These three plates are clipped to the list band only in the list state; elsewhere the
        // null callback leaves the scissor alone.
        Flash_ClipSetCallbackA(fl, &ref, r->state == kCharRefList ? CharRef_ScissorOn : nullptr, 0);
        Flash_ClipSetCallbackB(fl, &ref, CharRef_ScissorOff, 0);
    }
    for (int i = 0; i < 5; i++) {
        const CharRefEntry *e = CharRef_EntryAt(CharRef_RowEntry(i));
        if (!e) continue;
        char plate[32];
        snprintf(plate, sizeof plate, "mc_menu_plate2_%d", i + 1);
        ref = Ref(plate, "mc_name_text");
        TextBox_AttachLine(fl, &ref, 0, 0, e->chara, &r->box[4 + i]);
        ref = Ref(plate, "mc_form_text");
        TextBox_AttachLine(fl, &ref, 0, 0, e->chara, &r->box[9 + i]);
    }
    for (int k = 1; k <= 5; k++) {
        char plate[32];
        snprintf(plate, sizeof plate, "mc_menu_plate_%d", k);
        const s32 rect[4] = {0, 32 * (k - 1), 256, 32 * k};
        ref = Ref(plate, "mc_menu_text_off");
        Flash_ClipSetUv(fl, &ref, rect);
        ref = Ref(plate, "mc_menu_text_on");
        Flash_ClipSetUv(fl, &ref, rect);
    }
    if (r->flags & 2) {
        // At 0.075 a frame the picture reaches full alpha on the 14th drawn frame after its load;
        // clearing flag 2 blanks it at the next draw.
        r->imageAlpha += kPictureStep;
        if (r->imageAlpha > kOne) r->imageAlpha = kOne;
    } else {
        r->imageAlpha = kZero;
    }
    ref = Ref(nullptr, "mc_single_chara_l");
    Flash_ClipSetAlpha(fl, &ref, r->imageAlpha);
    // From here to the end of the function kGameRight is a texture cell and hides the pad constant
    // of that name, so the pad bit can't be tested by it.
    static constexpr s32 kGameRight[4] = {32, 0, 64, 32}, kDownCell[4] = {32, 32, 64, 64}, kUpCell[4] = {0, 32, 32, 64};
    ref = Ref(nullptr, "mc_yajirusi_icon_right");
    Flash_ClipSetUv(fl, &ref, kGameRight);
    ref = Ref(nullptr, "mc_yajirusi_icon_down");
    Flash_ClipSetUv(fl, &ref, kDownCell);
    ref = Ref(nullptr, "mc_yajirusi_icon_up");
    Flash_ClipSetUv(fl, &ref, kUpCell);
    if (r->count > 0) {
        ref = Ref(nullptr, "mc_scroll_bar_point");
        // The bar shrinks as the list grows: 8 entries give a scale of 4 / 8 * 7 = 3.5.
        Flash_ClipSetScale(fl, &ref, kOne, f32::fromInt(4) / f32::fromInt(r->count) * f32::fromInt(7));
        // Places the top entry in proportion on a length of 224: cursor 5, row 1, 16 entries gives
        // 56. After a wrap the cursor can be below row, which makes y negative, hence the clamp.
        int y = (r->cursor - r->row) * 224 / r->count;
        y = y < 0 ? 0 : (y > 218 ? 218 : y);
        Flash_ClipSetOffset(fl, &ref, 0, y);
    }
    // The number strip has cells for costumes 0-2 only: from 3 the number is hidden rather than
    // showing a cell of another picture.
    ref = Ref("mc_menu_plate_5", "mc_num");
    if (r->costume >= -1 && r->costume <= 2) {
        // The strip starts with the cell for -1, so costume 0 takes x 32 to 64.
        const s32 cell[4] = {(r->costume + 1) * 32, 0, (r->costume + 1) * 32 + 32, 32};
        Flash_ClipSetFlags(fl, &ref, kFlashHidden, 0);
        Flash_ClipSetUv(fl, &ref, cell);
    } else {
        Flash_ClipSetFlags(fl, &ref, kFlashHidden, 1);
    }
    if (chara >= 0) {
        const ChrTblEntry *row = ChrTbl_Row(chara);
        ref = Ref(nullptr, "mc_ch_base_1");
        Flash_ClipSetTex(fl, &ref, row && (row->flags & 1) ? 0 : 1);
        // The entry paged away from: after left it is cursor + 1, after right cursor - 1, with the
        // ends of the list joined.
        const int from = r->pageDir == 0 ? WrapOnce(r->cursor + 1, r->count) : WrapOnce(r->cursor - 1, r->count);
        const CharRefEntry *fe = CharRef_EntryAt(from);
        const ChrTblEntry *frow = fe ? ChrTbl_Row(fe->chara) : nullptr;
        for (const char *n : {"mc_ch_base_2", "mc_ch_base_3"}) {
            ref = Ref(nullptr, n);
            Flash_ClipSetTex(fl, &ref, frow && (frow->flags & 1) ? 0 : 1);
        }
    }
    if (r->state == kCharRefProfile) {
        ref = Ref(nullptr, "mc_yajirusi_icon_up");
        Flash_ClipSetFlags(fl, &ref, kFlashHidden, r->scroll > 0 ? 0 : 1);
        ref = Ref(nullptr, "mc_yajirusi_icon_down");
        Flash_ClipSetFlags(fl, &ref, kFlashHidden, r->scroll < r->textHeight - 110 ? 0 : 1);
    }
    Flash_PortPortraits(r->tex[2], 0);
    Flash_Draw(fl);
    Flash_PortPortraits(0, 0);
    if (chara >= 0) {
        ref = Ref(nullptr, "mc_dammy_text");
        TextBox_AttachLine(fl, &ref, 0, -r->scroll, 2 * chara + 1, &r->box[3]);
    }
    IconWin_Draw();
    const bool listLine = listPage || (r->state == kCharRefDetails && r->prevState == kCharRefList);
    MsgWin_Draw(0, 0, listLine ? r->voiceLine : r->commentBase + r->voiceLine + r->comment);
    ColorFade_Draw();
    Port_MenuPage(0);
}

namespace {
// Test block of each frame (KRV_RENDER_TEST with KRV_CHARREF_MODEL_TEST).
void ModelTestFrame(CharRef *r) {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const char *chara = Port_GetEnv(Sw::CharRefModelTest);
    if (!chara || !*chara) return;
    sTest.frame++;
    // Opens the model page once, on the 90th frame, by writing the state directly instead of going
    // through the menus.
    if (sTest.frame == 90 && !sTest.shown) {
        const char *cs = Port_GetEnv(Sw::CharRefCostumeTest);
        const int costume = cs && *cs ? atoi(cs) : 0;
        r->costume = costume;
        r->state = kCharRefViewWait;
        sTest.shown = 1;
        ChrView_Show(atoi(chara), costume, Port_EnvOn(Sw::CharRefDamageTest) ? 1 : 0);
    }
    if (!sTest.shown || !ChrView_IsVisible()) return;
    r->state = kCharRefView;
    sTest.visibleFrames++;
    if (sTest.visibleFrames == 60 || sTest.visibleFrames == 90) {
        Port_TagUiCapture(sTest.visibleFrames == 60 ? 1 : 2);
        TEST_LINE(ModelViewerProbe, chara, r->costume, ChrView_IsVisible());
        fflush(stdout);
        // Unattended: the screen would hold the model for ever, so the run ends after the last probe.
        if (sTest.visibleFrames == 90) Port_ExitFlushed(ExitStatus::Ok);
    }
}
}  // namespace

int CharRef_Run(int section) {
    CharRef_Init(section);
    CharRef *r = R();
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        CharRef_UpdateImage();
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        ModelTestFrame(r);
        Port_MenuScene3D(r->state == kCharRefView);
        if (r->state == kCharRefView) ChrView_Update();
        else CharRef_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (r->state != kCharRefLeave) {
            // States run after the frame has been ended, so a change made here is first drawn in
            // the next one.
            CharRef_RunState();
            continue;
        }
        if (!ColorFade_IsOutDone()) {
            Voice_FadeOutStep(0);
            Bgm_FadeOutStep();
        } else if (r->loadState == 4) {
            // Leaves only with the loader at rest. Until then the step below runs in addition to
            // the one at the head of the loop, which gets it there sooner.
            break;
        } else {
            CharRef_UpdateImage();
        }
    }
    Port_MenuScene3D(0);
    Dma_ResetBuffers();
    CharRef_Term();
    return 0;
}
