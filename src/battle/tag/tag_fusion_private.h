// What the fusion's two files share: the slots, the settings and the checks both ask.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/tag/tag_fusion.h"
#include "port/fpu/f32.h"

namespace tagfusion {
constexpr int kActors = 10;
constexpr int kInviteFrames = 90;
constexpr int kFramesPerSecond = 30;
constexpr int kStand = 11;
constexpr int kSeparateAction = 259;
constexpr int kDefaultSeconds = 150, kMinSeconds = 10, kMaxSeconds = 600;
constexpr f32 kNear = F32(0x46610000);      // 14,400: 120 units squared
constexpr f32 kCpuDanger = F32(0x46AFC800);  // 22,500: 150 units squared
constexpr u32 kCpuAfterInvite = 360, kCpuAfterSeparation = 1350;
constexpr int kControlHuman = 0, kControlComputer = 2;

// The fusion's whole state; in the program's image, so rollback snapshots carry it.
struct FusionState {
    TagFusionSlot slot[kActors];
    s32 enabled;
    s32 seconds;
    u32 clock;
    u32 cpuNext[kActors];
};
FusionState &State();

inline bool Is(const TagFusionSlot &s, TagFusionState st) { return s.state == static_cast<s32>(st); }
inline void Set(TagFusionSlot &s, TagFusionState st) { s.state = static_cast<s32>(st); }

// Fusion allowed this battle: enabled, a tag battle configured from the tag rules, teams.
bool Conditions();
// The battle is fighting and not paused.
bool Ticking();
// 0 <= a < the battle's actors, and a slot exists for it.
bool Valid(int a);
// The actor's fighter, null when it has none.
BtlMgrChr *Chr(int a);
bool Idle(int a);
f32 Distance(int a, int b);
bool Compatible(int a, int b, int index);
bool CpuSafe(int a);
void CpuTry(int a);
bool Human(int a);
bool Computer(int a);
void Clear(int a);
// Puts the fighter back as its slot keeps it: member, gauges, pad, visibility.
void Restore(int a);
// The fixture's gate on computer invitations.
bool TestAllowsCpu();
}  // namespace tagfusion
