// Password codecs: round trips, the length and checksum rejections, the old short form's
// amount rule and the seeded scramble.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "sys/password.h"

namespace {
// The text conversion skips this character, so a text that holds it yields six bits too few and
// the decoders refuse it.
constexpr char kNotInEitherAlphabet = '0';

// ---- current character password ----

struct ChrCase {
    u32 platformSeed;
    ChrPassData in;
    ChrPassData expect;  // charId mod 256, items mod 512, extraSlots mod 16, unk28 mod 2
};
void PrintTo(const ChrCase &c, std::ostream *os) { *os << "seed " << c.platformSeed; }

class ChrPassRoundTrip : public ::testing::TestWithParam<ChrCase> {};

TEST_P(ChrPassRoundTrip, DecodesWhatWasEncoded) {
    const ChrCase &c = GetParam();
    // The encoder takes its scramble seed from platform draws, so a fixed platform seed makes a
    // failing text repeatable.
    Port_Srand(c.platformSeed);
    ASSERT_EQ(ChrPass_Encode(&c.in), 1);
    std::string text = ChrPass_GetText();
    ASSERT_EQ(text.size(), size_t(kChrPassChars));
    ChrPassData out;
    // The fill makes a field that the decoder leaves unwritten show up in the whole-record
    // comparison below.
    memset(&out, 0x5A, sizeof out);
    ASSERT_EQ(ChrPass_Decode(&out, text.c_str()), 1) << text;
    EXPECT_EQ(memcmp(&out, &c.expect, sizeof out), 0) << text;
}

// The third case holds values too wide for their fields: 300 loses bit 8 and comes back as 44,
// item 512 becomes 0, -1 and 1023 both become 511, and 17 becomes 1. The platform seed also names
// the case, so no two cases may share one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChrPassRoundTrip,
    ::testing::Values(ChrCase{1, {0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0}, {0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0}},
                      ChrCase{2, {160, {1, 2, 3, 350, 200, 511, 7, 8}, 15, 1}, {160, {1, 2, 3, 350, 200, 511, 7, 8}, 15, 1}},
                      ChrCase{3, {300, {512, -1, 1023, 0, 0, 0, 0, 0}, 17, 3}, {44, {0, 511, 511, 0, 0, 0, 0, 0}, 1, 1}},
                      ChrCase{0x12345678, {255, {511, 511, 511, 511, 511, 511, 511, 511}, 15, 1},
                              {255, {511, 511, 511, 511, 511, 511, 511, 511}, 15, 1}}),
    [](const ::testing::TestParamInfo<ChrCase> &i) { return "Seed" + std::to_string(i.param.platformSeed); });

TEST(ChrPass, SeedIsTheTwoPlatformDrawsInClear) {
    // The two draws are read ahead, then the same seed is set again so that the encode takes those
    // same two values.
    Port_Srand(99);
    u32 hi = static_cast<u32>(Port_Rand());
    u32 lo = static_cast<u32>(Port_Rand());
    Port_Srand(99);
    ChrPassData in = {5, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 0};
    ChrPass_Encode(&in);
    std::string text = ChrPass_GetText();
    // Emptied first, so that the bits read below can come from the text alone and not from the
    // encode.
    ChrPass_ClearBits();
    // 204 bits are 34 characters of 6 bits each, the whole text with its seed.
    EXPECT_EQ(ChrPass_TextToBits(text.c_str()), 204);
    // Only the low 16 bits of each draw are kept: draws of 0x12345 and 0x6789A would read back as
    // 0x2345789A.
    EXPECT_EQ(ChrPass_GetBits(0, 32), (hi << 16) | (lo & 0xFFFF));
}

TEST(ChrPass, TwoEncodesOfOneRecordDiffer) {
    ChrPassData in = {12, {3, 0, 0, 0, 0, 0, 0, 0}, 1, 0};
    Port_Srand(5);
    ChrPass_Encode(&in);
    std::string a = ChrPass_GetText();
    // No new platform seed here: the second encode goes on with the next draws and so scrambles
    // differently.
    ChrPass_Encode(&in);
    std::string b = ChrPass_GetText();
    EXPECT_NE(a, b);
    int same = 0;
    for (size_t i = 0; i < a.size(); i++) same += a[i] == b[i];
    // Unrelated texts over 64 characters agree at a given place about once in 64, so 34 places
    // give less than one match on average. Ten leaves a wide margin for chance.
    EXPECT_LT(same, 10) << "the scramble makes the texts unrelated";
}

// Every decoder rejects a text of the wrong length at once, and leaves its record untouched.
TEST(PassCodecs, WrongLengthsDecodeToZero) {
    // As long as the longest length tried, so that substr gives exactly len characters for each
    // one.
    const std::string base(40, 'A');
    for (int len : {0, 1, 19, 21, 31, 33, 35, 40}) {  // none of the three lengths
        std::string t = base.substr(0, len);
        ChrPassData chr;
        OldPassChar oc;
        OldPassShort os;
        // With each byte at 0x5A, an untouched charId reads as 0x5A5A5A5A afterwards.
        memset(&chr, 0x5A, sizeof chr);
        memset(&oc, 0x5A, sizeof oc);
        memset(&os, 0x5A, sizeof os);
        EXPECT_EQ(ChrPass_Decode(&chr, t.c_str()), 0) << len;
        EXPECT_EQ(OldPass_DecodeChar(&oc, t.c_str()), 0) << len;
        EXPECT_EQ(OldPass_DecodeShort(&os, t.c_str()), 0) << len;
        EXPECT_EQ(chr.charId, 0x5A5A5A5A);
        EXPECT_EQ(oc.charId, 0x5A5A5A5A);
        EXPECT_EQ(os.charId, 0x5A5A5A5A);
    }
    ChrPassData chr;
    OldPassChar oc;
    OldPassShort os;
    // These records were never filled, so only the return value can be compared.
    EXPECT_EQ(ChrPass_Decode(&chr, nullptr), 0);
    EXPECT_EQ(OldPass_DecodeChar(&oc, nullptr), 0);
    EXPECT_EQ(OldPass_DecodeShort(&os, nullptr), 0);
    // A text longer than the buffers is refused without reading it all.
    const std::string longText(4096, 'A');
    EXPECT_EQ(ChrPass_Decode(&chr, longText.c_str()), 0);
}

// Each format: encode a record, then try every single-character change of its text. A change
// is refused with the record untouched, or (bits the checks count but no field uses, where a
// change keeps the bit count) decodes to the very same record: never to another fighter. A
// character outside the alphabet is refused.
struct Format {
    const char *name;
    int (*encode)(u32 platformSeed);  // returns the text length
    const char *(*text)();
    // Sets *size even when it refuses the text, because the caller then compares that many bytes
    // of out with its fill.
    int (*decode)(const char *text, void *out, size_t *size);
};

// Encodes one fixed record, so the same seed gives the same text and another seed changes only the
// scramble. The old formats' functions below follow the same pattern.
int EncodeChr(u32 s) {
    Port_Srand(s);
    ChrPassData in = {42, {10, 20, 30, 40, 50, 60, 70, 80}, 3, 1};
    ChrPass_Encode(&in);
    return kChrPassChars;
}
// The cast uses the caller's raw buffer as the record, so that buffer must be aligned and large
// enough for it.
int DecodeChr(const char *t, void *out, size_t *size) {
    *size = sizeof(ChrPassData);
    return ChrPass_Decode(static_cast<ChrPassData *>(out), t);
}
int EncodeOldChar(u32 s) {
    Port_Srand(s);
    // Item 565 is the highest number that OldPass_RandomChar can draw.
    OldPassChar in = {42, {100, 200, 300, 400, 500, 565, 1}, 2, 1, 6, 1};
    OldPass_EncodeChar(&in);
    return kOldPassCharChars;
}
int DecodeOldChar(const char *t, void *out, size_t *size) {
    *size = sizeof(OldPassChar);
    return OldPass_DecodeChar(static_cast<OldPassChar *>(out), t);
}
int EncodeOldShort(u32 s) {
    Port_Srand(s);
    // unk04 is 7 here but is not stored, so a decoded record differs from this one even for an
    // unchanged text.
    OldPassShort in = {42, 7, 123400, 2, 1, 6, 1};
    OldPass_EncodeShort(&in);
    return kOldPassShortChars;
}
int DecodeOldShort(const char *t, void *out, size_t *size) {
    *size = sizeof(OldPassShort);
    return OldPass_DecodeShort(static_cast<OldPassShort *>(out), t);
}

void PrintTo(const Format &f, std::ostream *os) { *os << f.name; }

class PassTamper : public ::testing::TestWithParam<Format> {};

TEST_P(PassTamper, AChangedCharacterNeverGivesAnotherRecord) {
    const Format &f = GetParam();
    int len = f.encode(2024);
    // Copied, because the encodes below replace the text that f.text() gives.
    const std::string good = f.text();
    ASSERT_EQ(good.size(), size_t(len));
    std::string alphabet;  // every character of a valid text is in the alphabet
    // The alphabet is collected from real texts instead of being repeated here. One text is not
    // enough: 34 characters can show at most 34 of the 64, so 59 seeds are used.
    for (u32 s = 1; s < 60; s++) {
        f.encode(s);
        for (char c : std::string(f.text()))
            if (alphabet.find(c) == std::string::npos) alphabet += c;
    }
    // Six bits need 64 characters. With fewer collected, the loops below would miss some changes
    // and the count of tries would be wrong.
    ASSERT_EQ(alphabet.size(), 64u);
    // Raw storage shared by the three record types; it must be at least as large as the largest of
    // them.
    alignas(8) u8 want[64], out[64];
    size_t size;
    // The reference is what the good text decodes to, not the record that was encoded, since a
    // format may drop a field.
    ASSERT_EQ(f.decode(good.c_str(), want, &size), 1);

    int accepted = 0, tried = 0;
    for (int pos = 0; pos < len; pos++) {
        for (char c : alphabet) {
            if (c == good[pos]) continue;
            std::string bad = good;
            bad[pos] = c;
            // Filled again for each try, because an accepted text overwrites it and the next
            // refusal must find the fill intact.
            memset(out, 0x5A, sizeof out);
            tried++;
            if (f.decode(bad.c_str(), out, &size)) {
                accepted++;
                ASSERT_EQ(memcmp(out, want, size), 0) << "position " << pos << ": " << bad;
                continue;
            }
            for (size_t i = 0; i < size; i++) ASSERT_EQ(out[i], 0x5A) << "record written on refusal";
        }
        std::string outside = good;
        // out may hold a record from an accepted change at this point, so only the return value is
        // tested.
        outside[pos] = kNotInEitherAlphabet;
        EXPECT_EQ(f.decode(outside.c_str(), out, &size), 0) << "position " << pos;
    }
    // 63 other characters at each place; for the 34-character format that makes 2142 tries.
    EXPECT_EQ(tried, len * 63);
    // The division rounds down: 2142 tries give a limit of 21, so at most 20 changes may be
    // accepted for that format.
    EXPECT_LT(accepted, tried / 100);
}

INSTANTIATE_TEST_SUITE_P(Formats, PassTamper,
                         ::testing::Values(Format{"Chr", EncodeChr, ChrPass_GetText, DecodeChr},
                                           Format{"OldChar", EncodeOldChar, OldPass_GetText, DecodeOldChar},
                                           Format{"OldShort", EncodeOldShort, OldPass_GetText, DecodeOldShort}),
                         [](const ::testing::TestParamInfo<Format> &i) { return std::string(i.param.name); });

// ---- old formats ----

TEST(OldPass, CharacterPasswordRoundTrip) {
    // Each pair is the record given and the record expected back. The character keeps 8 bits and
    // an item 10, so in the last pair 257 returns as 1, 1024 as 0, 1025 as 1 and -1 as 1023.
    const OldPassChar cases[][2] = {
        {{0, {0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0}, {0, {0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0}},
        {{128, {1, 565, 1023, 7, 0, 300, 2}, 2, 1, 6, 1}, {128, {1, 565, 1023, 7, 0, 300, 2}, 2, 1, 6, 1}},
        // Bits beyond each field's width are dropped.
        {{257, {1024, 1025, -1, 0, 0, 0, 0}, 9, 2, 17, 3}, {1, {0, 1, 1023, 0, 0, 0, 0}, 1, 0, 1, 1}},
    };
    // A new seed for each case, so the field layout is tried under different scrambles.
    u32 seed = 10;
    for (const auto &c : cases) {
        Port_Srand(seed++);
        ASSERT_EQ(OldPass_EncodeChar(&c[0]), 1);
        std::string text = OldPass_GetText();
        ASSERT_EQ(text.size(), size_t(kOldPassCharChars));
        OldPassChar out;
        ASSERT_EQ(OldPass_DecodeChar(&out, text.c_str()), 1) << text;
        EXPECT_EQ(memcmp(&out, &c[1], sizeof out), 0) << text;
    }
}

TEST(OldPass, ShortPasswordAmountRule) {
    struct Case {
        s32 amount, stored, decoded;
    };
    // The amount is stored as a count of hundreds. The limit 104857500 is 0xFFFFF * 100, the
    // largest count that 20 bits hold; 12399 becomes 123 hundreds and returns as 12300.
    const Case cases[] = {
        {200000000, 104857500, 104857500},  // limited, and the limit written back
        {104857500, 104857500, 104857500},
        {12399, 12399, 12300},              // kept in hundreds
        {99, 99, 0},
        {0, 0, 0},
    };
    u32 seed = 40;
    for (const Case &c : cases) {
        // Not const: the encoder writes a limited amount back into the caller's record, but leaves
        // one that is merely rounded, such as 12399, as it was.
        OldPassShort in = {17, 55, c.amount, 3, 1, 15, 1};
        Port_Srand(seed++);
        ASSERT_EQ(OldPass_EncodeShort(&in), 1);
        EXPECT_EQ(in.amount, c.stored);
        std::string text = OldPass_GetText();
        ASSERT_EQ(text.size(), size_t(kOldPassShortChars));
        OldPassShort out;
        memset(&out, 0x5A, sizeof out);
        ASSERT_EQ(OldPass_DecodeShort(&out, text.c_str()), 1) << text;
        // The decoder has to write 0 into unk04, since the fill would otherwise still be there and
        // fail the comparison.
        OldPassShort expect = {17, 0, c.decoded, 3, 1, 15, 1};  // unk04 is not stored
        EXPECT_EQ(memcmp(&out, &expect, sizeof out), 0) << c.amount;
    }
}

// A text with a character outside the alphabet converts to fewer bits. The old decoders used
// to keep the bit buffer's earlier content behind them: right after an encode that content is
// the password's own bits, so a mistyped last character still decoded as the password.
TEST(OldPass, DecodeDoesNotDependOnAnEarlierCall) {
    struct Case {
        int (*encode)(u32);
        int (*decode)(const char *, void *, size_t *);
    };
    const Case cases[] = {{EncodeOldChar, DecodeOldChar}, {EncodeOldShort, DecodeOldShort}};
    for (const Case &c : cases) {
        for (u32 seed = 1; seed < 30; seed++) {
            int len = c.encode(seed);
            const std::string good = OldPass_GetText();
            ASSERT_EQ(good.size(), size_t(len));
            if (good.back() == 'A') continue;  // index 0: zero bits either way
            std::string bad = good;
            // The length stays right, so the refusal has to come from the character itself.
            bad.back() = kNotInEitherAlphabet;
            alignas(8) u8 out[64];
            size_t size;
            EXPECT_EQ(c.decode(bad.c_str(), out, &size), 0) << "right after the encode: " << good;
            // The second way to leave the good bits behind: converting the text alone, with no
            // encode in between.
            OldPass_TextToBits(good.c_str());
            EXPECT_EQ(c.decode(bad.c_str(), out, &size), 0) << "after the bits of the good text: " << good;
            // The unchanged text must still decode after both refusals, which shows that they left
            // nothing behind that blocks a later call.
            ASSERT_EQ(c.decode(good.c_str(), out, &size), 1);
        }
    }
}

TEST(PassCodecs, TestDataGeneratorsDrawInOrder) {
    Port_Srand(321);
    // The generator functions take at most 11 draws, so 16 recorded values cover each of them.
    int d[16];
    for (int &x : d) x = Port_Rand();

    Port_Srand(321);
    ChrPassData chr = {};
    // A marker: ChrPass_Random does not set unk28, so the caller has to fill it.
    chr.unk28 = 77;
    ChrPass_Random(&chr);
    EXPECT_EQ(chr.charId, d[0] % 129);
    for (int i = 0; i < 8; i++) EXPECT_EQ(chr.item[i], d[1 + i] % 200);
    EXPECT_EQ(chr.extraSlots, d[9] % 16);
    EXPECT_EQ(chr.unk28, 77);

    Port_Srand(321);
    OldPassChar oc = {};
    OldPass_RandomChar(&oc);
    EXPECT_EQ(oc.charId, d[0] % 129);
    for (int i = 0; i < 7; i++) EXPECT_EQ(oc.item[i], d[1 + i] % 566);
    EXPECT_EQ(oc.unk20, d[8] % 3);
    // The draws do not follow the order of the fields: unk28 takes its draw before unk24. Swapping
    // the two would change the data made from a given seed.
    EXPECT_EQ(oc.unk28, d[9] % 7);
    EXPECT_EQ(oc.unk24, d[10] % 2);

    Port_Srand(321);
    OldPassShort os = {};
    OldPass_RandomShort(&os);
    EXPECT_EQ(os.charId, d[0] % 129);
    EXPECT_EQ(os.unk04, d[1] % 129);
    EXPECT_EQ(os.unk0C, d[2] % 3);
    // The draw for unk0C comes before this one. The largest result is 0xFFFFE * 100 = 104857400,
    // just under the encoder's limit, so a random amount is never cut.
    EXPECT_EQ(os.amount, (d[3] % 0xFFFFF) * 100);
    EXPECT_EQ(os.unk14, d[4] % 7);
    EXPECT_EQ(os.unk10, d[5] % 2);
}

// The standard Mersenne Twister regenerates its whole state before the first output. These two
// generators do not: they temper the seeded words as they stand, so replacing them with a standard
// one would make existing passwords undecodable.
TEST(PassCodecs, GeneratorTempersStateWordsWithoutRegenerating) {
    const s32 key[4] = {1, 2, 3, 4};
    u32 state[kPassMtWords];
    Rand_MtInitByArray(state, key, 4);
    ChrPass_MtSeedByArray(key, 4);
    OldPass_MtSeedByArray(key, 4);
    // Starts at 1 because the first draw after seeding uses word 1; word 0 comes up only after the
    // wrap.
    for (int i = 1; i < kPassMtWords; i++) {
        ASSERT_EQ(ChrPass_MtNext(), Rand_MtTemper(state[i])) << i;
        ASSERT_EQ(OldPass_MtNext(), Rand_MtTemper(state[i])) << i;
    }
    // Past the end it wraps to the start instead of reading beyond the state.
    EXPECT_EQ(ChrPass_MtNext(), Rand_MtTemper(state[0]));
}

TEST(PassCodecs, BitFieldsAndText) {
    ChrPass_ClearBits();
    // Bits fill each byte from its lowest bit up: positions 3 to 7 give 0xF8 in byte 0, and
    // positions 8 to 11 give 0x0F in byte 1.
    ChrPass_PutBits(3, 9, 0x1FF);
    // Positions 250 to 255 are the top six bits of byte 31, hence 0xFC. The refused write after it
    // would have set the same bits, so the byte alone cannot tell them apart.
    ChrPass_PutBits(250, 6, 0x3F);
    ChrPass_PutBits(252, 8, 0xFF);  // reaches past the buffer: refused
    EXPECT_EQ(gChrPassBits[0], 0xF8);
    EXPECT_EQ(gChrPassBits[1], 0x0F);
    EXPECT_EQ(ChrPass_GetBits(3, 9), 0x1FFu);
    EXPECT_EQ(ChrPass_GetBit(2), 0);
    EXPECT_EQ(ChrPass_GetBit(255), 1);
    EXPECT_EQ(ChrPass_GetBit(256), 0);
    EXPECT_EQ(gChrPassBits[31], 0xFC);

    // Characters map to 6-bit groups from bit 0; a character outside the alphabet is skipped.
    ChrPass_ClearBits();
    ChrPass_PutBits(0, 6, 0);
    ChrPass_PutBits(6, 6, 63);
    ChrPass_BitsToText(2);
    std::string two = ChrPass_GetText();
    ASSERT_EQ(two.size(), 2u);
    std::string withGap = std::string(1, two[0]) + kNotInEitherAlphabet + two[1];
    ChrPass_ClearBits();
    // The skipped character leaves no hole: the second group still lands at bit 6, and the count
    // is 12 instead of 18.
    EXPECT_EQ(ChrPass_TextToBits(withGap.c_str()), 12);
    EXPECT_EQ(ChrPass_GetBits(0, 12), 63u << 6);
}

// A field that does not lie wholly inside the 256-bit buffer is refused: nothing is written and
// it reads as 0. Positions near INT_MAX must not wrap the end check round into the buffer.
struct BitStepCase {
    const char *name;
    int pos, width;
};
class PassBitStepRefusal : public ::testing::TestWithParam<BitStepCase> {};

TEST_P(PassBitStepRefusal, LeavesTheBufferAndReadsZero) {
    const BitStepCase &c = GetParam();
    struct Steps {
        // Both codecs have their own buffer and the same set of bit routines, so one table runs
        // each case against the two.
        u8 *bits;
        void (*clear)();
        void (*put)(int, int, u32);
        u32 (*get)(int, int);
    };
    const Steps steps[] = {{gChrPassBits, ChrPass_ClearBits, ChrPass_PutBits, ChrPass_GetBits},
                           {gOldPassBits, OldPass_ClearBits, OldPass_PutBits, OldPass_GetBits}};
    for (const Steps &s : steps) {
        s.clear();
        // Ones into an empty buffer, and further down zeros into a full one, so that even a
        // partial write shows in some byte.
        s.put(c.pos, c.width, 0xFFFFFFFF);
        for (int i = 0; i < kPassBitBytes; i++) ASSERT_EQ(s.bits[i], 0) << "byte " << i;
        // With all bits set, a result of 0 can only mean that the read was refused.
        memset(s.bits, 0xFF, kPassBitBytes);
        EXPECT_EQ(s.get(c.pos, c.width), 0u);
        s.put(c.pos, c.width, 0);
        for (int i = 0; i < kPassBitBytes; i++) ASSERT_EQ(s.bits[i], 0xFF) << "byte " << i;
        s.clear();
    }
}

// INT_MAX - 3 + 8 does not fit in an int, so an end test written as a plain sum could pass it.
// Position 250 with width 7 ends at 257, one bit too far, and width 33 is more than the u32 value
// can hold.
INSTANTIATE_TEST_SUITE_P(Cases, PassBitStepRefusal,
                         ::testing::Values(BitStepCase{"NearIntMax", INT_MAX - 3, 8},
                                           BitStepCase{"AtIntMax", INT_MAX, 1},
                                           BitStepCase{"PastTheEnd", 256, 1},
                                           BitStepCase{"EndInsideButLast", 250, 7},
                                           BitStepCase{"NegativePosition", -1, 8},
                                           BitStepCase{"IntMin", INT_MIN, 32},
                                           BitStepCase{"NegativeWidth", 8, -1},
                                           BitStepCase{"WidthPastAWord", 0, 33}),
                         [](const ::testing::TestParamInfo<BitStepCase> &i) { return std::string(i.param.name); });

TEST(PassCodecs, DebugTexts) {
    EXPECT_STREQ(ChrPass_GetDebugText(), "No Debug\n");
    EXPECT_STREQ(OldPass_GetDebugTextA(), "No Debug\n");
    EXPECT_STREQ(OldPass_GetDebugTextB(), "No Debug\n");
}
}  // namespace
