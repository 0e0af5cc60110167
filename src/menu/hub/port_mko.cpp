// The online hub's page loop: the state record, its start from the settings, the per-frame order,
// page changes, notices and help lines, and how the loop ends and hands a battle on.
#include "menu/hub/port_mko.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "port/a11y/game_text.h"
#include "port/a11y/speech.h"
#include "port/console/sce_gs.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/settings.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_setup.h"
#include "port/netplay/state.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/tag_menu_movie.h"
#include "port/overlay/watch_camera.h"
#include "port/pacing/aspect.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {

constexpr int kFadeFrames = 20;
constexpr int kMenuScreenHub = 52;
constexpr int kHeapTagMenu = 2;
// The hub's window resources and the versus select's name tables in the menu archive (gMenuArc5).
constexpr int kArcWindows = 1, kArcSelect = 2;
constexpr int kResMsgWin = 22, kResIconWin = 23, kResIconTex = 24;
constexpr int kResNames = 43, kResForms = 44;
// Highlight of the hub's rows: the first row, the tag row, the replay row.
constexpr f32 kHubYStart = F32(0x42EA0000);   // 117
constexpr f32 kHubYTag = F32(0x43260000);     // 166
constexpr f32 kHubYReplay = F32(0x43840000);  // 264
constexpr int kHubRowStart = 2, kHubRowTag = 4, kHubRowReplay = 8;
// The backdrop: the hub's art at its own shape, the tag menu's movie at 16:9.
constexpr f32 kScreenW = F32(0x44000000);  // 512
constexpr f32 kScreenH = F32(0x43E00000);  // 448
constexpr f32 kMilli = F32(0x447A0000);
constexpr f32 kMovieAspect = F32(0x3FE38E38);  // 16/9
constexpr u32 kBackdropTint = 0x808080;
// Fighters of the sparring battle, and its rules: screen mode 0, mode 6 (free battle), music 8, no
// time limit, announcer on, stage 4.
constexpr int kCharaCount = 161;
constexpr int kSparFoeDefault = 31;
constexpr int kSparMode = 6, kSparMusic = 8, kSparStage = 4;
constexpr f32 kFullHealth = F32(0x42C80000);  // 100
// Settings ranges.
constexpr int kPortDefault = 7000, kPortMin = 1024, kPortMax = 65535;
constexpr int kSpeedMin = 100, kSpeedMax = 150;
constexpr int kRollDefault = 10;

const char *const kTitles[MKO_PAGES] = {
    "Morvast Kelvoro Online",
    "New Lobby",
    "Join",
    "Searching",
    "Profile",
    "Profile",
    "Quick Match",
    "Train While Waiting",
    "Morvast Kelvoro Online",
    "Rar Aver",
    "Rar Aver Room",
    "Lobby",
    "Join by Address",
    "Tournament",
    "Ranked",
    "Rar Aver Settings",
    "Fighter settings",
    "Recovery settings",
    "Cooperative fusion",
    "Battle rules",
    "Rar Aver Settings",
    "Training",
    "Rar Aver Tutorial",
    "Public Rooms",
    "Room Access",
    "Public Rooms",
    "Quelm Tube",
};

// While the loop runs: the record (a game address, 0 otherwise) and the window resources.
GamePtr<MkoScreen> sMk;
GAddr sMkWinRes;
// Process lifetime: the lobby snapshot, the background search, the sparring mark, the tag entry
// and local mode, the replay catalogue page's state and the local tag options.
PortLobbyView sMkLv;
s32 sMkBgKind, sMkBgQueue, sMkBgFrames;
char sMkBgCode[7];
u32 sMkSparFrom;  // the blank the current sparring battle was set up at
s32 gPortMkoSpar;
s32 sTagHomeEntry;
s32 sTagOfflineMode = 1;
s32 sTagOfflinePresets, sTagOfflineHerbs;
s32 sQuelmTubeRow;
// Players online as the presence last said (-1 unknown).
s32 sMkOnline = -1;
KrvQuelmCatalog sQuelmTubeCatalog;
u8 sQuelmTubeFetching;
// The sparring members carry no items.
const BattleItemSet kNoItems{};
// Mk_Fmt's four result buffers, used in turn.
char sFmt[4][160];
s32 sFmtNext;

// ---- the real neighbours ----
void RealFrameBegin() {
    Job_Run();
    Gfx_BeginFrame();
    Pad_Update();
    Snd_Update();
}
void RealFrameEnd() {
    File_Stub264D90();
    Gfx_EndFrame(1);
    Dma_Flush();
}
void RealFadeIn(int frames) { ColorFade_StartIn(0, 0, 0, frames); }
void RealFadeOut(int frames) { ColorFade_StartOut(0, 0, 0, frames); }

int RealWindowsOpen() {
    const GAddr pack = MenuPack_Entry(gMenuArc5, kArcWindows);
    sMkWinRes = pack ? Sprite_Unpack(pack, 0, 0, nullptr) : 0;
    if (!sMkWinRes) return 0;
    IconWin_Init(MenuPack_Entry(sMkWinRes, kResIconWin), MenuPack_TexFile(sMkWinRes, kResIconTex));
    IconWin_PortHideWords();
    IconWin_Open();
    MsgWin_Init(MenuPack_Entry(sMkWinRes, kResMsgWin), 0, 1);
    MsgWin_SetText(0);
    MsgWin_PortSameTop();
    MsgWin_Open();
    return 1;
}
void RealWindowsClose() {
    MsgWin_Term();
    IconWin_Term();
    Heap_Free(sMkWinRes);
    sMkWinRes = 0;
}
void RealFighterNames() {
    const GAddr pack = MenuPack_Entry(gMenuArc5, kArcSelect);
    const GAddr res = pack ? Sprite_Unpack(pack, 0, 0, nullptr) : 0;
    if (!res) return;
    Port_CacheFighterNames(MenuPack_Entry(res, kResNames), MenuPack_Entry(res, kResForms));
    Heap_Free(res);
}
s32 RealBoxRoom(s32 right) { return MsgWin_PortLineRoom(right); }
s32 RealBoxWidth(const u16 *text) { return Font_GetWidth(text); }
void RealCommunityClear() { PortMko_CommunityBounds(0, 0, 0, 0, 0); }
void RealSyncPath() { sceGsSyncPath(0, 0); }
int RealFingerprint() { return Port_DataFingerprint(nullptr); }

constexpr MkoNeighbours kReal = {
    RealFrameBegin,
    RealFrameEnd,
    RealFadeIn,
    RealFadeOut,
    ColorFade_Update,
    ColorFade_Draw,
    ColorFade_IsInDone,
    ColorFade_IsOutDone,
    RealWindowsOpen,
    RealWindowsClose,
    IconWin_Draw,
    MsgWin_PortDrawStringHd,
    RealBoxRoom,
    RealBoxWidth,
    RealFighterNames,
    Port_Setting,
    Port_SettingText,
    Port_RollCan,
    Port_NetSpeedStandard,
    Port_NetNameGet,
    Port_LobbyView,
    Port_LobbyWantsScreen,
    Port_LobbyInBackground,
    Port_LobbyBackground,
    Port_LobbyCancel,
    Port_TagCapacity,
    Port_TagPhase,
    Port_TagClose,
    Port_OnlinePresence,
    Port_OnlineNicknameBegin,
    Port_RankedRefresh,
    Port_RankedView,
    Port_QuelmTubeCatalog,
    Port_QuelmViewerActive,
    Port_QuelmViewerEnd,
    Port_TagMenuMovieBegin,
    Port_MenuPage,
    Port_UiProfileHeader,
    PortMko_TextMode,
    RealCommunityClear,
    RealSyncPath,
    Dma_ResetBuffers,
    Port_DataFingerprintText,
    RealFingerprint,
    PortMko_TextGeneration,
    Mk_Help,
};
MkoNeighbours sN = kReal;

// A setting read and kept only inside lo..hi.
s32 SettingIn(const char *key, s32 def, s32 lo, s32 hi) {
    const s32 v = sN.setting(key, def);
    return v < lo || v > hi ? def : v;
}

// Step 3 of the start: the room rules, the tag options and the sparring fighters from the settings.
void ReadSettings(MkoScreen *m) {
    m->tagSize = SettingIn("tag_team_size", 2, 2, 5);
    m->tagAttacks = 1;
    m->tagCPU = sN.setting("tag_team_cpu", 1) == 1;
    m->tagDifficulty = SettingIn("tag_team_difficulty", 2, 0, 4);
    m->tagLeft = sN.setting("tag_team_left", m->tagSize);
    m->tagRight = sN.setting("tag_team_right", m->tagSize);
    if (m->tagLeft < 1 || m->tagLeft > 5 || m->tagRight < 1 || m->tagRight > 5) m->tagLeft = m->tagRight = 2;
    m->battle = SettingIn("mko_battle", 0, 0, 4);
    m->time = SettingIn("mko_time", 3, 0, 4);
    m->delay = SettingIn("net_delay2", -1, -1, 6);
    if (sN.rollCan()) {
        const s32 roll = sN.setting("net_rollback2", kRollDefault);
        m->roll = roll < 0 || roll >= kRollDefault ? kRollDefault : roll & ~1;
    } else {
        m->roll = 0;
    }
    const s32 standard = sN.speedStandard();
    m->speed = sN.setting("net_speed_host", standard);
    if (m->speed < kSpeedMin || m->speed > kSpeedMax) m->speed = standard;
    m->port = SettingIn("net_port", kPortDefault, kPortMin, kPortMax);
    sN.settingText("net_join_addr", "", m->addr, sizeof m->addr);
    m->addr[sizeof m->addr - 1] = 0;
    m->addrLen = static_cast<s32>(strlen(m->addr));
    m->queue = SettingIn("krv_quick_mode", 0, 0, 3);
    m->region = SettingIn("mko_region", 0, 0, 8);
    m->spMe = SettingIn("mko_spar_me", 0, 0, kCharaCount - 1);
    m->spFoe = SettingIn("mko_spar_foe", kSparFoeDefault, 0, kCharaCount - 1);
    m->tagDelay = 0;
    m->tagPreset = m->tagLeft == 2 && m->tagRight == 2 ? 0 : m->tagLeft == 5 && m->tagRight == 5 ? 1 : 3;
}

// Step 5: the hub entered for a tag section.
void EnterTagSection(MkoScreen *m) {
    sN.tagMovieBegin();
    m->hubCur = kHubRowTag;
    m->hubY = kHubYTag;
    m->tagRules[0] = SettingIn("tag_off_left", 2, 1, 5);
    m->tagRules[1] = SettingIn("tag_off_right", 2, 1, 5);
    m->tagRules[2] = SettingIn("tag_off_time", 3, 0, 4);
    m->tagRules[4] = SettingIn("tag_off_cpu", 2, 0, 4);
    sTagOfflinePresets = sN.setting("tag_off_custom", 1) != 0;
    sTagOfflineHerbs = SettingIn("tag_off_tovari", 0, 0, 5);
    Mk_TagHealthSettings(0);
    Mk_TagSection(sTagHomeEntry);
}

// Render tests may open another page first (KRV_RENDER_MKO, a page id).
void RenderTestPage(MkoScreen *m) {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    // A made-up tournament lobby to show (its rules checked first).
    if (const char *n = Port_GetEnv(Sw::TournamentReview)) {
        Port_LobbyReviewFixture(static_cast<int>(strtol(n, nullptr, 10)));
        sN.lobbyView(&sMkLv);
    }
    const char *v = Port_GetEnv(Sw::RenderMko);
    if (!v || *v < '0' || *v > '9') return;
    const long page = strtol(v, nullptr, 10);
    if (page < 0 || page >= MKO_PAGES) return;
    m->blockBack = MKO_PAGE_HUB;
    Mk_SetMode(static_cast<s32>(page));
}

// The backdrop over the whole screen, cut to the screen's shape.
void DrawBackdrop() {
    const bool tag = sTagHomeEntry != 0;
    const s32 id = tag ? s32{MKO_TAG_MENU_MOVIE} : s32{MKO_BG};
    const f32 picture = tag ? kMovieAspect : Ps_PicW(MKO_BG) / Ps_PicH(MKO_BG);
    const f32 screen = f32::fromInt(Port_PageAspectMilli()) / kMilli;
    f32 u0 = kZero, u1 = kOne, v0 = kZero, v1 = kOne;
    if (screen < picture) {
        const f32 half = screen / picture * kHalf;
        u0 = kHalf - half, u1 = kHalf + half;
    } else {
        const f32 half = picture / screen * kHalf;
        v0 = kHalf - half, v1 = kHalf + half;
    }
    Ps_SpriteScreen(id, kZero, kZero, kScreenW, kScreenH, u0, v0, u1, v1, kBackdropTint, 128);
}

void SparringSetup(s32 me, s32 foe) {
    Battle_ClearWork();
    BattleSetup_SetRule(0, kSparMode, kSparMusic, 0, 1, kSparStage, 0);
    BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
    BattleSetup_SetSide(1, 2, 1, 1, 1, 1, 0, nullptr);
    BattleSetup_SetMember(0, 0, me, 0, 0, -1, kFullHealth, &kNoItems);
    BattleSetup_SetMember(1, 0, foe, 0, 0, -1, kFullHealth, &kNoItems);
    BattleSetup_Finish();
}

// The fade-out is done: everything the hub opened is closed and the result handed back.
s32 Leave() {
    MkoScreen *m = Mk();
    sN.communityClear();
    sN.syncPath();
    sN.textMode(0);
    sN.windowsClose();
    sN.profileHeader(nullptr, 0, 0, 0, 0, 0);
    if (Mk_Online() && Mk_AskOnline()) sN.presence(0);
    const s32 result = m->train;
    if (result != MKO_RESULT_TAG) sN.tagClose();
    if (result == MKO_RESULT_MAIN_MENU && (m->mode == MKO_PAGE_SEARCHING || m->mode == MKO_PAGE_SPARRING))
        sN.lobbyCancel();
    const s32 me = m->spMe, foe = m->spFoe;
    Heap_Free(sMk.addr);
    sMk = {};
    sN.resetBuffers();
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(MkoLeft, result);
    if (result != MKO_RESULT_SPARRING) return result;
    SparringSetup(me, foe);
    gPortMkoSpar = 1;
    sMkSparFrom = gPortVBlanks;
    return result;
}

// Bytes of `s` to keep within `room`, not splitting a UTF-8 sequence.
size_t CutAt(const char *s, size_t room) {
    size_t n = strlen(s);
    if (n <= room) return n;
    n = room;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    return n;
}

void CopyCut(char *out, size_t size, const char *text) {
    const size_t n = CutAt(text, size - 1);
    memmove(out, text, n);
    out[n] = 0;
}

}  // namespace

// ---- shared with the hub's files ----

const MkoNeighbours &Mk_N() { return sN; }
PortLobbyView &Mk_LobbyViewNow() { return sMkLv; }
MkoBackground Mk_Background() { return {sMkBgKind, sMkBgQueue, sMkBgFrames, sMkSparFrom, sMkBgCode}; }
void Mk_SetBackgroundForTest(const MkoBackground &b, s32 spar) {
    gPortMkoSpar = spar;
    sMkBgKind = b.kind;
    sMkBgQueue = b.queue;
    sMkBgFrames = b.frames;
    sMkSparFrom = b.sparFrom;
    snprintf(sMkBgCode, sizeof sMkBgCode, "%s", b.code ? b.code : "");
}
s32 &Mk_QuelmTubeRow() { return sQuelmTubeRow; }
KrvQuelmCatalog &Mk_QuelmTubeCatalog() { return sQuelmTubeCatalog; }
u8 &Mk_QuelmTubeFetchFlag() { return sQuelmTubeFetching; }
bool Mk_AskOnline() { return !Port_EnvOn(Sw::RenderTest); }
void Mk_KeepBackgroundSearch(s32 kind, s32 queue, s32 frames, const char *code) {
    sMkBgKind = kind;
    sMkBgQueue = queue;
    sMkBgFrames = frames;
    CopyCut(sMkBgCode, sizeof sMkBgCode, code ? code : "");
}
s32 Mk_OnlineCount() { return sMkOnline; }
bool Mk_Online() { return sTagHomeEntry == 0 || sTagHomeEntry == TAG_ONLINE; }
MkoScreen *Mk() { return sMk ? sMk.get() : nullptr; }
s32 &Mk_TagOfflinePresets() { return sTagOfflinePresets; }
s32 &Mk_TagOfflineHerbs() { return sTagOfflineHerbs; }

void PortMko_SetNeighboursForTest(const MkoNeighbours *n) { sN = n ? *n : kReal; }
MkoNeighbours PortMko_Neighbours() { return sN; }

void PortMko_ResetForTest() {
    if (sMk) Heap_Free(sMk.addr);
    sMk = {};
    sMkWinRes = 0;
    memset(&sMkLv, 0, sizeof sMkLv);
    sMkBgKind = sMkBgQueue = sMkBgFrames = 0;
    sMkBgCode[0] = 0;
    sMkSparFrom = 0;
    gPortMkoSpar = 0;
    sTagHomeEntry = 0;
    sTagOfflineMode = 1;
    sTagOfflinePresets = sTagOfflineHerbs = 0;
    sQuelmTubeRow = 0;
    sMkOnline = -1;
    memset(&sQuelmTubeCatalog, 0, sizeof sQuelmTubeCatalog);
    sQuelmTubeFetching = 0;
    sFmtNext = 0;
    Mk_FrameResetForTest();
}

MkoScreen *PortMko_OpenForTest() {
    if (!sMk) {
        const GAddr a = Heap_Alloc(sizeof(MkoScreen), 32, 0, kHeapTagMenu);
        if (!a) return nullptr;
        memset(Port_Ptr<MkoScreen>(a), 0, sizeof(MkoScreen));
        sMk = GamePtr<MkoScreen>{a};
    }
    return Mk();
}

// ---- entry points ----

s32 PortMko_Spar() { return gPortMkoSpar; }
void PortMko_ClearSpar() { gPortMkoSpar = 0; }
void PortMko_TagEntry(s32 entry) { sTagHomeEntry = entry; }
s32 PortMko_TagEntryNow() { return sTagHomeEntry; }
s32 PortMko_TagOfflineMode(s32 mode) { return sTagOfflineMode = mode >= 1 && mode <= 4 ? mode : 1; }
s32 PortMko_TagOfflineModeNow() { return sTagOfflineMode; }

const char *Mk_Title(s32 mode) { return mode >= 0 && mode < MKO_PAGES ? kTitles[mode] : kTitles[0]; }

void Mk_SetMode(s32 mode) {
    MkoScreen *m = Mk();
    if (!m) return;
    m->typing = mode == MKO_PAGE_JOIN_CODE || mode == MKO_PAGE_NICKNAME || mode == MKO_PAGE_JOIN_ADDRESS;
    sN.textMode(m->typing);
    if (mode != m->mode) {
        if (m->mode == MKO_PAGE_HUB) sN.communityClear();
        m->modeT = 0;
        if (mode == MKO_PAGE_TAG_ROOM) {
            m->note = 0;
            m->noteLine[0] = 0;
        }
    }
    m->mode = mode;
}

void Mk_Say(const char *line) {
    MkoScreen *m = Mk();
    if (!m) return;
    CopyCut(m->sayLine, sizeof m->sayLine, line ? line : "");
    m->say = m->sayLine[0] ? kMkoSayFrames : 0;
}

void Mk_Note(const char *line) {
    MkoScreen *m = Mk();
    if (!m) return;
    CopyCut(m->noteLine, sizeof m->noteLine, line ? line : "");
    m->note = kMkoNoteFrames;
}

void Mk_Leave(s32 result) {
    MkoScreen *m = Mk();
    if (!m || m->leaving) return;
    m->leaving = 1;
    m->train = result;
    sN.fadeOut(kFadeFrames);
}

const char *Mk_Fmt(const char *format) {
    char *out = sFmt[sFmtNext];
    sFmtNext = (sFmtNext + 1) & 3;
    const char *english = format ? format : "";
    // A translation becomes the printf format of the caller: it is taken only when it asks for the
    // very conversions of the English, so a catalogue cannot make a format read what is not passed.
    CopyCut(out, sizeof sFmt[0], PortOnline_Text(english));
    if (!PortA11y_SameConversions(english, out)) CopyCut(out, sizeof sFmt[0], english);
    char tr[sizeof sFmt[0]];
    if (Port_TrLine(out, tr, sizeof tr)) {
        tr[sizeof tr - 1] = 0;
        char cut[sizeof sFmt[0]];
        CopyCut(cut, sizeof cut, tr);
        if (PortA11y_SameConversions(english, cut)) memcpy(out, cut, sizeof cut);
    }
    return out;
}

s32 PortMko_Run() {
    // 1. The shared-replay viewer hands back to the hub's replay page.
    const bool fromViewer = sN.quelmViewerActive() != 0;
    if (fromViewer) sN.quelmViewerEnd();
    // 2. The record. Without room on the heap the hub cannot run: back to the main menu.
    const GAddr a = Heap_Alloc(sizeof(MkoScreen), 32, 0, kHeapTagMenu);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: online hub: the game heap has no room for the hub's record; back to the main menu\n");
        return MKO_RESULT_MAIN_MENU;
    }
    memset(Port_Ptr<MkoScreen>(a), 0, sizeof(MkoScreen));
    sMk = GamePtr<MkoScreen>{a};
    MkoScreen *m = Mk();
    m->tagMoving = -1;
    m->hubCur = kHubRowStart;
    m->hubY = kHubYStart;
    // 3, 4. The settings.
    ReadSettings(m);
    // 5. A tag section.
    if (sTagHomeEntry) EnterTagSection(m);
    const bool online = Mk_Online();
    // 6. An online tag room in use opens its page.
    if (online && sN.tagCapacity() >= 1) Mk_SetMode(MKO_PAGE_TAG_ROOM);
    // 7. Back from the replay viewer: the replay page with a fresh catalogue.
    if (fromViewer) {
        m->hubCur = kHubRowReplay;
        m->hubY = kHubYReplay;
        sQuelmTubeFetching = 0;
        Mk_SetMode(MKO_PAGE_REPLAYS);
        sN.quelmCatalog(&sQuelmTubeCatalog, 1);
    }
    // 8. The player's name; the nickname is asked again.
    if (online) {
        sN.netName();
        if (!sTagHomeEntry && Mk_AskOnline()) sN.nicknameBegin();
    }
    // 9. An open lobby or a background search comes back.
    gPortMkoSpar = 0;
    if (!sTagHomeEntry) {
        if (sN.lobbyWantsScreen()) {
            sN.lobbyView(&sMkLv);
            Mk_LobbyOpen();
        } else if (sN.lobbyInBackground()) {
            sN.lobbyBackground(0);
            m->host = sMkBgKind;
            m->queue = sMkBgQueue;
            memcpy(m->code, sMkBgCode, sizeof sMkBgCode);
            m->code[sizeof m->code - 1] = 0;
            m->codeLen = static_cast<s32>(strlen(m->code));
            m->waitBack = 0;
            Mk_SetMode(MKO_PAGE_SEARCHING);
        }
    }
    RenderTestPage(m);
    // 10, 11. The windows and the fighter names.
    sN.windowsOpen();
    if (!sTagHomeEntry) sN.fighterNames();
    // 12. A fade-in from black.
    sN.fadeIn(kFadeFrames);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(MkoOpened, m->mode, sTagHomeEntry);

    for (;;) {
        sN.frameBegin();
        sN.fadeUpdate();
        const bool ask = online && Mk_AskOnline();
        sMkOnline = ask ? sN.presence(1) : -1;
        const s32 live = !m->leaving && sN.fadeInDone();
        if (ask) {
            const s32 page = m->mode;
            if (page == MKO_PAGE_HUB || page == MKO_PAGE_PROFILE || page == MKO_PAGE_NICKNAME ||
                page == MKO_PAGE_RANKED || (page == MKO_PAGE_TAG && sTagHomeEntry))
                Mk_NicknameGate();
            if (m->mode == MKO_PAGE_HUB || m->mode == MKO_PAGE_PROFILE) sN.rankedRefresh(1);
            else if (m->mode == MKO_PAGE_RANKED) sN.rankedRefresh(m->rankedPage == 0);
        }
        Ps_PromptsClear();
        sN.lobbyView(&sMkLv);
        Mk_LobbyClean(&sMkLv);  // network data: bounded before any page reads it
        const bool sectionPage = m->mode == MKO_PAGE_TAG || m->mode == MKO_PAGE_TAG_SETTINGS;
        if (!(sTagHomeEntry && sectionPage && Mk_TagSectionSwitch())) Mk_PageUpdate(live);
        sN.menuPage(kMenuScreenHub);
        Mk_Speech();
        Ps_PageSet();
        DrawBackdrop();
        sN.iconDraw();
        Mk_Draw();
        Mk_DrawText();
        if (m->mode == MKO_PAGE_HUB) Mk_HubFooter();
        else Ps_PromptsDraw();
        sN.fadeDraw();
        sN.menuPage(0);
        sN.frameEnd();
        m->frames++;
        m->modeT++;
        if (m->note > 0) m->note--;
        if (m->say > 0) m->say--;
        if (m->leaving && sN.fadeOutDone()) return Leave();
    }
}
