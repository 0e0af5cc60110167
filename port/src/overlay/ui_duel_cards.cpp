// Duel cards: the two players' combat cards under the battle HUD in an online duel, or while a
// shared replay is watched, placed by the HUD layout and the players' placement offsets. Tag
// cards: in an online tag-team battle, the card of the player each view of the tag HUD follows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "overlay/ui_core.h"
#include "overlay/ui_duel_cards.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/video.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/watch_camera.h"
#include "port/pacing/aspect.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// The viewer's HUD record as the replay viewer copies it: two names of 97 bytes, two pad bytes,
// two pings.
constexpr size_t kViewerNameBytes = 97, kViewerPingAt = 196;
// Thousandths, the unit aspectMilli() reports, so a 4:3 picture comes back as about 1333.
constexpr float kSquareAspect = 1333.333f;
constexpr int kPreviewNameColour[2] = {4, 5};
constexpr const char *kPreviewPicture[2] = {"preview-local", "preview-rival"};
constexpr const char *kPreviewName[2] = {"Player 1", "Player 2"};

// Splits the raw record by byte offset; a failed read returns 0 before either output array is
// written.
int RealViewerHud(char names[2][kUiDuelName], int pings[2]) {
    alignas(8) u8 raw[kQuelmHudBytes] = {};
    if (!Port_QuelmViewerReadHud(reinterpret_cast<KrvQuelmHud *>(raw))) return 0;
    for (int side = 0; side < 2; side++) {
        memcpy(names[side], raw + side * kViewerNameBytes, kViewerNameBytes);
        // Index 97 is the last of the 98 bytes, so a name that fills all 97 copied bytes still
        // ends.
        names[side][kViewerNameBytes] = 0;
        // The pings start at 97 + 97 + 2 = 196, so side 0 is read from byte 196 and side 1 from
        // byte 200.
        memcpy(&pings[side], raw + kViewerPingAt + 4 * side, 4);
    }
    return 1;
}

// Both statics outlive the call: gauges is false until a first read succeeds, and the read runs in
// the menus too.
int RealBattleHudUp() {
    static FpState snap;
    static bool gauges;
    // A copy that kept overlapping the game's writes keeps the last one's answer.
    if (PortPanels_Read(&snap)) gauges = snap.gauges != 0;
    return gPortMenuMode == 0 && gauges;
}

// Only the battle type matters here; the other two values are fetched because the call fills all
// three.
int RealTeam() {
    int type = 0, tp = 0, time = 0;
    Port_NetRules(&type, &tp, &time);
    return type != 0;
}

void RealLatency(int out[2]) { Port_NetHudLatency(out); }

int RealPreview() { return Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::ProfileCombatPreview) != nullptr; }

// The entries are matched to the struct's fields by position. Many share the type int (*)(), so
// two swapped lines would still compile; keep the order of UiDuelNeighbours.
constexpr UiDuelNeighbours kReal = {
    [] { return Port_Setting("hud_online_cards", 1); },
    [] { return Port_Setting("hud_online_ping", 1); },
    RealBattleHudUp,
    RealViewerHud,
    Port_NetActive,
    [](int side, char *out, int cap) { return Ui_N().netName(side, out, cap); },
    RealLatency,
    Port_HudSwap,
    Port_HudLayout,
    RealTeam,
    Port_ModernHudActive,
    Port_AspectMilli,
    RealPreview,
    Port_TagNetwork,
    PortPanels_TagRead,
    Port_TagPlayerName,
    Port_ProfileCardForTagPlayer,
    Port_TagPing,
};
// Held by value: a test's table is copied in and need not outlive the call that sets it.
UiDuelNeighbours sN = kReal;
}  // namespace

const UiDuelNeighbours &Ui_DuelRealNeighbours() { return kReal; }
void Ui_SetDuelNeighboursForTest(const UiDuelNeighbours *n) { sN = n ? *n : kReal; }

// Picks one source of names and pings, the replay viewer before the live session, then orders them
// by HUD side. The view is cleared first, so a false return leaves it empty.
bool Ui_DuelCardsPlan(UiDuelView *v) {
    *v = UiDuelView{};
    if (!sN.cardsOn() || !sN.battleHudUp()) return false;
    char names[2][kUiDuelName] = {};
    int pings[2] = {-1, -1};
    // A viewer record with both names empty does not count as a source, and the session is tried
    // next.
    const bool viewer = sN.viewerHud(names, pings) && (names[0][0] || names[1][0]);
    bool session = false;
    if (!viewer && sN.netActive()) {
        for (int side = 0; side < 2; side++) sN.netName(side, names[side], kUiDuelName);
        sN.latency(pings);
        session = names[0][0] || names[1][0];
    }
    v->preview = sN.preview();
    if (!viewer && !session && !v->preview) return false;
    // Sample names fill only the empty sides, so a real name stays in place.
    if (v->preview)
        for (int side = 0; side < 2; side++)
            if (!names[side][0]) snprintf(names[side], kUiDuelName, "%s", kPreviewName[side]);
    // The left card is the player the HUD puts on the left.
    const int left = sN.hudSwap() ? 1 : 0;
    // Names and pings must go through the same index: with the HUD swapped, left is 1, so player
    // 2's name and ping both land on the left.
    snprintf(v->left, sizeof v->left, "%s", names[left]);
    snprintf(v->right, sizeof v->right, "%s", names[1 - left]);
    v->leftPing = pings[left];
    v->rightPing = pings[1 - left];
    const int aspect = sN.aspectMilli();
    // A wide picture reported as 1778 gives 1333.333 / 1778, about 0.75; 1333 or less gives 1.
    v->narrow = aspect > kSquareAspect ? kSquareAspect / static_cast<float>(aspect) : 1.0f;
    v->centered = sN.hudLayout() == 2;
    v->team = !viewer && sN.team();
    v->modern = sN.modernHud() != 0;
    v->latency = sN.pingOn() != 0;
    return true;
}

// Works in units of a 512 x 448 screen, scaled to the presented rectangle by sx and sy.
UiDuelPlace Ui_DuelCardPlace(ImVec4 present, float narrow, bool centered, bool team, bool modern) {
    const float sx = present.z / 512, sy = present.w / 448;
    // Both layouts give 106 at narrow 1. At 0.75 the centred one moves in to 256 - 112.5 = 143.5,
    // the other out to 79.5.
    const float inset = centered ? 256 - 150 * narrow : 106 * narrow;
    const float row = team && modern ? 88 : team ? 70 : modern ? 53 : 49;
    UiDuelPlace p;
    // The left card stops at 249 at the latest, 7 units short of the middle. With an inset of
    // 143.5 that leaves 105.5, less than the full 111. Placement offsets are not counted, so
    // moving a card does not resize it.
    p.width = std::min(111 * sx, std::max(0.0f, (249 - inset) * sx));
    p.height = 23 * sy;
    int ox = 0, oy = 0;
    Port_HudGetOffset(HUD_PLACE_ONLINE_1, &ox, &oy);
    p.leftX = present.x + inset * sx + static_cast<float>(ox) * sx;
    p.leftY = present.y + row * sy + static_cast<float>(oy) * sy;
    Port_HudGetOffset(HUD_PLACE_ONLINE_2, &ox, &oy);
    // The inset is measured from the right edge here, but a positive offset still moves the card
    // to the right.
    p.rightX = present.x + (512 - inset) * sx + static_cast<float>(ox) * sx;
    p.rightY = present.y + row * sy + static_cast<float>(oy) * sy;
    return p;
}

void Ui_DuelCardsDraw(const UiDuelView &v, ImVec4 present) {
    const UiDuelPlace p = Ui_DuelCardPlace(present, v.narrow, v.centered, v.team, v.modern);
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    const char *names[2] = {v.left, v.right};
    const int pings[2] = {v.leftPing, v.rightPing};
    for (int side = 0; side < 2; side++) {
        // One known name is enough for the plan to show, so the other side can be empty and gets
        // no card.
        if (!names[side][0]) continue;
        // Zeroed for each side, because the result of cardFor is not checked and one player's card
        // must not carry over to the other.
        KrvProfileCard card{};
        if (v.preview) {
            snprintf(card.avatar, sizeof card.avatar, "%s", kPreviewPicture[side]);
            card.nameColor = kPreviewNameColour[side];
        } else {
            Ui_N().cardFor(names[side], &card);
        }
        const bool mirror = side == 1;
        Ui_CombatCard(dl, mirror ? p.rightX : p.leftX, mirror ? p.rightY : p.leftY, p.width, p.height, names[side], card,
                      mirror, pings[side], v.latency);
    }
}

namespace {
// The tag HUD's reference places on the 512 x 448 screen: each view's card under its gauges.
constexpr float kTagCardX[2] = {58, 278};
constexpr float kTagCardY = 76, kTagCardSplitY = 51;
constexpr float kTagCardW = 88, kTagCardPingW = 110, kTagCardH = 19;
}  // namespace

// Goes from the HUD's views to actors to names, and skips a view as soon as one step yields nobody
// to show.
bool Ui_TagCardsPlan(ImVec4 present, bool hudHidden, UiTagView *v) {
    *v = UiTagView{};
    if (hudHidden || !sN.tagNetwork() || !sN.cardsOn() || !sN.battleHudUp()) return false;  // cheapest first
    TagHudState t;
    if (!sN.tagRead(&t) || t.count < 1) return false;
    const float sx = present.z / 512, sy = present.w / 448;
    const int views = t.split ? 2 : 1;
    const bool pingOn = sN.pingOn() != 0;
    for (int view = 0; view < views; view++) {
        const int actor = t.split ? t.views[view] : t.view;
        // The range checks must stay ahead of t.actor[actor]: they stop a negative or too large
        // index from reaching the array.
        if (actor < 0 || actor >= t.count || actor >= kFpActors || t.actor[actor].cpu) continue;
        const char *name = sN.tagName(actor);
        if (!name || !name[0]) continue;
        // Reached only after the skips, so the cards are packed from index 0. If view 0 is
        // skipped, view 1's card is card[0] but keeps view 1's position.
        UiTagCard &c = v->card[v->count++];
        snprintf(c.name, sizeof c.name, "%s", name);
        int ox = 0, oy = 0;
        // Relies on the placement id of the second view directly following that of the first.
        Port_HudGetOffset(HUD_PLACE_TAG_ONLINE_1 + view, &ox, &oy);
        c.x = present.x + (kTagCardX[view] + static_cast<float>(ox)) * sx;
        c.y = present.y + ((t.split ? kTagCardSplitY : kTagCardY) + static_cast<float>(oy)) * sy;
        // The ping belongs to this machine's player, so other actors get -1.
        c.ping = actor == t.local ? sN.tagPing() : -1;
        c.latency = pingOn && actor == t.local && c.ping >= 0;
        // The ping needs extra room: on a picture 1024 wide the card is 220 wide with it and 176
        // without.
        c.width = (c.latency ? kTagCardPingW : kTagCardW) * sx;
        c.height = kTagCardH * sy;
    }
    return true;
}

void Ui_TagCardsDraw(const UiTagView &v) {
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    for (int i = 0; i < v.count && i < 2; i++) {
        const UiTagCard &c = v.card[i];
        KrvProfileCard card{};
        sN.tagCard(c.name, &card);
        // Neither card is mirrored, so x is the left end for both views, unlike the right duel
        // card.
        Ui_CombatCard(dl, c.x, c.y, c.width, c.height, c.name, card, false, c.ping, c.latency);
    }
}
