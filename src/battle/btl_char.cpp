// The fighter manager: the header and the records in the game heap, their allocation and resets,
// and the record lookups every other subsystem goes through.
#include "battle/btl_char.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "battle/battle.h"
#include "battle/btl_change.h"
#include "battle/tag_battle.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
// Owns the fighter header and the arrays it points to, all in the game heap and reached through
// one address. BtlChar_AllocAll builds them and ends in BtlChar_ResetAll, which fills each record
// from the battle setup; BtlChar_FreeAll gives them back. Lookups resolve the header again on
// every call and return null or 0 without one. The random numbers, the stage timer and the frame
// count live in the header too, so a full reset restarts them.
GAddr sHeader;  // 0 outside a battle

template <class T>
T *At(GAddr a) {
    return static_cast<T *>(Port_Ptr(a));
}

// The console never checks these; a heap that cannot hold the fighters cannot run the battle.
GAddr AllocOrStop(int size, const char *what) {
    GAddr a = Heap_Alloc(size, 32, 0, kHeapAny);
    if (!a) {
        fprintf(stderr, "qor: battle: the game heap cannot hold the fighters' %s (%d bytes); the battle cannot go on\n",
                what, size);
        // Ends the program, so callers use the returned address without testing it.
        exit(2);
    }
    memset(Port_Ptr(a), 0, static_cast<size_t>(size));
    return a;
}

// Each chosen word of the common file is an offset from the file's start, with its low two bits
// masked off: 0x43 leads to f + 0x40. If the file is not there the tables keep the 0 from
// allocation, which BtlChar_GetVoiceEntry tests for.
void FillTables(BtlChars *h) {
    if (!gCommonRes.get()) return;
    GAddr f = gCommonRes->data[0];
    if (!f) return;
    const u32 *w = At<u32>(f);
    GAddr *dst[6] = {&h->animFlags, &h->table2, &h->voiceTable, &h->table4, &h->charaTable, &h->table6};
    const int k[6] = {3, 5, 6, 7, 8, 9};
    for (int i = 0; i < 6; ++i) *dst[i] = f + (w[k[i]] & ~3u);
}

const BattleMember *SetupMember(int side, int i) { return BattleSide_GetMember(side, i); }
}  // namespace

BtlChars *BtlChar_Header() { return sHeader ? At<BtlChars>(sHeader) : nullptr; }

int BtlChar_GetCount() {
    BtlChars *h = BtlChar_Header();
    return h ? h->count : 0;
}

BtlChar *BtlChar_Get(int i) {
    BtlChars *h = BtlChar_Header();
    if (!h || i < 0 || i >= h->count) return nullptr;
    return At<BtlChar>(h->chars) + i;
}

BtlChar *BtlChar_FindBySide(int side) {
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_Get(i)->side == side) return BtlChar_Get(i);
    return nullptr;
}

BtlChar *BtlChar_FindByObjId(int objId) {
    for (int i = 0; i < BtlChar_GetCount(); ++i)
        if (BtlChar_Get(i)->objId == objId) return BtlChar_Get(i);
    return nullptr;
}

// An active index outside the member array falls back to member 0, so the result is not null for a
// valid record.
BtlMember *BtlChar_ActiveMember(BtlChar *chr) {
    int a = chr->active;
    return &chr->members[a >= 0 && a < kBtlMembers ? a : 0];
}

// The abilities are 128 bits spread over 32-bit words: k = 35 reads bit 3 of word 1. Other values
// of k answer 0.
int BtlChar_HasAbility(const BtlMember *m, int k) {
    if (k < 0 || k >= 128) return 0;
    return (static_cast<u32>(m->ability[k / 32]) >> (k % 32)) & 1;
}

int BtlChar_IsFrozen(const BtlChar *chr) { return chr->freeze > 0; }
int BtlChar_IsDead(BtlChar *chr) { return BtlChar_ActiveMember(chr)->gauge.health <= 0; }
int BtlChar_IsFree(BtlChar *chr) {
    return BtlChar_ActiveMember(chr)->gauge.health > 0 && !BtlChar_TestFlag(chr, 190) && chr->react.stunTimer <= 0;
}

int BtlChar_GetFrame() {
    BtlChars *h = BtlChar_Header();
    return h ? h->frame : 0;
}

// An n below 2 gives 0, which also avoids a division by zero.
int BtlChar_FrameMod(int n) { return n >= 2 ? BtlChar_GetFrame() % n : 0; }

int BtlChar_IsStage4Or27() {
    int s = Battle_GetStage();
    return s == 4 || s == 27;
}

namespace {
// Computes the next value from the seed kept in the header: 0 gives 4096, then 119898. The product
// needs 64 bits, as a seed near 150888 times 714025 overflows 32. While time is stopped the seed
// is not stored, so repeated calls return the same number.
int NextRand() {
    BtlChars *h = BtlChar_Header();
    u32 seed = h ? static_cast<u32>(h->seed) : 0;
    int next = static_cast<int>((static_cast<u64>(seed) * 714025u + 4096u) % 150889u);
    if (h && !BtlChars_IsTimeStopped()) h->seed = next;
    return next;
}
}  // namespace

int BtlChar_Rand() { return NextRand(); }

// The range is 0 up to but not including 1, because the largest draw is 150888.
f32 BtlChar_RandF() { return f32::fromInt(NextRand()) / F32(0x48135A40); }  // 150,889.0

void BtlChar_AddStageTimer(f32 seconds) {
    BtlChars *h = BtlChar_Header();
    if (!h || !BtlChar_IsStage4Or27()) return;
    int t = h->stageTimer + (seconds * F32(0x41F00000)).toInt();  // 30.0 frames a second
    // Caps the total at 150 ticks, five seconds: 120 ticks plus 2 seconds would be 180 and becomes
    // 150.
    h->stageTimer = t < 150 ? t : 150;
}

const BtlVoiceEntry *BtlChar_GetVoiceEntry(int kind) {
    BtlChars *h = BtlChar_Header();
    if (!h || !h->voiceTable || kind < 0 || kind >= kBtlVoiceKinds) return nullptr;
    return At<BtlVoiceEntry>(h->voiceTable) + kind;
}

void BtlChar_TickVoiceTimers(BtlChar *chr) {
    for (s32 &t : chr->voice.timer)
        if (t > 0) --t;
}

void BtlChar_CopyMemberBonus(BtlChar *chr, int i) {
    if (i < 0 || i >= kBtlMembers) return;
    const BattleMember *m = SetupMember(chr->player, i);
    // The setup's entry 0 is skipped, so bonus[0] here comes from entry 1 and bonus[6] from entry
    // 7.
    for (int k = 0; k < 7; ++k) chr->members[i].bonus[k] = m->bonus[k + 1];
}

void BtlChar_CopyAllBonus(BtlChar *chr) {
    for (int i = 0; i < kBtlMembers; ++i) BtlChar_CopyMemberBonus(chr, i);
}

void BtlChar_CopyMemberAbility(BtlChar *chr, int i) {
    if (i < 0 || i >= kBtlMembers) return;
    const BattleMember *m = SetupMember(chr->player, i);
    for (int k = 0; k < 4; ++k) chr->members[i].ability[k] = m->ability[k];
}

void BtlChar_CopyAllAbility(BtlChar *chr) {
    for (int i = 0; i < kBtlMembers; ++i) BtlChar_CopyMemberAbility(chr, i);
}

// Needs chr->player set. The final wipe runs from dodges up to, but not including, techDelay, so
// moving a field into or out of that span of the struct changes what gets cleared.
void BtlChar_BindObject(BtlChar *chr) {
    chr->objId = BattleSide_GetObjId(chr->player);
    chr->anim.sub = -1;
    BtlChar_ClearFlag(chr, 190);
    BtlChar_ClearFlagRange(chr, 152, 153);
    // the skill and dodge block and the four status on-words after it
    memset(&chr->dodges, 0, offsetof(BtlChar, techDelay) - offsetof(BtlChar, dodges));
}

// Fills the record from the setup of the side in chr->player, so that field must be set first. It
// does not zero the record; BtlChar_ResetAll does that before calling.
void BtlChar_Reset(BtlChar *chr) {
    int side = chr->player;
    BtlChar_SetStage(chr, 1);
    chr->cam.distMode = BattleSide_GetOptionA(side);
    chr->cam.camShakeOn = BattleSide_GetOptionB(side) == 0;
    // bit pad + 1 of the save's option word switches the pad's motors on
    u32 opts = gSaveData.get() ? static_cast<u32>(gSaveData->flags) : 0;
    // Pad -1 reads bit 0 and pad 30 reads bit 31. Any other pad outside that range gets 0, since
    // the shift would leave the 32-bit word.
    chr->vib.enabled = chr->pad >= -1 && chr->pad < 31 ? static_cast<s32>((opts >> (chr->pad + 1)) & 1) : 0;
    chr->dirHeld = chr->switchPrompt = -1;
    chr->injectOn = BattleSide_IsCpu(side);
    BtlChar_SetHeldFlag(chr, 5);

    chr->memberCount = BattleSide_GetMemberCount(side);
    chr->form.allowed = BattleSide_GetUnk1FC(side);
    chr->switchGaugeRule = BattleSide_GetUnk200(side);
    // memberCount keeps the setup's number, while the copies stop at the size of the members
    // array.
    int n = chr->memberCount < kBtlMembers ? chr->memberCount : kBtlMembers;
    for (int i = 0; i < n; ++i) BtlChar_CopyMemberBonus(chr, i);
    for (int i = 0; i < n; ++i) BtlChar_CopyMemberAbility(chr, i);
    for (int i = 0; i < n; ++i) {
        BtlMember &m = chr->members[i];
        const BattleMember *s = SetupMember(side, i);
        m.present = 1;
        m.chara = BattleSide_GetMemberChara(side, i);
        m.costume = BattleSide_GetMemberCostume(side, i);
        m.cpuLevel = s->cpuLevel;
        m.aiType = s->aiType;
        m.gauge.variant = BattleSide_GetMemberVariant(side, i);
    }
    // Has to follow the ability copy above, because it tests ability 27 on the active member.
    chr->switchGauge = BtlChar_HasAbility(BtlChar_ActiveMember(chr), 27) ? 100000 : 0;
}

void BtlChar_ResetRound(BtlChar *chr) {
    BtlChar_ClearFlag(chr, 14);
    BtlChar_SetHeldFlag(chr, 15);
    BtlChar_SetHeldFlag(chr, 5);
    BtlChar_ClearFlag(chr, 293);
    chr->act.prev = chr->act.current;
    chr->act.current = 249;
    chr->act.request = -1;
    // -1 marks an empty slot here, as it does for the request.
    for (s32 &q : chr->act.queue) q = -1;
    chr->react.reaction = 1;
    chr->resetF0 = kHalf;
    chr->resetF1 = F32(0x43FA0000);  // 500.0
    chr->freeze = chr->freezeNext = chr->freezeDelay = 0;
    // In mode 3 side 0 regains 10000 health, capped at the maximum: 35000 of 40000 becomes 40000.
    if (Battle_GetMode() == 3 && chr->player == 0) {
        BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
        g.health = g.health + 10000 < g.healthMax ? g.health + 10000 : g.healthMax;
    }
}

void BtlChar_ResetAll() {
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    BtlChars_ResetCutOwner();
    // Clears chosen fields rather than the whole header, because the array addresses, the tables
    // and the count must survive.
    h->started = h->frame = h->seed = h->stageTimer = 0;
    memset(&h->clash, 0, sizeof h->clash);
    memset(&h->snd, 0, sizeof h->snd);
    memset(&h->change, 0, sizeof h->change);
    memset(Port_Ptr(h->chars), 0, sizeof(BtlChar) * static_cast<size_t>(h->count));
    BtlChange_Reset();
    for (int i = 0; i < h->count; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // player comes before BtlChar_BindObject and BtlChar_Reset, as both use it to find the
        // side's setup.
        c->player = i;
        c->pad = BattleSide_GetPad(i);
        c->side = i;
        BtlChar_BindObject(c);
        BtlChar_Reset(c);
    }
}

// Replaces any earlier set and clamps n to 2..kBtlMaxChars. The array addresses and the count must
// be in the header before BtlChar_ResetAll, which walks the records through them.
void BtlChar_AllocAll(int n) {
    if (sHeader) BtlChar_FreeAll();
    if (n < 2) n = 2;
    if (n > kBtlMaxChars) n = kBtlMaxChars;
    GAddr h = AllocOrStop(sizeof(BtlChars), "header");
    GAddr chars = AllocOrStop(static_cast<int>(sizeof(BtlChar)) * n, "records");
    GAddr sounds = AllocOrStop(static_cast<int>(sizeof(BtlFlagSoundSet)) * n, "sound slots");
    GAddr loops = AllocOrStop(static_cast<int>(sizeof(BtlFlagSoundSet)) * n, "sound loops");
    sHeader = h;
    BtlChars *hd = BtlChar_Header();
    hd->chars = chars;
    hd->sounds = sounds;
    hd->loopSounds = loops;
    hd->count = n;
    FillTables(hd);
    BtlChar_ResetAll();
}

void BtlChar_FreeAll() {
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    // The arrays go before the header because their addresses are read from it. Zeroing sHeader
    // then makes a second call return early.
    Heap_Free(h->loopSounds);
    Heap_Free(h->sounds);
    Heap_Free(h->chars);
    Heap_Free(sHeader);
    sHeader = 0;
}

// Returns 1 only on the call that resets the fighters, in sequence state 2 or 3. Mode 1 skips the
// reset but is still marked as started.
int BtlChars_CheckStart() {
    BtlChars *h = BtlChar_Header();
    int state = BtlSeq_GetState();
    if (!h || (state != 2 && state != 3)) return 0;
    int reset = 0;
    if (!(h->started & 1) && Battle_GetMode() != 1) {
        BtlChar_ResetAll();
        reset = 1;
    }
    // Set after the reset, which zeroes started; in the other order every call would reset again.
    h->started |= 1;
    return reset;
}

void BtlChar_ResetForTest() {
    sHeader = 0;
    BtlChars_ResetCutOwner();
}

namespace {
constexpr f32 kFramesPerSecond = F32(0x41F00000);  // 30.0

int Frames(f32 seconds) { return (seconds * kFramesPerSecond).toInt(); }
f32 CapPower(f32 p) { return kOne < p ? kOne : p; }
}  // namespace

// A running vibration gives way only to a stronger one, so equal power neither restarts nor
// extends it.
void BtlChar_SetVibration(BtlChar *chr, f32 power, f32 seconds) {
    power = CapPower(power);
    if (chr->vib.time > 0 && !(chr->vib.power < power)) return;
    chr->vib.power = power;
    chr->vib.time = Frames(seconds);
}

void BtlChar_SetSmallVibration(BtlChar *chr, f32 seconds) {
    int f = Frames(seconds);
    if (f > chr->vib.smallTime) chr->vib.smallTime = f;
}

// Treats the two motors apart: with power 0.5 running for 10 more frames, a call with 0.5 for one
// second leaves that at 10 but raises a shorter smallTime to 30.
void BtlChar_Vibrate(BtlChar *chr, f32 power, f32 seconds) {
    power = CapPower(power);
    int f = Frames(seconds);
    if (chr->vib.time < 1 || chr->vib.power < power) {
        chr->vib.power = power;
        chr->vib.time = f;
    }
    if (f > chr->vib.smallTime) chr->vib.smallTime = f;
}

void BtlChar_OnStageLoaded(BtlChar *chr) {
    memset(&chr->pose, 0, sizeof chr->pose);
    memset(&chr->prevPose, 0, sizeof chr->prevPose);
    memset(&chr->poseSpare, 0, sizeof chr->poseSpare);
    BtlChar_ClearFlag(chr, 14);
    BtlChar_SetHeldFlag(chr, 15);
    // Kept across the wipe because BtlChar_Reset, not this method, works it out from the save
    // options.
    s32 enabled = chr->vib.enabled;
    chr->vib = BtlCharVib{};
    chr->vib.enabled = enabled;
    bool tag = TagBattle_Active() != 0;
    if (tag) {
        for (int f : {313, 314, 293, 294}) BtlChar_ClearFlag(chr, f);
        chr->freeze = chr->freezeNext = chr->freezeDelay = 0;
    }
    // Read before reaction is set to 1 below, which would hide a downed fighter outside tag
    // battles. Tag battles go by health instead.
    bool down = tag ? BtlChar_ActiveMember(chr)->gauge.health <= 0 : chr->react.reaction > 2;
    BtlChar_SetHeldFlag(chr, down ? 314 : 313);
    chr->react.reaction = 1;
}

void BtlChars_OnStageLoaded() {
    for (int i = 0; i < BtlChar_GetCount(); ++i) BtlChar_OnStageLoaded(BtlChar_Get(i));
}
