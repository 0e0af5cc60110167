// The online hub's lobby and tournament pages over random lobby snapshots (the snapshot is what
// the lobby's owner and the network made of it: counts, indices, names and log texts). Input: byte
// 0 the page (bit 0: the tournament page) and the pop-up (bits 1-2), byte 1 the chosen bracket page
// (0 automatic), byte 2 the place under the cursor, byte 3 the right column's row, bytes 4-7 the
// pad's pressed buttons, then the snapshot's bytes (zeros after the input's end) and then a text.
// Each input runs one frame of the page's input and both drawing passes, the bracket's page view,
// every rule value, and the text as a lobby log line and as a format. Properties: the bounded
// snapshot's bracket is 0 or a power of two 2..32 with its indices inside it; a page view is a
// bracket of at most 8 leaves whose entrants are -2, -1 or 0..31; every text is terminated within
// its buffer (a rule value within 32 bytes).
#include <cstring>

#include "fuzz_support.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_kit_fuzz.h"
#include "port/netplay/net_lobby.h"
#include "port/online/room_discovery.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

constexpr size_t kHeader = 8;
PortLobbyView sView;

using mkofuzz::kKit;

const MkLobbyNeighbours kLobby = {
    [](int, int, int) {},
    [](const char *) {},
    [] { return 0; },
    [] { return 0; },
    [] { return "10.1.2.3"; },
    [](int, int, int, int, int, int, int, int, int) { return 1; },
    [](const char *, int) { return 1; },
    [](int, const char *) { return 0; },
    [](int, int) {},
    [](const char *) {},
    [](KrvPublicDirectory *out) { *out = KrvPublicDirectory{}; },
    [](const char *) {},
    [] {},
    [] {},
    [](const char *) { return 0; },
    [] { return ""; },
    [](const char *, int) {},
    [](const char *, const char *) {},
    [] {},
    [](s32) { return 1; },
    [] { return 0; },
};

bool Terminated(const char *s, size_t size) { return memchr(s, 0, size) != nullptr; }
bool InBracket(int e) { return e >= -2 && e < kLobbyEntrants; }

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    Ps_SetNeighboursForTest(&kKit);
    MkoNeighbours n = PortMko_Neighbours();
    n.lobbyView = [](PortLobbyView *out) {
        *out = sView;
        return out->state != 0 ? 1 : 0;
    };
    n.lobbyCancel = [] {};
    n.textMode = [](int) {};
    n.communityClear = [] {};
    n.speedStandard = [] { return 114; };
    n.rollCan = [] { return 1; };
    n.netName = [] { return "Fuzz"; };
    PortMko_SetNeighboursForTest(&n);
    Mk_SetLobbyNeighboursForTest(&kLobby);
    Mk_SetSoundForTest([](s32) {});
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHeader || size > kHeader + sizeof(PortLobbyView) + 512) return 0;
    MkoScreen *m = PortMko_OpenForTest();
    if (!m) return 0;
    memset(&sView, 0, sizeof sView);
    const size_t viewBytes = size - kHeader < sizeof sView ? size - kHeader : sizeof sView;
    memcpy(&sView, data + kHeader, viewBytes);
    char text[512 + 1] = {};
    if (size > kHeader + sizeof sView) memcpy(text, data + kHeader + sizeof sView, size - kHeader - sizeof sView);

    // The snapshot bounded.
    PortLobbyView bounded = sView;
    Mk_LobbyClean(&bounded);
    const int s = bounded.tourSize;
    FUZZ_CHECK(s == 0 || (s >= 2 && s <= 32 && (s & (s - 1)) == 0), "bracket size %d", s);
    FUZZ_CHECK(bounded.tourCur < (s > 1 ? s - 1 : 0) && bounded.tourChoose < (s > 1 ? s - 1 : 0),
               "a match index past the bracket");
    FUZZ_CHECK(bounded.logCount >= 0 && bounded.logCount <= kLobbyLogLines, "log count %d", bounded.logCount);
    FUZZ_CHECK(bounded.slots >= 0 && bounded.slots <= kLobbyPlaces, "places %d", bounded.slots);
    FUZZ_CHECK(Terminated(bounded.error, sizeof bounded.error), "the error text is terminated");

    // One frame of a page and its drawing.
    const bool tournament = data[0] & 1;
    m->lbPop = (data[0] >> 1) & 3;
    m->lbPopPlace = data[2] % 40 - 3;
    m->brPage = data[1] ? data[1] - 1 : -1;
    m->lbPlace = data[2];
    m->lbRight = data[3] % 12;
    m->lbCol = (data[3] >> 4) & 1;
    m->lbPicked = -1;
    Mk_SetMode(tournament ? MKO_PAGE_TOURNAMENT : MKO_PAGE_LOBBY);
    Mk_LobbyTakeView();
    u32 pressed;
    memcpy(&pressed, data + 4, 4);
    gPad[0].gamePressed = gPad[0].gameRepeat = pressed;
    Ps_PromptsClear();
    Mk_PageUpdate(1);
    gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    Mk_LobbyTakeView();
    Ps_PageSet();
    Mk_PageShapes();
    Mk_PageTexts();
    Mk_LobbyWindows();

    // The bracket's page view.
    static PortLobbyView page;
    Mk_BrPageView(&page);
    FUZZ_CHECK(page.tourSize == 0 || page.tourSize <= (s > 8 ? 8 : s), "page of %d leaves from %d", page.tourSize, s);
    for (int j = 0; j < page.tourSize; j++) FUZZ_CHECK(InBracket(page.tourLeaf[j]), "leaf %d", page.tourLeaf[j]);
    for (int k = 0; k + 1 < page.tourSize; k++)
        FUZZ_CHECK(InBracket(page.tourA[k]) && InBracket(page.tourB[k]) && InBracket(page.tourWin[k]), "match %d", k);
    for (int k = -1; k <= page.tourSize; k++) {
        f32 x, y;
        Mk_BrNode(&page, k, &x, &y);
    }

    // Texts.
    for (s32 i = -1; i < 10; i++) {
        char value[32 + 8];
        memset(value, 'Q', sizeof value);
        Mk_RuleValue(value, i);
        FUZZ_CHECK(Terminated(value, 32), "rule value %d", i);
    }
    const s32 sizes[] = {1, 8, 64, 256};
    for (s32 cap : sizes) {
        char out[256 + 8];
        memset(out, 'Q', sizeof out);
        out[cap] = 0x5A;
        Mk_LobbyLine(out, cap, text);
        FUZZ_CHECK(Terminated(out, static_cast<size_t>(cap)) && out[cap] == 0x5A, "a log line within %d", cap);
        memset(out, 'Q', sizeof out);
        out[cap] = 0x5A;
        Mk_Subst(out, cap, text, bounded.name[0], bounded.tourName[1], static_cast<s32>(bounded.port));
        FUZZ_CHECK(Terminated(out, static_cast<size_t>(cap)) && out[cap] == 0x5A, "a filled format within %d", cap);
    }
    return 0;
}
