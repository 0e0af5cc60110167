// The episode menu: the saga's opened episodes with their streamed pictures, the guide's
// descriptions, the battle question and the narrated description; and the saga background it
// shares with the outro.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/story/story.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// ---- input and the confirmation script ----

namespace {

constexpr s32 kCueText = 0x1;
// The confirmation script runs in three stretches: 1 to 4 ask the question and change the clip, 51
// to 55 narrate the description, and 101 leaves for the battle. Step 0 means no script, and that
// is when ModeMenu_InputRun listens to the pad.
constexpr s32 kStepQuestion = 1, kStepNarration = 51, kStepLeave = 101;
// The description scrolls 7/30 of a pixel a frame; it ends 160 past its lines of 40.
constexpr f32 kScrollStep = F32(0x3E6EEEEE);
constexpr f32 kLinePixels = F32(0x42200000);   // 40.0
constexpr f32 kScrollTail = F32(0x43200000);   // 160.0

// The screen's own parts (below).
void Say(s32 line);
void Narrate(s32 id);
void ClipTo(const char *label);
void PlateTo(s32 number, const char *label);
void RealMsgIn() { MsgWin_Open(); }
void RealMsgOut() { MsgWin_Close(); }
void RealSe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, kHistFadeFrames); }
// Filled by position, so the order must follow the members of ModeMenuNeighbours. The first four
// entries act on the live screen and are defined further down, which is why they are declared
// above.
const ModeMenuNeighbours sReal = {Say, Narrate, ClipTo, PlateTo, RealMsgIn, RealMsgOut, RealSe,
                            Voice_StopWithLip, RealFadeOut};
ModeMenuNeighbours sN = sReal;

// Plates are numbered from 1 at the top of the visible window, not by list position: with top 2
// and cursor 4 the plate is number 3. The number is therefore wrong for an old plate once the
// window has moved.
s32 PlateNumber(const ModeMenuRun *m) { return m->list.cursor - m->list.top + 1; }
void Plate(const ModeMenuRun *m, const char *label) { sN.plate(PlateNumber(m), label); }
s32 Item(const ModeMenuRun *m) { return m->list.items[m->list.cursor]; }
// voiceLine is more than a note of the last voice: ModeMenu_Draw passes it to the message window,
// and the update hook uses it to tell when the greeting has ended.
void Describe(ModeMenuRun *m, s32 line) {
    m->voiceLine = line;
    sN.say(line);
}
// Back to the list from the question or the narration. The guide describes the episode whose
// number is the list position (the last entry of saga 4 names another episode than its own).
void BackToList(ModeMenuRun *m) {
    Plate(m, "fl_on_start");
    sN.clip("fl_battle_cansel");
    sN.msgIn();
    Describe(m, m->list.cursor + m->lineBase + 4);
    m->focus = 0;
    sN.playSe(1, 2);
}
void Leave(ModeMenuRun *m) {
    m->flags |= kHistSelChosen | kHistSelLeaving;
    m->timer = kHistLeaveFrames;
}
// An item outside 0 to kHistMaxEpisodes falls back to entry 0, which keeps the index inside the
// table; Build fills kHistMaxEpisodes + 1 entries.
const ModeMenuDescr &Descr(const ModeMenuRun *m) {
    const s32 e = Item(m);
    return m->descr[e >= 0 && e <= kHistMaxEpisodes ? e : 0];
}

}  // namespace

void ModeMenu_SetNeighboursForTest(const ModeMenuNeighbours *n) { sN = n ? *n : sReal; }

void ModeMenu_InputRun(ModeMenuRun *m, int clipReady, const ModeMenuPad &pad, s32 *result) {
    // While a confirmation step is active the pad belongs to ModeMenu_StepRun. Without this test
    // one press could both skip the question and start the battle.
    if (!clipReady || m->step) return;
    if (!m->lit) {
        m->lit = 1;
        Plate(m, "fl_on_start");
    }
    if (m->focus == 0) {
        if (pad.up || pad.down) {
            // The move is tried on a copy. A refused move then changes nothing, and an accepted
            // one can still switch off the old plate, whose number depends on the old cursor and
            // window. The copy is stored before the new plate is lit and before the item is read
            // for its description.
            const ModeMenuList before = m->list;
            ModeMenuList moved = before;
            if (!ModeMenu_Move(&moved, pad.up ? -1 : 1)) return;
            Plate(m, "fl_off_start");
            m->list = moved;
            if (moved.top != before.top) sN.clip(pad.up ? "fl_battle_right" : "fl_battle_left");
            Plate(m, "fl_on_start");
            Describe(m, m->lineBase + Item(m) + 4);
            ModeMenu_ChangeImage(&m->loader);
            sN.playSe(1, 0);
        } else if (pad.confirm) {
            Plate(m, "fl_ok");
            m->step = kStepQuestion;
            m->scroll = kZero;
            // The scroll limit grows with the description: 3 lines give 3 * 40 + 160 = 280,
            // reached after about 1200 frames at 7/30 a frame. A description without lines still
            // scrolls 160.
            m->scrollMax = f32::fromInt(Descr(m).count) * kLinePixels + kScrollTail;
            m->flags &= ~kMenuTextShown;
            m->focus = 1;
            sN.playSe(1, 1);
        } else if (pad.cancel) {
            sN.fadeOut();
            *result = 0;
            sN.playSe(1, 2);
        }
        return;
    }
    // Focus 1 with no step active is the state after the narration: start or confirm goes to the
    // battle, cancel returns to the list.
    if (pad.start || pad.confirm) {
        Leave(m);
        *result = 1;
        sN.playSe(1, 1);
    } else if (pad.cancel) {
        BackToList(m);
    }
}

void ModeMenu_StepRun(ModeMenuRun *m, const ModeMenuPad &pad, s32 trig, s32 *result) {
    const ModeMenuDescr &d = Descr(m);
    switch (m->step) {
    case 1:
        Describe(m, m->lineBase + 1);
        m->step = 2;
        break;
    case 2:
        // Confirm stops the question's voice itself, because the narration does not begin until
        // the clip has changed and the text cue has come.
        if (m->voiceDone) {
            m->step = 3;
        } else if (pad.confirm) {
            sN.voiceStop();
            sN.playSe(1, 1);
            m->step = 3;
        }
        break;
    case 3:
        sN.clip("fl_battle_ok");
        sN.msgOut();
        m->step = 4;
        break;
    case 4:
        m->step = kStepNarration;
        break;
    case kStepNarration:
        m->narrWait = m->narrLine = 0;
        m->step = 52;
        break;
    case 52:
        if (trig & kCueText) {
            m->flags |= kMenuScrolling;
            m->step = 53;
        }
        break;
    case 53: {
        // An empty description skips the narration altogether. The kDescrMaxLines test guards the
        // index into d.delay in case the count is larger than the table.
        if (d.count <= 0 || m->narrLine >= kDescrMaxLines) {
            m->step = 55;
            break;
        }
        // The counter is compared before it is raised, so a delay of 0 speaks on the first call
        // and a delay of 30 on the 31st. It starts again from 0 for the next line.
        if (m->narrWait++ >= d.delay[m->narrLine]) {
            sN.narrate(kNarrationVoiceBase + d.line + m->narrLine);
            m->narrWait = 0;
            m->step = 54;
        }
        break;
    }
    case 54:
        // Start wins over cancel, and both win over the end of the voice. Confirm has no effect
        // here: the script does not test it, and ModeMenu_InputRun ignores the pad while a step is
        // active.
        if (pad.start) {
            m->step = kStepLeave;
            sN.playSe(1, 1);
        } else if (pad.cancel) {
            BackToList(m);
            m->narrWait = m->narrLine = 0;
            m->step = 55;
        } else if (m->voiceDone) {
            m->narrLine++;
            // With 3 lines, steps 53 and 54 run three times; when narrLine becomes 3 the script
            // goes to 55, and from there to 0, where the pad is listened to again.
            m->step = m->narrLine < d.count && m->narrLine < kDescrMaxLines ? 53 : 55;
        }
        break;
    case 55:
        m->step = 0;
        break;
    case kStepLeave:
        m->step = 0;
        Leave(m);
        *result = 1;
        break;
    default:
        break;
    }
}

// Runs from the text cue until the limit. The last step is cut to scrollMax, and the two flags
// change together, so the sign for the end of the text appears as the scrolling stops.
void ModeMenu_ScrollStep(ModeMenuRun *m) {
    if (!(m->flags & kMenuScrolling)) return;
    m->scroll += kScrollStep;
    if (m->scroll >= m->scrollMax) {
        m->scroll = m->scrollMax;
        m->flags = (m->flags & ~kMenuScrolling) | kMenuTextShown;
    }
}

// ---- the saga background ----

namespace {

// One scrolling layer: the name of its part in the background clip, the size of its texture area,
// and the distance it moves per draw. A negative dx runs the other way.
struct BgLayer {
    const char *name;
    s32 w, h;
    f32 dx, dy;
};
struct BgSaga {
    BgLayer layers[4];
    int count;
};
constexpr f32 kBg0a = F32(0x3F1C0830), kBg0b = F32(0x3EF2BD56);  // 0.6095, 0.4741
const BgSaga kBg[kHistSagaCount] = {
    {{{"mc_kumo_1", 512, 128, kBg0a, kZero},
      {"mc_kemuri_1", 128, 512, kZero, kBg0a},
      {"mc_kumo_2", 512, 128, kBg0b, kZero},
      {"mc_kemuri_2", 128, 512, kZero, kBg0b}},
     4},
    {{{"mc_kumo", 512, 256, F32(0xBF11A3A9), kZero}}, 1},  // -0.5689
    {{{"mc_kumo", 512, 256, F32(0xBEDA7A0E), kZero}}, 1},  // -0.4267
    {{}, 0},
    {{}, 0},
    {{{"mc_kumo", 512, 128, F32(0xBEAEC33D), kZero}}, 1},  // -0.3413
    {{{"mc_kumo", 512, 256, F32(0xBEDA7A0E), kZero}}, 1},
    {{}, 0},
};
constexpr int kBgTexSlots = 14;
constexpr s32 kSagaPictureOnly = 3;
constexpr int kBgPage = 11;

// The block holds both the clip and the texture table whose address Flash_Create receives, so it
// has to stay allocated and in place as long as the clip lives. The scroll arrays have one place
// for each of the four possible layers.
struct ModeBg {
    Flash flash[1];
    GAddr bg;
    GAddr tex[kBgTexSlots];
    f32 scrollX[4], scrollY[4];
    s32 saga;
};
GamePtr<ModeBg> gModeBg;

}  // namespace

// Returns 1 when there is a background picture. On 0 the block may still exist, so ModeBg_Term is
// due either way. Saga 3 has no clip and shows its picture alone; a missing clip in another saga
// is treated the same by ModeBg_Draw.
int ModeBg_Init(GAddr sagaRes, s32 saga) {
    const GAddr a = Heap_Alloc(sizeof(ModeBg), 32, 0, kHeapAny);
    if (!a) return 0;
    std::memset(Port_Ptr<ModeBg>(a), 0, sizeof(ModeBg));
    gModeBg = GamePtr<ModeBg>{a};
    ModeBg *b = gModeBg.get();
    b->saga = saga;
    b->bg = MenuPack_TexFile(sagaRes, kSagaResBg);
    if (saga != kSagaPictureOnly) {
        const GAddr layers = MenuPack_TexFile(sagaRes, kSagaResLayers);
        for (int k = 0; k < kBgTexSlots; k++) b->tex[k] = MenuPack_TexEntry(layers, k);
        const GAddr clip = MenuPack_Entry(sagaRes, kSagaResClip);
        if (clip) {
            Flash_Create(b->flash, clip, Port_Addr(b->tex));
            if (b->flash->root) Flash_Play(b->flash, 1);
        }
    }
    return b->bg ? 1 : 0;
}

void ModeBg_Term() {
    ModeBg *b = gModeBg.get();
    if (!b) return;
    // The clip lies inside the block and has to be destroyed before the block is freed. Clearing
    // the pointer afterwards makes a second call, or a draw after it, do nothing.
    if (b->flash->root) Flash_Destroy(b->flash);
    Heap_Free(Port_Addr(b));
    gModeBg = GamePtr<ModeBg>();
}

void ModeBg_Draw() {
    ModeBg *b = gModeBg.get();
    if (!b) return;
    // The picture is drawn with or without a clip, and the fill mode is switched off again before
    // the early return. The saga is checked before it indexes kBg.
    const bool clip = b->flash->root != 0;
    if (clip) Flash_Advance(b->flash);
    Port_MenuPage(kBgPage);
    Port_MenuFill(1);
    if (b->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(b->bg), 0, 0, 128);
    Port_MenuFill(0);
    if (!clip || b->saga < 0 || b->saga >= kHistSagaCount) return;
    const BgSaga &s = kBg[b->saga];
    Clip_Use(b->flash);
    for (int k = 0; k < s.count; k++) {
        const BgLayer &l = s.layers[k];
        const FlashRef ref = Clip_Ref(nullptr, l.name);
        const FlashUv uv = {0, 0, l.w, l.h, 0};
        FlashAnim_Scroll(b->flash, &ref, &uv, &b->scrollX[k], &b->scrollY[k], l.dx, l.dy);
    }
    Flash_Draw(b->flash);
}

// ---- the screen ----

namespace {

struct SagaConst {
    s32 itemMax, voiceBase, lineBase, imageBase, musicVariant, music, stream;
};
// Picture numbers run on from saga to saga: saga 0 starts at 974 and has 3 episodes, so saga 1
// starts at 977, and with its 4 episodes saga 2 starts at 981. Changing an itemMax without the
// bases after it would show another saga's pictures. A stream of -1 means that none is played.
const SagaConst kSaga[kHistSagaCount] = {
    {3, 34103, 19, 974, 2100, 68380, 345},  {4, 33827, 12, 977, 2100, 68380, 346},
    {7, 33716, 18, 981, 2101, 68380, 347},  {5, 33755, 21, 988, 2076, 68380, -1},
    {16, 33924, 19, 993, 2076, 68380, -1},  {5, 33856, 20, 1009, 2103, 2103, -1},
    {4, 33794, 16, 1014, 2104, 2104, -1},   {4, 33894, 14, 1018, 2093, 68380, -1},
};

// Section entries of the episode menu.
enum : int { kResClip = 1, kResTex = 2, kResMsgWin = 3, kResText = 4 };
constexpr int kTexSlots = 41;
// Slot 9 is kept out of the section's own textures. The picture loader fills it, and empties it
// when the picture changes.
constexpr int kPictureSlot = 9;
constexpr int kPictureFileBytes = 0x1C000;
constexpr int kPictureBytes = 133120;
constexpr int kPictureEntry = 1;  // the unpacked picture file: a pack whose entry 1 is the texture
constexpr int kMenuPage = 10;
// A picture needs 14 draws to reach full value: 13 steps give 0.975, and the 14th is cut to 1.
constexpr f32 kAlphaStep = F32(0x3D999999);  // 0.075
constexpr s32 kMenuFixtureSaga = 4;

struct ModeMenuScreen {
    Flash flash[1];
    GAddr tex[kTexSlots];
    GAddr pack, res, fileRes, imageFile, imageRes, msgText, subtitles, text;
    s32 saga, section, result, blink, talk;
    f32 imageAlpha;
    s32 fault;
    ModeMenuRun run;
    TextBox box[3];
};
GamePtr<ModeMenuScreen> gModeMenu;
ModeMenuScreen *S() { return gModeMenu.get(); }

void Say(s32 line) {
    ModeMenuScreen *s = S();
    if (s) Voice_PlayWithSubtitle(s->subtitles, kSaga[s->saga].voiceBase, line);
}
void Narrate(s32 id) { Voice_PlayWithSubtitle(0, id, 0); }
void ClipTo(const char *label) {
    if (ModeMenuScreen *s = S()) Clip_GotoLabel(s->flash, label);
}
void PlateTo(s32 number, const char *label) {
    ModeMenuScreen *s = S();
    if (!s) return;
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate_%d", static_cast<int>(number));
    Clip_Goto(s->flash, name, label);
}

void Term();

// The new block replaces gModeMenu without freeing an earlier one, so a previous screen must have
// been ended first. It is zeroed and published before anything is loaded, which lets Term clean up
// after a failure at any later point.
ModeMenuScreen *NewScreen(int section) {
    const GAddr a = Heap_Alloc(sizeof(ModeMenuScreen), 32, 0, kHeapAny);
    if (!a) return nullptr;
    std::memset(Port_Ptr<ModeMenuScreen>(a), 0, sizeof(ModeMenuScreen));
    gModeMenu = GamePtr<ModeMenuScreen>{a};
    S()->section = section;
    return S();
}

// The section's clip and text table; 0 (and one "qor:" line) when either is missing.
bool SectionUsable(ModeMenuScreen *s) {
    const GAddr clip = s->res ? MenuPack_Entry(s->res, kResClip) : 0;
    s->text = s->res ? MenuPack_Entry(s->res, kResText) : 0;
    if (clip && s->text) return true;
    Hist_DataFault("episode menu", s->section);
    return false;
}

// Everything past the two files: descriptions, background, clip, windows, list and loader.
bool Build(ModeMenuScreen *s, s32 saga) {
    const int section = s->section;
    s->saga = saga;
    ModeMenuRun &m = s->run;
    if (!HistSaga_Descr(s->fileRes, saga, m.descr, kHistMaxEpisodes + 1)) {
        Hist_DataFault("episode menu", section);
        return false;
    }
    ModeBg_Init(s->fileRes, saga);
    const GAddr tex = MenuPack_TexFile(s->res, kResTex);
    for (int k = 0; k < kTexSlots; k++) s->tex[k] = k == kPictureSlot ? 0 : MenuPack_TexEntry(tex, k);
    Flash_Create(s->flash, MenuPack_Entry(s->res, kResClip), Port_Addr(s->tex));
    if (!s->flash->root) {
        Hist_DataFault("episode menu", section);
        return false;
    }
    Flash_Play(s->flash, 1);
    s->msgText = MenuPack_Entry(s->fileRes, kSagaResMessages);
    s->subtitles = MenuPack_Entry(s->fileRes, kSagaResSubtitles);
    MsgWin_Init(MenuPack_Entry(s->res, kResMsgWin), s->msgText, 1);

    const SagaConst &c = kSaga[saga];
    m.lineBase = c.lineBase;
    ModeMenu_BuildList(gSaveData.get(), saga, Hist_PrevMode(), Hist_SubMenuItem(), &m.list);
    s->imageFile = Heap_Alloc(kPictureFileBytes, 64, 0, kHeapAny);
    s->imageRes = Heap_Alloc(kPictureBytes, 64, 0, kHeapAny);
    m.loader.state = kLoadRequest;
    m.loader.requested = -1;
    m.voiceLine = -1;
    s->blink = static_cast<s32>(Rand_Range(32));
    for (int k = 0; k < 3; k++) TextBox_Init(&s->box[k], s->text, 0);
    Bgm_Play(ModeMenu_Music(saga));
    if (c.stream >= 0) Adx_Play(0, c.stream, 128, 0);
    return true;
}

bool Init(int section) {
    ModeMenuScreen *s = NewScreen(section);
    if (!s) return false;
    s32 saga = Hist_SubMenu();
    SaveData *save = gSaveData.get();
    // The fixture forces its saga and opens all its episodes, whatever the save held, and has to
    // come before the range check and the loading, which both use the saga.
    if (ModeMenu_MenuFixture()) {
        saga = Hist_SubMenu() = kMenuFixtureSaga;
        if (save) save->slot[kMenuFixtureSaga].val[0] = 0xFFFF;
        Hist_MarkSaveTouchedByFixture();
    }
    // The progress record is outside data for this screen: an unknown saga goes back out.
    if (saga < 0 || saga >= kHistSagaCount) {
        Hist_DataFault("episode menu", section);
        return false;
    }
    s->res = HistSection_Unpack(section, &s->pack);
    if (!SectionUsable(s)) return false;
    s->fileRes = HistSaga_Load(saga, "episode menu");
    if (!s->fileRes) return false;
    return Build(s, saga);
}

void Term() {
    ModeMenuScreen *s = S();
    if (!s) return;
    if (s->flash->root) {
        MsgWin_Term();
        Flash_Destroy(s->flash);
    }
    ModeBg_Term();
    // Pending reads are cancelled before imageFile is freed, since the picture request names that
    // buffer as its target. The checks for zero let this run on a screen that was only partly
    // built.
    File_CancelRequests();
    for (GAddr b : {s->imageRes, s->imageFile, s->fileRes, s->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(s));
    gModeMenu = GamePtr<ModeMenuScreen>();
}

// One step of the picture loader around its rules: the file queue, the unpack and slot 9.
void UpdateImage(ModeMenuScreen *s) {
    ModeMenuRun &m = s->run;
    ModeMenuLoader &ld = m.loader;
    const s32 episode = m.list.items[m.list.cursor];
    const s32 picture = kSaga[s->saga].imageBase + episode;
    int idle = 0;
    switch (ld.state) {
    case kLoadRequest:
        // There is one file buffer, so an earlier request is cancelled before the next picture is
        // asked for. Saga 4, episode 15 asks for 993 + 15 = 1008.
        File_CancelRequests();
        File_Request(picture, s->imageFile, kPictureFileBytes);
        break;
    case kLoadWait:
        idle = File_UpdateRequests();
        break;
    case kLoadUnpack: {
        const GAddr r = Sprite_Unpack(s->imageFile, s->imageRes, kPictureBytes, nullptr);
        // A picture that does not unpack leaves the slot empty.
        s->tex[kPictureSlot] = r ? MenuPack_TexEntry(MenuPack_TexFile(r, kPictureEntry), 0) : 0;
        break;
    }
    case kLoadIdle:
        if (ld.flags & kMenuPictureChange) s->tex[kPictureSlot] = 0;
        break;
    default:
        break;
    }
    // The loader's state moves on after the work of the current state is done. The idle value
    // comes from the file queue in the wait state and is 0 in the others.
    ModeMenu_LoaderStep(&ld, picture, idle);
}

ModeMenuPad ReadPad() {
    // Up and down use the repeating input, so holding them runs through the list. The other
    // buttons use the press itself, so holding confirm does not answer the question as well.
    const u32 rep = gPad[0].gameRepeat, press = gPad[0].gamePressed;
    return {(rep & kHistPadUp) != 0, (rep & kHistPadDown) != 0, (press & kHistPadConfirm) != 0,
            (press & kHistPadCancel) != 0, (press & kHistPadStart) != 0};
}

// The menu fixture: the list of saga 4 fully open and three vertical inputs.
void MenuFixture(ModeMenuScreen *s) {
    ModeMenuRun &m = s->run;
    const u32 saved = s->flash->flags;
    s->flash->flags |= kFlashInput;
    m.lit = 1;
    s32 cursors[3];
    const ModeMenuPad pads[3] = {{0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int k = 0; k < 3; k++) {
        ModeMenu_InputRun(&m, 1, pads[k], &s->result);
        cursors[k] = m.list.cursor;
    }
    s->flash->flags = saved;
    // The order expected is 0, 2, 3 and so on, with episode 1 at the very end. The three inputs
    // are down, up and none, so the cursor must read 1, 0, 0.
    bool pass = m.list.count == kHistMaxEpisodes && m.list.items[kHistMaxEpisodes - 1] == 1 && m.list.items[0] == 0;
    for (int k = 1; k < kHistMaxEpisodes - 1; k++) pass = pass && m.list.items[k] == k + 1;
    pass = pass && cursors[0] == 1 && cursors[1] == 0 && cursors[2] == 0;
    TEST_LINE(StoryMenuOrder, pass ? "PASS" : "FAIL");
    if (!pass) Port_ExitFlushed(ExitStatus::TestFailed);
}

void HAlways(void *) { UpdateImage(S()); }
void HUpdate(void *) {
    ModeMenuScreen *s = S();
    ModeMenuRun &m = s->run;
    m.voiceDone = Voice_GetStat(0) == kHistVoiceEnded;
    const s32 base = m.lineBase;
    if ((m.flags & kHistScreenOpened) && (m.voiceLine == base || m.voiceLine == base + 3) && m.voiceDone)
        Describe(&m, base + m.list.items[m.list.cursor] + 4);
    Flash_Advance(s->flash);
    const s32 trig = s->flash->trig;
    if (!m.lit && (trig & 0x2)) MsgWin_Open();
    ModeMenu_ScrollStep(&m);
    ModeMenu_StepRun(&m, ReadPad(), trig, &s->result);
}
void HDraw(void *);
void HInput(void *) {
    ModeMenuScreen *s = S();
    ModeMenu_InputRun(&s->run, (s->flash->flags & kFlashInput) != 0, ReadPad(), &s->result);
}
void HOpening(void *) {
    ModeMenuScreen *s = S();
    ModeMenuRun &m = s->run;
    SaveData *save = gSaveData.get();
    s32 line = m.lineBase;
    // Fresh episodes get the other greeting once, as the mark is cleared on the spot.
    if (save && (save->slot[s->saga].flags & kSagaNewEpisodes)) {
        save->slot[s->saga].flags &= ~kSagaNewEpisodes;
        line += 3;
    }
    Describe(&m, line);
}
bool HPending(void *) { return S()->run.step != 0; }
void HLeaving(void *) {
    ModeMenuRun &m = S()->run;
    // The choice is stored for later screens, and Build passes it to ModeMenu_BuildList when this
    // menu opens again.
    Hist_SubMenuItem() = m.list.items[m.list.cursor];
}
bool HMayLeave(void *) { return ModeMenu_CanLeave(&S()->run.loader) != 0; }
bool HReady(void *) { return (S()->flash->flags & kFlashInput) != 0; }

}  // namespace

int ModeMenu_Music(s32 saga) {
    if (saga < 0 || saga >= kHistSagaCount) return -1;
    return gPortVariant ? kSaga[saga].musicVariant : kSaga[saga].music;
}

int ModeMenu_Init(int section) {
    if (Init(section)) return 1;
    Term();
    return 0;
}

// Once the screen block is allocated, both resources belong to the screen and Term frees them,
// even when this returns 0. If that first allocation fails they are left untouched and stay with
// the caller.
int ModeMenu_InitWith(GAddr sectionRes, GAddr sagaRes, s32 saga) {
    ModeMenuScreen *s = NewScreen(0);
    if (!s) return 0;
    s->res = sectionRes;
    s->fileRes = sagaRes;
    if (saga < 0 || saga >= kHistSagaCount || !SectionUsable(s) || !Build(s, saga)) {
        Term();
        return 0;
    }
    return 1;
}

void ModeMenu_Term() { Term(); }
void ModeMenu_UpdateImage() {
    if (ModeMenuScreen *s = S()) UpdateImage(s);
}
ModeMenuRun *ModeMenu_Current() {
    ModeMenuScreen *s = S();
    return s ? &s->run : nullptr;
}
GAddr ModeMenu_PictureFile() {
    ModeMenuScreen *s = S();
    return s ? s->imageFile : 0;
}
int ModeMenu_PictureShown() {
    const ModeMenuScreen *s = S();
    // Both tests are needed: a picture that did not unpack leaves the slot at 0, and is then
    // reported as not shown even if the loader is done.
    return s && (s->run.loader.flags & kMenuPictureReady) && s->tex[kPictureSlot] ? 1 : 0;
}
s32 ModeMenu_DescribeVoice(s32 episode) {
    const ModeMenuScreen *s = S();
    if (!s) return -1;
    return kSaga[s->saga].voiceBase + kSaga[s->saga].lineBase + episode + 4;
}

void ModeMenu_Draw() {
    ModeMenuScreen *s = S();
    if (!s) return;
    ModeMenuRun &m = s->run;
    const ModeMenuList &l = m.list;
    SaveData *save = gSaveData.get();
    const SaveSlot *slot = save ? &save->slot[s->saga] : nullptr;
    Port_MenuPage(kMenuPage);
    ModeBg_Draw();
    HistPortrait_Draw(s->flash, s->saga, &s->blink, &s->talk, true);
    Clip_Use(s->flash);
    s->imageAlpha = (m.loader.flags & kMenuPictureReady) ? s->imageAlpha + kAlphaStep : kZero;
    if (s->imageAlpha > kOne) s->imageAlpha = kOne;
    const s32 episode = l.items[l.cursor];
    // Four titles of 64 rows share one texture, so episode 6 takes 6 % 4 = 2, rows 128 to 192.
    Clip_Uv("mc_battle_text_1", 0, 64 * (episode % 4), 512, 64 * (episode % 4) + 64);
    Clip_Show("mc_clear", slot && episode < l.itemMax && ((slot->val[1] >> episode) & 1) && s->imageAlpha > kZero);
    Clip_Show("mc_yajirusi_left", l.top != 0);
    Clip_Show("mc_yajirusi_right", l.bottom + 1 != l.count);
    for (int p = 1; p <= 5; p++) {
        // Plates 1 to 3 follow the window from its top, while 4 and 5 both show the extra item.
        // Positions outside the list are passed over, which leaves the mark on those plates as it
        // was.
        const s32 at = p <= 3 ? l.top + p - 1 : l.extra;
        if (at < 0 || at >= l.count) continue;
        const s32 item = l.items[at];
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", p);
        const bool isNew = item != l.itemMax && slot && ((slot->val[2] >> item) & 1);
        Clip_Show(Clip_Ref(name, "mc_icon_new"), isNew);
    }
    const ModeMenuDescr &d = m.descr[episode >= 0 && episode <= kHistMaxEpisodes ? episode : 0];
    for (int k = 0; k < 3; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_episode_text_%d", k + 1);
        const FlashRef ref = Clip_Ref(nullptr, name);
        Clip_Show(ref, d.count > k && m.focus == 1);
        if (d.count > k && m.focus == 1) TextBox_AttachLine(s->flash, &ref, 0, 0, d.line + k, &s->box[k]);
    }
    Clip_Show("mc_episode_next", (m.flags & kMenuTextShown) != 0);
    Flash_Draw(s->flash);
    Font_FlushAll();
    MsgWin_Draw(0, 0, m.voiceLine);
    Port_MenuPage(0);
}

namespace {
void HDraw(void *) { ModeMenu_Draw(); }
}  // namespace

int ModeMenu_MenuFixture() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::StoryMenuTest) ? 1 : 0; }

int ModeMenu_Run(int section) {
    if (!Init(section)) {
        Term();
        return 0;
    }
    ModeMenuScreen *s = S();
    ModeMenuRun &m = s->run;
    TEST_LINE(StoryScreen, "episode menu");
    if (Port_EnvOn(Sw::RenderTest)) {
        int entries = 0;
        for (int k = 0; k < m.list.count; k++) entries += m.list.items[k] != m.list.itemMax;
        TEST_LINE(StoryMenuOpened, s->saga, entries, m.list.items[m.list.cursor]);
    }
    if (ModeMenu_MenuFixture()) MenuFixture(s);
    const HistScreenHooks h = {nullptr,  HAlways, HUpdate,   HDraw,  HInput, HOpening, HPending, HLeaving,
                               HMayLeave, HReady, &m.flags, &m.timer, Hist_PrevMode() == kHistModeSagaSel,
                               nullptr, 0};
    HistScreen_Loop(&h);
    // The result is copied out because Term frees the block that s and m point into. For the same
    // reason the episode is read and the battle set up before Term is called.
    const int r = s->result;
    if (r == 1) {
        const s32 episode = m.list.items[m.list.cursor];
        SaveData *save = gSaveData.get();
        // Choosing the episode for battle removes its new mark; looking at it in the list does
        // not.
        if (save) save->slot[s->saga].val[2] &= ~(1 << episode);
        BattleSetup_Clear();
        BattleSetup_SetScript(ModeMenu_GetLine(s->saga, episode));
    }
    Term();
    Dma_ResetBuffers();
    return r;
}
