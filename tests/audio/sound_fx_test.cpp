// The sound-effect driver and its mixer without a device (PortSe_Mix), the re-run records, the
// radar cue, distance gain and emote clips, and one run through SDL's disk driver.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/snd_adx.h"
#include "audio/snd_se.h"
#include "audio/snd_se_private.h"
#include "gfx/dma.h"
#include "port/audio/audio.h"
#include "port/audio/sound_fx.h"
#include "port/console/sce_sd.h"
#include "port/console/sce_sif.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_session.h"
#include "support/test_support.h"

namespace {
// Builds tiny sample banks and command packets byte by byte, hands them to the driver through the
// same calls a game would make, and checks the voice table or the mixed frames against hand-worked
// numbers. Samples must reach sound RAM and a header must be bound to a slot before a play command
// can start a voice; the mixer then advances that voice frame by frame. The fixture puts the
// environment cache, the driver, the clock and the re-run hooks back to a known state around each
// test. Most samples decode to a constant 4096, so a gain can be read directly off the output.
enum : u32 { kSampleBase = 0x1000 };

void Put32(std::vector<u8> &v, size_t at, u32 x) { memcpy(&v[at], &x, 4); }
void Put16(std::vector<u8> &v, size_t at, u16 x) { memcpy(&v[at], &x, 2); }

// An HD whose sample list has one entry per (offset, rate, loop).
struct Entry {
    u32 offset;
    u16 rate;
    u8 loop;
};
// Lays out the eight magic bytes, the highest index at byte 12, a table of 4-byte offsets from
// byte 16, then the 8-byte entries the offsets point at. One entry gives a 44-byte header with its
// entry at byte 20. The list must not be empty, because the highest index is n - 1 and would wrap.
std::vector<u8> MakeHd(const std::vector<Entry> &entries) {
    size_t n = entries.size();
    std::vector<u8> hd(16 + 4 * n + 8 * n + 16, 0);
    memcpy(hd.data(), "IECSigaV", 8);
    Put32(hd, 12, static_cast<u32>(n - 1));
    for (size_t i = 0; i < n; i++) {
        size_t e = 16 + 4 * n + 8 * i;
        Put32(hd, 16 + 4 * i, static_cast<u32>(e));
        Put32(hd, e, entries[i].offset);
        Put16(hd, e + 4, entries[i].rate);
        hd[e + 6] = entries[i].loop;
    }
    return hd;
}

// An ADPCM block of 28 equal nibbles.
std::vector<u8> Block(int shiftFilter, int flags, int nibble) {
    // Repeating the nibble in both halves of a byte makes the order in which halves are decoded
    // irrelevant: nibble 1 fills the block with 0x11. Two header bytes leave 14 data bytes, hence
    // 28 samples. With shift and filter 0, nibble 1 decodes to 1 << 12 = 4096.
    std::vector<u8> b(16, static_cast<u8>((nibble & 15) * 0x11));
    b[0] = static_cast<u8>(shiftFilter);
    b[1] = static_cast<u8>(flags);
    return b;
}

// Copies the bytes into low memory, where a 32-bit game address can name them, and returns that
// address. Nothing here frees the copy.
GAddr InGame(const std::vector<u8> &bytes) {
    u8 *p = static_cast<u8 *>(Port_LowAlloc(bytes.size() + 16));
    memcpy(p, bytes.data(), bytes.size());
    return Port_Addr(p);
}

int Rpc(unsigned function, const std::vector<u32> &words) {
    std::vector<u32> copy = words;
    // Starts out nonzero so that the check for 0 below proves the driver wrote an answer.
    u32 status = 0xFFFFFFFF;
    int r = sceSifCallRpc(nullptr, function, 0, copy.data(), static_cast<int>(copy.size() * 4), &status, 4, nullptr,
                          nullptr);
    EXPECT_EQ(status, 0u);
    return r;
}

struct Cmd {
    u8 kind, loop;
    u16 handle;
    u8 mask, id, volume, pan;
    s32 pitch;
};
// Packs a count word and then 12 bytes per command, with room for 32 commands; a longer list would
// run off the buffer. The count and sendSize arguments replace the true values, so that a test can
// send a request that contradicts itself.
void Commands(const std::vector<Cmd> &cmds, int count = -1, int sendSize = -1) {
    std::vector<u8> send(4 + 12 * 32, 0);
    Put32(send, 0, count < 0 ? static_cast<u32>(cmds.size()) : static_cast<u32>(count));
    for (size_t i = 0; i < cmds.size(); i++) {
        size_t at = 4 + 12 * i;
        send[at] = cmds[i].kind, send[at + 1] = cmds[i].loop;
        Put16(send, at + 2, cmds[i].handle);
        send[at + 4] = cmds[i].mask, send[at + 5] = cmds[i].id, send[at + 6] = cmds[i].volume,
                  send[at + 7] = cmds[i].pan;
        Put32(send, at + 8, static_cast<u32>(cmds[i].pitch));
    }
    sceSifCallRpc(nullptr, 13, 0, send.data(), sendSize < 0 ? static_cast<int>(send.size()) : sendSize, nullptr, 0,
                  nullptr, nullptr);
}
// Kind 0 starts an effect at volume 127. Pan 64 is the middle, and the pitch is in hundredths of a
// semitone, so 1200 is one octave up.
Cmd PlayCmd(u8 mask, u8 id, u8 pan = 64, s32 pitch = 0, u16 handle = 1) {
    return {0, 0, handle, mask, id, 127, pan, pitch};
}

// Samples into the console sound RAM through the transfer call.
int Transfer(u32 spu, const std::vector<u8> &bytes) {
    return func_002967C0(0, 0x80D0, 0, 0, InGame(bytes), spu, static_cast<u32>(bytes.size()));
}

std::vector<u8> Concat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What the driver is told about the current tick and about a network re-run, through the two
// functions below. Tests set these by hand.
u32 sFakeTick;
int sFakeNetResim;
int FakeResim() { return sFakeNetResim; }
u32 FakeTick() { return sFakeTick; }
}  // namespace

class SoundFxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Reset();
    }
    void TearDown() override {
        // The re-run test ends with this flag still raised, and SetUp does not lower it, so
        // without this line it would leak into the next test.
        gPortResim = 0;
        PortSe_ResetForTest(1);
        PortAudio_ResetForTest(-1);
        Test_ClearSwitches();
    }
    // The environment cache goes first so that the later resets see the current switches. The
    // re-run hooks are installed after the driver's reset. The audio clock is held at 1000 ms, the
    // time from which the distance test counts the age of its positions.
    static void Reset() {
        Port_EnvResetForTest();
        PortSe_ResetForTest(1);
        PortAudio_ResetForTest(1000);
        Port_AudioLevels() = {100, 100, 100, 100};
        PortSe_SetNetForTest(FakeResim, FakeTick);
        sFakeTick = 0, sFakeNetResim = 0;
    }
    // Changes a switch and resets everything so that it takes effect. Call it before binding banks
    // or starting voices, not between those steps and the mix.
    void Set(const char *name, const char *value) {
        setenv(name, value, 1);
        Reset();
    }
    // Binds a bank of the given entries to the slots of `mask`, samples at kSampleBase.
    static void BindBank(u32 mask, const std::vector<Entry> &entries, const std::vector<u8> &samples) {
        // A failed assertion returns from this helper alone: the bank is then left unbound, but
        // the calling test carries on.
        ASSERT_EQ(Transfer(kSampleBase, samples), 0);
        Rpc(3, {mask, kSampleBase, InGame(MakeHd(entries)), 0});
    }
    // One constant looping sample (effect 0) at 48 kHz: 4096 before gains.
    static void BindLoop(u32 mask = 1) { BindBank(mask, {{0, 48000, 1}}, Concat({Block(0, 4, 1), Block(0, 3, 1)})); }
    // Frames are interleaved, so frame k is at out[2k] on the left and out[2k + 1] on the right.
    static std::vector<s16> Mix(int frames) {
        std::vector<s16> out(static_cast<size_t>(frames) * 2);
        PortSe_Mix(out.data(), frames);
        return out;
    }
};

// ---- driver ----

TEST_F(SoundFxTest, PlayTakesTheLowestSlotPitchAndPan) {
    // Mask 0x24 is slots 2 and 5. The same bank is bound to both, and the voice must report slot
    // 2. At 48 kHz the step is 1.0 per output frame, and an octave up doubles it to 2.0.
    BindLoop(0x24);
    Commands({PlayCmd(0x24, 0, 64, 1200)});
    SeVoiceInfo v = PortSe_VoiceForTest(0);
    ASSERT_TRUE(v.on);
    EXPECT_EQ(v.bank, 2);
    EXPECT_DOUBLE_EQ(v.step, 2.0);

    // The expected gains fit sqrt(2) times the cosine and sine of pan/127 of a quarter turn. Pan
    // 64 is slightly past the middle of 0 to 127, so the right side comes out a little louder:
    // 0.994 against 1.006.
    struct Case {
        int pan;
        double left, right;  // times the level (a quarter: QOR_SE_GAIN unset)
    } cases[] = {{64, 0.994, 1.006}, {0, std::sqrt(2.0), 0.0}, {127, 0.0, std::sqrt(2.0)}};
    for (const Case &c : cases) {
        Commands({PlayCmd(0x04, 0, static_cast<u8>(c.pan), 0, 7)});
        SeVoiceInfo w = PortSe_VoiceForTest(1);
        EXPECT_NEAR(w.gl, c.left * 0.25, 0.001) << c.pan;
        EXPECT_NEAR(w.gr, c.right * 0.25, 0.001) << c.pan;
        EXPECT_DOUBLE_EQ(w.step, 1.0);
        // Clears both voices and starts the octave voice again in voice 0, so that the next case's
        // effect lands in voice 1 as before.
        Rpc(0, {});
        Commands({PlayCmd(0x24, 0, 64, 1200)});
    }
}

TEST_F(SoundFxTest, FullVoicesTakeAFadingOneElseVoiceZero) {
    BindLoop();
    // Handles count up along with the voices, so handle 17 names voice 17 when the kind 2 command
    // below fades it. Serials count from 1, which makes the next play number kSeVoices + 1.
    for (u32 i = 0; i < kSeVoices; i++) Commands({PlayCmd(1, 0, 64, 0, static_cast<u16>(i))});
    for (u32 i = 0; i < kSeVoices; i++) ASSERT_TRUE(PortSe_VoiceForTest(static_cast<int>(i)).on);
    Commands({PlayCmd(1, 0, 64, 0, 100)});
    EXPECT_EQ(PortSe_VoiceForTest(0).handle, 100);
    EXPECT_EQ(PortSe_VoiceForTest(0).serial, kSeVoices + 1);
    // A voice that fades is taken before voice 0.
    Commands({{2, 0, 17, 0, 0, 0, 0, 0}});
    ASSERT_TRUE(PortSe_VoiceForTest(17).stopping);
    Commands({PlayCmd(1, 0, 64, 0, 200)});
    EXPECT_EQ(PortSe_VoiceForTest(17).handle, 200);
    EXPECT_EQ(PortSe_VoiceForTest(0).handle, 100);
}

TEST_F(SoundFxTest, TransfersStayInsideTheConsoleSoundRam) {
    // The first case ends exactly at 0x200000, the end of the console range, and the second runs
    // 16 bytes over. In the last one, address plus size wraps in 32 bits to 0xFFFF0, so a bounds
    // check on the plain sum would accept it.
    struct Case {
        u32 addr, size;
        bool copied;
    } cases[] = {{0x1FFFF0, 16, true},
                 {0x1FFFF0, 32, false},
                 {0x200000, 16, false},
                 {0, 0x200001, false},
                 {0x100000, 0xFFFFFFF0u, false}};
    for (const Case &c : cases) {
        // The first two cases probe the same byte, so the sound RAM has to start blank for each
        // one.
        PortSe_ResetForTest(1);
        std::vector<u8> data(std::min<u32>(c.size, 64), 0xAB);
        GAddr src = InGame(std::vector<u8>(std::min<u32>(c.size, 0x200001), 0xAB));
        // The call answers 0 for refused transfers as well as for completed ones, so the contents
        // of the RAM have to tell them apart.
        EXPECT_EQ(func_002967C0(0, 0x80D0, 0, 0, src, c.addr, c.size), 0);
        // For an address at or past the end, this looks at the last console byte instead, which
        // must be untouched.
        u32 probe = std::min(c.addr, kSeConsoleSpu - 1);
        EXPECT_EQ(PortSe_Spu()[probe] == 0xAB, c.copied) << std::hex << c.addr << " " << c.size;
        EXPECT_EQ(PortSe_Spu()[kSeConsoleSpu], 0) << "nothing lands past the console range";
    }
    EXPECT_EQ(func_002967C0(0, 0x80F0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(func_002967C0(0, 0x80D0, 0, 0, 0, 0, 16), 0);
}

TEST_F(SoundFxTest, DmaCopiesOnlyInsideTheGameImage) {
    std::vector<u8> bytes(64, 0x5A);
    GAddr src = InGame(bytes), dst = InGame(std::vector<u8>(64, 0));
    // One good copy, then an outside source, an outside target, a negative size that would become
    // huge once unsigned, and a size that runs far off the end of the image.
    struct Case {
        GAddr data, addr;
        s32 size;
        bool copied;
    } cases[] = {{src, dst, 64, true},
                 {0x00001000, dst, 64, false},
                 {src, 0x00002000, 64, false},
                 {src, dst, -4, false},
                 {src, dst, 0x7FFFFFF0, false}};
    for (const Case &c : cases) {
        memset(Port_Ptr(dst), 0, 64);
        SifDmaData *d = static_cast<SifDmaData *>(Port_LowAlloc(sizeof(SifDmaData)));
        *d = {c.data, c.addr, c.size, 0};
        // The return value is 1 even for a refused copy, so the target is cleared before each case
        // and its first byte decides.
        EXPECT_EQ(sceSifSetDma(d, 1), 1);
        EXPECT_EQ(Port_Ptr<u8>(dst)[0] == 0x5A, c.copied) << std::hex << c.data << " " << c.addr << " " << c.size;
    }
}

TEST_F(SoundFxTest, CommandCountIsBoundedByTheRequest) {
    BindLoop();
    // Two commands fill voices 0 and 1, so voice 2 being off shows that the third was not read.
    // The request holds 4 + 2 * 12 = 28 bytes whatever its count word claims.
    std::vector<Cmd> cmds(3, PlayCmd(1, 0));
    Commands(cmds, 1000, 4 + 12 * 2);  // claims many, holds two
    EXPECT_TRUE(PortSe_VoiceForTest(1).on);
    EXPECT_FALSE(PortSe_VoiceForTest(2).on);
    Commands(cmds, 3, 3);  // shorter than its count word: nothing
    EXPECT_FALSE(PortSe_VoiceForTest(2).on);
}

TEST_F(SoundFxTest, BadBanksPlayNothing) {
    std::vector<u8> good = MakeHd({{0, 48000, 0}});
    // Copies the valid one-entry header and overwrites a single word: byte 12 is the highest index
    // and byte 16 the first table offset.
    auto with = [&](size_t at, u32 value) {
        std::vector<u8> hd = good;
        Put32(hd, at, value);
        return hd;
    };
    // Each case breaks one bound. Offset 40 in the 44-byte header leaves 4 of an entry's 8 bytes.
    // Index 200 would have its table word at byte 816, while the claimed highest index times 4
    // wraps to 0 in 32 bits. A base 8 bytes before the end cannot hold one 16-byte block.
    struct Case {
        const char *what;
        std::vector<u8> hd;
        u32 spu;
        u8 id = 0;
    } cases[] = {
        {"entry offset past the header", with(16, 0xFFFFFFF0u), 0},
        {"entry offset just short of the end", with(16, static_cast<u32>(good.size() - 4)), 0},
        {"highest index huge, table short", with(12, 0x40000000u), 0, 200},
        {"zero rate", MakeHd({{0, 0, 0}}), 0},
        {"sample past the image", MakeHd({{0xFFFFFFF0u, 48000, 0}}), 0},
        {"base near the image's end", good, kSeSpuBytes - 8},
        {"no sample list", std::vector<u8>(64, 0), 0},
    };
    for (const Case &c : cases) {
        PortSe_ResetForTest(1);
        PortSe_SetNetForTest(FakeResim, FakeTick);
        // Binding answers status 0 even for these headers, as Rpc checks; the refusal shows when
        // the effect is played.
        Rpc(3, {1, c.spu, InGame(c.hd), 0});
        Commands({PlayCmd(1, c.id)});
        EXPECT_FALSE(PortSe_VoiceForTest(0).on) << c.what;
    }
    // A header at the very end of the game's image is read only up to that end.
    u32 base, size;
    Port_HeapRegion(&base, &size);
    std::vector<u8> tail = MakeHd({{0, 48000, 0}});
    // Puts the header's last byte on the last byte of the stack region, so a read of a fixed
    // larger size would leave the image. Nothing is mixed here, so the contents of the sample do
    // not matter.
    GAddr at = kPortStackBase + kPortStackSize - static_cast<u32>(tail.size());
    if (TestMem_Map(kPortStackBase, kPortStackSize)) {
        memcpy(Port_Ptr(at), tail.data(), tail.size());
        Rpc(3, {1, 0, at, 0});
        Commands({PlayCmd(1, 0)});
        EXPECT_TRUE(PortSe_VoiceForTest(0).on);
    }
}

TEST_F(SoundFxTest, HandleOwnersIgnoreHandlesBeyondTheTable) {
    for (int h : {-1, 65536, 70000, 1 << 30}) Port_SeBind(h, 3);  // no write past the table
    Port_SeBind(65535, 3);
    Port_SeBind(65535, 12);  // not a fighter: cleared
    EXPECT_EQ(Port_SeActorLoop(3, 0), 0);
}

TEST_F(SoundFxTest, FighterBanksReplaceVoiceBanksForTheirHandles) {
    std::string root = Test_TempDir("se_fighter");
    // Set before the call below, whose reset makes both switches take effect together.
    setenv("QOR_DATA", root.c_str(), 1);
    Set("QOR_SE_GAIN", "100");
    // A bank file: header (effect 0 loops, effect 1 does not), sequences, samples of level 4096.
    std::vector<u8> hd = MakeHd({{0, 48000, 1}, {32, 48000, 0}});
    std::vector<u8> sq(64, 0);
    memcpy(sq.data(), "IECSqseS", 8);
    std::vector<u8> bd = Concat({Block(0, 4, 1), Block(0, 3, 1)});
    std::vector<u8> file(20, 0);
    // The file opens with a part count of 3, the three start offsets and the end offset. Here the
    // 56-byte header starts at 20, the sequences at 76 and the samples at 140, and the file ends
    // at 172.
    Put32(file, 0, 3);
    Put32(file, 4, 20);
    Put32(file, 8, static_cast<u32>(20 + hd.size()));
    Put32(file, 12, static_cast<u32>(20 + hd.size() + sq.size()));
    Put32(file, 16, static_cast<u32>(20 + hd.size() + sq.size() + bd.size()));
    file = Concat({file, hd, sq, bd});
    Test_WriteFile(root + "/phnvus1/00010.bin", std::string(file.begin(), file.end()));
    // File numbers count from 1 while the names on disk count from 0, so 11 reads 00010.bin and 12
    // reads 00011.bin.
    Port_SeActorFile(3, 11);
    EXPECT_EQ(Port_SeActorLoop(3, 0), 1);
    EXPECT_EQ(Port_SeActorLoop(3, 1), 0);
    EXPECT_EQ(Port_SeActorLoop(3, 2), 0) << "beyond the sample list";
    EXPECT_EQ(Port_SeActorLoop(4, 0), 0) << "no bank loaded";

    // Slot 4's own bank sounds at 8192; fighter 3's handle plays the fighter's bank instead.
    BindBank(0x10, {{0, 48000, 1}}, Concat({Block(0, 4, 2), Block(0, 3, 2)}));
    Rpc(5, {1});
    Port_SeBind(77, 3);
    // Both commands name slot 4. Handle 77 is bound to fighter 3 and sounds at 4096, and the
    // unbound 78 uses the slot's bank at 8192. The sum, 12288, is well below clipping, so both
    // contributions show in full.
    Commands({PlayCmd(0x10, 0, 64, 0, 77), PlayCmd(0x10, 0, 64, 0, 78)});
    std::vector<s16> out = Mix(20);
    EXPECT_EQ(out[2 * 10], 4096 + 8192);
    // Reloading the fighter's bank switches its voices off.
    Port_SeActorFile(3, 12);  // missing: nothing changes
    EXPECT_TRUE(PortSe_VoiceForTest(0).on);
    Test_WriteFile(root + "/phnvus1/00011.bin", std::string(file.begin(), file.end()));
    // Voice 0 plays from the bank being replaced and must stop. Voice 1 uses slot 4's bank and is
    // left alone.
    Port_SeActorFile(3, 12);
    EXPECT_FALSE(PortSe_VoiceForTest(0).on);
    EXPECT_TRUE(PortSe_VoiceForTest(1).on);
}

// ---- mixer ----

TEST_F(SoundFxTest, BlocksDecodeToHandComputedSamples) {
    // The low nibble of a byte comes first, and predictions round to nearest. Filter 1 at shift 8:
    // 1 gives 16, 2 gives 32 + 16 * 60/64 = 47, 0 gives 44, and -1 gives -16 + 41.25, about 25.
    // Filter 2: (1000 * 115 - 500 * 52) / 64 = 1390.6, which becomes 1391.
    struct Case {
        std::vector<u8> block;
        int h1, h2;
        std::vector<int> first;
    } cases[] = {
        // filter 1 (60/64 of the last), shift 8: nibbles 1, 2, 0, -1
        {{0x18, 0, 0x21, 0xF0}, 0, 0, {16, 47, 44, 25}},
        // shift 13 counts as 9: 4096 >> 9
        {{0x0D, 0, 0x11}, 0, 0, {8, 8}},
        // filter 2 (115, -52) from history 1000, 500; shift 12, nibble 0
        {{0x2C, 0, 0x00}, 1000, 500, {1391, 1687}},
        // clamped at the top: nibble 7 << 12 plus a large prediction
        {{0x40, 0, 0x77}, 32767, 32767, {32767, 32767}},
    };
    for (const Case &c : cases) {
        std::vector<u8> block = c.block;
        block.resize(16, 0);
        s16 out[28];
        int h1 = c.h1, h2 = c.h2;
        SeDecodeBlock(block.data(), out, &h1, &h2);
        for (size_t i = 0; i < c.first.size(); i++) EXPECT_EQ(out[i], c.first[i]) << i;
        // The history carries into the next block, with h1 the newest sample and h2 the one before
        // it.
        EXPECT_EQ(h1, out[27]);
        EXPECT_EQ(h2, out[26]);
    }
}

TEST_F(SoundFxTest, EndAndRepeatFlags) {
    Set("QOR_SE_GAIN", "100");
    Rpc(5, {1});  // mono: both sides at the level
    // Frame 0 is silent, so one 28-sample block sounds in frames 1 to 27 and two blocks in frames
    // 1 to 55. Flag 4 marks the loop start, and flag 3 is end plus repeat, which loops when a
    // start was marked.
    struct Case {
        const char *what;
        std::vector<u8> samples;
        int sounding;  // frames with sound; -1 loops on
    } cases[] = {
        {"end without repeat", Block(0, 1, 1), 27},
        {"end and repeat after a loop start", Concat({Block(0, 4, 1), Block(0, 3, 1)}), -1},
        {"end and repeat without a loop start", Concat({Block(0, 0, 1), Block(0, 3, 1)}), 55},
    };
    for (const Case &c : cases) {
        // The looping case leaves its voice on, and each case expects to be given voice 0.
        Rpc(0, {});
        BindBank(1, {{0, 48000, 0}}, c.samples);
        Commands({PlayCmd(1, 0)});
        std::vector<s16> out = Mix(400);
        EXPECT_EQ(out[0], 0) << c.what << ": the first frame interpolates from silence";
        int last = 0;
        for (int k = 0; k < 400; k++)
            if (out[2 * k]) last = k;
        if (c.sounding < 0) {
            EXPECT_EQ(last, 399) << c.what;
            EXPECT_TRUE(PortSe_VoiceForTest(0).on) << c.what;
        } else {
            EXPECT_EQ(last, c.sounding) << c.what;
            EXPECT_EQ(out[2 * c.sounding], 4096) << c.what;
            EXPECT_FALSE(PortSe_VoiceForTest(0).on) << c.what;
        }
    }
}

TEST_F(SoundFxTest, StopFadesIn384Frames) {
    Set("QOR_SE_GAIN", "100");
    BindLoop();
    Commands({PlayCmd(1, 0)});
    Mix(10);
    Rpc(10, {1});
    // Stops one frame short of the fade's end, where the voice must still be on. The three frames
    // mixed after it carry the voice past frame 384.
    std::vector<s16> out = Mix(383);
    EXPECT_TRUE(PortSe_VoiceForTest(0).on);
    EXPECT_LT(out[2 * 382], out[0]);
    EXPECT_NEAR(out[0], 4096 * 0.994, 2);  // pan 64 at unity
    Mix(3);
    EXPECT_FALSE(PortSe_VoiceForTest(0).on);
}

TEST_F(SoundFxTest, PausedBankResumesInPlace) {
    Set("QOR_SE_GAIN", "100");
    // A ramp: each block one step louder, looping over four blocks.
    std::vector<u8> ramp = Concat({Block(0, 4, 1), Block(0, 0, 2), Block(0, 0, 3), Block(0, 3, 4)});
    BindBank(1, {{0, 48000, 0}}, ramp);
    Commands({PlayCmd(1, 0)});
    // The uninterrupted run to compare with. The loop is 4 * 28 = 112 samples long, and its level
    // changes at each block, so a resume even one frame off would move the later steps.
    std::vector<s16> reference = Mix(100);
    Rpc(0, {});
    Commands({PlayCmd(1, 0)});
    std::vector<s16> a = Mix(40);
    Rpc(6, {1, 1});
    // These 200 frames must neither sound nor advance the voice: 40 frames before the pause and 60
    // after it have to equal the 100 of the reference.
    std::vector<s16> held = Mix(200);
    for (s16 s : held) ASSERT_EQ(s, 0);
    Rpc(6, {1, 0});
    std::vector<s16> b = Mix(60);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(a, reference);
}

TEST_F(SoundFxTest, MasterGainIsAQuarterUnlessSet) {
    struct Case {
        const char *gain;
        int sample;
    } cases[] = {{nullptr, 1024}, {"100", 4096}, {"50", 2048}};
    for (const Case &c : cases) {
        if (c.gain) setenv("QOR_SE_GAIN", c.gain, 1);
        else unsetenv("QOR_SE_GAIN");
        Reset();
        // Mono removes the small pan offset, so both sides are exactly 4096 times the gain. The
        // switch is a percentage: 50 gives 2048.
        Rpc(5, {1});
        BindLoop();
        Commands({PlayCmd(1, 0)});
        std::vector<s16> out = Mix(20);
        EXPECT_EQ(out[2 * 10], c.sample) << (c.gain ? c.gain : "unset");
        EXPECT_EQ(out[2 * 10 + 1], c.sample);
    }
}

// ---- re-runs ----

TEST_F(SoundFxTest, ReRunKeepsStopsAndStartsLate) {
    BindBank(1, {{0, 48000, 1}, {0, 48000, 1}}, Concat({Block(0, 4, 1), Block(0, 3, 1)}));
    sFakeTick = 100;
    // Opens the record for tick 100, under which the two plays below are kept for a later re-run
    // to match.
    PortSe_BlankBegins(100);
    Commands({PlayCmd(1, 0, 64, 0, 5), PlayCmd(1, 1, 64, 0, 6)});
    ASSERT_TRUE(PortSe_VoiceForTest(0).on);
    ASSERT_TRUE(PortSe_VoiceForTest(1).on);
    // An unchanged serial later proves that the same voice went on sounding, rather than a new one
    // starting in its place.
    u32 serial = PortSe_VoiceForTest(0).serial;

    // The re-run asks for effect 0 again (new handle) and for effect 1 not at all.
    gPortResim = 1, sFakeNetResim = 1;
    Commands({PlayCmd(1, 0, 64, 0, 9)});
    EXPECT_EQ(PortSe_VoiceForTest(0).serial, serial);
    EXPECT_EQ(PortSe_VoiceForTest(0).handle, 9);
    EXPECT_FALSE(PortSe_VoiceForTest(2).on) << "nothing new starts";
    gPortResim = 0, sFakeNetResim = 0;
    // Closes a re-run whose range includes tick 100. Effect 1 was not asked for again, so its
    // voice starts to fade.
    PortSe_RunAgainEnds(95, 101);
    EXPECT_FALSE(PortSe_VoiceForTest(0).stopping);
    EXPECT_TRUE(PortSe_VoiceForTest(1).stopping);

    // A second re-run: the kept effect is asked for once more; one never heard starts late.
    gPortResim = 1, sFakeNetResim = 1;
    // The fading voice is not revived for effect 1. The request goes to the free voice 2.
    Commands({PlayCmd(1, 0, 64, 0, 10), PlayCmd(1, 1, 64, 0, 11)});
    EXPECT_EQ(PortSe_VoiceForTest(0).serial, serial);
    EXPECT_TRUE(PortSe_VoiceForTest(1).stopping);
    EXPECT_EQ(PortSe_VoiceForTest(2).handle, 11) << "started late";

    // A local re-simulation (not the network's) starts nothing.
    sFakeNetResim = 0;
    Rpc(0, {});
    Commands({PlayCmd(1, 0, 64, 0, 12)});
    for (u32 i = 0; i < kSeVoices; i++) EXPECT_FALSE(PortSe_VoiceForTest(static_cast<int>(i)).on);
}

TEST_F(SoundFxTest, LongReRunReconcilesOnlyTheLast32Ticks) {
    BindLoop();
    // Forty ticks with one play each put tick t in voice t - 100. The last 32 are 108 to 139, so
    // the voices of ticks 100 to 107 keep playing although the re-run never asked for them.
    for (u32 t = 100; t < 140; t++) {
        sFakeTick = t;
        PortSe_BlankBegins(t);
        Commands({PlayCmd(1, 0, 64, 0, static_cast<u16>(t))});
    }
    PortSe_RunAgainEnds(100, 140);  // the re-run asked for nothing
    for (u32 t = 100; t < 140; t++) {
        SeVoiceInfo v = PortSe_VoiceForTest(static_cast<int>(t - 100));
        ASSERT_EQ(v.handle, static_cast<int>(t));
        EXPECT_EQ(v.stopping, t >= 108 ? 1 : 0) << t;
    }
}

TEST_F(SoundFxTest, RadarCue) {
    Port_SeTagCue(1);
    std::vector<s16> out = Mix(kSeCueSamples + 200);
    double left = 0, right = 0;
    // The cue has a silent gap of 624 frames, 1488 to 2111, and nothing after its end. Summing
    // magnitudes over the whole cue gives the ratio of the sides, 1.22 / 0.78, or about 1.56.
    for (int j = 0; j < kSeCueSamples + 200; j++) {
        s16 l = out[2 * j], r = out[2 * j + 1];
        if ((j >= 1488 && j <= 2111) || j >= kSeCueSamples) {
            ASSERT_EQ(l, 0) << j;
            ASSERT_EQ(r, 0) << j;
        }
        left += std::abs(l), right += std::abs(r);
    }
    EXPECT_GT(left, 0);
    EXPECT_NEAR(right / left, 1.22 / 0.78, 0.02);
    // A second request restarts the cue: the same samples again, now on the left.
    Port_SeTagCue(0);
    // Takes just the start of the centred cue, so the next request arrives while it is still
    // playing and must begin again from the first sample.
    std::vector<s16> centre = Mix(200);
    Port_SeTagCue(-1);
    std::vector<s16> again = Mix(400);
    for (int j = 1; j < 200; j++) EXPECT_NEAR(again[2 * j], centre[2 * j] * 1.22, 2.0) << j;
    EXPECT_GT(std::abs(again[2 * 150]), std::abs(again[2 * 150 + 1]));
}

// ---- distance gain and emotes ----

TEST_F(SoundFxTest, DistanceGain) {
    EXPECT_EQ(PortAudio_Gain(0, 1), 1.0f) << "no world";
    // The gain falls linearly between the two radii: (120 - 64) / (120 - 8) = 0.5. A negative or
    // NaN distance gives 0, and so do equal radii, which would otherwise divide by zero.
    struct Case {
        float d, inner, outer, gain;
    } falloff[] = {{8, 8, 120, 1},  {64, 8, 120, 0.5f}, {120, 8, 120, 0}, {500, 8, 120, 0},
                   {-1, 8, 120, 0}, {NAN, 8, 120, 0},   {5, 10, 10, 0}};
    for (const Case &c : falloff) EXPECT_NEAR(Krv_AudioFalloff(c.d, c.inner, c.outer), c.gain, 1e-6) << c.d;

    // Fighter 0 listens; fighter 1 is 9 away; fighter 2 is far from 0 but beside listener 3.
    float pos[4][4] = {{0, 0, 0, 0}, {9, 0, 0, 0}, {0, 0, 200, 0}, {0, 0, 208, 0}};
    u8 alive[4] = {1, 1, 0, 1};
    // The listeners are fighters 0 and 3 out of 4 described. Fighter 2 is 200 from the first but 8
    // from the second.
    PortAudio_World(1, 0, 3, 4, &pos[0][0], alive);
    EXPECT_LT(PortAudio_Gain(1, 1), 1.0f);
    EXPECT_EQ(PortAudio_Gain(1, 0), 1.0f);
    EXPECT_EQ(PortAudio_Gain(2, 1), 1.0f) << "the nearer listener counts";
    EXPECT_EQ(PortAudio_Gain(7, 1), 1.0f) << "outside the described fighters";
    EXPECT_EQ(PortAudio_Alive(2), 0);
    EXPECT_EQ(PortAudio_Alive(7), 1);
    PortAudio_SetNowForTest(2500);
    EXPECT_EQ(PortAudio_Gain(1, 0), 1.0f) << "1.5 s old is still fresh";
    // Positions older than 1500 ms silence everyone, even the listener at distance 0. That differs
    // from having no world at all, which leaves the gain at 1.
    PortAudio_SetNowForTest(2501);
    EXPECT_EQ(PortAudio_Gain(1, 0), 0.0f);
    EXPECT_EQ(PortAudio_Gain(0, 1), 0.0f);
    PortAudio_World(1, 5, -1, 4, &pos[0][0], alive);  // a listener outside the count: no world
    EXPECT_EQ(PortAudio_Gain(1, 1), 1.0f);
}

TEST_F(SoundFxTest, EmoteClipsLoopAndPauseTheMusic) {
    const char *basePath = SDL_GetBasePath();
    ASSERT_NE(basePath, nullptr);
    std::string dir = std::string(basePath) + "mko/emote-audio";
    std::string path = dir + "/celebrate-me.wav";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    SF_INFO info{};
    info.samplerate = 32000, info.channels = 1, info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<short> ramp(1000);
    // Sample i holds 10 * i, so an output value tells which sample of the clip was played; the
    // largest, 9990, fits in 16 bits.
    for (int i = 0; i < 1000; i++) ramp[static_cast<size_t>(i)] = static_cast<short>(10 * i);
    sf_writef_short(f, ramp.data(), 1000);
    sf_close(f);
    // The music's pause state is read from the log text, which this switch turns on.
    setenv("QOR_ADX_VERBOSE", "1", 1);
    Reset();

    int ids[2] = {28, 0}, frames[2] = {3, -1};
    float pos[2][4] = {{0, 0, 0, 0}, {5, 0, 0, 0}};
    testing::internal::CaptureStderr();
    PortAudio_Emotes(2, ids, frames, &pos[0][0], 1, -1);
    std::string paused = testing::internal::GetCapturedStderr();
    EXPECT_NE(paused.find("emote battle music paused=1"), std::string::npos) << paused;

    // Frame 3 of the emote is sample 1,599.9999 of a 1,000-sample clip: it has started over at 599.
    std::vector<s16> out(2000);
    // The fade-in starts at 0.00125, or 1/800, so the first value is 5990 / 800, cut to 7. By
    // output 900 the gain is full: sample 1499 wraps to 499, and at output 1500 sample 2099 wraps
    // to 99.
    PortAudio_MixEmotes(out.data(), 2000);
    EXPECT_EQ(out[0], static_cast<s16>(0.00125f * ramp[599])) << "fades in";
    EXPECT_EQ(out[900], ramp[(599 + 900) % 1000]);
    EXPECT_EQ(out[1500], ramp[(599 + 1500) % 1000]) << "and loops";

    // The emote ends: the voice fades out and the music comes back.
    frames[0] = -1;
    testing::internal::CaptureStderr();
    PortAudio_Emotes(2, ids, frames, &pos[0][0], 1, -1);
    std::string resumed = testing::internal::GetCapturedStderr();
    EXPECT_NE(resumed.find("emote battle music paused=0"), std::string::npos) << resumed;
    // The buffer still holds the loud first mix, so a 0 at its end shows that the mixer overwrites
    // its output and that the fade has finished.
    PortAudio_MixEmotes(out.data(), 2000);
    EXPECT_EQ(out[1999], 0);
    unlink(path.c_str());
}

// ---- end to end ----

TEST_F(SoundFxTest, DiskDriverPlaysTheBankAtItsLevel) {
    std::string dir = Test_TempDir("se_disk");
    std::string out = dir + "/out.raw";
    // Earlier tests may have left SDL's audio on another driver.
    Port_AudioDeviceResetForTest();
    // SDL counts how often a subsystem was started, and each quit undoes one start. Audio has to
    // be fully down because the driver is chosen when it starts.
    for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_AUDIO); i++) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL keeps its own copy of the environment: hints override it.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, out.c_str(), SDL_HINT_OVERRIDE);
    setenv("QOR_SOUND", "1", 1);
    Reset();
    // Reset has just put the driver in its mode without a device; 0 undoes that, so the mixer
    // feeds the real audio device.
    PortSe_ResetForTest(0);
    PortAdx_SetBindForTest(1);
    ASSERT_NE(Port_AudioDevice(), 0u);
    SDL_AudioSpec spec;
    ASSERT_TRUE(SDL_GetAudioDeviceFormat(Port_AudioDevice(), &spec, nullptr));

    // The header goes over by DMA, the samples by the transfer call.
    std::vector<u8> hd = MakeHd({{0, 48000, 1}});
    GAddr hdAt = InGame(std::vector<u8>(hd.size(), 0));
    Dma_SendToIop(hdAt, InGame(hd), static_cast<int>(hd.size()));
    ASSERT_EQ(Transfer(kSampleBase, Concat({Block(0, 4, 1), Block(0, 3, 1)})), 0);
    Rpc(3, {1, kSampleBase, hdAt, 0});
    Rpc(5, {1});
    Commands({PlayCmd(1, 0)});
    ASSERT_TRUE(PortSe_VoiceForTest(0).on);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The driver is detached and the device closed before the file is read, so nothing is still
    // writing to it.
    PortSe_ResetForTest(1);
    Port_AudioDeviceResetForTest();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);

    std::string raw = Test_ReadFile(out);
    // 4096 x a quarter on both sides, in the device's format.
    size_t n = 0, level = 0;
    if (spec.format == SDL_AUDIO_S16) {
        n = raw.size() / 2;
        const s16 *s = reinterpret_cast<const s16 *>(raw.data());
        for (size_t i = 0; i < n; i++) level += std::abs(s[i] - 1024) <= 1;
    } else {
        ASSERT_EQ(spec.format, SDL_AUDIO_F32);
        n = raw.size() / 4;
        const float *s = reinterpret_cast<const float *>(raw.data());
        for (size_t i = 0; i < n; i++) level += std::fabs(s[i] - 1024.0f / 32768.0f) < 1e-4f;
    }
    // At 48 kHz this asks for more than 2400 samples, which is 25 ms of stereo, out of the 400 ms
    // waited. That leaves room for a slow start.
    EXPECT_GT(level, static_cast<size_t>(spec.freq / 20)) << n << " samples written";
}
