// Common set-up of the emulated GS tests: a renderer mode chosen by environment, a fresh GS,
// the recording draw layer registered, and a log of register writes in order.
#pragma once
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "support/gs_fake_draw.h"
#include "support/gs_packets.h"
#include "support/test_support.h"


struct RegLog {
    std::mutex lock;
    std::vector<std::pair<u32, u64>> writes;
    std::vector<std::thread::id> threads;
};
inline RegLog &Regs() {
    static RegLog log;
    return log;
}
inline void RecordReg(u32 addr, u64 value) {
    RegLog &r = Regs();
    std::lock_guard<std::mutex> lk(r.lock);
    r.writes.emplace_back(addr, value);
    r.threads.push_back(std::this_thread::get_id());
}
inline std::vector<std::pair<u32, u64>> RegWrites() {
    RegLog &r = Regs();
    std::lock_guard<std::mutex> lk(r.lock);
    return r.writes;
}
inline void ClearRegs() {
    RegLog &r = Regs();
    std::lock_guard<std::mutex> lk(r.lock);
    r.writes.clear();
    r.threads.clear();
}

inline u32 FloatBits(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return b;
}

using GsWrites = std::vector<std::pair<u32, u64>>;

// Block data: DIRECT with one A+D write per entry; returns its quadwords.
inline u32 DirectAd(GsPktBuf &p, const GsWrites &w) {
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifNop);
    p.vif(kVifDirect, 0, static_cast<u32>(w.size()) + 1);
    p.gifTag(static_cast<u32>(w.size()), kFlgPacked, 1, 0xE);
    for (const auto &r : w) p.ad(r.first, r.second);
    return static_cast<u32>(w.size()) + 2;
}

class GsFixture : public ::testing::Test {
protected:
    // mode: value of "QOR_GS" (null: unset); thread: value of "QOR_GS_THREAD" (null: unset).
    void Start(const char *mode, const char *thread = "0") {
        Test_ClearSwitches();
        if (mode) setenv("QOR_GS", mode, 1);
        if (thread) setenv("QOR_GS_THREAD", thread, 1);
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        Port_EnvResetForTest();
        Gs_ResetForTest();
        FakeDraw_Reset();
        Gs_SetDrawOps(FakeDraw_Ops());
        ClearRegs();
        GsGif_SetTrace(RecordReg);
        gPortResim = 0;
        GsDraw_Stats().fbUploads = 0;
    }
    // The renderer starts at its first packet: an empty GIF transfer.
    void TurnOn() { Port_GsGifChannel(buf.base(), 0, 0); }
    void TearDown() override {
        GsGif_SetTrace(nullptr);
        Gs_SetCoreCountForTest(0);
        Gs_ResetForTest();
        Gs_SetDrawOps(nullptr);
        gPortResim = 0;
    }

    // One GS register write as a GIF A+D packet sent through the GIF channel.
    void Reg(u32 addr, u64 value) {
        GsPktBuf p(64);
        p.gifTag(1, kFlgPacked, 1, 0xE);
        p.ad(addr, value);
        Port_GsGifChannel(p.base(), 2, 0);
    }
    // A 512 x 448 32-bit frame at page 0 with no tests, offset 0 and a full scissor.
    void PlainFrame() {
        Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw);
        Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw);
        Reg(kGsXyoffset_1, 0);
        Reg(kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw);
        Reg(kGsTest_1, 0);
    }
    static u64 Xyz(float x, float y, u32 z = 0) {
        return GsXyz{}.set_x(static_cast<u64>(x * 16)).set_y(static_cast<u64>(y * 16)).set_z(z).raw;
    }
    static u64 Rgba(u32 r, u32 g, u32 b, u32 a) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(a).raw; }

    GsPktBuf buf{1u << 16};
};
