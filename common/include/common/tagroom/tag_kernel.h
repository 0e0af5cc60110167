// The room authority: owns one authoritative tag room and its battle input, applies each
// member's request in arrival order, fills late inputs at each frame deadline, assembles the
// frames every member runs and compares the members' synchronisation reports. No clock and no
// I/O: the caller feeds requests, decides when deadlines fall and carries the output records.
//
// All state is one TagKernel. The game runs a single authority (the `Kernel_*` calls act on the
// process's instance); the stand-in coordinator keeps one TagKernel per room (`TagKernel_*`).
#pragma once
#include <cstdint>

#include "common/tagroom/tag_team.h"
#include "common/tagroom/tag_team_wire.h"

constexpr int kTkSyncSlots = 16;
constexpr int kTkSyncActorWords = 100;  // ten actors of ten words
constexpr int kTkLastPadMaxAge = 3;     // frames a late seat's last pad stands in for it
constexpr int kTkDesyncStreak = 5;      // the comparison after this many differences aborts

struct TagKernelSync {
    std::uint32_t frame[kTkSyncSlots];
    std::uint32_t mask[kTkSyncSlots];
    std::uint32_t detail[kTkSyncSlots];
    std::uint32_t hash[kTkSyncSlots][kTtSeats];
    std::uint32_t words[kTkSyncSlots][kTtSeats][kTkSyncActorWords];
    std::uint32_t last;
    int have_last;
    int streak;
    std::uint32_t serial;
    int kind;
    std::uint32_t at;
    int actor;
    int field;
    int a;
    int b;
    std::uint32_t value_a;
    std::uint32_t value_b;
};

struct TagKernel {
    TtRoom room;
    TtInputs frames;
    std::uint8_t input[kTtwRecordBytes];
    std::uint8_t output[kTtwRecordBytes];
    std::uint8_t neutral[kTtPadBytes];
    std::uint8_t last_pad[kTtSeats][kTtPadBytes];
    std::uint32_t last_pad_frame[kTtSeats];
    std::uint32_t last_pad_valid;
    std::uint32_t inactive_mask;
    std::uint32_t last_late_mask;
    int paced_input;
    TagKernelSync sync;
};

void TagKernel_Reset(TagKernel *k);
int TagKernel_Command(TagKernel *k, TtMember member);
void TagKernel_Snapshot(TagKernel *k, TtMember member, int result, const char *code);
void TagKernel_OptionsSnapshot(TagKernel *k);
std::uint32_t TagKernel_DeadlineFrame(TagKernel *k);
int TagKernel_TakeFrame(TagKernel *k);
void TagKernel_Leave(TagKernel *k, TtMember member);
void TagKernel_Abort(TagKernel *k);
int TagKernel_ImportArmed(TagKernel *k, const std::uint8_t *packet);
int TagKernel_RoundEnded(const TagKernel *k);
// The synchronisation half (tag_sync_kernel.cpp).
void TagKernel_SyncReset(TagKernel *k);
int TagKernel_SyncSample(TagKernel *k, TtMember member);

// The process's single authority.
void Kernel_Reset();
std::uint8_t *Kernel_Input();
std::uint8_t *Kernel_Output();
int Kernel_Command(TtMember member);
void Kernel_Snapshot(TtMember member, int result, const char *code);
void Kernel_OptionsSnapshot();
std::uint32_t Kernel_DeadlineFrame();
int Kernel_TakeFrame();
std::uint32_t Kernel_PendingFrame();
void Kernel_Leave(TtMember member);
void Kernel_Abort();
void Kernel_Pacing(int on);
void Kernel_Seed(std::uint32_t seed);
int Kernel_ImportArmed(const std::uint8_t *packet);
int Kernel_Phase();
std::uint32_t Kernel_Epoch();
TtMember Kernel_Host();
std::uint32_t Kernel_BattleRules();
std::uint32_t Kernel_OptionsHash();
std::uint32_t Kernel_OptionsVersion();
int Kernel_Seat(TtMember member);
int Kernel_Humans();
int Kernel_RoundEnded();
std::uint32_t Kernel_SyncSerial();
int Kernel_SyncKind();
std::uint32_t Kernel_SyncFrame();
int Kernel_SyncStreak();
int Kernel_SyncActor();
int Kernel_SyncField();
int Kernel_SyncSeatA();
int Kernel_SyncSeatB();
std::uint32_t Kernel_SyncValueA();
std::uint32_t Kernel_SyncValueB();
// The process's instance itself (tests read its room).
const TagKernel *Kernel_State();
