// A duel of two real fighter records in the fight (flag 3) whose action code asks scripted
// neighbours (battle_fakes): predicates, parameters, an animation flag table and attack records.
#pragma once
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_member.h"
#include "battle_fakes/fighter_fakes.h"
#include "btl_char_fixture.h"

#include <bit>
#include <vector>

class ActTest : public BtlCharTest {
protected:
    using F = FighterFakes;
    void SetUp() override {
        BtlCharTest::SetUp();
        BtlAct_ResetForTest();
        F::Reset();
        F::Install();
        FakeCurves::Flatten();
        F::MakeFighters(2, 2);
    }
    void TearDown() override {
        F::Uninstall();
        FakeCurves::Restore();
        BtlAct_ResetForTest();
        BtlCharTest::TearDown();
    }
    static BtlChar *C(int i = 0) { return BtlChar_Get(i); }
    // Both fighters show objects whose motions last 10 frames, advanced one a frame; fighter i
    // stands `gap` × i along z; fighter 0 stands locked on, so neutral finds nothing to do.
    static void ShowObjects(float gap) {
        FakeWorld::withObjects = true;
        for (int i = 0; i < 2; ++i) {
            BtlObj &o = FakeWorld::objs[i];
            o = BtlObj{};
            o.anim.layer[0].length = F32(0x41200000);  // 10
            o.anim.step = kOne;
            o.hit.scale = kOne;
            C(i)->pose.pos = Vec4{kZero, kZero, F32(std::bit_cast<u32>(gap * static_cast<float>(i))), kOne};
            C(i)->pose.unkAC = kOne;
        }
        BtlChar_SetHeldFlag(C(), BtlFlag::OnGround);
        BtlChar_SetHeldFlag(C(), BtlFlag::LockOn);
    }
    static std::vector<int> Queued(BtlChar *c) {
        std::vector<int> q;
        for (int id : c->act.queue)
            if (id != -1) q.push_back(id);
        return q;
    }
};
