// The battle as the fight-panel feed (port/overlay/fight_panels.h) reads it: fighters, members and
// gauges, the tag-team layer's views, the HUD's show-all flag. Read on the game thread only.
#include "battle/action/btl_act.h"
#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "port/core/memory.h"
#include "port/mods/mods_game.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/watch_camera.h"

// The replay viewer keeps the replay record's HUD part as bytes.
static_assert(sizeof(KrvQuelmHud) == kQuelmHudBytes);

namespace {

constexpr u32 kChargeButton = 0x200;
// Upper limit on the 16-bit units offered to the feed, even when more heap follows the text.
constexpr int kSkillUnitsMax = 4096;
constexpr u32 kShowGauges = 1;

int Running() { return BtlChar_Header() != nullptr; }
int Split() { return Battle_IsSplitScreen(); }
int Fused(int actor) { return TagFusion_Absent(actor); }
// With no HUD the flag reads as off, and the null test has to come first because the address is
// converted and read right after it.
int HudGauges() { return gHud && (Port_Ptr<Hud>(gHud)->show & kShowGauges) ? 1 : 0; }

// How many 16-bit units of a heap text may be read: up to the heap's end, at most the cap.
int SkillUnits(GAddr text) {
    // Both start at zero, so a region that is left unset rejects every address and the answer is 0
    // units.
    u32 base = 0, size = 0;
    Port_HeapRegion(&base, &size);
    if (text < base || text >= base + size) return 0;
    // Halving drops an odd last byte: 101 bytes left give 50 units, while 10000 bytes give 5000,
    // which the cap cuts to 4096.
    const u32 units = (base + size - text) / 2;
    return units < kSkillUnitsMax ? static_cast<int>(units) : kSkillUnitsMax;
}

// Returns 0 and leaves the view untouched when the side has no fighter, so the caller must test
// the result before reading it.
int Fighter(int actor, FpFighterView *v) {
    BtlChar *c = BtlChar_FindBySide(actor);
    if (!c) return 0;
    v->count = c->memberCount;
    v->active = c->active;
    // Bounded by both array sizes, since the view and the fighter declare their member counts
    // separately.
    for (int i = 0; i < kFpMembers && i < kBtlMembers; i++) {
        const BtlMember &m = c->members[i];
        v->m[i].present = m.present;
        v->m[i].chara = m.chara;
        v->m[i].costume = m.costume;
        v->m[i].hp = m.gauge.health;
        v->m[i].hpMax = m.gauge.healthMax;
    }
    BtlObj *obj = BtlChar_GetObj(c);
    v->liveChara = obj ? BtlCharApi_GetChara(c->objId) : -1;
    // An active index outside the member array leaves the ki, blast and max power fields as the
    // caller passed them.
    if (c->active >= 0 && c->active < kBtlMembers) {
        const BtlMemberGauge &g = c->members[c->active].gauge;
        v->ki = g.ki, v->kiMax = g.kiMax, v->blast = g.blast, v->blastMax = g.blastMax, v->maxPower = g.maxPower;
    }
    v->poweredUp = BtlChar_TestFlag(c, BtlFlag::MaxPower);
    v->switchTarget = BtlMember_GetSwitchTarget(c);
    v->action = BtlAct_GetCurrent(c);
    v->chargeHeld = BtlInput_IsHeld(c, kChargeButton) ? 1 : 0;
    // In a tag battle the actor is first mapped to its controller, because the CPU question is
    // asked about that one.
    v->cpu = BattleSide_IsCpu(TagBattle_Active() ? TagFusion_Controller(actor) : actor);
    v->switchGauge = c->switchGauge;
    v->comboHits = c->combo.hits, v->comboDamage = c->combo.damage, v->comboTimer = c->combo.timer;
    const GAddr skill = obj ? BtlObj_GetSkillText(obj) : 0;
    v->skillUnits = skill ? SkillUnits(skill) : 0;
    // The pointer is set only when at least one unit is readable, so a null skill also means that
    // the costs below were not filled in.
    v->skill = v->skillUnits ? Port_Ptr<const u16>(skill) : nullptr;
    if (v->skill) {
        // The first two slots cost blast stock and the rest cost ki. The slot number is passed on
        // unchanged, so the ki moves start at 2.
        for (int j = 0; j < 2; j++) v->cost[j] = BtlSkill_GetBlastCost(c, j);
        for (int j = 2; j < kFpMoves; j++) v->cost[j] = BtlSuper_GetKiCost(c, j);
    }
    return 1;
}

int ActorChara(int actor) {
    BtlChar *c = BtlChar_FindBySide(actor);
    return c && BtlChar_GetObj(c) ? BtlCharApi_GetChara(c->objId) : -1;
}

// The entries are matched by position, so their order must follow the fields of PortPanelsSource.
constexpr PortPanelsSource kGame = {
    Running,           TagBattle_Active, TagBattle_Count, TagBattle_ViewActor, TagBattle_Target,
    Split,             TagBattle_SplitViewActor, TagBattle_SplitSpectating, PortMods_ViewActor, TagBattle_Allied,
    Fused,             Fighter,          HudGauges,       ActorChara,       TagBattle_LocalActor,
};

}  // namespace

const PortPanelsSource *PortPanels_GameSource() { return &kGame; }
