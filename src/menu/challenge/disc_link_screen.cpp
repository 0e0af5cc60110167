// The bonus battle select screen: its section of the challenge archive, the two plates with the
// play icon, the guide's descriptions and the frame loop over the select's rules.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/sprite.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/text_box.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Resource entries of the section (this port's layout, as the top menu's plus the captions).
enum : int {
    // These numbers index the unpacked section in Init, so they must match the order in which the
    // archive was built.
    kResClip = 1,
    kResBg = 2,
    kResTexA = 3,
    kResIconTex = 4,
    kResTexB = 5,
    kResMsgWin = 6,
    kResIconWin = 7,
    kResMsgText = 8,
    kResSubtitles = 9,
    kResText = 10,
};
constexpr int kTexSlots = 16, kTexASlots = 8;
constexpr int kMenuPage = 28;
constexpr int kGuide = 1;
constexpr int kPlates = 2;
constexpr s32 kCaptionLine = 348;  // ranking battle; + 1 the course battles
constexpr s32 kIconCell = 64, kIconRowRanking = 64, kIconRowCourse = 128;

constexpr UbScriptRow kScript[] = {
    {2, 65, 0, kUbScriptEnd}, {3, 82, 0, kUbScriptEnd}, {4, 83, 0, kUbScriptEnd}, {5, 70, 0, kUbScriptEnd}};

// All that the open screen holds. Init fills it, the hooks work on it each frame, and Term
// releases it and clears it to zeros. Both clear it with memset, so members must stay plain data
// for which zero means unused.
struct Screen {
    GAddr pack, res, msgText, text, subtitles, bg;
    GAddr tex[kTexSlots];
    Flash flash[1];
    UbVoice voice;
    UbGuides guides;
    s32 talker;
    s32 toggle;
    TextBox box[kPlates];
    bool windows;  // the icon and message windows are open
};
Screen sS;

// Captions and the icon's cell are set on the clip before Flash_Draw, which then shows them. Each
// call also flips the icon, so a second call in one frame would change its blinking.
void Draw() {
    DiscLink &d = gDiscLink;
    Flash *f = sS.flash;
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (sS.bg) Sprite_DrawPicture(Port_Ptr<TexFile>(sS.bg), 0, 0, 128);
    Port_MenuFill(0);
    UbGuides_Draw(f, &sS.guides, 0, kGuide, true);
    Clip_Use(f);
    for (int p = 0; p < kPlates; p++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_disk_plate%02d", p);
        const FlashRef caption = Clip_Ref(plate, "mc_disk_text");
        if (sS.text) TextBox_AttachLine(f, &caption, 0, 0, kCaptionLine + p, &sS.box[p]);
    }
    const s32 v = d.cursor == 0 ? kIconRowRanking : kIconRowCourse;
    // The row follows the cursor and the column follows toggle. With the cursor on 0, u runs 0..64
    // on one draw and 64..128 on the next, while v stays 64..128.
    Clip_Uv("mc_icon_play1", sS.toggle * kIconCell, v, sS.toggle * kIconCell + kIconCell, v + kIconCell);
    sS.toggle ^= 1;
    Flash_Draw(f);
    IconWin_Draw();
    MsgWin_Draw(0, 0, sS.voice.line);
    Port_MenuPage(0);
}

void HUpdate(void *) {
    DiscLink_AfterGreeting(sS.voice.line, Ub_Sn().voiceStat() == kUbVoiceEnded);
    // The rules leave a line to speak in talkStep. It is moved to the voice and cleared, so one
    // step makes one request.
    if (gDiscLink.talkStep) {
        sS.voice.request = gDiscLink.talkStep;
        gDiscLink.talkStep = 0;
    }
    Flash_Advance(sS.flash);
}
// Confirm is read here without the kFlashInput test that HInput makes, so it reaches the voice
// even while the select takes no input.
void HVoice(void *) {
    UbVoice_Step(&sS.voice, kScript, static_cast<int>(sizeof kScript / sizeof kScript[0]), sS.subtitles, &sS.talker,
                 (gPad[0].gamePressed & kUbConfirm) != 0);
}
void HDraw(void *) { Draw(); }
void HInput(void *) {
    if (!(sS.flash->flags & kFlashInput)) return;
    DiscLink_Input(gPad[0].gamePressed, gPad[0].gameRepeat);
    // The same hand-over as in HUpdate, repeated so that a line chosen by this input is requested
    // at once.
    if (gDiscLink.talkStep) {
        sS.voice.request = gDiscLink.talkStep;
        gDiscLink.talkStep = 0;
    }
}
bool HPending(void *) { return sS.voice.request != 0; }
// The choice is kept in misRow, which the mission result screen reads as the mission's row.
// Without a progress record nothing is stored.
void HDecided(void *) {
    if (UbProgress *u = Ub_Progress()) u->misRow = gDiscLink.cursor;
}

// Also cleans up after an Init that stopped halfway, so each part is released only if it was set
// up. The flash goes before res, because its clip data was taken from there.
void Term() {
    if (sS.windows) {
        MsgWin_Term();
        IconWin_Term();
    }
    if (sS.flash->root) Flash_Destroy(sS.flash);
    if (sS.res) Heap_Free(sS.res);
    gDiscLink.flash = nullptr;
    std::memset(&sS, 0, sizeof sS);
}

int Init(int section) {
    std::memset(&sS, 0, sizeof sS);
    gDiscLink = DiscLink{};
    // The result that DiscLink_Run returns unless the select's rules change it.
    gDiscLink.result = 1;
    // After the memset line would be 0, which is a line number; -1 stands for no line.
    sS.voice.line = -1;
    sS.res = UbSection_Unpack(section, &sS.pack);
    // The texture table has to be filled before Flash_Create is given its address.
    UbSection_Textures(sS.res, kResTexA, kResTexB, kTexASlots, sS.tex, kTexSlots);
    sS.bg = MenuPack_TexFile(sS.res, kResBg);
    sS.msgText = MenuPack_Entry(sS.res, kResMsgText);
    sS.subtitles = MenuPack_Entry(sS.res, kResSubtitles);
    sS.text = MenuPack_Entry(sS.res, kResText);
    const GAddr clip = MenuPack_Entry(sS.res, kResClip);
    if (clip) Flash_Create(sS.flash, clip, Port_Addr(sS.tex));
    // The clip and the message text are required. The background and the captions may be absent,
    // and Draw skips them then. The windows are not open yet, so Term leaves them alone.
    if (!clip || !sS.flash->root || !sS.msgText) {
        Ub_DataFault("bonus battle select", section);
        Term();
        return 0;
    }
    // Set only once the flash exists, since DiscLink_TextTable takes a non-null pointer here as
    // the sign that the screen is open.
    gDiscLink.flash = sS.flash;
    Flash_Play(sS.flash, 1);
    UbGuides_Init(&sS.guides);
    IconWin_Init(MenuPack_Entry(sS.res, kResIconWin), MenuPack_TexFile(sS.res, kResIconTex));
    IconWin_Open();
    MsgWin_Init(MenuPack_Entry(sS.res, kResMsgWin), sS.msgText, 0);
    MsgWin_Open();
    sS.windows = true;
    for (TextBox &b : sS.box) TextBox_Init(&b, sS.text, 1);
    return 1;
}

}  // namespace

// The address belongs to the open screen's section and must not be kept, because Term frees it.
// With the screen closed the answer is 0.
GAddr DiscLink_TextTable() { return gDiscLink.flash ? sS.text : 0; }

// Returns 0 if the screen could not be set up, otherwise the result left by the select's rules.
int DiscLink_Run(int section) {
    if (!Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeBonusOpened);
    // The loop gets the addresses of the rules' flags and timer, so what the rules write there is
    // what the loop sees.
    const UbScreenHooks h = {nullptr, HUpdate,  HVoice,           HDraw,           HInput, HPending, HDecided,
                             nullptr, sS.flash, &gDiscLink.flags, &gDiscLink.timer};
    UbScreen_Loop(&h);
    const int r = gDiscLink.result;
    Term();
    Dma_ResetBuffers();
    return r;
}
