// The tag roster in a headless battle of ten actors: the HUD (from the synthetic HUD file) draws
// every frame, and frame 100's stream opens the roster with its start marker, then the main gauge,
// the ally gauges, the radar and the clock, each closed by 384. The software path draws the
// frames; with the HUD's gauges shown the picture has the gauge's pixels in the top-left corner
// and the radar's disc in the top-right that a run with them switched off lacks.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/hud.h"
#include "battle/tag/tag_battle.h"
#include "battle/fake_sequence.h"
#include "battle/effect_duel.h"
#include "gfx/gfx.h"
#include "port/overlay/gs_marker.h"
#include "support/battle_fakes/hud_file_builder.h"
#include "support/gs_packets.h"

namespace {
constexpr int kFrames = 100;

struct Seen {
    std::vector<u32> markers;  // frame 100's
    std::vector<u32> picture;
};
constexpr int kHudFileId = 90001;  // the battle's HUD file, served from memory
std::string gHudFile;
int (*gFileSize)(int);
GAddr (*gFileRequest)(int, GAddr, int);
Seen *gSeen;
int gFrame;
bool gGauges;

void OnUpdate(int n) {
    gFrame = n;
    // The load set the duel's count; from here the battle is a tag battle of ten actors (the eight
    // beyond the duel's fighters have no records: their gauges are left out).
    if (n == 1) {
        TagBattle_SetCountForSetup(10);
        Fake_Tag().active = 1;  // the battle fakes answer the tag layer's activity
    }
    // The duel's flow shows and hides HUD parts by itself: the test holds the two it looks at.
    Hud_ShowGauges(gGauges ? 1 : 0);
    Hud_ShowTimer(1);
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gFrame);
    if (!gSeen || gFrame != kFrames) return;
    gSeen->markers.clear();
    for (auto &[reg, v] : d.regs())
        if (reg == kGsMarkerReg) gSeen->markers.push_back(static_cast<u32>(v));
    gSeen->picture = effect_duel::Picture(effect_duel::DrawnBuffer());
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

int HudFileSize(int id) { return id == kHudFileId ? static_cast<int>(gHudFile.size()) : gFileSize(id); }
GAddr HudFileRequest(int id, GAddr buf, int size) {
    if (id != kHudFileId) return gFileRequest(id, buf, size);
    if (buf) std::memcpy(Port_Ptr(buf), gHudFile.data(), gHudFile.size());
    return buf;
}

class TagRosterBattleEndToEnd : public EffectDuel {
protected:
    void TearDown() override {
        TagBattle_SetCountForSetup(2);
        EffectDuel::TearDown();
    }
    Seen Battle(bool gauges) {
        Seen seen;
        gSeen = &seen;
        gGauges = gauges;
        gFrame = 0;
        StartDuel(&kSoftChip);
        // Every palette one light colour, so any sprite the gauges draw shows on the black.
        hudfile::Layout layout = hudfile::Standard();
        for (auto &res : layout.res)
            for (hudfile::Tex &t : res) t.paletteColour = 0x80D0C060;
        gHudFile = hudfile::Build(layout);
        gHudFile.resize((gHudFile.size() + 63) & ~size_t{63}, '\0');
        BtlLoadNeighbours &n = LoadNeighbours();
        if (n.fileSize != HudFileSize) gFileSize = n.fileSize, gFileRequest = n.fileRequest;
        n.fileSize = HudFileSize;
        n.fileRequest = HudFileRequest;
        n.battleTextFile = [] { return kHudFileId; };
        BtlLoad_SetNeighboursForTest(&n);
        TagBattle_SetCountForSetup(10);
        Gfx_Init();
        Battle_Init();
        RunDuel(kFrames, OnUpdate);
        Battle_Term();
        gJobQueue = 0;
        gSeen = nullptr;
        return seen;
    }
};

TEST_F(TagRosterBattleEndToEnd, FrameHundredOpensTheRosterWithItsElementsAndDrawsTheGauge) {
    const Seen on = Battle(true);
    const auto start = std::find(on.markers.begin(), on.markers.end(), 0x60000000u);
    ASSERT_NE(start, on.markers.end()) << "the roster's start marker";
    std::vector<u32> elements;
    for (auto it = start; it != on.markers.end(); ++it) {
        if (*it < 398 || *it > 410) continue;
        elements.push_back(*it);
        // Each element is closed by 384 before the next opens.
        const auto close = std::find(it, on.markers.end(), kGsMarkerHudPlace);
        ASSERT_NE(close, on.markers.end()) << *it;
        EXPECT_TRUE(std::none_of(it + 1, close, [](u32 m) { return m >= 398 && m <= 410; })) << *it;
    }
    EXPECT_EQ(elements, (std::vector<u32>{398, 400, 402, 406}));

    const Seen off = Battle(false);
    ASSERT_EQ(on.picture.size(), off.picture.size());
    ASSERT_FALSE(on.picture.empty());
    const auto roster = std::find(off.markers.begin(), off.markers.end(), 0x60000000u);
    ASSERT_NE(roster, off.markers.end());
    EXPECT_TRUE(std::none_of(roster, off.markers.end(), [](u32 m) { return m >= 398 && m <= 410; }))
        << "gauges off: nothing of the roster";
    // The followed fighter's gauge at the page's top-left (8, 8) and the screen kit's radar at its
    // top-right: the only changes of the picture (the chip draws no port pictures or text lines).
    int inCorner = 0, radar = 0, elsewhere = 0;
    for (int y = 0; y < effect_duel::kPicH; y++)
        for (int x = 0; x < effect_duel::kPicW; x++) {
            const size_t i = static_cast<size_t>(y) * effect_duel::kPicW + x;
            if (on.picture[i] == off.picture[i]) continue;
            (x < 256 && y < 120 ? inCorner : x >= 400 && y < 120 ? radar : elsewhere)++;
        }
    EXPECT_GT(inCorner, 2000) << "the gauge's pixels";
    EXPECT_GT(radar, 1000) << "the radar's disc";
    EXPECT_EQ(elsewhere, 0);
    static const std::string dir = Test_TempDir("tag-roster-battle");
    effect_duel::WritePng(on.picture, dir, "roster.png");
    effect_duel::WritePng(off.picture, dir, "no-gauges.png");
}
}  // namespace
