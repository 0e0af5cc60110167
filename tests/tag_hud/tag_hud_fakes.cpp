/*
 * Lets the tag HUD run with no renderer, session or fighters: its drawing calls are recorded, and
 * its questions are answered from plain data a test can edit. The session and ally seams are
 * hooked once during static initialisation and stay in place; the reset hooks the others and the
 * removal takes those out again. The reset also replaces all the shared data, so a test must call
 * it first and set its own values afterwards.
 */
#include "tag_hud_fakes.h"

#include <bit>
#include <cstring>

#include "battle/camera/tag_hud.h"
#include "battle/camera/view.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "port/core/memory.h"
#include "port/overlay/fight_panels.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
std::vector<KitCall> sKit;
FakeRoom sRoom;
FakeFighters sF;
int sAlign;
// Guards each lookup in the ten-entry arrays; callers give a neutral answer such as 0 for any
// other number.
bool Actor(int a) { return a >= 0 && a < 10; }
}  // namespace

// Reinterprets the bits and converts nothing: the pattern 0x3F800000 becomes 1.0. Game is the
// exact inverse.
float Host(f32 v) { return std::bit_cast<float>(v.bits); }
f32 Game(float v) { return F32(std::bit_cast<u32>(v)); }
std::vector<KitCall> &Kit() { return sKit; }
FakeRoom &Room() { return sRoom; }
FakeFighters &Fighters() { return sF; }

// ---- the page kit, recording; a 4:3 page ----
namespace {
f32 KitLeft() { return kZero; }
// Nothing is recorded here; the mode is remembered and copied into each later drawing record.
void KitAlign(s32 mode) { sAlign = mode; }
// Only the first corner's colour is kept, so a test cannot see a gradient in the record.
void KitQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32, u32, u32) {
    sKit.push_back({'Q', {Host(x0), Host(y0), Host(x1), Host(y1), Host(x2), Host(y2), Host(x3), Host(y3)}, "", c0, 0,
                    sAlign});
}
void KitRect(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32) {
    sKit.push_back({'R', {Host(x0), Host(y0), Host(x1), Host(y1)}, "", top, 0, sAlign});
}
void KitDisc(f32 cx, f32 cy, f32 r, u32 c, u32) {
    sKit.push_back({'D', {Host(cx), Host(cy), Host(r)}, "", c, 0, sAlign});
}
void KitText(f32 x, f32 y, const char *text, f32 scale, f32, u32 top, u32, u32, u32, f32) {
    sKit.push_back({'T', {Host(x), Host(y)}, text, top, Host(scale), sAlign});
}
void KitButton(s32 kind, f32 x, f32 y, f32 size) {
    // The record has no field for the kind, so it is stored as text: kind 3 is found as "3".
    sKit.push_back({'B', {Host(x), Host(y), Host(size)}, std::to_string(kind), 0, 0, sAlign});
}
const TagHudKit kRecordingKit = {KitLeft, KitAlign, KitQuad, KitRect, KitDisc, KitText, KitButton};
}  // namespace

// ---- the room: the session's stand-in ----
namespace {
int OfflineMode() { return sRoom.offlineMode; }
int HostSeat() { return sRoom.host; }
int Phase() { return sRoom.phase; }
int ResultChoice() { return sRoom.resultChoice; }
int AllEnded() { return sRoom.allEnded; }
void Command(int kind, int a, int b) { sRoom.commands.push_back({kind, a, b}); }
void Close() { sRoom.closes++; }
// The pointer belongs to the room's string and is valid only until that name changes or the room
// is reset.
const char *PlayerName(int seat) { return Actor(seat) ? sRoom.names[seat].c_str() : ""; }
const TagSessionStandIn kStandIn = [] {
    TagSessionStandIn r{};
    r.OfflineMode = OfflineMode;
    r.Host = HostSeat;
    r.Phase = Phase;
    r.ResultChoice = ResultChoice;
    r.AllEnded = AllEnded;
    r.Command = Command;
    r.Close = Close;
    r.PlayerName = PlayerName;
    return r;
}();
[[maybe_unused]] const int sStandInSet = (TagSession_StandInForTest(&kStandIn), 0);
}  // namespace
namespace {
// The roster's ally markers and actor names go through the feed's test seam.
void FakeAllyReset() {
    // The counter survives the clearing of the feeds, so a test can tell a reset from a pane that
    // was never fed.
    sRoom.allyResets++;
    sRoom.allyFeeds.clear();
}
void FakeAllyFeed(int pane, int viewer, int ally, int x, int y) { sRoom.allyFeeds.push_back({pane, viewer, ally, x, y}); }
int FakeActorName(int actor, char *out, int cap) {
    if (!Actor(actor) || sRoom.names[actor].empty() || cap <= 0) return 0;
    // strncpy adds no terminator when the name fills the space, so the last byte is set by hand:
    // with cap 4, "ABCD" becomes "ABC".
    std::strncpy(out, sRoom.names[actor].c_str(), static_cast<size_t>(cap) - 1);
    out[cap - 1] = 0;
    return 1;
}
const PortTagAllyHooks kAllyHooks = {FakeAllyReset, FakeAllyFeed, FakeActorName};
[[maybe_unused]] const int sAllyHooked = (PortPanels_SetTagAllyHooksForTest(&kAllyHooks), 0);
}  // namespace

// ---- the fighters and the tag layer's answers ----
namespace {
int Hp(int a) { return Actor(a) ? sF.hp[a] : 0; }
int HpMax(int a) { return Actor(a) ? sF.hpMax[a] : 0; }
void BasePos(int a, Vec4 *out) {
    *out = Vec4{{{kZero, kZero, kZero, kOne}}};
    if (!Actor(a)) return;
    out->x = Game(sF.pos[a][0]), out->y = Game(sF.pos[a][1]), out->z = Game(sF.pos[a][2]);
}
f32 Height(int) { return Game(sF.height); }
int Fighting() { return sF.fighting; }
int Split() { return sF.split; }
u32 Show() { return sF.hudShow; }
int NoLoad() { return 0; }
int TimeLeft() { return sF.timeLeft; }
int NoPortrait(int) { return 0; }
int Head(s32 a, f32 out[4]) {
    if (!Actor(a)) return 0;
    // Up is negative y here: feet at 0 and a height of 180 put the head at -180.
    out[0] = Game(sF.pos[a][0]), out[1] = Game(sF.pos[a][1] - sF.height), out[2] = Game(sF.pos[a][2]);
    out[3] = kOne;
    return 1;
}
int AllyProject(s32 pane, s32 a, f32 out[3]) {
    // The pane and actor are checked first because both index the visibility table.
    if ((pane != 0 && pane != 1) || !Actor(a) || !sF.allyVisible[pane][a]) return 0;
    out[0] = Game(sF.allyPoint[pane][a][0]), out[1] = Game(sF.allyPoint[pane][a][1]), out[2] = kOne;
    return 1;
}
const TagHudWorld kWorld = {Hp,   HpMax,    BasePos,   Height, Fighting, Split, Show, NoLoad, TimeLeft,
                            NoPortrait, Head, AllyProject};

int Active() { return sRoom.active; }
int Network() { return sRoom.network; }
int FreeForAll() { return sRoom.freeForAll; }
const TagBattleTestHooks kHooks = [] {
    TagBattleTestHooks h{};
    h.active = Active;
    h.network = Network;
    h.freeForAll = FreeForAll;
    return h;
}();
}  // namespace

void TagHudFakes_Reset(int actors) {
    sKit.clear();
    sRoom = FakeRoom{};
    sF = FakeFighters{};
    sAlign = 0;
    TagBattle_SetHooksForTest(&kHooks);
    BtlCharApiHooks h{};
    h.getHp = Hp;
    h.getHpMax = HpMax;
    BtlCharApi_SetHooksForTest(&h);
    TagHud_SetWorldForTest(&kWorld);
    TagHud_SetKitForTest(&kRecordingKit);
    TagBattle_SetCountForSetup(actors);
    // All ten slots are filled whatever the actor count. Even slots form team 0 and odd ones team
    // 1, and a ^ 1 pairs 0 with 1 and 2 with 3, so each target is an opponent.
    for (int a = 0; a < 10; a++) {
        TagBattle_SetTeam(a, a & 1);
        TagBattle_StoreTarget(a, a ^ 1);
    }
    TagBattle_SetTestView(-1);
    TagBattle_ResetPairs();
}

void TagHudFakes_Remove() {
    TagHud_SetWorldForTest(nullptr);
    TagHud_SetKitForTest(nullptr);
    BtlCharApi_SetHooksForTest(nullptr);
    TagBattle_SetHooksForTest(nullptr);
    TagHud_ResetForTest();
    // Puts the count back to two so that a larger setup does not reach the next test.
    TagBattle_SetCountForSetup(2);
}

void TagHudFakes_CaptureView() {
    // Allocated once and reused by later calls, so each call clears it before filling it.
    static GAddr view = Port_Addr(Port_LowAlloc(sizeof(View)));
    View *v = Port_Ptr<View>(view);
    std::memset(v, 0, sizeof *v);
    // Camera space is world space; the screen is (x / z + 256, y / z + 224) in front of z = 0.5.
    Mtx44 &w = v->world2view2;
    w.m[0][0] = w.m[1][1] = w.m[2][2] = w.m[3][3] = kOne;
    Mtx44 &s = v->world2screen;
    s.m[0][0] = s.m[1][1] = kOne;
    // This row is multiplied by z and then divided by w, which equals z, so it adds a constant
    // 2048 to x. For x = 10 and z = 2 that gives 4106 / 2 = 2053, and without the 1792 origin 261,
    // which is 10 / 2 + 256.
    s.m[2][0] = Game(1792.0f + 256.0f);
    s.m[2][1] = Game(1824.0f + 224.0f);
    s.m[2][3] = kOne;
    v->nearZ = Game(0.5f);
    TagBattle_HudCaptureView(view);
}
