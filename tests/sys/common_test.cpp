// Boot resources: the boot file, the three common files and the common sound bank.
#include <cstring>

#include "platform/file_env.h"
#include "support/snd_bank_file.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/snd.h"

namespace {
class CommonTest : public FileEnvTest {
protected:
    void SetUp() override {
        FileEnvTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        File_InitRequests();
        Snd_ResetForTest();
        // The stub driver goes in before Snd_Init, so whatever Snd_Init asks of the driver is
        // already answered by kQuietDriver.
        Snd_SetNeighboursForTest(&kQuietDriver);
        Snd_Init();
        saved = gCommonRes;
        // Cleared so that the non-zero check after Common_Init shows that this call set the
        // address.
        gCommonRes.addr = 0;
    }
    void TearDown() override {
        Snd_Term();
        Snd_SetNeighboursForTest(nullptr);
        gCommonRes = saved;
        FileEnvTest::TearDown();
    }
    // Byte i is seed + 13 * i cut to 8 bits: seed 9 gives 9, 22, 35. Two files with different
    // small seeds differ at every position, so a mixed-up load can't pass.
    static std::string Content(size_t n, int seed) {
        std::string s(n, 0);
        for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(seed + i * 13);
        return s;
    }
    static constexpr SndNeighbours kQuietDriver = {
        [](sceSifClientData *, unsigned, unsigned, void *, int, void *, int, void (*)(void *), void *) { return 0; },
        [](int, int command, int, int, const void *, u32, int) { return command == 0x80F0 ? 1 : 0; },
        [](int, int) {},
        [](int, int) { return 0; },
        [](int) { return 0; },
        [](int, int, s32 *, s32 *, s32 *) {},
    };
    GamePtr<CommonRes> saved;
};

TEST_F(CommonTest, StartUpLoadsEveryFileWholeAndTheCommonBank) {
    const size_t sizes[] = {100, 2048, 5000};  // files 2, 3, 4
    for (int i = 0; i < 3; i++) Write("phnvus1/0000" + std::to_string(i + 1) + ".bin", Content(sizes[i], i));
    Write("phnvus1/00004.bin", Content(3000, 9));  // file 5
    Write("phnvus1/00330.bin", TestBank_Build(TestBank().Max(7).Loops({3})));

    Common_Init();
    ASSERT_NE(Common_Res(), 0u);
    Common_LoadBoot();
    // A request left over from before must not disturb the reload.
    Write("phnvus1/00099.bin", Content(10, 3));
    File_Request(100, 0, 0);
    // Measured while request 100 is still queued with its own buffer, so the check at the end also
    // notices if the reload drops the request but keeps its memory.
    u32 heapBefore = Heap_GetUsedSize();
    Common_Reload();

    const CommonRes &c = *gCommonRes;
    // The length is given explicitly because the pattern contains zero bytes, which would end a C
    // string early.
    EXPECT_EQ(std::string(Port_Ptr<char>(c.boot), 3000), Content(3000, 9));
    for (int i = 0; i < 3; i++) {
        // Sizes are kept in whole 2048-byte sectors: 100 and 2048 both become 2048, and 5000
        // becomes 6144.
        EXPECT_EQ(c.size[i], static_cast<s32>((sizes[i] + 2047) / 2048 * 2048)) << i;
        ASSERT_NE(c.data[i], 0u);
        EXPECT_EQ(c.data[i] % 64, 0u);
        EXPECT_EQ(std::string(Port_Ptr<char>(c.data[i]), sizes[i]), Content(sizes[i], i)) << i;
    }
    EXPECT_EQ(File_IsBusy(), 0);
    EXPECT_EQ(File_GetPendingCount(), 0);
    EXPECT_TRUE(Snd_IsBankLoaded(1));
    EXPECT_EQ(Snd_GetVagMax(1), 7);
    EXPECT_EQ(Snd_IsLoopSe(1, 3), 1);
    EXPECT_LE(Heap_GetUsedSize(), heapBefore);             // the bank file and the dropped request are freed
    EXPECT_EQ(Port_Ptr<u32>(Common_Res())[3], c.data[2]);  // the item table's word
}
}  // namespace
