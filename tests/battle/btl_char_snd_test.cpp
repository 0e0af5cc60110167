// Fighter sound requests played through the sound-effect driver's command list: the request
// limits, loops kept alive by their requests, volume and pan, and the refused requests.
#include "btl_char_snd_fixture.h"

namespace {
View sView;

struct LimitCase {
    const char *name;
    int tag;
    int played;
};
class SndLimitTest : public BtlCharSndTest, public ::testing::WithParamInterface<LimitCase> {};

// First come, first served: a single battle keeps four requests a frame, a tag battle 64.
TEST_P(SndLimitTest, FiveCommonSoundsInOneFrame) {
    Fighters(2);
    FakeWorld::tag = GetParam().tag;
    BtlCharSnd_ClearRequests();
    for (int id = 1; id <= 5; ++id) BtlCharSnd_PlayCommon(BtlChar_Get(0), id);
    BtlCharSnd_PlayRequests();
    std::vector<SndCmd> c = Send();
    int played = 0;
    for (int id = 1; id <= 5; ++id) played += Plays(c, id);
    EXPECT_EQ(played, GetParam().played);
    EXPECT_EQ(Plays(c, 5), GetParam().played == 5 ? 1 : 0) << "the fifth is the one dropped";
}
INSTANTIATE_TEST_SUITE_P(Battles, SndLimitTest, ::testing::Values(LimitCase{"single", 0, 4}, LimitCase{"tag", 1, 5}),
                         [](const auto &i) { return std::string(i.param.name); });

// A loop sounds once per owner and lives exactly while its owner asks for it; a knocked-out
// owner's loop stops on the frame it goes down even with its request still queued.
TEST_F(BtlCharSndTest, LoopsFollowTheirOwnersRequests) {
    Fighters(2);
    BtlCharSnd_ClearRequests();
    Ask(0, kLoop);
    Ask(1, kLoop);
    BtlCharSnd_PlayRequests();
    EXPECT_EQ(Plays(Send(), kLoop), 2);
    s32 handle1 = BtlCharSnd_GetLoopSet(1)->slot[0].handle;
    ASSERT_GE(handle1, 0);

    BtlCharSnd_ClearRequests();
    Ask(0, kLoop);
    Ask(1, kLoop);
    BtlCharSnd_PlayRequests();
    std::vector<SndCmd> again = Send();
    EXPECT_EQ(Plays(again, kLoop), 0) << "running loops are not restarted";
    EXPECT_EQ(Stops(again), 0);

    BtlCharSnd_ClearRequests();
    Ask(0, kLoop);
    BtlCharSnd_PlayRequests();
    std::vector<SndCmd> one = Send();
    ASSERT_EQ(Stops(one), 1);
    EXPECT_EQ(one.back().handle, static_cast<u16>(handle1)) << "only fighter 1's loop stops";
    EXPECT_TRUE(BtlCharSnd_IsLoopPlaying(0, 0, kLoop));
    EXPECT_FALSE(BtlCharSnd_IsLoopPlaying(1, 0, kLoop));

    BtlChar_ActiveMember(BtlChar_Get(0))->gauge.health = 0;
    BtlCharSnd_ClearRequests();
    Ask(0, kLoop);
    BtlCharSnd_PlayRequests();
    std::vector<SndCmd> ko = Send();
    EXPECT_EQ(Stops(ko), 1);
    EXPECT_EQ(Plays(ko, kLoop), 0);
    EXPECT_FALSE(BtlCharSnd_IsLoopPlaying(0, 0, kLoop));
}

// Requests without an owner play as fighter 0's and, for loops, are kept alive by their request.
TEST_F(BtlCharSndTest, OwnerlessRequestsBelongToFighterZero) {
    Fighters(2);
    for (int frame = 0; frame < 2; ++frame) {
        BtlCharSnd_ClearRequests();
        Vec4 at{kZero, kZero, kZero, kOne};
        BtlCharSnd_RequestAt(&at, 0, kLoop, kBtlSndNear, kBtlSndFar);
        BtlCharSnd_RequestAt(&at, 0, 3, kBtlSndNear, kBtlSndFar);
        BtlCharSnd_PlayRequests();
        std::vector<SndCmd> c = Send();
        EXPECT_EQ(Plays(c, kLoop), frame == 0 ? 1 : 0) << frame;
        EXPECT_EQ(Stops(c), 0) << frame;
        EXPECT_TRUE(BtlCharSnd_IsLoopPlaying(0, 0, kLoop)) << frame;
    }
    EXPECT_EQ(BtlCharSnd_GetSet(0)->slot[1].id, 3) << "the one-shot went to fighter 0's set";
}

// A full set: without force nothing is stored and the cursor stays; a loop that finds no slot is
// not started at all, since nothing could stop it.
TEST_F(BtlCharSndTest, FullSetsStoreNothing) {
    Fighters(2);
    BtlFlagSoundSet *s = BtlCharSnd_GetLoopSet(0);
    for (int i = 0; i < 4; ++i) BtlCharSnd_StoreHandle(s, 100 + i, 0, 0, 20 + i, 0);
    ASSERT_EQ(s->next, 0);
    BtlCharSnd_StoreHandle(s, 200, 0, 0, 30, 0);
    EXPECT_EQ(s->next, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->slot[i].handle, 100 + i);
    BtlCharSnd_StoreHandle(s, 200, 0, 0, 30, 1);
    EXPECT_EQ(s->slot[0].handle, 200) << "force overwrites the cursor's slot";
    EXPECT_EQ(s->next, 1);

    for (int i = 0; i < 4; ++i) s->slot[i] = BtlFlagSound{100 + i, 20 + i, 0};
    FakeWorld::tag = 1;  // room for the five requests
    BtlCharSnd_ClearRequests();
    for (int i = 0; i < 4; ++i) Ask(0, 20 + i);  // the remembered loops are still asked for
    Ask(0, kLoop);
    BtlCharSnd_PlayRequests();
    std::vector<SndCmd> c = Send();
    EXPECT_EQ(Plays(c, kLoop), 0);
    EXPECT_EQ(Stops(c), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->slot[i].handle, 100 + i);
}

struct RefusedCase {
    const char *name;
    int owner, kind, id;
};
class SndRefusedTest : public BtlCharSndTest, public ::testing::WithParamInterface<RefusedCase> {};

// Kinds past the bank table, sample ids past one byte and owners without a fighter never sound.
TEST_P(SndRefusedTest, NothingIsPlayed) {
    Fighters(2);
    BtlCharSnd_ClearRequests();
    Ask(GetParam().owner, GetParam().id, GetParam().kind);
    BtlCharSnd_PlayRequests();
    EXPECT_TRUE(Send().empty());
    EXPECT_TRUE(gStreams.empty());
}
INSTANTIATE_TEST_SUITE_P(Requests, SndRefusedTest,
                         ::testing::Values(RefusedCase{"kind_8", 0, 8, 1}, RefusedCase{"kind_255", 0, 255, 1},
                                           RefusedCase{"sample_300", 0, 0, 300}, RefusedCase{"sample_minus", 0, 0, -1},
                                           RefusedCase{"owner_7", 7, 0, 1}, RefusedCase{"owner_7_voice", 7, 5, 1}),
                         [](const auto &i) { return std::string(i.param.name); });

struct VolPanCase {
    const char *name;
    float x, z;
    float camX;  // the camera stands here (view translation -camX)
    int tag, split;
    int vol, pan;
};
class SndVolPanTest : public BtlCharSndTest, public ::testing::WithParamInterface<VolPanCase> {};

TEST_P(SndVolPanTest, FromTheCamera) {
    const VolPanCase &c = GetParam();
    Fighters(2);
    FakeWorld::tag = c.tag;
    Battle_GetSetup()->rule.screenMode = c.split;
    sView.world2view = Mtx44{};
    for (int i = 0; i < 4; ++i) sView.world2view.m[i][i] = kOne;
    sView.world2view.m[3][0] = F32(std::bit_cast<u32>(-c.camX));
    BtlCharSnd_SetViewForTest(&sView);
    Vec4 at{F32(std::bit_cast<u32>(c.x)), kZero, F32(std::bit_cast<u32>(c.z)), kOne};
    int vol = -1, pan = -1;
    BtlCharSnd_CalcVolPan(&at, &vol, &pan, kBtlSndNear, kBtlSndFar);
    EXPECT_EQ(vol, c.vol);
    EXPECT_EQ(pan, c.pan);
    Battle_GetSetup()->rule.screenMode = 0;
}
INSTANTIATE_TEST_SUITE_P(Positions, SndVolPanTest,
                         ::testing::Values(VolPanCase{"ahead_525", 0, 525, 0, 0, 0, 96, 0},
                                           VolPanCase{"ahead_1500", 0, 1500, 0, 0, 0, 0, 0},
                                           VolPanCase{"beyond_far", 0, 3000, 0, 0, 0, 0, 0},
                                           VolPanCase{"inside_near", 0, 50, 0, 0, 0, 128, 0},
                                           VolPanCase{"right_300", 300, 0, 0, 0, 0, 118, 64},
                                           VolPanCase{"left_300", -300, 0, 0, 0, 0, 118, -64},
                                           VolPanCase{"camera_moved", 100, 625, 100, 0, 0, 86, 0},
                                           VolPanCase{"tag", 0, 3000, 0, 1, 0, 128, 0},
                                           VolPanCase{"split", 300, 3000, 0, 0, 1, 64, 0}),
                         [](const auto &i) { return std::string(i.param.name); });

// Technique class 4 (action 261): own-bank sounds from base 53 on events 16 to 19, the voice
// line 91 and its mouth on event 15.
TEST_F(BtlCharSndTest, TechniqueEventsQueueOwnSoundsAndTheLine) {
    FakeWorld::withObjects = true;
    Fighters(2);
    BtlChar *c = BtlChar_Get(1);
    c->act.current = 261;
    BtlObj &o = FakeWorld::objs[1];
    o = BtlObj{};
    o.hit.eventCount = 1;
    o.hit.event[0] = (1ull << 15) | (1ull << 16) | (1ull << 19);
    BtlCharSnd_ClearRequests();
    BtlCharSnd_PlayTechSounds(c);
    int n;
    const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(r[0].param.id, 53);
    EXPECT_EQ(r[0].param.kind, 3) << "odd player: own bank 32";
    EXPECT_EQ(r[1].param.id, 56);
    EXPECT_EQ(r[2].param.id, 91);
    EXPECT_EQ(r[2].param.kind, 6);
    c->prevStall = 1;
    BtlCharSnd_ClearRequests();
    BtlCharSnd_PlayTechSounds(c);
    BtlCharSnd_GetRequests(&n);
    EXPECT_EQ(n, 0) << "a stalled animation reports no events";
}

// The tag audio self-test passes on a roster of five and fails the checks it cannot make on two.
TEST_F(BtlCharSndTest, TagAudioAuditOverTheRoster) {
    for (auto [n, failures] : {std::pair{5, 0}, {2, 3}}) {
        BtlChar_FreeAll();
        Fighters(n);
        for (int a = 0; a < n; ++a) BtlChar_ActiveMember(BtlChar_Get(a))->gauge.health = 100000;
        FakeWorld::tag = 1;
        EXPECT_EQ(BtlCharSnd_RunAudit(), failures) << n;
        FakeWorld::tag = 0;
    }
}
}  // namespace
