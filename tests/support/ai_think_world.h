// The world the computer opponent's thinking half runs in, shared by its tests, benchmarks and
// fuzz targets: a common battle pack whose word 4 leads to the AI data block right after a 64-byte
// head, the neighbours that hand that pack over, the shared AI record with the block bound, and
// actors readied to think. Callers replace further neighbours before installing the table.
#pragma once
#include <cstring>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "port/core/types.h"

namespace ai_world {

constexpr u32 kPackHeader = 64;  // the AI block's offset inside the pack (words 0..15 before it)

// The pack the neighbours hand over (game memory).
inline GAddr gPackAt = 0;
inline u32 gPackSize = 0;
inline void SetPack(GAddr at, u32 size) { gPackAt = at, gPackSize = size; }
inline GAddr Pack() { return gPackAt; }
inline u32 PackSize() { return gPackSize; }

// Lays a pack in dst (room bytes): the head, then the block, then zeros to the next whole 64-byte
// line, since packs load in whole lines. Returns the pack's size; 0 when it does not fit.
inline u32 LayPack(u8 *dst, u32 room, const u8 *block, u32 blockBytes) {
    if (blockBytes > room) return 0;
    const u32 bytes = (kPackHeader + blockBytes + 63) & ~63u;
    if (bytes > room) return 0;
    std::memset(dst, 0, kPackHeader);
    std::memcpy(dst + 16, &kPackHeader, 4);
    if (blockBytes) std::memcpy(dst + kPackHeader, block, blockBytes);
    std::memset(dst + kPackHeader + blockBytes, 0, bytes - kPackHeader - blockBytes);
    return bytes;
}

// The real neighbours, the common pack answered from SetPack's.
inline BtlAiNeighbours Neighbours() {
    BtlAiNeighbours nb = BtlAi_RealNeighbours();
    nb.commonPack = Pack;
    nb.commonPackSize = PackSize;
    return nb;
}

// Two fighters, 0 and 1, each the other's target, both with the move and skill tables below
// (program data, below 4 GB).
alignas(16) inline u8 gMoveTable[kAiMoveTableBytes];
alignas(16) inline u8 gSkillTable[kAiSkillTableBytes];
constexpr size_t kFighterTableBytes = kAiMoveTableBytes + kAiSkillTableBytes;
inline int OtherFighter(int obj) { return obj == 0 ? 1 : 0; }
inline GAddr MoveTable(int) { return Port_Addr(gMoveTable); }
inline GAddr SkillTable(int) { return Port_Addr(gSkillTable); }
inline BtlAiNeighbours DuelNeighbours() {
    BtlAiNeighbours nb = Neighbours();
    nb.target = OtherFighter;
    nb.moveTable = MoveTable;
    nb.skillTable = SkillTable;
    return nb;
}
// Fills the move table, then the skill table, from kFighterTableBytes bytes.
inline void ReadFighterTables(const u8 *bytes) {
    std::memcpy(gMoveTable, bytes, sizeof gMoveTable);
    std::memcpy(gSkillTable, bytes + sizeof gMoveTable, sizeof gSkillTable);
}

// Zeroes the shared AI record, makes it gBtlAi and binds the pack's AI data as the manager does.
inline void Bind(BtlAi *ai) {
    std::memset(ai, 0, sizeof *ai);
    gBtlAi.set(ai);
    AiThink_BindData(0);
}

// Zeroes an actor's work and readies it to think at `level`, with no slot planned.
inline BtlAiWork *ReadyActor(BtlAiWork *w, int objId, int level) {
    std::memset(w, 0, sizeof *w);
    w->objId = objId;
    w->level = level;
    w->plan.slot = -1;
    return w;
}

// Puts the real neighbours back and drops the shared record.
inline void Release() {
    gBtlAi.addr = 0;
    BtlAi_SetNeighboursForTest(nullptr);
}

}  // namespace ai_world
