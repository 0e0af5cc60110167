// Synthetic AI data blocks as the common battle pack carries them: the 328-byte head with its
// sizes, the state-class block (plus sequence steps), eight rule lists and the rate profiles.
// Header-only (the fuzz seeds use it too).
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_seq.h"

// A sequence step as the data stores it.
inline BtlAiSeqStep AiSeqStep(int handler, int group, int cls = -1, s32 hold = 0, s32 press = 0, s32 once = 0) {
    BtlAiSeqStep s{};
    s.handler = static_cast<s8>(handler);
    s.group = static_cast<s8>(group);
    s.cls = static_cast<s16>(cls);
    s.hold = hold;
    s.press = press;
    s.once = once;
    return s;
}

struct AiDataBuilder {
    AiThActTable act{};
    int stepBytes = 0;                        // sequence step bytes after the state-class block
    std::vector<BtlAiSeqStep> steps;          // the first of those bytes (more when stepBytes is larger)
    std::vector<AiThRule> lists[kAiThLists];  // rules of each list
    int listPad[kAiThLists] = {};             // extra bytes after a list's rules
    bool present[kAiThProfiles] = {};
    AiThProfile profile[kAiThProfiles]{};

    // Profiles 0..n-1 present, every one zero.
    static AiDataBuilder WithProfiles(int n) {
        AiDataBuilder b;
        for (int k = 0; k < n; ++k) b.present[k] = true;
        return b;
    }

    std::vector<u8> Build() const {
        AiThData head{};
        const int stepArea = std::max(stepBytes, static_cast<int>(steps.size() * sizeof(BtlAiSeqStep)));
        head.size[0] = static_cast<s32>(sizeof(AiThActTable)) + stepArea;
        for (int i = 0; i < kAiThLists; ++i)
            head.size[1 + i] = static_cast<s32>(sizeof(AiThRuleList) + lists[i].size() * sizeof(AiThRule)) + listPad[i];
        for (int k = 0; k < kAiThProfiles; ++k)
            head.size[9 + k] = present[k] ? static_cast<s32>(sizeof(AiThProfile)) : 0;
        std::vector<u8> out(sizeof head);
        std::memcpy(out.data(), &head, sizeof head);
        Append(out, &act, sizeof act);
        static_assert(kAiThStepsOffset == sizeof(AiThData) + sizeof(AiThActTable));
        if (!steps.empty()) Append(out, steps.data(), steps.size() * sizeof(BtlAiSeqStep));
        out.resize(sizeof head + sizeof act + static_cast<size_t>(stepArea));
        for (int i = 0; i < kAiThLists; ++i) {
            AiThRuleList l{};
            l.count = static_cast<s16>(lists[i].size());
            Append(out, &l, sizeof l);
            if (!lists[i].empty()) Append(out, lists[i].data(), lists[i].size() * sizeof(AiThRule));
            out.resize(out.size() + static_cast<size_t>(listPad[i]));
        }
        for (int k = 0; k < kAiThProfiles; ++k)
            if (present[k]) Append(out, &profile[k], sizeof(AiThProfile));
        return out;
    }

    // A common pack holding the block at byte `at` (word 4 = at).
    std::vector<u8> BuildPack(u32 at = 64) const {
        std::vector<u8> block = Build();
        std::vector<u8> pack(at);
        std::memcpy(pack.data() + 16, &at, sizeof at);
        pack.insert(pack.end(), block.begin(), block.end());
        return pack;
    }

private:
    static void Append(std::vector<u8> &out, const void *p, size_t n) {
        const u8 *b = static_cast<const u8 *>(p);
        out.insert(out.end(), b, b + n);
    }
};
