// Typed passwords and the codecs' bit steps. The first byte picks the case:
//   0: the rest is a typed text for all three decoders; what one accepts encodes to a text that
//      decodes back to the same record.
//   1: the rest fills a record and a platform seed; its password decodes back, and decoding
//      that record's password again gives the same record.
//   2: the rest is (position, width) pairs for the bit steps of both formats, which must stay
//      inside their buffers.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/core/platform_random.h"
#include "sys/password.h"

namespace {
template <class Record>
Record FromBytes(const u8 *data, size_t size) {
    Record r;
    memset(&r, 0, sizeof r);
    memcpy(&r, data, size < sizeof r ? size : sizeof r);
    return r;
}

template <class Record>
bool Same(const Record &a, const Record &b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// Encodes `in` (with a seed from `seed`), decodes the text, and returns the decoded record.
template <class Record, class Encode, class Decode>
Record RoundTrip(Record in, u32 seed, Encode encode, Decode decode, const char *(*text)(), const char *what) {
    Port_Srand(seed);
    FUZZ_CHECK(encode(&in) == 1, "%s: the encoder refused", what);
    std::string t = text();
    Record out;
    memset(&out, 0x5A, sizeof out);
    FUZZ_CHECK(decode(&out, t.c_str()) == 1, "%s: the encoder's text %s does not decode", what, t.c_str());
    return out;
}

template <class Record, class Encode, class Decode>
void CheckStable(const Record &decoded, u32 seed, Encode encode, Decode decode, const char *(*text)(),
                 const char *what) {
    Record again = RoundTrip(decoded, seed, encode, decode, text, what);
    FUZZ_CHECK(Same(again, decoded), "%s: a decoded record does not survive another round trip", what);
}

int EncChr(ChrPassData *r) { return ChrPass_Encode(r); }
int DecChr(ChrPassData *r, const char *t) { return ChrPass_Decode(r, t); }
int EncOldChar(OldPassChar *r) { return OldPass_EncodeChar(r); }
int DecOldChar(OldPassChar *r, const char *t) { return OldPass_DecodeChar(r, t); }
int EncOldShort(OldPassShort *r) { return OldPass_EncodeShort(r); }
int DecOldShort(OldPassShort *r, const char *t) { return OldPass_DecodeShort(r, t); }

void Typed(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // as typed: up to the first zero byte
    ChrPassData chr;
    if (ChrPass_Decode(&chr, text.c_str())) CheckStable(chr, 1, EncChr, DecChr, ChrPass_GetText, "current");
    OldPassChar oc;
    if (OldPass_DecodeChar(&oc, text.c_str()))
        CheckStable(oc, 2, EncOldChar, DecOldChar, OldPass_GetText, "old character");
    OldPassShort os;
    if (OldPass_DecodeShort(&os, text.c_str()))
        CheckStable(os, 3, EncOldShort, DecOldShort, OldPass_GetText, "old short");
}

void Records(const u8 *data, size_t size) {
    u32 seed = 0;
    memcpy(&seed, data, size < 4 ? size : 4);
    data += size < 4 ? size : 4;
    size -= size < 4 ? size : 4;
    ChrPassData chr = RoundTrip(FromBytes<ChrPassData>(data, size), seed, EncChr, DecChr, ChrPass_GetText, "current");
    CheckStable(chr, seed + 1, EncChr, DecChr, ChrPass_GetText, "current");
    OldPassChar oc = RoundTrip(FromBytes<OldPassChar>(data, size), seed, EncOldChar, DecOldChar, OldPass_GetText,
                               "old character");
    CheckStable(oc, seed + 1, EncOldChar, DecOldChar, OldPass_GetText, "old character");
    OldPassShort os = RoundTrip(FromBytes<OldPassShort>(data, size), seed, EncOldShort, DecOldShort,
                                OldPass_GetText, "old short");
    // The short form keeps the amount in hundreds: its decoded record encodes to itself.
    CheckStable(os, seed + 1, EncOldShort, DecOldShort, OldPass_GetText, "old short");
}

void BitSteps(const u8 *data, size_t size) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
        int pos, width;
        memcpy(&pos, data + at, 4);
        memcpy(&width, data + at + 4, 4);
        bool inside = width >= 0 && width <= 32 && pos >= 0 && static_cast<long long>(pos) + width <= kPassBitBytes * 8;
        ChrPass_PutBits(pos, width, 0xFFFFFFFFu);
        OldPass_PutBits(pos, width, 0xA5A5A5A5u);
        u32 a = ChrPass_GetBits(pos, width), b = OldPass_GetBits(pos, width);
        FUZZ_CHECK(inside || (a == 0 && b == 0), "a field outside the buffer (%d, %d) reads as bits", pos, width);
        if (inside && width > 0) {
            u32 mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
            FUZZ_CHECK(a == mask && b == (0xA5A5A5A5u & mask), "a field (%d, %d) reads back changed", pos, width);
        }
        ChrPass_GetBit(pos);
        OldPass_GetBit(pos);
    }
    ChrPass_ClearBits();
    OldPass_ClearBits();
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
    case 0: Typed(data + 1, size - 1); break;
    case 1: Records(data + 1, size - 1); break;
    default: BitSteps(data + 1, size - 1); break;
    }
    return 0;
}
