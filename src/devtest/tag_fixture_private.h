// What the tag-team test fixtures share between their files: switch reading, the common case
// clock, placing actors and the process end. Private to the fixtures.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/types.h"
#include "vu0/types.h"

namespace tagfix {
constexpr int kStand = 11;

// The switch is set and so is "KRV_RENDER_TEST".
bool Test(Sw sw);
// The switch's decimal value, or `fallback` when unset or empty.
int Number(Sw sw, int fallback);
bool FreeFighting();
bool LocalTag();
// A tag battle in an online room.
bool NetworkTag();
// The online frame the exchange is at (a test may stand in for it).
u32 OnlineFrame();
BtlMemberGauge &Gauge(int actor);
// 1 when the actor is one of this battle's fighters.
bool Present(int actor);

// The common frame count of a case fixture: ticks of free fighting, the frames spent waiting for
// the first of them, and whether a check failed.
struct CaseClock {
    int tick;
    int waited;
    bool failed;
};
// Counts a frame for the fixture `name`; true when the fixture acts this frame. A fixture that
// never sees free fighting gives up with status 2 after a bound.
bool Advance(CaseClock &c, const char *name);
// Empty injected input for every actor `computer` names, so only the script drives them.
void EmptyInputs(bool (*computer)(int));
bool ComputerSide(int actor);

void Place(int actor, const Vec4 &pos, const Vec4 &rot);
Vec4 Base(int actor);
// Whether the actor may transform at all (form) and of its own will (voluntary); ki is filled
// for the question only.
void Forms(int actor, bool *form, bool *voluntary);
// Actor 0 targets actor 1, whose health drops to two fifths, and tries a stage-destruction hit.
bool DestructionHit(int target);
int SelectedStage();

// The online test's scripted packet (tag_fixture.cpp).
void OnlinePacket(u32 frame, int pausePending, u8 *packet);

// The networked fixtures' steps (tag_fixture_net.cpp).
void CoopPad();
void CoopInput();
void CoopAfter();
bool CoopOn();
void NetRulesAfter();
void NetFixturesReset();

// The joint, relay and revival case fixtures (tag_fixture_cases.cpp).
void CasesPad();
void CasesInput();
void CasesAfter();
void CasesReset();

// The split-screen spectator fixture (tag_fixture_split.cpp).
void SplitPad();
void SplitInput();
void SplitAfter();
void SplitReset();

// The fusion fixture (tag_fixture_fusion.cpp).
void FusionPad();
void FusionAfter();
void FusionReset();
}  // namespace tagfix
