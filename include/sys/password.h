// Password codecs of the data center: a fighter record to a typed password and back.
// Current format (ChrPass_, 34 characters) and the old formats (OldPass_: a 32-character
// character password and a 20-character short password). Each password carries its own seed in
// clear; the rest is scrambled with a Mersenne-twister stream seeded from it and guarded by bit
// counts and XOR bytes.
#pragma once
#include "port/core/types.h"

struct ChrPassData {
    s32 charId;
    s32 item[8];
    s32 extraSlots;
    s32 unk28;
};
static_assert(sizeof(ChrPassData) == 44);

struct OldPassChar {
    s32 charId;
    s32 item[7];
    s32 unk20;
    s32 unk24;
    s32 unk28;
    s32 unk2C;
};
static_assert(sizeof(OldPassChar) == 48);

struct OldPassShort {
    s32 charId;
    s32 unk04;  // not stored: decodes as 0
    s32 amount;
    s32 unk0C;
    s32 unk10;
    s32 unk14;
    s32 unk18;
};
static_assert(sizeof(OldPassShort) == 28);

enum : int {
    kPassBitBytes = 32,
    kPassTextSize = 48,
    kPassMtWords = 624,
    kChrPassChars = 34,
    kOldPassCharChars = 32,
    kOldPassShortChars = 20,
    kOldPassShortAmountMax = 104857500,
};

// Working state, one set per format; kept between calls (an encode's text stays until the next
// encode of that format).
extern u8 gChrPassBits[kPassBitBytes];
extern u32 gChrPassMtState[kPassMtWords];
extern s32 gChrPassMtIndex;
extern char gChrPassText[kPassTextSize];
extern u8 gOldPassBits[kPassBitBytes];
extern u32 gOldPassMtState[kPassMtWords];
extern s32 gOldPassMtIndex;
extern char gOldPassText[kPassTextSize];

// Current format. Encoders return 1 and leave the text in the format's text buffer; decoders
// return 1 and fill `out` for a valid text, else 0 with `out` untouched.
int ChrPass_Encode(const ChrPassData *in);
const char *ChrPass_GetText();
int ChrPass_Decode(ChrPassData *out, const char *text);
void ChrPass_Random(ChrPassData *out);
const char *ChrPass_GetDebugText();
void ChrPass_Nop();
void ChrPass_Nop2();

// Old formats.
int OldPass_DecodeChar(OldPassChar *out, const char *text);
int OldPass_EncodeChar(const OldPassChar *in);
int OldPass_DecodeShort(OldPassShort *out, const char *text);
// Limits `amount` to kOldPassShortAmountMax and writes the limited value back.
int OldPass_EncodeShort(OldPassShort *in);
const char *OldPass_GetText();
void OldPass_RandomChar(OldPassChar *out);
void OldPass_RandomShort(OldPassShort *out);
const char *OldPass_GetDebugTextA();
const char *OldPass_GetDebugTextB();
void OldPass_Nop();

// The steps of the codecs, each on its format's state. MtSeed: MT19937's one-word
// initialisation; MtSeedByArray: its array initialisation; MtNext: tempers the next state word
// (no regeneration). Bit positions count from bit 0 of byte 0.
void ChrPass_MtSeed(u32 seed);
void ChrPass_MtSeedByArray(const s32 *key, int len);
u32 ChrPass_MtNext();
void ChrPass_ClearBits();
void ChrPass_PutBits(int pos, int width, u32 value);
int ChrPass_GetBit(int pos);
u32 ChrPass_GetBits(int pos, int width);
// Writes `chars` characters (6 bits each from bit 0) and a terminator into the text buffer.
void ChrPass_BitsToText(int chars);
// Converts the text's characters to bits from bit 0; a character outside the alphabet is
// skipped. Returns the number of bits written.
int ChrPass_TextToBits(const char *text);

void OldPass_MtSeed(u32 seed);
void OldPass_MtSeedByArray(const s32 *key, int len);
u32 OldPass_MtNext();
void OldPass_ClearBits();
void OldPass_PutBits(int pos, int width, u32 value);
int OldPass_GetBit(int pos);
u32 OldPass_GetBits(int pos, int width);
void OldPass_BitsToText(int chars);
int OldPass_TextToBits(const char *text);
