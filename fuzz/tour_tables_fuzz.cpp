// The tournament's tables as the bracket reads them from its archive, then one whole bracket over
// them. Input: byte 0 (kind, difficulty, human count), byte 1 (the battle results), then the
// tables block. Properties: a taken block's tables lie inside it; the fill ends on any grid and
// places fighter ids (0..160, or forms 165..249); the bracket reaches an ending within the sixteen
// matches, always on a match with a human; every prize id fits the save.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "maths/rand.h"
#include "menu/story/tour.h"
#include "sys/save.h"

namespace {
SaveData sSave;
int Cost(int chara) { return chara % 11; }
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 16384) return 0;
    const u8 ctrl = data[0], results = data[1];
    data += 2;
    size -= 2;
    std::vector<u32> words((size + 3) / 4 + 1);
    u8 *block = reinterpret_cast<u8 *>(words.data());
    if (size) std::memcpy(block, data, size);
    const LTourPrize *info = nullptr;
    if (TourMenu_ReadInfo(block, static_cast<u32>(size), &info))
        FUZZ_CHECK(reinterpret_cast<const u8 *>(info + kTourKinds) <= block + size, "prize rows inside the block");
    BracketModel b{};
    if (!Bracket_ReadTables(block, static_cast<u32>(size), &b.tbl)) return 0;
    const u8 *end = block + size;
    FUZZ_CHECK(reinterpret_cast<const u8 *>(b.tbl.cpu + kTourCpuRows) <= end, "computer rows inside the block");
    FUZZ_CHECK(reinterpret_cast<const u8 *>(b.tbl.prize + kTourKinds) <= end, "prize rows inside the block");
    FUZZ_CHECK(reinterpret_cast<const u8 *>(b.tbl.grid + b.tbl.gridCount) <= end, "grid inside the block");

    Bracket_SetCostForTest(Cost);
    Rand_Seed(ctrl);
    TourSession s{};
    s.tour = ctrl % kTourKinds;
    s.level = (ctrl >> 3) % kTourLevels;
    s.entryNum = 1 + (ctrl >> 5);
    s.entry = ctrl & 1;
    for (int i = 0; i < s.entryNum; i++) {
        s.entrant[i].flags = kEntHuman;
        s.entrant[i].player = i;
    }
    Tour_BoundSession(&s);
    Bracket_FillEntrants(&b, &s);
    for (int i = 0; i < kTourEntrants; i++) {
        const s32 c = b.ents[i].chara;
        FUZZ_CHECK(c >= 0 && c <= 249 && (c <= 160 || c >= 165), "fighter id %d", c);
    }
    Bracket_ShuffleEntrants(&b);
    Bracket_InitMatches(&b);
    Bracket_PlayCpuMatches(&b);
    Bracket_FirstHumanMatch(&b);
    std::memset(&sSave, 0, sizeof sSave);
    s32 pflags = 0;
    const f32 health[2] = {F32(0x42480000), F32(0x42480000)};
    int played = 0;
    while (!(b.flags & kBrkEnded) && played < kTourMatches) {
        FUZZ_CHECK(Bracket_HasHuman(&b, b.match), "the current match holds a human");
        Bracket_ApplyResult(&b, (results >> (played % 8) & 1) ? 1 : 2, health);
        Bracket_SettleMatch(&b, s.entry, &pflags);
        Bracket_PlayCpuMatches(&b);
        played++;
    }
    FUZZ_CHECK(b.flags & kBrkEnded, "the bracket ends within its matches");
    FUZZ_CHECK(b.round >= 0 && b.round < kTourRounds && b.match >= 0 && b.match < kTourMatches, "round and match");
    Bracket_GivePrizes(&b, b.flags & kBrkRunnerUp ? 1 : 0, s.tour, s.level, &sSave);
    FUZZ_CHECK(b.rewardCount >= 0 && b.rewardCount <= kBracketRewardMax, "reward count");
    for (int i = 0; i < b.rewardCount; i++) {
        const BracketReward &r = b.reward[i];
        if (r.kind == kTourRewardItem) FUZZ_CHECK(r.value >= 0 && r.value < kSaveItemCount, "item id");
        if (r.kind == kTourRewardChara) FUZZ_CHECK(r.value >= 0 && r.value < kSaveCharaCount, "fighter id");
        if (r.kind == kTourRewardStage) FUZZ_CHECK(r.value >= 0 && r.value < 64, "stage id");
        if (r.kind == kTourRewardZorvane) FUZZ_CHECK(r.value >= 0 && r.value < kZorvaneCount, "zorvane");
    }
    Bracket_SetCostForTest(nullptr);
    return 0;
}
