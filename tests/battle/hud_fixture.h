// The HUD's tests: a duel's fighter records (battle/btl_char_fixture.h), fresh packet buffers, the
// synthetic HUD file placed in the game heap as the common resources' HUD file, and the packet
// decoder over what the HUD wrote since a point of the buffer.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/hud/hud.h"
#include "battle/hud/hud_combo.h"
#include "battle/hud/hud_gauge.h"
#include "battle/hud/hud_timer.h"
#include "btl_char_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "support/battle_fakes/hud_file_builder.h"
#include "support/gs_packets.h"
#include "sys/common.h"
#include "vu0/vu0.h"

class HudTest : public BtlCharTest {
protected:
    using Writes = std::vector<std::pair<u32, u64>>;

    void SetUp() override {
        BtlCharTest::SetUp();
        Dma_ResetForTest();
        Dma_InitBuffers();
        Gfx_ResetForTest();
        Vu0_Init();
        Vu0Cur_ResetStack();
        Vu0Cur_LoadIdentity();
        Rand_ResetForTest();
        saved = gCommonRes;
        std::memset(&common, 0, sizeof common);
        gCommonRes.set(&common);
        gHud = 0;
    }
    void TearDown() override {
        Hud_Term();
        gCommonRes = saved;
        BtlCharTest::TearDown();
    }

    // Places file bytes in the game heap as the HUD file; returns its address.
    static GAddr PlaceFile(const std::string &bytes) {
        const GAddr a = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(a), bytes.data(), bytes.size());
        reinterpret_cast<u32 *>(common.unk20)[2] = a;
        return a;
    }
    // The standard file placed and the HUD made from it.
    GAddr InitHud() {
        hudFile = hudfile::Standard();
        const GAddr a = PlaceFile(hudfile::Build(hudFile));
        Hud_Init();
        return a;
    }
    static const HudRes *Res(int i) { return Port_Ptr<HudRes>(Port_Ptr<Hud>(gHud)->res[i]); }

    // What the buffer holds from `from` (a packet boundary) to its write position.
    static GsPktDecode Decode(GAddr from) {
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        const GsQword keep = *end;
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        GsPktDecode d = GsPkt_DecodeChain(from, true);
        *end = keep;
        return d;
    }
    static Writes RegsFrom(GAddr from) {
        const GsPktDecode d = Decode(from);
        EXPECT_EQ(d.error, "");
        Writes w;
        for (auto &r : d.regs()) w.push_back(r);
        return w;
    }
    static std::vector<u64> Only(const Writes &w, u32 reg) {
        std::vector<u64> out;
        for (auto &[r, v] : w)
            if (r == reg) out.push_back(v);
        return out;
    }
    static std::vector<u64> Markers(GAddr from) { return Only(RegsFrom(from), kGsMarker); }
    // Markers of element places only (384 and above).
    static std::vector<u64> Places(GAddr from) {
        std::vector<u64> out;
        for (u64 m : Markers(from))
            if (m >= 384 && m < 1024) out.push_back(m);
        return out;
    }

    static HudBWork *Gauge() { return Port_Ptr<HudBWork>(gHudGauge); }
    static HudSprite *GSpr(int i) { return Port_Ptr<HudSprite>(Gauge()->spr) + i; }
    static HudNode *GNode(int i) { return Port_Ptr<HudNode>(Gauge()->grp) + i; }
    static HudCombo *Combo() { return Port_Ptr<HudCombo>(gHudCombo); }
    static HudSprite *CSpr(int i) { return Port_Ptr<HudSprite>(Combo()->sprites) + i; }
    static HudNode *CNode(int i) { return Port_Ptr<HudNode>(Combo()->nodes) + i; }
    static HudTimer *Timer() { return Port_Ptr<HudTimer>(gHudTimer); }
    static HudSprite *TSpr(int i) { return Port_Ptr<HudSprite>(Timer()->spr) + i; }
    static bool Shown(const HudSprite *s) { return !(s->flags & kHudSprHidden); }
    static bool Shown(const HudNode *n) { return !(n->flags & kHudNodeHidden); }

    static inline CommonRes common;
    GamePtr<CommonRes> saved;
    hudfile::Layout hudFile;
};
