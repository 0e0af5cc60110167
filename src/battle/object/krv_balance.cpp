// Balance overrides: edited parameter copies, donor motions and rewritten command lists, made
// once per character while its tables are bound.
#include "battle/object/krv_balance.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/menutext/game_profile.h"
#include "sys/heap.h"

namespace {
struct MoveRow {
    u8 chara;
    KrvBalanceMoveEdits e;
};
// Donor fields hold the character number plus one, so 0 can mean no edit: a skillDonor of 201
// takes from character 200. Characters without a row get no edits from this table.
const MoveRow kMoves[] = {
    {6, {0, 0, 0, 0, 0, 0, {0, 0, 0, 2}}},     {21, {0, 0, 0, 0, 0, 8, {0, 0, 0, 0}}},
    {34, {33, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},   {35, {0, 0, 0, 0, 0, 10, {0, 0, 0, 0}}},
    {39, {0, 0, 0, 0, 0, 6, {0, 0, 0, 0}}},    {40, {0, 0, 0, 0, 0, 6, {0, 0, 0, 0}}},
    {46, {0, 0, 45, 0, 0, 0, {0, 0, 0, 0}}},   {47, {0, 0, 46, 0, 0, 0, {0, 0, 0, 0}}},
    {68, {33, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},   {69, {0, 0, 0, 191, 0, 1, {0, 0, 0, 0}}},
    {70, {33, 95, 0, 0, 0, 0, {0, 0, 0, 0}}},  {71, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {72, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},    {73, {33, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {75, {135, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},  {77, {33, 0, 30, 0, 0, 0, {0, 0, 0, 0}}},
    {80, {0, 0, 195, 0, 0, 0, {0, 0, 0, 0}}},  {87, {0, 0, 195, 0, 0, 0, {0, 0, 0, 0}}},
    {99, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},    {125, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {127, {0, 0, 0, 0, 0, 1, {0, 0, 0, 1}}},   {134, {33, 0, 0, 0, 0, 0, {0, 4, 0, 0}}},
    {136, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},   {138, {135, 0, 0, 118, 0, 0, {0, 0, 0, 0}}},
    {142, {0, 0, 0, 0, 0, 0, {0, 0, 0, 6}}},   {149, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {150, {98, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},  {154, {191, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},
    {158, {0, 0, 0, 0, 0, 0, {4, 0, 0, 0}}},   {159, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {160, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},   {166, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {183, {0, 0, 0, 191, 0, 0, {0, 0, 0, 0}}}, {189, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
    {199, {191, 0, 0, 0, 0, 0, {0, 0, 0, 0}}}, {208, {33, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},
    {210, {33, 0, 0, 0, 0, 0, {0, 0, 0, 6}}},  {215, {0, 0, 195, 0, 0, 0, {0, 0, 0, 0}}},
    {225, {0, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},   {226, {0, 37, 0, 0, 1, 1, {0, 0, 0, 0}}},
    {228, {0, 0, 0, 0, 0, 0, {1, 3, 4, 6}}},
};

// Speed tiers: the characters that hold each tier's movement values, and the tiers' key values.
const u8 kTierChara[7] = {170, 190, 106, 39, 16, 91, 7};
// Compared with the float at offset 9472 of a parameter block; entry t pairs with kTierChara[t].
const int kTierKey[7] = {18, 27, 38, 47, 55, 65, 74};

// Object system lifetime (first use to Krv_FreeCharaPacks): the cached copies by character.
GAddr sBalanceTables[kKrvCharaCount];
GAddr sBalanceText[kKrvCharaCount];

u8 *P(GAddr a) { return Port_Ptr<u8>(a); }
// Goes through memcpy so that the address needs no alignment.
u32 Rd32(GAddr a) {
    u32 v;
    memcpy(&v, P(a), 4);
    return v;
}
void Wr32(GAddr a, u32 v) { memcpy(P(a), &v, 4); }
// Reinterprets the stored bits as a float; no numeric conversion takes place.
f32 RdF(GAddr a) { return f32::fromBits(Rd32(a)); }
void WrF(GAddr a, f32 v) { Wr32(a, v.bits); }
// Source and destination use the same offset, since both are parameter blocks of the same layout.
void Copy(GAddr dst, GAddr src, u32 off, u32 n) { memmove(P(dst) + off, P(src) + off, n); }

// Process lifetime: the rule set tests force, -1 none.
int sOnlineForTest = -1;
int Online() { return sOnlineForTest >= 0 ? sOnlineForTest : KrvBalance_UsesOnlineRules() ? 1 : 0; }

// The whole parameter block of a character (pack 0, entry 1), 0 without one.
GAddr Block(int chara) {
    u32 size = 0, len = 0;
    GAddr p0 = KrvPack_Get(chara, 0, &size);
    GAddr b = BtlPkg_Entry(p0, size, 1, &len);
    // The length check lets the rest of the code use fixed offsets into the block without testing
    // them again.
    return b && len >= kBtlParamBytes ? b : 0;
}

// Motion k of a donor's first animation package, checked as the binding checks its own.
GAddr DonorMotion(int donor, int k) {
    u32 size = 0, len = 0;
    GAddr pkg = KrvPack_Get(donor, 3, &size);
    GAddr e = BtlPkg_Entry(pkg, size, k, &len);
    // The word at offset 4 must fit behind the first 8 bytes: an entry of 100 bytes may state at
    // most 92. Testing len < 8 first keeps the unsigned subtraction from wrapping.
    if (e && (len < 8 || Rd32(e + 4) > len - 8)) return 0;
    return e;
}

// ---- Command list text ----

// A UTF-16 text of n characters (its byte-order mark at 0).
struct Text {
    // Points into the pack's memory and owns nothing; n counts 16-bit units, not bytes.
    const u16 *c;
    u32 n;
};
Text TextOf(GAddr buf, u32 bytes) {
    Text t{Port_Ptr<const u16>(buf), bytes / 2};
    // The text ends at its 0.
    for (u32 i = 0; i < t.n; i++)
        if (t.c[i] == 0) {
            t.n = i;
            break;
        }
    return t;
}
// Texts without the mark are treated as having no rows. It also rejects the empty text CmdList
// returns for a missing pack, so scans can start at 1.
bool HasMark(const Text &t) { return t.n > 0 && t.c[0] == 0xFEFF; }

struct Line {
    // Position and length in 16-bit units, without the line break.
    u32 at, len;
};
// The next line from position i (after the mark); false at the end.
bool NextLine(const Text &t, u32 &i, Line *l) {
    if (i >= t.n) return false;
    u32 s = i;
    while (i < t.n && t.c[i] != 10 && t.c[i] != 13) i++;
    *l = Line{s, i - s};
    // A CR LF pair counts as one break; without this step it would yield an extra empty line.
    if (i < t.n && t.c[i] == 13 && i + 1 < t.n && t.c[i + 1] == 10) i++;
    if (i < t.n) i++;
    return true;
}
// A command row has '!' first and '*' third. Its first six units are a prefix and the name
// follows, so the length test also protects the subtraction in NameIs.
bool IsRow(const Text &t, const Line &l) { return l.len > 5 && t.c[l.at] == '!' && t.c[l.at + 2] == '*'; }
// The third unit tells the kind of line: '*' a command row, '%' a detail line. Shorter lines give
// 0.
u16 Third(const Text &t, const Line &l) { return l.len > 2 ? t.c[l.at + 2] : 0; }

Text CmdList(int chara) {
    u32 size = 0;
    GAddr b = chara >= 0 && chara < kKrvCharaCount ? KrvPack_Get(chara, 1, &size) : 0;
    return b ? TextOf(b, size) : Text{nullptr, 0};
}

// Command row `row` of a text, as a line.
bool FindRow(const Text &t, int row, Line *out) {
    if (!HasMark(t)) return false;
    u32 i = 1;
    Line l;
    // k advances on command rows alone, so the row number does not count detail lines or headings.
    for (int k = 0; NextLine(t, i, &l);)
        if (IsRow(t, l) && k++ == row) return *out = l, true;
    return false;
}

// A bounded writer: once p reaches end, further units are dropped, so callers can write first and
// look at p afterwards.
struct Out {
    u16 *p, *end;
    bool Put(u16 c) {
        if (p >= end) return false;
        *p++ = c;
        return true;
    }
    void Put(const u16 *s, u32 n) {
        for (u32 i = 0; i < n; i++) Put(s[i]);
    }
};

bool NameIs(const Text &t, const Line &l, const u16 *name) {
    // An empty name matches nothing; otherwise it would match any row that is just the six-unit
    // prefix.
    if (!name || !name[0]) return false;
    u32 n = 0;
    while (name[n]) n++;
    return l.len - 6 == n && memcmp(t.c + l.at + 6, name, 2 * n) == 0;
}

// The label row of command row i under the edits, or none (the own row is used).
bool LabelRow(int chara, int i, const KrvBalanceMoveEdits &e, Text *dt, Line *dl) {
    // Row 0 follows skillDonor, row superSlot + 2 follows superDonor, and rows 5 to 8 follow
    // combo[0] to combo[3]. A combo may take a different row of its donor, hence the separate row
    // variable.
    int donor = -1, row = i;
    if (i == 0 && e.skillDonor > 0) donor = e.skillDonor - 1;
    else if (e.superDonor > 0 && i == e.superSlot + 2) donor = e.superDonor - 1;
    else if (i >= 5 && i <= 8 && e.combo[i - 5]) {
        // Indexed by the combo value, giving donor character and row: 3 takes row 8 of character
        // 31. A donor of -1 keeps the character's own label.
        static const int kCombo[7][2] = {{-1, 0}, {3, 5}, {3, 6}, {31, 8}, {54, 5}, {-1, 0}, {36, 6}};
        int v = e.combo[i - 5];
        // Character 228 takes the same row number from character 227, whatever the combo value is.
        if (chara == 228) donor = 227;
        else if (v > 0 && v < 7 && kCombo[v][0] >= 0) donor = kCombo[v][0], row = kCombo[v][1];
    }
    if (donor < 0) return false;
    *dt = CmdList(donor);
    return FindRow(*dt, row, dl);
}

void PutDamage(Out &o, int value) {
    const char *prefix = Port_GetEnv(Sw::RodaRoot)   ? "!F%0Dano base: "
                         : Port_GameProfileEnglish() ? "!F%0Base damage: "
                                                     : "!F%0Da\xF1o base: ";
    // The cast to u8 matters for the byte F1: sign extension would turn it into a different UTF-16
    // unit instead of the accented letter.
    for (const char *s = prefix; *s; s++) o.Put(static_cast<u8>(*s));
    // Four digits with leading zeros, so 750 prints as 0750. Thousands above 9 are cut off by the
    // remainder.
    int digits[4] = {value / 1000 % 10, value / 100 % 10, value / 10 % 10, value % 10};
    for (int d : digits) o.Put(static_cast<u16>('0' + d));
    o.Put(10);
}

// Technique rows appended in online play: their Spanish and English names are those of the
// user's command lists and are not known to the program; until they are supplied nothing is
// appended.
const u16 kThrowEs[] = {0}, kThrowEn[] = {0}, kAttackEs[] = {0}, kAttackEn[] = {0};

// Builds the edited command list, or returns 0 when nothing applies so that the caller keeps the
// pack's text. Rows are copied one by one with donor labels, changed digits and damage lines put
// in, then the online rows are appended.
GAddr Rewrite(int c, const KrvBalanceMoveEdits &e, const KrvBalanceRule &r, GAddr block, int online) {
    Text t = CmdList(c);
    if (!HasMark(t)) return 0;
    bool extraAttack = online && (r.classFlags & 4) && block && !(P(block)[21] & 0x20);
    bool throwRow = online && (c == 18 || c == 19);
    bool combos = e.combo[0] || e.combo[1] || e.combo[2] || e.combo[3];
    // Damage figures count as a reason to rewrite in offline play alone, matching the test that
    // prints them below.
    if (!e.skillDonor && !e.superDonor && !e.step && !combos && !r.blast[0] && !r.blast[1] && !r.ki[0] && !r.ki[1] &&
        !extraAttack && !throwRow && (online || (!r.damage[0] && !r.damage[1])))
        return 0;
    // Cached per character, not per rule set: the text stays as first built until
    // Krv_FreeCharaPacks.
    if (sBalanceText[c]) return sBalanceText[c];
    if (t.n > 32770) return 0;
    // The extra 2048 bytes leave 1024 units for longer donor labels, damage lines and appended
    // rows.
    u32 bytes = 2 * t.n + 2048;
    GAddr buf = Port_Addr(Port_GameBigAlloc(static_cast<int>(bytes)));
    if (!buf) return 0;
    // The end lies one unit before the end of the buffer, so the closing 0 fits even when the
    // writer is full.
    Out o{Port_Ptr<u16>(buf), Port_Ptr<u16>(buf) + bytes / 2 - 1};
    o.Put(0xFEFF);
    u32 i = 1;
    Line l;
    int row = -1;
    bool dropping = false;
    while (NextLine(t, i, &l)) {
        if (!IsRow(t, l)) {
            // Detail lines after a borrowed label describe the replaced move, so they are left out
            // until the next command row.
            if (dropping && Third(t, l) == '%') continue;
            o.Put(t.c + l.at, l.len);
            o.Put(10);
            continue;
        }
        row++;
        Text dt;
        Line dl;
        bool donor = LabelRow(c, row, e, &dt, &dl);
        // The first three units stay the character's own; just what follows comes from the donor.
        o.Put(t.c + l.at, 3);
        if (donor) {
            o.Put(dt.c + dl.at + 3, dl.len - 3);
        } else {
            u16 *start = o.p;
            o.Put(t.c + l.at + 3, l.len - 3);
            // Rows 0 and 1 take the blast digits, rows 2 and 3 the ki digits.
            int blast = row < 2 ? r.blast[row] : 0, ki = row == 2 || row == 3 ? r.ki[row - 2] : 0;
            // start is unit 3 of the row, so this changes unit 5 and the ki line below unit 4. The
            // length tests skip a row that was cut short. The value has to be a single digit.
            if (blast && o.p - start > 2) start[2] = static_cast<u16>('0' + blast);
            if (ki && o.p - start > 1) start[1] = static_cast<u16>('0' + ki);
        }
        o.Put(10);
        // For character 150 the detail lines of row 2 are dropped although the label stays its
        // own.
        dropping = donor || (c == 150 && row == 2);
        if (!online && (row == 2 || row == 3) && r.damage[row - 2]) PutDamage(o, r.damage[row - 2]);
    }
    // Copied from character 3 with the up arrows turned down; the row below comes from character
    // 108 unchanged.
    if (throwRow) o.p = KrvBalance_AppendControl(o.p, o.end, 3, kThrowEs, kThrowEn, 1);
    if (extraAttack) o.p = KrvBalance_AppendControl(o.p, o.end, 108, kAttackEs, kAttackEn, 0);
    *o.p = 0;
    sBalanceText[c] = buf;
    return buf;
}

// ---- Parameter block copy ----

void SpeedEdit(GAddr copy, int s) {
    // The tier is measured from the copy and the step is clamped: tier 5 with a step of 3 gives 8,
    // held at 6. If the tier does not move, nothing is written.
    int t = KrvBalance_SpeedTier(copy), t2 = t + s;
    if (t2 < 0) t2 = 0;
    if (t2 > 6) t2 = 6;
    if (t2 == t) return;
    GAddr from = Block(kTierChara[t]), to = Block(kTierChara[t2]);
    if (!from || !to) return;
    for (u32 k = 0; k < 22; k++) {
        GAddr a = 9472 + 4 * k;
        // Adds the difference between the two tier characters, so the character keeps its own
        // offset from its tier. If they hold 38 and 47, a value of 40 becomes 49. Results below
        // zero are raised to zero.
        f32 v = RdF(copy + a) + (RdF(to + a) - RdF(from + a));
        WrF(copy + a, v < kZero ? kZero : v);
    }
    // These seven values shift the same way but are not held at zero.
    for (u32 a = 9588; a <= 9612; a += 4) WrF(copy + a, RdF(copy + a) + (RdF(to + a) - RdF(from + a)));
}

// Takes selected fields and leaves the gaps between them as they are. With a stride of 8 and a
// size of 4, for example, 11368 and 11376 are copied while 11372 keeps the character's own value.
void SkillCopy(GAddr copy, GAddr d) {
    Copy(copy, d, 11344, 4);
    Copy(copy, d, 11352, 4);
    Copy(copy, d, 11360, 2);
    Copy(copy, d, 11364, 2);
    for (u32 k = 0; k < 4; k++) Copy(copy, d, 11368 + 8 * k, 4);
    for (u32 a = 11400; a <= 11458; a += 2) Copy(copy, d, a, 1);
    for (u32 k = 0; k < 4; k++) Copy(copy, d, 11460 + 8 * k, 4);
    for (u32 k = 0; k < 6; k++) Copy(copy, d, 11492 + 2 * k, 1);
    for (u32 k = 0; k < 5; k++) Copy(copy, d, 11504 + 8 * k, 4);
}

// Three slots are interleaved in these tables, so s must be 0 to 2 and picks one column. Strides
// are 12 for words, 6 for half words and 3 for bytes: with s = 1 the first loop copies 10744,
// 10756 and so on.
void SuperCopy(GAddr copy, GAddr d, u32 s) {
    Copy(copy, d, 10704 + 4 * s, 4);
    Copy(copy, d, 10716 + 4 * s, 4);
    Copy(copy, d, 10728 + 2 * s, 2);
    Copy(copy, d, 10734 + 2 * s, 2);
    for (u32 k = 0; k < 9; k++) Copy(copy, d, 10740 + 4 * s + 12 * k, 4);
    for (u32 a = 10848 + s; a <= 11064 + s; a += 3) Copy(copy, d, a, 1);
    for (u32 k = 0; k < 13; k++) Copy(copy, d, 11068 + 4 * s + 12 * k, 4);
    for (u32 k = 0; k < 4; k++) Copy(copy, d, 11224 + 2 * s + 6 * k, 2);
    for (u32 k = 0; k < 4; k++) Copy(copy, d, 11248 + s + 3 * k, 1);
    Copy(copy, d, 11260 + 4 * s, 4);
    Copy(copy, d, 11272 + 4 * s, 4);
}

void SetBit9(GAddr a) { Wr32(a, Rd32(a) | 1u << 9); }

// Makes the edited copy of the parameter block, or returns 0 when no edit applies. The pack's
// block is only read, since it also serves as donor for other characters. It needs a valid block:
// the word at 48 is read at once in online play.
GAddr ParamCopy(int c, const KrvBalanceMoveEdits &e, const KrvBalanceRule &r, GAddr block, int online) {
    bool word48 = online && static_cast<s32>(Rd32(block + 48)) > 0;
    bool combos = e.combo[0] || e.combo[1] || e.combo[2] || e.combo[3];
    if (!(online && (c == 18 || c == 19)) && !word48 && !e.skillDonor && !e.superDonor && !e.throwDonor && !e.step &&
        !r.speed && !combos && c != 1 && c != 4 && c != 25 && c != 167)
        return 0;
    // As with the text, the first copy made is reused until Krv_FreeCharaPacks, whatever the rule
    // set is by then.
    if (sBalanceTables[c]) return sBalanceTables[c];
    GAddr copy = Port_Addr(Port_GameBigAlloc(static_cast<int>(kBtlParamBytes)));
    if (!copy) return 0;
    memcpy(P(copy), P(block), kBtlParamBytes);
    // The 8 bytes at 48 come from character 209 when class bit 1 or 2 is set, otherwise from
    // character 0.
    if (word48)
        if (GAddr d = Block(r.classFlags & 6 ? 209 : 0)) Copy(copy, d, 48, 8);
    if (r.speed) SpeedEdit(copy, r.speed);
    // A step of 1 clears bit 0 and leaves the rest of the byte; larger steps replace the byte with
    // the step minus 2, so 10 stores 8.
    if (e.step == 1) P(copy)[138] &= ~1;
    else if (e.step > 1) P(copy)[138] = static_cast<u8>(e.step - 2);
    // Combo values are stored plus one: 1 writes 0, while 0 means no edit.
    for (int k = 0; k < 4; k++)
        if (e.combo[k]) P(copy)[132 + k] = static_cast<u8>(e.combo[k] - 1);
    if (e.skillDonor > 0)
        if (GAddr d = Block(e.skillDonor - 1)) {
            SkillCopy(copy, d);
            // Has to follow SkillCopy, which overwrites the word at 11352.
            if (c == 73) SetBit9(copy + 11352);
        }
    if (c == 1) P(copy)[10724] |= 1;
    if (c == 167) SetBit9(copy + 11356);
    if (e.superDonor > 0)
        if (GAddr d = Block(e.superDonor - 1)) SuperCopy(copy, d, e.superSlot > 2 ? 0 : e.superSlot);
    if (online && (c == 18 || c == 19))
        if (GAddr d = Block(3)) Copy(copy, d, 4384, 48);
    // Both offsets lie in column 1 of the tables SuperCopy writes, so scaling by about 1.15 must
    // come after that copy or it would be lost.
    if (c == 70) {
        WrF(copy + 11216, RdF(copy + 11216) * F32(0x3F933333));
        WrF(copy + 10744, RdF(copy + 10744) * F32(0x3F933333));
    }
    // The bits are the float 100.0.
    if (c == 25) WrF(copy + 10804, F32(0x42C80000));
    if (e.throwDonor > 0)
        if (GAddr d = Block(e.throwDonor - 1)) {
            Copy(copy, d, 4336, 48);
            // Character 183 also takes bit 9 of the word at 16 from its donor; the other bits of
            // that word stay its own.
            if (c == 183) Wr32(copy + 16, (Rd32(copy + 16) & ~(1u << 9)) | (Rd32(d + 16) & 1u << 9));
        }
    if (c == 4)
        if (GAddr d = Block(2)) Copy(copy, d, 256, 48);
    sBalanceTables[c] = copy;
    return copy;
}

// ---- Motions ----

void Motions(BtlObj *obj, int c, const KrvBalanceMoveEdits &e, int online) {
    // Only pointers in the object's tables change, so nothing is cached and this runs at each
    // bind. They point into donor packs, which must stay loaded while the object uses them.
    BtlObjTables &t = obj->tbl;
    if (e.skillDonor > 0) {
        int d = e.skillDonor - 1;
        KrvBalance_Animation(obj, d, 259, 1);
        u32 size = 0;
        GAddr p4 = KrvPack_Get(d, 4, &size);
        if (GAddr a = BtlPkg_Entry(p4, size, 0)) t.a1[0] = a;
    }
    // Character 87 takes motions 113 to 143, the others 113 to 118.
    if (e.blastAnimDonor > 0) KrvBalance_Animation(obj, e.blastAnimDonor - 1, 113, c == 87 ? 31 : 6);
    // Both ranges end at motion 152; character 183 starts two motions earlier.
    if (e.throwDonor > 0) KrvBalance_Animation(obj, e.throwDonor - 1, c == 183 ? 148 : 150, c == 183 ? 5 : 3);
    if (c == 4) KrvBalance_Animation(obj, 2, 55, 1);
    // Goes with the 48 bytes at 4384 that ParamCopy takes from character 3 under the same
    // condition. Motion 393 is skipped and stays the character's own.
    if (online && (c == 18 || c == 19)) {
        KrvBalance_Animation(obj, 3, 390, 3);
        KrvBalance_Animation(obj, 3, 394, 1);
    }
    if (c == 35) KrvBalance_Animation(obj, online ? 38 : 36, 409, 4);
    if (online && c == 203) KrvBalance_Animation(obj, 69, 144, 3);
    if (online && c == 3) KrvBalance_Animation(obj, 31, 144, 3);
    if (online && c == 35) KrvBalance_Animation(obj, 142, 55, 10);
    if (c == 68) KrvBalance_Animation(obj, 36, 86, 6);
    if (online && c == 73) KrvBalance_Animation(obj, 59, 147, 1);
    if (online && (c == 77 || c == 151)) KrvBalance_Animation(obj, 29, 147, 1);
    if (online && (c == 124 || c == 201 || c == 202 || c == 204 || c == 216)) KrvBalance_Animation(obj, 108, 71, 3);
    if (c == 134) KrvBalance_Animation(obj, 15, 147, 1);
    if (c == 158) KrvBalance_Animation(obj, 54, 147, 1);
    if (online && (c == 126 || c == 230)) KrvBalance_Animation(obj, 94, 147, 1);
    if (e.superDonor > 0) {
        int d = e.superDonor - 1, s = e.superSlot > 2 ? 0 : e.superSlot;
        // Each slot has 34 motions: slot 0 starts at 261, slot 1 at 295 and slot 2 at 329.
        KrvBalance_Animation(obj, d, 261 + 34 * s, 34);
        u32 size = 0, len = 0;
        GAddr p4 = KrvPack_Get(d, 4, &size);
        t.a1[2 + s] = BtlPkg_Entry(p4, size, 2 + s);
        GAddr p0 = KrvPack_Get(d, 0, &size);
        u32 bytes = 0;
        // Entry 2 of pack 0 is itself a package with one entry per slot. Address and size are
        // replaced together, so they stay a matching pair.
        if (GAddr nested = BtlPkg_Entry(p0, size, 2, &len))
            if (GAddr a = BtlPkg_Entry(nested, len, s, &bytes)) t.pack[s] = a, t.packSize[s] = bytes;
    }
}
}  // namespace

KrvBalanceMoveEdits KrvBalance_Moves(int chara) {
    for (const MoveRow &m : kMoves)
        if (m.chara == chara) return m.e;
    return KrvBalanceMoveEdits{};
}

KrvBalanceMoveEdits KrvBalance_Effective(int chara, int online) {
    KrvBalanceMoveEdits e = KrvBalance_Moves(chara);
    if (!online) return e;
    switch (chara) {
    case 154:
    // Online these two characters take their skill from character 200 and lose any super donor
    // from the table.
    case 199: e.skillDonor = 201, e.superDonor = 0; break;
    case 184: e.blastAnimDonor = 45; break;
    case 69: e.skillDonor = 191; break;
    case 103: e.blastAnimDonor = 195; break;
    case 73:
    // A value of 4 makes ParamCopy store 3 in byte 135 and LabelRow show row 5 of character 54 as
    // row 8.
    case 77: e.combo[3] = 4; break;
    case 3: e.combo[3] = 3; break;
    default: break;
    }
    return e;
}

// Picks the tier whose key is nearest to the float at 9472. A tie goes to the lower tier: 60 is 5
// away from both 55 and 65 and gives tier 4.
int KrvBalance_SpeedTier(GAddr block) {
    f32 v = RdF(block + 9472);
    int best = 0;
    f32 bestD = kZero;
    for (int t = 0; t < 7; t++) {
        f32 d = v - f32::fromInt(kTierKey[t]);
        if (d < kZero) d = -d;
        if (t == 0 || d < bestD) best = t, bestD = d;
    }
    return best;
}

// Runs after the tables are bound and points them at edited data. Without a block the parameter
// step is skipped, but the command list and motions are still handled.
void KrvBalance_Apply(BtlObj *obj, int chara, GAddr block) {
    if (chara < 0 || chara >= kKrvCharaCount) return;
    int online = Online();
    KrvBalanceMoveEdits e = KrvBalance_Effective(chara, online);
    const KrvBalanceRule &r = *KrvBalance_Rule(chara, online);
    if (block) {
        if (GAddr copy = ParamCopy(chara, e, r, block, online)) {
            static const u32 kOffsets[5] = {0, 256, 9472, 10704, 11344};
            static const int kFields[5] = {0, 1, 3, 4, 5};
            // The five sections lie at fixed offsets in the one copy. Index 2 of params is not
            // replaced and keeps its earlier binding.
            for (int i = 0; i < 5; i++) obj->tbl.params[kFields[i]] = copy + kOffsets[i];
        }
    }
    if (obj->tbl.cmdList)
        if (GAddr text = Rewrite(chara, e, r, block, online)) obj->tbl.cmdList = text;
    Motions(obj, chara, e, online);
}

// Points into the pack's own text, not the rewritten copy. The text runs on past the row, so the
// caller has to stop at the line break.
GAddr KrvBalance_ListRow(int chara, int row) {
    if (chara < 0 || chara >= kKrvCharaCount) return 0;
    Text t = CmdList(chara);
    Line l;
    return FindRow(t, row, &l) ? Port_Addr(t.c + l.at) : 0;
}

// Copies the donor's row named es or en, with the lines below it, and returns the new write
// position. A missing row or a full buffer returns out unchanged. No closing 0 is written; Rewrite
// adds it.
u16 *KrvBalance_AppendControl(u16 *out, u16 *limit, int donor, const u16 *es, const u16 *en, int flip) {
    Text t = CmdList(donor);
    if (!HasMark(t)) return out;
    u32 i = 1;
    Line l;
    bool copying = false;
    Out o{out, limit};
    while (NextLine(t, i, &l)) {
        // The copied section ends at the next command row or at a line whose third unit is '$'.
        if (copying && (Third(t, l) == '$' || Third(t, l) == '*')) break;
        if (!copying && !(IsRow(t, l) && (NameIs(t, l, es) || NameIs(t, l, en)))) continue;
        copying = true;
        for (u32 k = 0; k < l.len; k++) {
            u16 ch = t.c[l.at + k];
            o.Put(flip && ch == 0x2191 ? static_cast<u16>(0x2193) : ch);
        }
        o.Put(10);
    }
    // A row that does not fit is not half written.
    return o.p < o.end ? o.p : out;
}

void KrvBalance_Animation(BtlObj *obj, int donor, int first, int count) {
    if (donor < 0 || donor >= kKrvCharaCount) return;
    // Stops at the end of the animation table, and a motion the donor lacks or that fails its
    // check leaves the object's own in place.
    for (int k = first; k < first + count && k < kBtlAnimCount; k++)
        if (GAddr m = DonorMotion(donor, k)) obj->tbl.anims[k] = m;
}

// Gives the donor's camera entry for the slot whose super is replaced; other slots get 0. The path
// is entry 5 of pack 4, then entry 7 of that, then the slot.
GAddr KrvBalance_TechCamera(int chara, int slot) {
    KrvBalanceMoveEdits e = KrvBalance_Effective(chara, Online());
    if (e.superDonor <= 0 || slot != e.superSlot) return 0;
    u32 size = 0, l5 = 0, l7 = 0;
    GAddr p4 = KrvPack_Get(e.superDonor - 1, 4, &size);
    GAddr e5 = BtlPkg_Entry(p4, size, 5, &l5);
    GAddr e7 = BtlPkg_Entry(e5, l5, 7, &l7);
    return BtlPkg_Entry(e7, l7, slot);
}

void KrvBalance_SetOnlineForTest(int online) { sOnlineForTest = online; }
int KrvBalance_OnlineNow() { return Online(); }
const KrvBalanceRule *KrvBalance_RuleNow(int chara) { return KrvBalance_Rule(chara, Online()); }

// Stays 0 until KrvBalance_Apply has built an edited text for the character; the same goes for the
// table below.
GAddr KrvBalance_Text(int chara) { return chara >= 0 && chara < kKrvCharaCount ? sBalanceText[chara] : 0; }
GAddr KrvBalance_Table(int chara) { return chara >= 0 && chara < kKrvCharaCount ? sBalanceTables[chara] : 0; }

// Objects bound through KrvBalance_Apply hold addresses into these copies and packs, so they must
// not use their tables after this call. Resetting the entries to 0 makes the next bind build new
// copies.
void Krv_FreeCharaPacks() {
    for (int c = 0; c < kKrvCharaCount; c++) {
        Heap_Free(sBalanceTables[c]);
        Heap_Free(sBalanceText[c]);
        sBalanceTables[c] = sBalanceText[c] = 0;
    }
    KrvPack_FreeAll();
}
