// The online hub's replay catalogue page, help captions and speech cues over random catalogues,
// ranked views, lobby views and hub records (clip ids, names, counts, the lobby's names and the
// bracket come from the network). Input: byte 0 the page (mod 28: 27 is a page id the hub does not
// have), byte 1 the frames (mod 8, plus 1), byte 2 the fetch state the clip service answers (as a
// signed byte), byte 3 bit 0 whether the battle's check takes a fetched record; then per frame two
// bytes of pressed buttons (shifted to the game bits); then the catalogue, the ranked view, the
// lobby view and the hub record's bytes as far as the input goes (the record keeps its page and
// frame count). Properties: the selection stays inside the catalogue, the captions stay within
// their buffers, every spoken line is terminated within the speech step's lines, and a fetch that
// leaves the hub leaves with the replay result.
#include <cstring>

#include "../src/menu/hub/mko_private.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "menu/hub/mko_catalogue.h"
#include "menu/hub/mko_front.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_kit_fuzz.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

KrvQuelmCatalog sCatalog;
KrvRankedView sRanked;
PortLobbyView sLobby;
int sTakeState, sPrepare;

using mkofuzz::kKit;

void CheckText(const char *s, size_t room, const char *what) {
    FUZZ_CHECK(s != nullptr, what);
    FUZZ_CHECK(strnlen(s, room) < room, what);
}

MkoNeighbours Hub() {
    MkoNeighbours n = PortMko_Neighbours();
    n.fadeOut = [](int) {};
    n.textMode = [](int) {};
    n.communityClear = [] {};
    n.netName = [] { return "Fuzz"; };
    n.rankedView = [](KrvRankedView *out) { *out = sRanked; };
    n.quelmCatalog = [](KrvQuelmCatalog *out, int) { *out = sCatalog; };
    n.tagCapacity = [] { return 0; };
    return n;
}

MkQuelmOps Ops() {
    MkQuelmOps o = Mk_QuelmOpsNow();
    o.fetch = [](const char *id) { CheckText(id, 64, "a fetched id is a terminated clip id"); };
    o.take = [](KrvQuelmReplay *out) {
        if (!out) return sTakeState;
        memset(out, 0, sizeof *out);
        memset(out->hud.names, 'n', sizeof out->hud.names);
        return sTakeState == 2 ? 2 : 0;
    };
    o.cancel = [] {};
    o.like = [](const char *id, int) { CheckText(id, 64, "a liked id is a terminated clip id"); };
    o.viewed = [] {};
    o.previewSlot = [](u32 slot, const char *id) {
        FUZZ_CHECK(slot < 10, "a preview slot is one of ten");
        if (id) CheckText(id, 64, "a preview id is a terminated clip id");
        return static_cast<int>(slot % 3) - 1;
    };
    o.prepare = [](const KrvQuelmReplay *) { return sPrepare; };
    o.viewerBegin = [](const KrvQuelmHud *hud, int) {
        CheckText(hud->names[0], sizeof hud->names[0], "the viewer's names are terminated");
        CheckText(hud->names[1], sizeof hud->names[1], "the viewer's names are terminated");
    };
    o.videoAvailable = [] { return 1; };
    return o;
}
MkDrawKit Kit() {
    return {
        [](f32, f32, const char *s, f32, f32, s32, s32, s32) { CheckText(s, 1024, "a drawn text is terminated"); },
        [](s32, f32, f32, f32, f32, f32, f32, f32, f32) {},
        [](f32, f32, f32, f32, u32, u32) {},
        [](const char *s, f32) { return f32::fromInt(6 * static_cast<int>(strnlen(s, 4096))); },
        [] { return 1333; },
        [](const char *en, char *out, s32 size) {
            const size_t n = strnlen(en, static_cast<size_t>(size) - 1);
            memcpy(out, en, n);
            out[n] = 0;
        },
    };
}

MkoNeighbours sHub;
MkFrontNeighbours sFront;
MkQuelmOps sOps;
MkDrawKit sDraw;

// Copies what is left of the input into `out` (the rest zero) and moves on.
void Take(void *out, size_t bytes, const u8 *&p, const u8 *end) {
    memset(out, 0, bytes);
    const size_t n = static_cast<size_t>(end - p) < bytes ? static_cast<size_t>(end - p) : bytes;
    memcpy(out, p, n);
    p += n;
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    sHub = Hub();
    sFront = Mk_FrontNeighbours();
    sFront.rivalRegion = []() -> const char * { return "EU"; };
    sFront.fighterName = [](int, char *out, int cap) {
        if (cap > 0) out[0] = 0;
        return 0;
    };
    sOps = Ops();
    sDraw = Kit();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 32768) return 0;
    const u8 *p = data, *end = data + size;
    const s32 page = p[0] % (MKO_PAGES + 1);
    const s32 frames = p[1] % 8 + 1;
    sTakeState = static_cast<s8>(p[2]);
    sPrepare = p[3] & 1;
    p += 4;
    u16 pads[8] = {};
    for (s32 f = 0; f < frames && end - p >= 2; f++, p += 2) pads[f] = static_cast<u16>(p[0] | p[1] << 8);
    Take(&sCatalog, sizeof sCatalog, p, end);
    Take(&sRanked, sizeof sRanked, p, end);
    Take(&sLobby, sizeof sLobby, p, end);

    PortMko_ResetForTest();
    Heap_ResetForTest();
    Mk_CatalogueResetForTest();
    memset(gPad, 0, sizeof gPad);
    PortMko_SetNeighboursForTest(&sHub);
    Mk_SetFrontNeighboursForTest(&sFront);
    Mk_SetQuelmOpsForTest(&sOps);
    Mk_SetDrawKitForTest(&sDraw);
    Mk_SetSoundForTest([](s32) {});
    Mk_SetSayForTest([](const char *text, int) { CheckText(text, 256, "a spoken line is terminated"); });
    Ps_ResetForTest();
    Ps_SetNeighboursForTest(&kKit);
    MkoScreen *m = PortMko_OpenForTest();
    if (!m) return 0;
    Take(m, sizeof *m, p, end);
    m->mode = page;
    m->frames = 0;
    m->leaving = 0;
    m->train = 0;
    Mk_LobbyViewNow() = sLobby;
    Mk_QuelmTubeRow() = static_cast<s32>(sCatalog.state);  // any starting selection

    for (s32 f = 0; f < frames && !m->leaving; f++) {
        gPad[0].gamePressed = static_cast<u32>(pads[f]) << 8 | (pads[f] & 0xF);
        gPad[0].gameRepeat = pads[f] & 0xF;
        Ps_PromptsClear();
        m->mode = page;
        if (page == MKO_PAGE_REPLAYS) {
            Mk_ReplaysUpdate(1);
            const s32 count = Mk_QuelmTubeCatalog().count;
            FUZZ_CHECK(count >= 0 && count <= kMkClipMax, "the catalogue holds at most ten clips");
            if (count > 0 && !m->leaving && m->mode == MKO_PAGE_REPLAYS)
                FUZZ_CHECK(Mk_QuelmTubeRow() >= 0 && Mk_QuelmTubeRow() < count, "the selection is a clip");
            if (m->leaving) FUZZ_CHECK(m->train == MKO_RESULT_REPLAY, "a fetch leaves only for the replay");
            m->mode = page;
        }
        if (page == MKO_PAGE_REPLAYS || page == MKO_PAGE_PROFILE || page == MKO_PAGE_NICKNAME ||
            page == MKO_PAGE_RANKED) {
            Mk_PageShapes();
            Mk_PageTexts();
        }
        if (page == MKO_PAGE_NICKNAME) Mk_NameWindow();
        if (page == MKO_PAGE_REPLAYS) Mk_NowPlayingCaption();
        CheckText(Mk_Help(), 224, "a caption stays within its buffer");
        Mk_Speech();
        m->frames++;
    }
    if (page == MKO_PAGE_RANKED) {
        for (s32 slot = 0; slot < 3; slot++) {
            char text[1024];
            const size_t n =
                static_cast<size_t>(end - p) < sizeof text - 1 ? static_cast<size_t>(end - p) : sizeof text - 1;
            memcpy(text, p, n);
            text[n] = 0;
            Mk_RankedRuleBlock(slot, "Rules", text, f32::fromInt(108));
        }
    }
    Mk_SetSayForTest(nullptr);
    Mk_SetSoundForTest(nullptr);
    Mk_SetDrawKitForTest(nullptr);
    Mk_SetQuelmOpsForTest(nullptr);
    Mk_SetFrontNeighboursForTest(nullptr);
    PortMko_SetNeighboursForTest(nullptr);
    Ps_SetNeighboursForTest(nullptr);
    PortMko_ResetForTest();
    return 0;
}
