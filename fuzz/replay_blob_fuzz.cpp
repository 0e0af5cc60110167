// Stored replays and shared replay clips from outside. The first byte picks the reader:
//   0: the rest is a replay blob (size as given) for BattleReplay_Load; an accepted one is
//      played to its end on both tracks, which must stay inside them.
//   1: the rest is a shared clip for Krv_QuelmTubePrepareReplay; an accepted one must leave a
//      loaded mode-0 duel whose tracks hold the clip's lengths.
#include <cstring>

#include "battle/flow/battle.h"
#include "fuzz_support.h"
#include "sys/heap.h"

namespace {
// Game code reads these through 32-bit addresses: they live in the program's data.
BtlReplay sBlob;
KrvQuelmReplay sClip;

void PlayOut() {
    for (int player = 0; player < 2; player++) {
        const BtlReplayChr chr{player};
        BtlReplay_Rewind(&chr);
        const int count = BattleReplay_Record()->track[player].count;
        FUZZ_CHECK(count >= 0 && count <= kReplayFrames, "accepted track length %d", count);
        u32 buttons;
        u8 stick[2];
        for (int f = 0; f <= count; f++) BtlReplay_Play(&chr, &buttons, stick);
        FUZZ_CHECK(buttons == 0 && stick[0] == 0x7F && stick[1] == 0x7F, "no neutral input after the track");
    }
    FUZZ_CHECK(BattleReplay_TestDataFlag() == 1, "exhausted tracks without the data flag");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    const u8 which = data[0];
    data++;
    size--;
    BattleWork_ResetForTest();
    BattleReplay_ResetForTest();
    if (which == 0) {
        std::memset(&sBlob, 0, sizeof sBlob);
        std::memcpy(&sBlob, data, size < sizeof sBlob ? size : sizeof sBlob);
        const s32 given = static_cast<s32>(size > sizeof sBlob + 1 ? sizeof sBlob + 1 : size);
        if (BattleReplay_Load(Port_Addr(&sBlob), given)) PlayOut();
    } else if (which == 1) {
        std::memset(&sClip, 0, sizeof sClip);
        std::memcpy(&sClip, data, size < sizeof sClip ? size : sizeof sClip);
        if (Krv_QuelmTubePrepareReplay(&sClip)) {
            FUZZ_CHECK(Battle_GetMode() == 0 && BattleReplay_IsLoaded(), "clip not loaded as a duel");
            for (int i = 0; i < 2; i++)
                FUZZ_CHECK(BattleReplay_Record()->track[i].count == sClip.trackFrames[i], "track %d length", i);
            PlayOut();
        }
    }
    return 0;
}
