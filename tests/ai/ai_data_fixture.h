// Synthetic AI data for the computer opponent's tests and benchmarks: a common battle pack whose
// word 4 leads to an AI data block with the state-class table, eight rule lists and profile 0,
// laid out as the disc's, plus a scripted fighter world answered through the AI's neighbour table.
#pragma once
#include <cstring>
#include <vector>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "port/core/types.h"

#include "../support/ai_think_world.h"

namespace ai_test {

constexpr u32 kPackHeader = ai_world::kPackHeader;
constexpr u32 kActBlockBytes = 1928 + 64;  // the state-class table and a few sequence steps
constexpr u32 kPackBytes = 64 * 1024;

// A rule with every condition "no further condition" and no action beyond firing.
inline AiThRule Rule(int group, std::vector<std::pair<int, int>> conds, int act0 = 0, int param0 = 127) {
    AiThRule r{};
    r.group = static_cast<s16>(group);
    std::memset(r.cond, 255, sizeof r.cond);
    for (size_t k = 0; k < conds.size() && k < 8; ++k) {
        r.cond[k] = static_cast<u8>(conds[k].first);
        r.arg[k] = static_cast<u8>(conds[k].second);
    }
    std::memset(r.act, 255, sizeof r.act);
    r.act[0] = static_cast<u8>(act0);
    std::memset(r.param, 127, sizeof r.param);
    r.param[0] = static_cast<u8>(param0);
    return r;
}

struct AiDataSpec {
    std::vector<AiThRule> lists[kAiThLists];
    AiThProfile profile{};  // profile 0
    s8 stateClass[kAiThStates] = {};
    u16 seqFlags[kAiThSeqIds] = {};
};

// The pack's bytes (game memory: a static buffer of the test binary, below 4 GB); the pack the
// AI world's neighbours hand over once written or loaded.
alignas(64) inline u8 gPack[kPackBytes];
inline u32 gPackUsed = 0;

// Copies a built pack into gPack (the rest zeroed).
inline void LoadPack(const std::vector<u8> &pack) {
    std::memset(gPack, 0, sizeof gPack);
    const size_t n = pack.size() < sizeof gPack ? pack.size() : sizeof gPack;
    std::memcpy(gPack, pack.data(), n);
    gPackUsed = static_cast<u32>(n);
    ai_world::SetPack(Port_Addr(gPack), gPackUsed);
}

// Writes the pack for `spec` into gPack; returns the AI block's address.
inline GAddr WritePack(const AiDataSpec &spec) {
    std::memset(gPack, 0, sizeof gPack);
    u8 *d = gPack + kPackHeader;
    const u32 off = kPackHeader;
    std::memcpy(gPack + 16, &off, 4);
    AiThData head{};
    head.size[0] = static_cast<s32>(kActBlockBytes);
    u32 at = sizeof(AiThData) + kActBlockBytes;
    AiThActTable act{};
    std::memcpy(act.stateClass, spec.stateClass, sizeof act.stateClass);
    std::memcpy(act.seqFlags, spec.seqFlags, sizeof act.seqFlags);
    std::memcpy(d + sizeof(AiThData), &act, sizeof act);
    for (int l = 0; l < kAiThLists; ++l) {
        const std::vector<AiThRule> &rules = spec.lists[l];
        AiThRuleList h{};
        h.count = static_cast<s16>(rules.size());
        std::memcpy(d + at, &h, sizeof h);
        if (!rules.empty()) std::memcpy(d + at + 8, rules.data(), rules.size() * sizeof(AiThRule));
        head.size[1 + l] = static_cast<s32>(8 + rules.size() * sizeof(AiThRule));
        at += static_cast<u32>(head.size[1 + l]);
    }
    head.size[9] = sizeof(AiThProfile);
    std::memcpy(d + at, &spec.profile, sizeof spec.profile);
    at += sizeof(AiThProfile);
    std::memcpy(d, &head, sizeof head);
    gPackUsed = kPackHeader + at;
    ai_world::SetPack(Port_Addr(gPack), gPackUsed);
    return Port_Addr(d);
}

}  // namespace ai_test
