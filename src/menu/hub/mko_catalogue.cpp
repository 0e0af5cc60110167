// The online hub's replay catalogue page: the catalogue copied each frame keeping the selected
// clip, the selection over two groups of five tiles, likes, fetching a clip's replay record and
// handing it to the replay viewer (the hub leaves for the replay battle), and its drawing: tiles,
// previews, bezels, badges and the now-playing line. Clip ids, names and counts come from the
// network: they are copied bounded, a malformed entry is skipped, and names are drawn as data.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "menu/hub/mko_catalogue.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "port/online/replay_catalog.h"
#include "port/overlay/replay_video.h"
#include "port/overlay/watch_camera.h"
#include "port/pacing/aspect.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

f32 P(int v) { return f32::fromInt(v); }
// A thousandth count as a float: the quotient of two exact integers is the nearest float.
f32 Milli(int v) { return f32::fromInt(v) / f32::fromInt(1000); }

constexpr int kHeapTagMenu = 2;
constexpr u32 kReplayAlign = 64;
constexpr s32 kPreviewFirst = 66;  // preview slot k is port picture 66 + k
constexpr s32 kNameBytes = 97;
constexpr s32 kIdBytes = 64;
// The recording's selection: a clip every 55 frames; the sixth clip is liked after 290 frames.
constexpr s32 kVideoStep = 55, kVideoLikeFrom = 290;
constexpr u32 kVideoLikeBit = 0x20;
constexpr s32 kDemoCells = 24;  // the demonstration's clip picture: 10 columns of 24 rows
constexpr s32 kDemoFrameStep = 5;
// The services and the drawing calls (tests replace them).
int RealPreviewSlot(u32 slot, const char *id) { return Port_QuelmPreviewSlot(slot, id); }
constexpr MkQuelmOps kRealOps = {
    Port_QuelmTubeFetch,        Port_QuelmTubeTake,    Port_QuelmTubeCancel,
    Port_QuelmTubeLike,         Port_QuelmTubeViewed,  RealPreviewSlot,
    Krv_QuelmTubePrepareReplay, Port_QuelmViewerBegin, Port_ReplayVideoAvailable,
};
MkQuelmOps sOps = kRealOps;

void KitText(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style, s32 raw, s32 align) {
    Ps_Align(align);
    if (raw) Ps_TextRaw(x, y, str, scale, width, style);
    else Ps_Text(x, y, str, scale, width, style);
    Ps_Align(0);
}
void KitSprite(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1) {
    Ps_Sprite(id, x0, y0, x1, y1, u0, v0, u1, v1, 0x808080, 128);
}
void KitTranslate(const char *english, char *out, s32 size) {
    const char *text = PortOnline_Text(english ? english : "");
    if (!text) text = "";
    if (!Port_TrLine(text, out, size)) snprintf(out, static_cast<size_t>(size), "%s", text);
    out[size - 1] = 0;
}
constexpr MkDrawKit kRealKit = {KitText, KitSprite, Ps_Rect, Ps_TextWidth, Port_PageAspectMilli, KitTranslate};
MkDrawKit sKit = kRealKit;

// Process lifetime: the export flag handed to the viewer (no replay video saving is offered, so it
// stays 0), the demonstration's like bits and the preview slots' states of this frame.
s32 sQuelmTubeExport;
u32 sQuelmTubeLikes;
s32 sSlotState[kMkClipMax];

bool Demonstration() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmTubePreview); }
// The recording's own selection acts only in render tests.
bool Recording() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::QuelmTubeVideo); }

// Copies a text field of `bytes` that need not hold its terminator into out (bytes + 1).
void Field(char *out, const char *field, size_t bytes) {
    const size_t n = strnlen(field, bytes);
    memcpy(out, field, n);
    out[n] = 0;
}

// A catalogue as the network gave it, made safe to show: the count inside 0..10, entries without
// a whole id skipped, names terminated, counts not negative, flags 0 or 1.
void Clean(KrvQuelmCatalog &c) {
    const s32 count = c.count < 0 ? 0 : c.count > kMkClipMax ? kMkClipMax : c.count;
    s32 kept = 0;
    for (s32 i = 0; i < count; i++) {
        KrvQuelmEntry e = c.entries[i];
        const size_t idLen = strnlen(e.id, sizeof e.id);
        if (idLen == 0 || idLen == sizeof e.id) continue;
        for (auto &name : e.players) name[sizeof name - 1] = 0;
        if (e.likes < 0) e.likes = 0;
        if (e.views < 0) e.views = 0;
        e.liked = e.liked != 0;
        e.hasPreview = e.hasPreview != 0;
        c.entries[kept++] = e;
    }
    for (s32 i = kept; i < kMkClipMax; i++) c.entries[i] = KrvQuelmEntry{};
    c.count = kept;
}

// The demonstration: ten clips without the catalogue.
const KrvQuelmCatalog &DemoCatalogue() {
    static KrvQuelmCatalog demo;
    demo.state = 1;
    demo.count = kMkClipMax;
    for (s32 k = 0; k < kMkClipMax; k++) {
        KrvQuelmEntry &e = demo.entries[k];
        snprintf(e.id, sizeof e.id, "demo-%d", k);
        const s32 liked = (sQuelmTubeLikes >> k) & 1;
        e.liked = liked;
        e.likes = liked + 48 - 3 * k;
        e.views = 352 - 17 * k;
        e.hasPreview = 1;
    }
    return demo;
}

// What the page shows: the catalogue cleaned again, as another page may have copied it in raw.
const KrvQuelmCatalog &Shown() {
    if (Demonstration()) return DemoCatalogue();
    KrvQuelmCatalog &cat = Mk_QuelmTubeCatalog();
    Clean(cat);
    return cat;
}

// The fetch ended with `state`: a ready record that passes the playback checks starts the viewer
// and the hub leaves for the replay battle; anything else is the failure notice.
void OpenFetched(s32 state) {
    bool opened = false;
    if (state == 2) {
        const GAddr a = Heap_Alloc(sizeof(KrvQuelmReplay), kReplayAlign, 0, kHeapTagMenu);
        if (a) {
            KrvQuelmReplay *record = Port_Ptr<KrvQuelmReplay>(a);
            if (sOps.take(record) == 2 && sOps.prepare(record)) {
                KrvQuelmHud hud = record->hud;
                for (auto &name : hud.names) name[sizeof name - 1] = 0;
                sOps.viewerBegin(&hud, sQuelmTubeExport);
                opened = true;
            }
            Heap_Free(a);
        }
    }
    if (!opened) {
        Mk_Note("Could not open this replay.");
        return;
    }
    sOps.viewed();
    Mk_Leave(MKO_RESULT_REPLAY);
}

// The first clip of the shown group and the tile's place.
s32 FirstShown() { return Mk_QuelmTubeRow() > kMkClipGroup - 1 ? kMkClipGroup : 0; }
void TilePlace(s32 i, s32 *x, s32 *y) {
    if (i < 3) {
        *x = 26 + 156 * i;
        *y = 89;
    } else {
        *x = 104 + 156 * (i - 3);
        *y = 201;
    }
}

}  // namespace

s32 Mk_QuelmTubeFetching() { return Mk_QuelmTubeFetchFlag() != 0; }

void Mk_QuelmTubeMove(s32 n) {
    if (n < 1) return;
    s32 &row = Mk_QuelmTubeRow();
    const s32 old = row;
    const s32 slot = ((old % kMkClipGroup) + kMkClipGroup) % kMkClipGroup;
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    bool groupSwitch = false;
    s32 next = old;
    if (pressed & (kGameL1 | kGameR1)) {
        groupSwitch = true;
        next = old < kMkClipGroup ? slot + kMkClipGroup : slot;
    } else if (repeat & (kGameRight | kGameRightAlt)) {
        next = (old + 1) % n;
    } else if (repeat & (kGameLeft | kGameLeftAlt)) {
        next = (old + n - 1) % n;
    } else if (repeat & (kGameUp | kGameDown | kGameUpAlt | kGameDownAlt)) {
        static const s32 kOtherLine[kMkClipGroup] = {3, 4, 4, 1, 2};
        next = old - slot + kOtherLine[slot];
    }
    if (next >= n) next = groupSwitch && n < 6 ? old : n - 1;
    if (next < 0) next = 0;
    row = next;
    if (row != old) Mk_Sound(0);
}

void Mk_ReplaysUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    if (m->modeT == 0 && Port_EnvOn(Sw::RenderTest)) {
        const KrvQuelmCatalog &cat = Shown();
        const s32 row = Mk_QuelmTubeRow();
        const bool inside = row >= 0 && row < cat.count;
        TEST_LINE(MkoCatalogueEntered, row, cat.count, inside ? cat.entries[row].id : "");
    }
    if (!live) return;
    u8 &fetching = Mk_QuelmTubeFetchFlag();
    const u32 pressed = gPad[0].gamePressed;
    if (pressed & kGameTriangle) {
        sOps.cancel();
        fetching = 0;
        Mk_Sound(2);
        Mk_SetMode(MKO_PAGE_HUB);
        return;
    }
    if (fetching) {
        const s32 state = sOps.take(nullptr);
        if (state != 1) {
            fetching = 0;
            OpenFetched(state);
            if (m->leaving) return;
        }
    }
    // The catalogue anew, keeping the selected clip where it moved to.
    KrvQuelmCatalog &cat = Mk_QuelmTubeCatalog();
    s32 &row = Mk_QuelmTubeRow();
    char keep[kIdBytes + 1] = "";
    Clean(cat);
    if (row >= 0 && row < cat.count) Field(keep, cat.entries[row].id, sizeof cat.entries[row].id);
    Mk_N().quelmCatalog(&cat, 0);
    Clean(cat);
    if (keep[0])
        for (s32 i = 0; i < cat.count; i++)
            if (strcmp(cat.entries[i].id, keep) == 0) row = i;
    if (cat.state < 0 && (pressed & kGameCross)) {
        Mk_N().quelmCatalog(&cat, 1);
        Clean(cat);
    }
    if (row < 0 || row >= cat.count) row = 0;
    if (cat.count < 1) return;
    if (!fetching) Mk_QuelmTubeMove(cat.count);
    const KrvQuelmEntry &e = cat.entries[row];
    if (pressed & kGameSquare) {
        Mk_Sound(1);
        sOps.like(e.id, !e.liked);
    }
    if (!fetching && (pressed & kGameCross)) {
        Mk_Sound(1);
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(MkoCatalogueFetch, row, e.id);
        sOps.fetch(e.id);
        fetching = 1;
        sQuelmTubeExport = 0;
    }
}

void Mk_ReplaysShapes() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const bool demo = Demonstration();
    const KrvQuelmCatalog &cat = Shown();
    const f32 left = Ps_Left();
    if (cat.count < 1) {
        Ps_Prompt(2, "Back");
        if (cat.state < 0) Ps_Prompt(0, "Retry");
        sKit.sprite(MKO_QUELM_STUDIO, left, P(60), P(512) - left, P(324), kZero, kZero, kOne, kOne);
        return;
    }
    Ps_Prompt(3, "Choose a fight");
    Ps_Prompt(1, "Like");
    if (!demo) {
        Ps_Prompt(0, Mk_QuelmTubeFetching() ? "Opening..." : "Watch the fight");
        Ps_Prompt(2, "Back");
    }
    sKit.sprite(MKO_QUELM_STUDIO, left, P(60), P(512) - left, P(324), kZero, kZero, kOne, kOne);
    if (Recording()) {
        Mk_QuelmTubeRow() = (m->frames / kVideoStep) % kMkClipMax;
        if (m->frames > kVideoLikeFrom) sQuelmTubeLikes |= kVideoLikeBit;
    }
    // Preview slots: bound to the clips that have one.
    for (s32 k = 0; k < kMkClipMax; k++) {
        sSlotState[k] = 0;
        if (demo || m->leaving) continue;
        const bool has = k < cat.count && cat.entries[k].hasPreview;
        sSlotState[k] = sOps.previewSlot(static_cast<u32>(k), has ? cat.entries[k].id : nullptr);
    }
    const s32 first = FirstShown();
    const s32 row = Mk_QuelmTubeRow();
    for (s32 i = 0; i < kMkClipGroup && first + i < cat.count; i++) {
        const s32 k = first + i;
        const KrvQuelmEntry &e = cat.entries[k];
        s32 x, y;
        TilePlace(i, &x, &y);
        const bool selected = k == row;
        if (selected) {
            sKit.rect(P(x - 4), P(y - 3), P(x + 153), P(y + 110), Ps_Rgba(255, 203, 80, 128),
                      Ps_Rgba(208, 116, 32, 128));
            sKit.rect(P(x - 1), P(y), P(x + 150), P(y + 107), Ps_Rgba(24, 21, 31, 128), Ps_Rgba(33, 24, 36, 128));
        }
        if (demo) {
            const s32 f = (m->frames / kDemoFrameStep + 7 * k) % kDemoCells;
            sKit.sprite(MKO_QUELM_CLIPS, P(x + 8), P(y + 7), P(x + 122), P(y + 78), P(k) / P(kMkClipMax),
                        P(f) / P(kDemoCells), P(k + 1) / P(kMkClipMax), P(f + 1) / P(kDemoCells));
        } else if (sSlotState[k] > 0) {
            sKit.sprite(kPreviewFirst + k, P(x + 8), P(y + 7), P(x + 122), P(y + 78), kZero, kZero, kOne, kOne);
        } else {
            sKit.rect(P(x + 8), P(y + 7), P(x + 122), P(y + 78), Ps_Rgba(14, 19, 33, 128), Ps_Rgba(28, 36, 52, 128));
        }
        const s32 b = selected ? 3 : k % 3;
        sKit.sprite(MKO_QUELM_CRT, P(x), P(y), P(x + 149), P(y + 91), P(b) / P(4), kZero, P(b + 1) / P(4), kOne);
        sKit.sprite(MKO_QUELM_BADGES, P(x + 8), P(y + 87), P(x + 140), P(y + 108), kZero, kHalf, kOne, kOne);
        const s32 liked = e.liked ? 1 : 0;
        sKit.sprite(MKO_QUELM_BADGES, P(x + 23), P(y + 90), P(x + 38), P(y + 104), P(liked) / P(3), kZero,
                    P(liked + 1) / P(3), kHalf);
        sKit.sprite(MKO_QUELM_BADGES, P(x + 79), P(y + 90), P(x + 94), P(y + 104), Milli(667), kZero, kOne, kHalf);
    }
}

void Mk_ReplaysTexts() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const bool demo = Demonstration();
    const KrvQuelmCatalog &cat = Shown();
    sKit.text(P(26), P(67), "Featured fights", Milli(880), P(252), 0, 0, 0);
    if (cat.count < 1) {
        const char *line = cat.state == 0  ? "Loading the catalogue..."
                           : cat.state < 0 ? "The replay service does not answer."
                                           : "No replays are available yet.";
        sKit.text(P(26), P(132), line, Milli(770), P(460), 0, 0, 0);
        return;
    }
    if (demo) sKit.text(P(334), P(70), "Demonstration", Milli(590), P(150), 2, 0, 0);
    else if (sOps.videoAvailable()) sKit.text(P(332), P(70), "R2 / RT  Save MP4", Milli(590), P(150), 2, 0, 0);
    const s32 first = FirstShown();
    const s32 row = Mk_QuelmTubeRow();
    for (s32 i = 0; i < kMkClipGroup && first + i < cat.count; i++) {
        const s32 k = first + i;
        const KrvQuelmEntry &e = cat.entries[k];
        s32 x, y;
        TilePlace(i, &x, &y);
        if (!demo && sSlotState[k] <= 0) {
            const char *what = e.hasPreview && sSlotState[k] == 0 ? "Loading preview" : "No preview";
            sKit.text(P(x + 65), Ps_TextTop(P(y + 36), Milli(590)), what, Milli(590), P(100), 4, 0, 1);
        }
        const s32 style = k == row ? 1 : 0;
        char number[16];
        snprintf(number, sizeof number, "%d", e.likes);
        sKit.text(P(x + 42), P(y + 90), number, Milli(630), P(37), style, 1, 0);
        snprintf(number, sizeof number, "%d", e.views);
        sKit.text(P(x + 98), P(y + 90), number, Milli(630), P(34), style, 1, 0);
    }
}

s32 Mk_NowPlayingCaption() {
    const MkoScreen *m = Mk();
    if (!m || m->mode != MKO_PAGE_REPLAYS) return 0;
    const KrvQuelmCatalog &cat = Shown();
    const s32 row = Mk_QuelmTubeRow();
    if (row < 0 || row >= cat.count) return 0;
    const KrvQuelmEntry &e = cat.entries[row];
    char a[kNameBytes + 1], b[kNameBytes + 1];
    Field(a, e.players[0], sizeof e.players[0]);
    Field(b, e.players[1], sizeof e.players[1]);
    sKit.text(P(256), P(343), "Enjoy the fight", Milli(750), P(215), 2, 0, 1);
    if (a[0]) sKit.text(P(147), P(366), a, Milli(1120), P(160), 1, 1, 1);
    else sKit.text(P(147), P(366), "Player 1", Milli(1120), P(160), 1, 0, 1);
    sKit.text(P(256), P(368), "VS", Milli(860), P(35), 2, 0, 1);
    if (b[0]) sKit.text(P(365), P(366), b, Milli(1120), P(160), 3, 1, 1);
    else sKit.text(P(365), P(366), "Player 2", Milli(1120), P(160), 3, 0, 1);
    return 1;
}

// The selected clip's two names for the captions (bounded; empty when no clip is selected).
s32 Mk_QuelmTubeSelectedNames(char *a, char *b, s32 size) {
    if (size < 1) return 0;
    a[0] = b[0] = 0;
    const KrvQuelmCatalog &cat = Shown();
    const s32 row = Mk_QuelmTubeRow();
    if (row < 0 || row >= cat.count) return 0;
    const KrvQuelmEntry &e = cat.entries[row];
    snprintf(a, static_cast<size_t>(size), "%.*s", static_cast<int>(strnlen(e.players[0], sizeof e.players[0])),
             e.players[0]);
    snprintf(b, static_cast<size_t>(size), "%.*s", static_cast<int>(strnlen(e.players[1], sizeof e.players[1])),
             e.players[1]);
    return 1;
}

const MkDrawKit &Mk_DrawKitNow() { return sKit; }

void Mk_SetQuelmOpsForTest(const MkQuelmOps *ops) { sOps = ops ? *ops : kRealOps; }
MkQuelmOps Mk_QuelmOpsNow() { return sOps; }
void Mk_SetDrawKitForTest(const MkDrawKit *kit) { sKit = kit ? *kit : kRealKit; }
void Mk_CatalogueResetForTest() {
    sQuelmTubeExport = 0;
    sQuelmTubeLikes = 0;
    memset(sSlotState, 0, sizeof sSlotState);
    Mk_QuelmTubeFetchFlag() = 0;
    Mk_RuleBlocksResetForTest();
    Mk_SpeechResetForTest();
}
