// Password codecs: the current character password and the two old formats.
#include "sys/password.h"

#include <cstring>

#include "maths/rand.h"
#include "port/core/platform_random.h"

namespace {
// The total is rarely a multiple of 6, so BitsToText and TextToBits count in whole characters, and
// any bits left over at the end of the buffer have no character.
constexpr int kBufferBits = kPassBitBytes * 8;
constexpr int kCharBits = 6;
constexpr int kAlphabetSize = 64;

// Alphabets: 64 distinct printable characters each; a character stands for its index. The
// current one leaves out the look-alikes I, O, l, o, 0 and 1.
constexpr char kChrAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789#$%&@!?+";
constexpr char kOldAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%&@!?-+*()";
// Each sizeof counts the terminating null, hence the + 1. Exactly 64 characters are needed because
// any 6-bit value, 0 to 63, indexes the alphabet with no range check.
static_assert(sizeof kChrAlphabet == kAlphabetSize + 1 && sizeof kOldAlphabet == kAlphabetSize + 1);

// Inverse of an alphabet: character code to 6-bit value, with -1 for a character outside it. A
// signed byte is wide enough, since the largest value is 63.
struct ReverseTable {
    s8 index[256];
};
constexpr ReverseTable MakeReverse(const char *alphabet) {
    ReverseTable t{};
    for (int c = 0; c < 256; c++) t.index[c] = -1;
    // The cast to u8 keeps a character code above 127 from becoming a negative index where char is
    // signed.
    for (int i = 0; i < kAlphabetSize; i++) t.index[static_cast<u8>(alphabet[i])] = static_cast<s8>(i);
    return t;
}
// A repeated character would overwrite its own entry in the reverse table, leaving fewer than 64
// entries filled. Such an alphabet would encode two values alike and decode one of them wrongly.
constexpr bool AllDistinct(const char *alphabet) {
    ReverseTable t = MakeReverse(alphabet);
    int n = 0;
    for (int c = 0; c < 256; c++) n += t.index[c] >= 0;
    return n == kAlphabetSize;
}
static_assert(AllDistinct(kChrAlphabet) && AllDistinct(kOldAlphabet));
constexpr ReverseTable kChrReverse = MakeReverse(kChrAlphabet);
constexpr ReverseTable kOldReverse = MakeReverse(kOldAlphabet);

// The scrambler's key is the seed times these, one word each.
constexpr s32 kChrKeyMul[4] = {3, 5, 7, 11};
constexpr s32 kOldKeyMul[4] = {13, 17, 19, 23};

// One format's working state and constants.
struct Codec {
    // The pointers lead to one format's global buffers, so a const Codec still changes them. Both
    // old formats share one set, and nothing here locks it.
    u8 *bits;
    u32 *mt;
    s32 *mtIndex;
    char *text;
    const char *alphabet;
    const ReverseTable *reverse;
    const s32 *keyMul;
};

void ClearBits(const Codec &c) { memset(c.bits, 0, kPassBitBytes); }

// The width first, so that the end is computed without `pos + width`, which overflows near INT_MAX.
bool InBuffer(int pos, int width) {
    // With the width known to lie in 0..32, the subtraction cannot overflow. A width of 0 passes
    // and touches no bits.
    return width >= 0 && width <= 32 && pos >= 0 && pos <= kBufferBits - width;
}

// Stores the value lowest bit first, in ascending bit positions that may cross bytes. Bits of the
// value above the width are dropped: 0x1FF in a field of 8 is stored as 0xFF. Zero bits are
// written too, so a field can be overwritten. A field that does not fit is skipped whole.
void PutBits(const Codec &c, int pos, int width, u32 value) {
    if (!InBuffer(pos, width)) return;
    for (int k = 0; k < width; k++) {
        int n = pos + k;
        u8 mask = static_cast<u8>(1u << (n % 8));
        if ((value >> k) & 1)
            c.bits[n / 8] |= mask;
        else
            c.bits[n / 8] &= static_cast<u8>(~mask);
    }
}

int GetBit(const Codec &c, int pos) {
    if (!InBuffer(pos, 1)) return 0;
    return (c.bits[pos / 8] >> (pos % 8)) & 1;
}

// Reads in the order PutBits writes, lowest bit first. A field that does not fit the buffer gives
// 0, which a caller cannot tell from a stored 0.
u32 GetBits(const Codec &c, int pos, int width) {
    if (!InBuffer(pos, width)) return 0;
    u32 v = 0;
    for (int k = 0; k < width; k++) v |= static_cast<u32>(GetBit(c, pos + k)) << k;
    return v;
}

// Both ends are included. The longest range the layouts use is bits 0 to 195, so the count is at
// most 196 and fits an 8-bit check field.
u32 CountBits(const Codec &c, int first, int last) {
    u32 n = 0;
    for (int i = first; i <= last; i++) n += GetBit(c, i);
    return n;
}

void MtSeed(const Codec &c, u32 seed) {
    // Index 1 makes word 0 of the state go unused: the first output comes from word 1. Encoder and
    // decoder share this start, and passwords already written down depend on it.
    Rand_MtInit(c.mt, seed);
    *c.mtIndex = 1;
}

void MtSeedByArray(const Codec &c, const s32 *key, int len) {
    Rand_MtInitByArray(c.mt, key, len);
    *c.mtIndex = 1;
}

u32 MtNext(const Codec &c) {
    // Differs from the console: an index past the state wraps to its start instead of reading
    // beyond it (the codecs themselves use words 1 to 22 only).
    if (*c.mtIndex < 0 || *c.mtIndex >= kPassMtWords) *c.mtIndex = 0;
    // Tempers the stored word and steps on. The state is not regenerated here, so after a wrap the
    // same words come round again.
    return Rand_MtTemper(c.mt[(*c.mtIndex)++]);
}

void SeedScrambler(const Codec &c, u32 seed) {
    s32 key[4];
    // Multiplying as u32 makes overflow wrap modulo 2^32 instead of being undefined. For the
    // current format a seed of 2 gives the key 6, 10, 14, 22.
    for (int i = 0; i < 4; i++) key[i] = static_cast<s32>(seed * static_cast<u32>(c.keyMul[i]));
    MtSeedByArray(c, key, 4);
}

// XORs bytes first..last with the low bytes of successive generator outputs; its own inverse.
void Scramble(const Codec &c, int first, int last) {
    // Each byte consumes one generator output, so undoing it needs the same seeding and the same
    // first byte, with no other draw in between.
    for (int b = first; b <= last; b++) c.bits[b] ^= static_cast<u8>(MtNext(c));
}

// Bytes [dst, dst + n) = bytes [dst - n, dst) XOR bytes [dst - 2n, dst - n).
void BuildXor(const Codec &c, int dst, int n) {
    // Needs dst >= 2n. With dst 16 and n 8, byte 16 becomes byte 8 XOR byte 0, and byte 23 becomes
    // byte 15 XOR byte 7. The sources all lie below dst, so the loop does not read what it has
    // just written.
    for (int k = dst; k < dst + n; k++) c.bits[k] = c.bits[k - n] ^ c.bits[k - 2 * n];
}
bool XorOk(const Codec &c, int dst, int n) {
    for (int k = dst; k < dst + n; k++)
        if (c.bits[k] != (c.bits[k - n] ^ c.bits[k - 2 * n])) return false;
    return true;
}

// Each character takes 6 bits, the lowest bit first. The clamp keeps the reads inside the bit
// buffer, and a terminating null follows the last character.
void BitsToText(const Codec &c, int chars) {
    if (chars < 0) chars = 0;
    if (chars > kBufferBits / kCharBits) chars = kBufferBits / kCharBits;
    for (int i = 0; i < chars; i++) c.text[i] = c.alphabet[GetBits(c, i * kCharBits, kCharBits)];
    c.text[chars] = 0;
}

// Returns the number of bits filled, 6 per accepted character. Text beyond the last whole
// character the buffer can hold is ignored.
int TextToBits(const Codec &c, const char *text) {
    int pos = 0;
    if (!text) return 0;
    for (; *text && pos + kCharBits <= kBufferBits; text++) {
        int v = c.reverse->index[static_cast<u8>(*text)];
        if (v < 0) continue;  // not in the alphabet: takes no bits
        PutBits(c, pos, kCharBits, static_cast<u32>(v));
        pos += kCharBits;
    }
    return pos;
}

bool HasLength(const char *text, int n) {
    // Looking at one character more than n tells a longer text from an exact one without walking
    // all of it. Characters outside the alphabet count towards the length here, though TextToBits
    // then skips them.
    return text && strnlen(text, static_cast<size_t>(n) + 1) == static_cast<size_t>(n);
}

// One platform draw (0..0x7FFFFFFF) for the test-data generators.
s32 Draw() { return static_cast<s32>(Port_Rand()); }

// A new seed: the first platform draw in the high half, the second's low 16 bits below.
u32 NewSeed() {
    // Two statements fix the order of the draws, which a single expression would leave open. Draws
    // of 0x12345678 and 0x0ABCDEF0 give the seed 0x5678DEF0.
    u32 hi = Port_Rand();
    u32 lo = Port_Rand();
    return (hi << 16) | (lo & 0xFFFF);
}

// Bits from the text, the seed, and the scramble undone. The buffer is cleared first.
void Unpack(const Codec &c, const char *text, int lastScrambled) {
    ClearBits(c);
    TextToBits(c, text);
    // Works because bytes 0 to 3, which hold the seed, are left out of the scramble. The generator
    // must be seeded right before Scramble so that both directions use the same outputs.
    SeedScrambler(c, GetBits(c, 0, 32));
    Scramble(c, 4, lastScrambled);
}

const char kNoDebug[] = "No Debug\n";
}  // namespace

// Process lifetime, one set per format; every encode and decode of a format overwrites its set.
u8 gChrPassBits[kPassBitBytes];
u32 gChrPassMtState[kPassMtWords];
s32 gChrPassMtIndex;
char gChrPassText[kPassTextSize];
u8 gOldPassBits[kPassBitBytes];
u32 gOldPassMtState[kPassMtWords];
s32 gOldPassMtIndex;
char gOldPassText[kPassTextSize];

namespace {
// Bind each format's globals to its alphabet, reverse table and key multipliers. Every helper
// above works on whichever set it is handed.
const Codec kChr = {gChrPassBits, gChrPassMtState, &gChrPassMtIndex, gChrPassText,
                    kChrAlphabet, &kChrReverse,   kChrKeyMul};
const Codec kOld = {gOldPassBits, gOldPassMtState, &gOldPassMtIndex, gOldPassText,
                    kOldAlphabet, &kOldReverse,   kOldKeyMul};

// Layouts: bit positions of the fields and the checks.
namespace chr {
// The eight items fill bits 40 to 111, so kExtra starts at 112. Bits 117 and 118 are spare and
// stay 0, but they are still counted by the first check.
constexpr int kCharId = 32, kItems = 40, kItemBits = 9, kExtra = 112, kUnk28 = 116;
// Bytes 16 to 23 hold the XOR of bytes 0 to 7 and 8 to 15. The second check ends at bit 203, so 34
// characters of 6 bits reach the last field.
constexpr int kCheckA = 119, kCheckALast = 118, kXorAt = 16, kXorLen = 8;
constexpr int kCheckB = 196, kCheckBLast = 195, kLastByte = 25;
}  // namespace chr
namespace oldc {
// Seven items of 10 bits fill bits 40 to 109, and the small fields follow without a gap up to the
// check at 119.
constexpr int kCharId = 32, kItems = 40, kItemBits = 10;
constexpr int kUnk20 = 110, kUnk24 = 113, kUnk28 = 114, kUnk2C = 118;
constexpr int kCheckA = 119, kCheckALast = 118, kXorAt = 16, kXorLen = 8, kLastByte = 23;
}  // namespace oldc
namespace shortc {
// The fields end at bit 67 and the check at bit 75, inside bytes 0 to 9. Bytes 10 to 14 are the
// XOR of bytes 0 to 4 and 5 to 9.
constexpr int kCharId = 32, kAmount = 40, kAmountBits = 20, kUnk0C = 60, kUnk10 = 62;
constexpr int kUnk14 = 63, kUnk18 = 67, kCheckA = 68, kCheckALast = 67;
constexpr int kXorAt = 10, kXorLen = 5, kLastByte = 14;
}  // namespace shortc
}  // namespace

// Current character password.

int ChrPass_Encode(const ChrPassData *in) {
    using namespace chr;
    // Seeds the generator, lays out the fields, adds the checks, scrambles, then turns the bits
    // into text. The text stays in the format's shared buffer, where ChrPass_GetText finds it
    // until the next encode.
    u32 seed = NewSeed();
    SeedScrambler(kChr, seed);
    ClearBits(kChr);
    PutBits(kChr, 0, 32, seed);
    PutBits(kChr, kCharId, 8, static_cast<u32>(in->charId));
    for (int n = 0; n < 8; n++) PutBits(kChr, kItems + kItemBits * n, kItemBits, static_cast<u32>(in->item[n]));
    PutBits(kChr, kExtra, 4, static_cast<u32>(in->extraSlots));
    PutBits(kChr, kUnk28, 1, static_cast<u32>(in->unk28));
    // The order is fixed. The first count must be in place before BuildXor, since it lies in bytes
    // 14 and 15, which the XOR covers. The second count includes the XOR bytes, so it comes after
    // them, and the scramble must come last.
    PutBits(kChr, kCheckA, 8, CountBits(kChr, 0, kCheckALast));
    BuildXor(kChr, kXorAt, kXorLen);
    PutBits(kChr, kCheckB, 8, CountBits(kChr, 0, kCheckBLast));
    Scramble(kChr, 4, kLastByte);
    BitsToText(kChr, kChrPassChars);
    return 1;
}

const char *ChrPass_GetText() { return gChrPassText; }

// Returns 1 with *out filled, or 0 with *out untouched, because the fields are copied out after
// all the checks have passed. The bit buffer and generator state are overwritten as soon as the
// length is right.
int ChrPass_Decode(ChrPassData *out, const char *text) {
    using namespace chr;
    if (!HasLength(text, kChrPassChars)) return 0;
    Unpack(kChr, text, kLastByte);
    if (GetBits(kChr, kCheckA, 8) != CountBits(kChr, 0, kCheckALast)) return 0;
    if (GetBits(kChr, kCheckB, 8) != CountBits(kChr, 0, kCheckBLast)) return 0;
    if (!XorOk(kChr, kXorAt, kXorLen)) return 0;
    out->charId = static_cast<s32>(GetBits(kChr, kCharId, 8));
    for (int n = 0; n < 8; n++) out->item[n] = static_cast<s32>(GetBits(kChr, kItems + kItemBits * n, kItemBits));
    out->extraSlots = static_cast<s32>(GetBits(kChr, kExtra, 4));
    out->unk28 = static_cast<s32>(GetBits(kChr, kUnk28, 1));
    return 1;
}

// Draws values that fit their fields: charId 0 to 128 in 8 bits, items 0 to 199 in 9 bits. unk28
// keeps what the caller had in it, so it must be set before encoding.
void ChrPass_Random(ChrPassData *out) {
    out->charId = Draw() % 129;
    for (s32 &item : out->item) item = Draw() % 200;
    out->extraSlots = Draw() % 16;
}

const char *ChrPass_GetDebugText() { return kNoDebug; }
void ChrPass_Nop() {}
void ChrPass_Nop2() {}

// These calls act on the same buffers and generator state as encode and decode. An encode or
// decode in between discards whatever was built up by hand.
void ChrPass_MtSeed(u32 seed) { MtSeed(kChr, seed); }
void ChrPass_MtSeedByArray(const s32 *key, int len) { MtSeedByArray(kChr, key, len); }
u32 ChrPass_MtNext() { return MtNext(kChr); }
void ChrPass_ClearBits() { ClearBits(kChr); }
void ChrPass_PutBits(int pos, int width, u32 value) { PutBits(kChr, pos, width, value); }
int ChrPass_GetBit(int pos) { return GetBit(kChr, pos); }
u32 ChrPass_GetBits(int pos, int width) { return GetBits(kChr, pos, width); }
void ChrPass_BitsToText(int chars) { BitsToText(kChr, chars); }
int ChrPass_TextToBits(const char *text) { return TextToBits(kChr, text); }

// Old formats. Differs from the console: both decoders clear the bit buffer first, so a text
// with characters outside the alphabet never picks up bits left by an earlier call.

int OldPass_EncodeChar(const OldPassChar *in) {
    using namespace oldc;
    u32 seed = NewSeed();
    SeedScrambler(kOld, seed);
    ClearBits(kOld);
    PutBits(kOld, 0, 32, seed);
    PutBits(kOld, kCharId, 8, static_cast<u32>(in->charId));
    for (int n = 0; n < 7; n++) PutBits(kOld, kItems + kItemBits * n, kItemBits, static_cast<u32>(in->item[n]));
    PutBits(kOld, kUnk20, 3, static_cast<u32>(in->unk20));
    PutBits(kOld, kUnk24, 1, static_cast<u32>(in->unk24));
    PutBits(kOld, kUnk28, 4, static_cast<u32>(in->unk28));
    PutBits(kOld, kUnk2C, 1, static_cast<u32>(in->unk2C));
    // Same order as in the current format: the count lies in the bytes that BuildXor reads, and
    // the scramble covers both. This layout has no second count.
    PutBits(kOld, kCheckA, 8, CountBits(kOld, 0, kCheckALast));
    BuildXor(kOld, kXorAt, kXorLen);
    Scramble(kOld, 4, kLastByte);
    BitsToText(kOld, kOldPassCharChars);
    return 1;
}

// A refusal returns 0 and leaves *out as it was, since the fields are read after the count and the
// XOR have both matched.
int OldPass_DecodeChar(OldPassChar *out, const char *text) {
    using namespace oldc;
    if (!HasLength(text, kOldPassCharChars)) return 0;
    Unpack(kOld, text, kLastByte);
    if (GetBits(kOld, kCheckA, 8) != CountBits(kOld, 0, kCheckALast)) return 0;
    if (!XorOk(kOld, kXorAt, kXorLen)) return 0;
    out->charId = static_cast<s32>(GetBits(kOld, kCharId, 8));
    for (int n = 0; n < 7; n++) out->item[n] = static_cast<s32>(GetBits(kOld, kItems + kItemBits * n, kItemBits));
    out->unk20 = static_cast<s32>(GetBits(kOld, kUnk20, 3));
    out->unk24 = static_cast<s32>(GetBits(kOld, kUnk24, 1));
    out->unk28 = static_cast<s32>(GetBits(kOld, kUnk28, 4));
    out->unk2C = static_cast<s32>(GetBits(kOld, kUnk2C, 1));
    return 1;
}

int OldPass_EncodeShort(OldPassShort *in) {
    using namespace shortc;
    u32 seed = NewSeed();
    SeedScrambler(kOld, seed);
    ClearBits(kOld);
    PutBits(kOld, 0, 32, seed);
    PutBits(kOld, kCharId, 8, static_cast<u32>(in->charId));
    // The clamp is written back, so the caller's record changes too.
    if (in->amount > kOldPassShortAmountMax) in->amount = kOldPassShortAmountMax;
    // Amounts are kept in hundreds, so the last two digits are lost: 12345 is stored as 123 and
    // decodes as 12300.
    PutBits(kOld, kAmount, kAmountBits, static_cast<u32>(in->amount / 100));
    PutBits(kOld, kUnk0C, 2, static_cast<u32>(in->unk0C));
    PutBits(kOld, kUnk10, 1, static_cast<u32>(in->unk10));
    PutBits(kOld, kUnk14, 4, static_cast<u32>(in->unk14));
    PutBits(kOld, kUnk18, 1, static_cast<u32>(in->unk18));
    PutBits(kOld, kCheckA, 8, CountBits(kOld, 0, kCheckALast));
    BuildXor(kOld, kXorAt, kXorLen);
    Scramble(kOld, 4, kLastByte);
    BitsToText(kOld, kOldPassShortChars);
    return 1;
}

int OldPass_DecodeShort(OldPassShort *out, const char *text) {
    using namespace shortc;
    if (!HasLength(text, kOldPassShortChars)) return 0;
    Unpack(kOld, text, kLastByte);
    if (GetBits(kOld, kCheckA, 8) != CountBits(kOld, 0, kCheckALast)) return 0;
    if (!XorOk(kOld, kXorAt, kXorLen)) return 0;
    out->charId = static_cast<s32>(GetBits(kOld, kCharId, 8));
    // The password has no field for unk04, so whatever the encoder was given comes back as 0.
    out->unk04 = 0;
    // The largest 20-bit value, 1048575, gives 104857500, which fits an s32.
    out->amount = static_cast<s32>(GetBits(kOld, kAmount, kAmountBits) * 100);
    out->unk0C = static_cast<s32>(GetBits(kOld, kUnk0C, 2));
    out->unk10 = static_cast<s32>(GetBits(kOld, kUnk10, 1));
    out->unk14 = static_cast<s32>(GetBits(kOld, kUnk14, 4));
    out->unk18 = static_cast<s32>(GetBits(kOld, kUnk18, 1));
    return 1;
}

const char *OldPass_GetText() { return gOldPassText; }

// Items run from 0 to 565, which needs this format's 10-bit fields. unk2C is not drawn and keeps
// the caller's value. The order of the draws decides which value each field gets for a given
// generator state.
void OldPass_RandomChar(OldPassChar *out) {
    out->charId = Draw() % 129;
    for (s32 &item : out->item) item = Draw() % 566;
    out->unk20 = Draw() % 3;
    out->unk28 = Draw() % 7;
    out->unk24 = Draw() % 2;
}

// The largest amount is 1048574 * 100 = 104857400. unk18 is not drawn and keeps the caller's
// value.
void OldPass_RandomShort(OldPassShort *out) {
    out->charId = Draw() % 129;
    out->unk04 = Draw() % 129;
    out->unk0C = Draw() % 3;
    out->amount = (Draw() % 0xFFFFF) * 100;
    out->unk14 = Draw() % 7;
    out->unk10 = Draw() % 2;
}

const char *OldPass_GetDebugTextA() { return kNoDebug; }
const char *OldPass_GetDebugTextB() { return kNoDebug; }
void OldPass_Nop() {}

void OldPass_MtSeed(u32 seed) { MtSeed(kOld, seed); }
void OldPass_MtSeedByArray(const s32 *key, int len) { MtSeedByArray(kOld, key, len); }
u32 OldPass_MtNext() { return MtNext(kOld); }
void OldPass_ClearBits() { ClearBits(kOld); }
void OldPass_PutBits(int pos, int width, u32 value) { PutBits(kOld, pos, width, value); }
int OldPass_GetBit(int pos) { return GetBit(kOld, pos); }
u32 OldPass_GetBits(int pos, int width) { return GetBits(kOld, pos, width); }
void OldPass_BitsToText(int chars) { BitsToText(kOld, chars); }
int OldPass_TextToBits(const char *text) { return TextToBits(kOld, text); }
