// The quit confirmation dialog's states and its message. The overlay's calls come from the
// presenting thread and only store a request or an action (atomics); the frame end runs the states
// on the game thread. The states live in host memory, out of the game's snapshots, so an online
// rollback never brings an answered question back.
#include "port/hub/quit_dialog.h"

#include <atomic>
#include <cstring>

#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/hub/quit_box.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_session.h"

const char kPortQuitFallback[] = "Close the game?\nUnsaved progress will be lost.";

namespace {
enum QuitState : int {
    kIdle = 0,
    kAsked = 1,       // waiting for the menu data and the box
    kShown = 2,       // waiting for the player
    kCancelled = 3,   // closing
    kOkFlash = 4,     // confirmed: the OK plate flashes
    kFailed = 5,      // the overlay asks instead
    kConfirmed = 6,   // closing after the flash
    kDoneCancel = 7,  // closed: release
    kDoneQuit = 8,    // closed: release and quit
};

constexpr int kWaitFrames = 600;  // without menu data for this long the request fails
constexpr int kFlashFrames = 12;
constexpr int kMaxVsyncs = 4;
constexpr int kSoundAccept = 1, kSoundRefuse = 2;

const PortQuitNeighbours kReal = {
    Port_NetActive,    MenuTranslation_PortText, Port_QuitRequest,    PortQuitBox_MenuData, PortQuitBox_Open,
    PortQuitBox_Ready, PortQuitBox_Cursor,       PortQuitBox_Move,    PortQuitBox_Ok,       PortQuitBox_Close,
    PortQuitBox_Draw,  PortQuitBox_Closed,       PortQuitBox_Release,
};
PortQuitNeighbours sN = kReal;

// Process lifetime. State and action are shared with the presenting thread; the rest is the game
// thread's.
std::atomic<int> sState{kIdle}, sAction{kQuitActNone}, sCursor{1}, sReady{0};
int sWait, sFlash;
PortQuitMsg sMsg;  // the box reads it (a game address: the program lies below 4 GB)

// One character of strict UTF-8 at s (n bytes left): its value and length, or 0 when malformed.
int Decode(const unsigned char *s, size_t n, u32 *cp) {
    const unsigned char c = s[0];
    int len;
    u32 v, least;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) len = 2, v = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, v = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, v = c & 0x07, least = 0x10000;
    else return 0;
    if (n < static_cast<size_t>(len)) return 0;
    for (int i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = v << 6 | (s[i] & 0x3F);
    }
    if (v < least || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
    *cp = v;
    return len;
}

void Fill() {
    const char *tr = sN.translation ? sN.translation("quit/confirm") : nullptr;
    if (!tr || !PortQuit_MessageFrom(tr, &sMsg)) PortQuit_MessageFrom(kPortQuitFallback, &sMsg);
}

void Fail() {
    sN.release();
    sWait = 0;
    sReady = 0;
    sCursor = 1;
    sState = kFailed;
}

// State 1: the box once the menu data is there.
bool Open() {
    if (sN.netActive()) {
        Fail();
        return false;
    }
    if (!sN.menuData()) {
        if (++sWait >= kWaitFrames) Fail();
        return false;
    }
    sWait = 0;
    Fill();
    if (!sN.open(Port_Addr(&sMsg))) {
        Fail();
        return false;
    }
    sState = kShown;
    return true;
}

// State 2 with the box taking input: the pending action.
void Act() {
    const int action = sAction.exchange(kQuitActNone);
    switch (action) {
    case kQuitActMove: sN.move(); break;
    case kQuitActConfirm:
        if (sN.cursor() == 0) {
            sN.ok();
            sFlash = kFlashFrames;
            sState = kOkFlash;
        } else {
            sN.close(kSoundAccept);
            sState = kCancelled;
        }
        break;
    case kQuitActCancel:
        sN.close(kSoundRefuse);
        sState = kCancelled;
        break;
    default: break;
    }
}
}  // namespace

int PortQuit_MessageFrom(const char *utf8, PortQuitMsg *out) {
    if (!utf8 || !out) return 0;
    u16 units[kQuitMsgUnits];
    int at = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
    size_t n = strlen(utf8);
    while (n) {
        u32 cp;
        const int len = Decode(s, n, &cp);
        if (!len) return 0;
        const int need = cp > 0xFFFF ? 2 : 1;
        if (at + need > kQuitMsgUnits - 1) return 0;
        if (need == 2) {
            cp -= 0x10000;
            units[at++] = static_cast<u16>(0xD800 | cp >> 10);
            units[at++] = static_cast<u16>(0xDC00 | (cp & 0x3FF));
        } else {
            units[at++] = static_cast<u16>(cp);
        }
        s += len;
        n -= static_cast<size_t>(len);
    }
    units[at] = 0;
    out->head[0] = 0;
    out->head[1] = sizeof out->head;
    memset(out->text, 0, sizeof out->text);
    memcpy(out->text, units, sizeof(u16) * static_cast<size_t>(at + 1));
    return 1;
}

void PortQuit_Request() {
    if (sState.load() != kIdle) return;
    sAction = kQuitActNone;
    int idle = kIdle;
    sState.compare_exchange_strong(idle, kAsked);
}

void PortQuit_Dismiss() {
    int failed = kFailed;
    sState.compare_exchange_strong(failed, kIdle);
}

int PortQuit_Active() {
    const int s = sState.load();
    return s != kIdle && s != kFailed ? 1 : 0;
}
int PortQuit_Failed() { return sState.load() == kFailed ? 1 : 0; }
int PortQuit_Waiting() { return sState.load() == kShown ? 1 : 0; }
int PortQuit_Ready() { return sState.load() == kShown && sReady.load() ? 1 : 0; }
int PortQuit_Cursor() { return sCursor.load(); }

void PortQuit_Action(int action) {
    const int s = sState.load();
    if ((s == kAsked || s == kShown) && action >= kQuitActNone && action <= kQuitActCancel) sAction = action;
}

int PortQuit_Key(int key) {
    switch (key) {
    case kQuitKeyConfirm: PortQuit_Action(kQuitActConfirm); return sCursor.load();
    case kQuitKeyCancel: PortQuit_Action(kQuitActCancel); return sCursor.load();
    case kQuitKeyPrev:
    case kQuitKeyNext:
        // Two choices: either way is the other one, where the cursor stands after the next draw.
        PortQuit_Action(kQuitActMove);
        return PortQuit_Waiting() ? 1 - sCursor.load() : sCursor.load();
    default: return sCursor.load();
    }
}

namespace {
int sTold = kIdle;  // the state render tests were last told of

// Render tests follow the states the frames pass through.
void Tell() {
    const int s = sState.load();
    if (s == sTold || !Port_EnvOn(Sw::RenderTest)) return;
    sTold = s;
    TEST_LINE(QuitDialogState, s);
}

void DrawStates(s32 vsyncs) {
    vsyncs = vsyncs < 1 ? 1 : vsyncs > kMaxVsyncs ? kMaxVsyncs : vsyncs;
    int s = sState.load();
    if (s == kIdle || s == kFailed) return;
    if (s == kDoneCancel || s == kDoneQuit) {
        sN.release();
        sReady = 0;
        sCursor = 1;
        if (s == kDoneCancel) {
            sState = kIdle;
            return;
        }
        // Mended: the process used to end here, inside the frame's end; the request ends it at the
        // next blank, after the settings are written. The state stays, so the overlay keeps the
        // keys until then.
        sN.quitRequest();
        return;
    }
    if (s == kAsked && !Open()) return;
    if (sState.load() == kShown && sN.ready()) Act();
    sN.draw(vsyncs);
    sReady = sState.load() == kShown && sN.ready() ? 1 : 0;
    sCursor = sN.cursor();
    switch (sState.load()) {
    case kCancelled:
        if (sN.closed()) sState = kDoneCancel;
        break;
    case kOkFlash:
        sFlash -= vsyncs;
        if (sFlash <= 0) {
            sN.close(-1);
            sState = kConfirmed;
        }
        break;
    case kConfirmed:
        if (sN.closed()) sState = kDoneQuit;
        break;
    default: break;
    }
}
}  // namespace

void PortQuit_Draw(s32 vsyncs) {
    DrawStates(vsyncs);
    Tell();
}

void PortQuit_SetNeighboursForTest(const PortQuitNeighbours *n) { sN = n ? *n : kReal; }
PortQuitNeighbours PortQuit_Neighbours() { return sN; }
void PortQuit_ResetForTest() {
    sState = kIdle;
    sAction = kQuitActNone;
    sCursor = 1;
    sReady = 0;
    sWait = sFlash = 0;
    sTold = kIdle;
    memset(&sMsg, 0, sizeof sMsg);
}
int PortQuit_StateForTest() { return sState.load(); }
const PortQuitMsg *PortQuit_MessageForTest() { return &sMsg; }
