// Console system calls, DMA channel starts, the platform random generator and the calls
// without a host body.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/dma_channel.h"
#include "port/console/sce_sif.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/not_implemented.h"
#include "port/core/platform_random.h"
#include "support/test_support.h"

namespace {
// ---- platform random ----

struct RandCase {
    // The seed goes to Port_Srand, which is expected to hand the same value back, and draws holds
    // the first three results of Port_Rand after it, in order.
    u32 seed;
    u32 draws[3];
};
// GoogleTest finds this by argument lookup and uses it to label a case, so a failure shows the
// seed instead of a dump of the struct's bytes.
void PrintTo(const RandCase &c, std::ostream *os) { *os << "seed 0x" << std::hex << c.seed; }

class PortRand : public ::testing::TestWithParam<RandCase> {};

TEST_P(PortRand, SequenceFromSeed) {
    const RandCase c = GetParam();
    // The generator's state is one global for the whole process. It is kept here and put back at
    // the end, otherwise later draws in this binary would depend on which seed cases had run. The
    // checks in between are EXPECTs, which do not return early, so the restore is reached even
    // when a draw is wrong.
    u64 saved = gPortRandNext;
    EXPECT_EQ(Port_Srand(c.seed), c.seed);
    for (u32 want : c.draws) EXPECT_EQ(Port_Rand(), want);
    gPortRandNext = saved;
}

// The seed is zero-extended: 0xFFFFFFFF must not become an all-ones 64-bit state.
INSTANTIATE_TEST_SUITE_P(Seeds, PortRand,
                         ::testing::Values(RandCase{1, {0x5851F42D, 0x40B18CCF, 0x4BB5F646}},
                                           RandCase{0xFFFFFFFF, {0x74438AFF, 0x71820974, 0x27D24C4D}},
                                           RandCase{0x12345678, {0x3707BE45, 0x476C580E, 0x2F60BE56}}));

struct SeedCase {
    const char *env;  // null: unset
    u32 seed;
};
class GameSeed : public ::testing::TestWithParam<SeedCase> {};

// Each case sets or unsets QOR_SEED, resets the port's view of the environment and only then asks
// for the seed. The second unset and reset keep the switch from leaking into later tests.
TEST_P(GameSeed, FromTheSeedSwitch) {
    const SeedCase c = GetParam();
    if (c.env) setenv("QOR_SEED", c.env, 1);
    else unsetenv("QOR_SEED");
    Port_EnvResetForTest();
    EXPECT_EQ(func_002BB390(), c.seed);
    unsetenv("QOR_SEED");
    Port_EnvResetForTest();
}

// The base follows the C prefixes: "0x1F" is 31 and "017" is octal, 1 * 8 + 7 = 15. 4294967295 is
// the largest u32, so a signed 32-bit parse would not do. With the switch unset the seed is
// 0x12345678.
INSTANTIATE_TEST_SUITE_P(Bases, GameSeed,
                         ::testing::Values(SeedCase{nullptr, 0x12345678}, SeedCase{"42", 42},
                                           SeedCase{"0x1F", 31}, SeedCase{"017", 15},
                                           SeedCase{"4294967295", 0xFFFFFFFF}));

// ---- DMA channel starts ----

struct Transfer {
    char kind;  // 'g' GIF, 'v' VIF1
    u32 addr, qwc;
    // For 'g' this is 0 after a normal start and 1 after a chain start. For 'v' it follows bit
    // 0x40 of the control register.
    int flag;
    bool operator==(const Transfer &) const = default;
};
// At namespace scope because the recording lambdas capture nothing and can reach only static
// storage. SetUp empties it before each test.
std::vector<Transfer> sTransfers;

// Gives a live reference into the mapped register memory, so an assignment through it is what the
// next Port_DmaChcr call sees.
u32 &Reg(u32 addr) { return *Port_Ptr<u32>(addr); }

class DmaTest : public ::testing::Test {
protected:
    // The regions must be mapped before the registers can be cleared. The clear covers 0x10008000
    // to 0x1000FFFF, so no start bit from an earlier test is left to fire at the first call.
    void SetUp() override {
        TestMem_MapGameRegions();
        memset(Port_Ptr(0x10008000), 0, 0x8000);
        sTransfers.clear();
        // Static because the table is handed over by address and is used after SetUp has returned.
        static const PortDmaTargets kTargets = {
            [](u32 a, u32 q, int c) { sTransfers.push_back({'g', a, q, c}); },
            [](u32 a, int t) { sTransfers.push_back({'v', a, 0, t}); }};
        Port_DmaSetTargetsForTest(&kTargets);
    }
    void TearDown() override { Port_DmaSetTargetsForTest(nullptr); }
};

TEST_F(DmaTest, RegisterAddresses) {
    // The spacing is uneven: channels 0 to 3 lie 0x1000 apart, but channel 4 is only 0x400 above
    // channel 3, so the address cannot be computed as base plus channel times a constant.
    const std::pair<int, u32> cases[] = {{0, 0x10008000}, {1, 0x10009000}, {2, 0x1000A000}, {3, 0x1000B000},
                                         {4, 0x1000B400}, {5, 0x1000D000}, {7, 0x1000F000}};
    // The const_cast only drops volatile so that Port_Addr accepts the pointer; nothing is written
    // through it.
    for (auto [channel, addr] : cases) EXPECT_EQ(Port_Addr(const_cast<u32 *>(Port_DmaChcr(channel))), addr);
    EXPECT_TRUE(sTransfers.empty());
}

// As the game drives it: registers first, then the call, then the start bit into the register
// the call returned. Each start is carried out at the next call, with the registers as they
// then stand; the first call only arms the channel.
TEST_F(DmaTest, AStartIsCarriedOutAtTheNextCallWithTheRegistersThen) {
    Reg(0x1000A010) = 0x100000;
    Reg(0x1000A020) = 4;
    volatile u32 *chcr = Port_DmaChcr(2);
    EXPECT_TRUE(sTransfers.empty());
    *chcr = 0x100;  // normal mode

    // Replaces the address and count after the start bit was written. The record below shows
    // 0x200000 and 9, so the earlier 0x100000 and 4 are never transferred.
    Reg(0x1000A010) = 0x200000;
    Reg(0x1000A020) = 9;
    chcr = Port_DmaChcr(2);
    EXPECT_EQ(sTransfers, (std::vector<Transfer>{{'g', 0x200000, 9, 0}}));
    EXPECT_EQ(*chcr, 0u);
    *chcr = 0x104;  // chain mode: the tag address register

    // The plain address register still holds 0x200000 here, so seeing 0x300000 in the record
    // proves that chain mode reads the tag address instead.
    Reg(0x1000A030) = 0x300000;
    Reg(0x1000A020) = 0;
    Port_DmaChcr(2);
    EXPECT_EQ(sTransfers.back(), (Transfer{'g', 0x300000, 0, 1}));
    EXPECT_EQ(Reg(0x1000A000), 0x4u);  // only the start bit is cleared
    // With the start bit gone there is nothing left to carry out, so a further call must not
    // repeat the transfer.
    Port_DmaChcr(2);
    EXPECT_EQ(sTransfers.size(), 2u);
}

struct Vif1Case {
    u32 chcr;
    std::vector<Transfer> transfers;
};
// DmaTest already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class Vif1Start : public DmaTest, public ::testing::WithParamInterface<Vif1Case> {};

TEST_P(Vif1Start, ChainModeOnly) {
    Reg(0x10009030) = 0x400000;
    // Writes the start bit straight into the register, so the single call below finds a start
    // pending. The bit must be cleared in the modes that transfer nothing too, or the start would
    // stay pending.
    Reg(0x10009000) = GetParam().chcr;
    Port_DmaChcr(1);
    EXPECT_EQ(sTransfers, GetParam().transfers);
    EXPECT_EQ(Reg(0x10009000) & 0x100, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Vif1Start,
                         ::testing::Values(Vif1Case{0x104, {{'v', 0x400000, 0, 0}}},
                                           Vif1Case{0x144, {{'v', 0x400000, 0, 1}}},
                                           Vif1Case{0x100, {}},     // normal mode transfers nothing
                                           Vif1Case{0x10C, {}}));  // interleave mode neither

// 0x105 has the start bit and chain mode set, yet channel 0 records no transfer. The mode bits
// survive: 0x105 without 0x100 is 0x5.
TEST_F(DmaTest, OtherChannelsOnlyClearTheStartBit) {
    Reg(0x10008000) = 0x105;
    Port_DmaChcr(0);
    EXPECT_EQ(Reg(0x10008000), 0x5u);
    EXPECT_TRUE(sTransfers.empty());
}

TEST_F(DmaTest, AChannelPastTheRegisterRegionIsFatal) {
    // EXPECT_EXIT runs the call in a child process, so the fatal exit with status 2 does not end
    // the test program.
    EXPECT_EXIT(Port_DmaChcr(8), ::testing::ExitedWithCode(2), "qor: no DMA channel 8");
    EXPECT_EXIT(Port_DmaChcr(-1), ::testing::ExitedWithCode(2), "qor: no DMA channel -1");
}

// ---- sound processor and system ----

TEST(ConsoleSys, IopHeapBlocksAreZeroedLowArenaBlocks) {
    auto *a = static_cast<u8 *>(sceSifAllocIopHeap(300));
    ASSERT_NE(a, nullptr);
    // Below 4 GiB the pointer can be held in a 32-bit console address without loss.
    EXPECT_LT(reinterpret_cast<uintptr_t>(a), 0x100000000ull);
    // Dirties the whole block first. Without this, zeros in the reused block could simply be
    // untouched memory and would not prove that the allocation clears it.
    memset(a, 0xCD, 300);
    EXPECT_EQ(sceSifFreeIopHeap(a), nullptr);
    auto *b = static_cast<u8 *>(sceSifAllocIopHeap(300));  // the freed block again, zeroed
    EXPECT_EQ(b, a);
    for (int i = 0; i < 300; i++) ASSERT_EQ(b[i], 0) << i;
    sceSifFreeIopHeap(b);
    static u8 notArena[64];
    EXPECT_EQ(sceSifFreeIopHeap(notArena), nullptr);  // not an arena block: left alone
    // A stack address is the second kind of foreign pointer, after the static array; both must
    // come back as null without being released.
    int local = 0;
    EXPECT_EQ(sceSifFreeIopHeap(&local), nullptr);
    EXPECT_EQ(sceSifFreeIopHeap(nullptr), nullptr);
}

TEST(ConsoleSys, BindRpcPointsTheClientAtItself) {
    // Allocated low because the server field is compared with Port_Addr of the client, a 32-bit
    // console address.
    auto *client = static_cast<sceSifClientData *>(Port_LowAlloc(sizeof(sceSifClientData)));
    EXPECT_EQ(sceSifBindRpc(client, 0x80000701, 0), 0);
    EXPECT_EQ(client->server, Port_Addr(client));
    EXPECT_EQ(sceSifBindRpc(nullptr, 0, 0), -1);
    Port_LowFree(client);
}

// ---- calls without a host body ----

struct ChildResult {
    // Stays -1 when the pipe cannot be made or the child dies by a signal; a normal exit gives 0
    // to 255, so the two cannot be confused.
    int status = -1;
    std::string out;
};

// Runs `fn` in a child process and collects its standard output and exit status.
ChildResult RunChild(void (*fn)()) {
    ChildResult r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    // Text still buffered at the fork would be copied into the child and could come out through
    // the pipe as if fn had printed it.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        fn();
        // Reached only if fn returns, so 100 tells that apart from the expected status 3. _exit
        // skips the exit handlers and stream buffers inherited from the parent.
        _exit(100);
    }
    // The parent must drop its copy of the write end, or read would never report end of file and
    // the loop below would hang after the child is gone.
    close(fds[1]);
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

TEST(ConsoleSys, EachCallWithoutABodyNamesItselfAndExitsThree) {
    std::vector<std::string> names;
    for (const PortMissingFunc &f : gPortMissingFuncs) {
        ChildResult r = RunChild(f.fn);
        EXPECT_EQ(r.status, 3) << f.name;
        EXPECT_EQ(r.out, std::string("qor: not implemented yet: ") + f.name + "\n");
        names.push_back(f.name);
    }
    // Sorting puts equal names next to each other, which adjacent_find needs in order to see a
    // duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name appears twice";
    EXPECT_EQ(std::string(gPortMissingFuncs[7].name), "sceCdSearchFile");
}

TEST(ConsoleSys, NotImplementedGoesToStandardOutput) {
    ChildResult r = RunChild([] { Port_NotImplemented("Progress_Main"); });
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "qor: not implemented yet: Progress_Main\n");
}
}  // namespace
