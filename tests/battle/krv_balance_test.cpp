/*
 * Checks how a character's command list, parameter block and motions are changed when a fighter is
 * built, and how list rows, move edits and speed tiers are looked up. The tests put synthetic
 * files under a base number plus the character: 4150 for parameters, 4400 for the command list,
 * 5150 for motions, 5400 for the package holding the super's cameras. Those files go in before
 * Fighter or the first lookup reads them. The expected results are then read through the object's
 * table or the KrvBalance functions.
 */
#include <cstdlib>

#include "battle/object/btl_obj_bind.h"
#include "battle/object/krv_balance.h"
#include "btl_obj_fixture.h"

namespace {
ObjBytes Fill(size_t n, u8 v) { return ObjBytes(n, v); }

// A command list whose '^' are up arrows (U+2191).
ObjBytes List(const std::string &text) {
    ObjBytes b = ObjCmdList(text);
    // Text is UTF-16 little endian, so the scan moves two bytes at a time and stores U+2191 as
    // 0x91, 0x21.
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        if (b[i] == '^' && b[i + 1] == 0) b[i] = 0x91, b[i + 1] = 0x21;
    return b;
}
// A package of n entries with motions (tagged by their number and a salt) at first..last.
ObjBytes Motions(int n, int first, int last, u16 salt) {
    // Entries outside first..last stay empty, so a package can have its full count while holding
    // few motions.
    std::vector<ObjBytes> e(n);
    for (int k = first; k <= last; k++) {
        ObjMotion m;
        m.length = static_cast<u16>(salt + k);
        e[k] = ObjPacked(m.Bytes());
    }
    return ObjPackage(e);
}
std::string Utf(const u16 *p) { return ObjText(p); }

class KrvBalanceTest : public BtlObjFixture {
protected:
    // A fighter of character c built from a general slot (its model package and motions given).
    BtlObj *Fighter(int c, const ObjBytes &anims) {
        PutFile(3600, ObjPackage({Fill(16, 1), Fill(16, 2), Fill(16, 3)}));
        PutFile(5150 + c, anims);
        // The request is pumped before the object is created from slot n.
        int n = BtlRes_Request(0, 3600, 5150 + c, -1);
        Pump();
        return BtlObj_Get(BtlObj_CreateChara(n));
    }
    static bool Inside(GAddr a, int chara, int pack) {
        u32 size = 0;
        GAddr b = KrvPack_Get(chara, pack, &size);
        // The range is half open, and an absent pack (address 0) contains nothing.
        return b && a >= b && a < b + size;
    }
};

TEST_F(KrvBalanceTest, SuperDonorGivesItsRowLabelMotionsAndSlotFields) {
    ObjBytes block = Fill(12200, 0);
    block[138] = 0xFF;
    ObjBytes donorBlock = Fill(12200, 0);
    // Slot 1's four bytes (10708 on) and slot 0's (10704 on) get different marks, so the checks
    // below can tell a copy of slot 1 alone from a copy of both.
    for (int k = 0; k < 4; k++) donorBlock[10704 + 4 + k] = 0x5A, donorBlock[10704 + k] = 0x77;
    PutFile(4150 + 226, ObjPackage({Fill(16, 0), block}));
    PutFile(4150 + 36, ObjPackage({Fill(16, 0), donorBlock}));
    // The fourth row, Own3, is the one replaced. Its "!F%" detail line goes with it, while the "
    // plain" line and the next row stay.
    PutFile(4400 + 226, List("!A*aaaOwn0\n!A*bbbOwn1\n!A*cccOwn2\n!A*dddOwn3\n!F%own detail\n  plain\n!A*eeeOwn4\n"));
    PutFile(4400 + 36, List("!A*x0xD0\n!A*x1xD1\n!A*x2xD2\n!A*XYZDonor3\n"));
    // The donor covers only 295 to 328 of the fighter's 290 to 333, so motions 290 to 294 and 329
    // to 333 must not point into the donor's pack.
    PutFile(5150 + 36, Motions(330, 295, 328, 1000));
    ObjBytes cam = ObjPackage({Fill(16, 0xC0), Fill(16, 0xC1), Fill(16, 0xC2)});
    std::vector<ObjBytes> e5(8);
    e5[7] = cam;
    std::vector<ObjBytes> p4(6);
    p4[5] = ObjPackage(e5);
    PutFile(5400 + 36, ObjPackage(p4));

    BtlObj *obj = Fighter(226, Motions(414, 290, 333, 0));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Utf(Port_Ptr<u16>(obj->tbl.cmdList)),
              "!A*aaaOwn0\n!A*bbbOwn1\n!A*cccOwn2\n!A*XYZDonor3\n  plain\n!A*eeeOwn4\n");
    // The object points at the rewritten text itself, not at another copy of it.
    EXPECT_EQ(obj->tbl.cmdList, KrvBalance_Text(226));
    for (int k = 290; k <= 333; k++)
        EXPECT_EQ(Inside(obj->tbl.anims[k], 36, 3), k >= 295 && k <= 328) << "motion " << k;
    // Step 1 clears bit 0 of byte 138; slot 1's super fields come from the donor, slot 0's stay.
    GAddr copy = KrvBalance_Table(226);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(obj->tbl.params[0], copy);
    EXPECT_EQ(obj->tbl.params[4], copy + 10704);
    EXPECT_EQ(obj->param, copy);
    const u8 *p = Port_Ptr<u8>(copy);
    EXPECT_EQ(p[138], 0xFE);
    EXPECT_EQ(p[10708], 0x5A);
    EXPECT_EQ(p[10704], 0);
    // The donor super's camera: entry 1 of entry 7 of entry 5 of the donor's pack 4.
    GAddr c1 = KrvBalance_TechCamera(226, 1);
    ASSERT_NE(c1, 0u);
    EXPECT_EQ(Port_Ptr<u8>(c1)[0], 0xC1);
    EXPECT_EQ(KrvBalance_TechCamera(226, 0), 0u) << "not the donor's slot";
    EXPECT_EQ(KrvBalance_TechCamera(5, 1), 0u) << "no super donor";
}

// Row 0 turns "abc" into "ab1" and row 2 turns "ghi" into "g3i", each replacing one character in
// place. The damage lines are inserted after rows 2 and 3, so the text grows.
TEST_F(KrvBalanceTest, RuleDigitsAndBaseDamageLinesOutsideOnlinePlay) {
    Set("KRV_RODA_ROOT", base + "/roda");
    PutFile(4400 + 70, List("!A*abcName0\n!A*defName1\n!A*ghiName2\n!A*jklName3\n"));
    BtlObj *obj = Fighter(70, Motions(414, 0, 0, 0));
    EXPECT_EQ(Utf(Port_Ptr<u16>(obj->tbl.cmdList)),
              "!A*ab1Name0\n!A*defName1\n!A*g3iName2\n!F%0Dano base: 6225\n!A*jklName3\n!F%0Dano base: 6640\n");
}

TEST_F(KrvBalanceTest, ListWithoutMarkIsKeptAndNotRewritten) {
    ObjBytes text = List("!A*abcName0\n");
    // Overwriting the "!" leaves no row mark in the list, so the object keeps the address of the
    // loaded pack and row 0 is not found.
    text[0] = 'x';
    PutFile(4400 + 70, text);
    BtlObj *obj = Fighter(70, Motions(414, 0, 0, 0));
    EXPECT_EQ(obj->tbl.cmdList, KrvPack_Get(70, 1));
    EXPECT_EQ(KrvBalance_ListRow(70, 0), 0u);
}

struct RowCase {
    const char *name;
    int chara, row;
    const char *want;  // nullptr: no row
};
const RowCase kRows[] = {
    {"First", 36, 0, "!A*x0xD0"},
    {"Fourth", 36, 3, "!A*XYZDonor3"},
    {"PastTheLast", 36, 4, nullptr},
    {"CharacterPastTheTable", 250, 0, nullptr},
    {"CharacterWithoutList", 40, 0, nullptr},
};
class KrvBalanceRowTest : public KrvBalanceTest, public ::testing::WithParamInterface<RowCase> {};
TEST_P(KrvBalanceRowTest, FindsCommandRowsInTextOrder) {
    // Only "!A*" lines count as rows: the title, blank, detail and "!B$" lines are passed over.
    // The last row has no line end, so the end of the text must close it.
    PutFile(4400 + 36, List("title\n!A*x0xD0\r\n\r\n  detail\n!B$no row\n!A*x1xD1\n!A*x2xD2\n!A*XYZDonor3"));
    GAddr r = KrvBalance_ListRow(GetParam().chara, GetParam().row);
    if (!GetParam().want) {
        EXPECT_EQ(r, 0u);
        return;
    }
    ASSERT_NE(r, 0u);
    std::string line = Utf(Port_Ptr<u16>(r));
    // The returned address runs on into the rest of the list, so the line is cut at its first CR
    // or LF; without one, substr keeps it whole.
    EXPECT_EQ(line.substr(0, line.find_first_of("\r\n")), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Rows, KrvBalanceRowTest, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

struct AppendCase {
    const char *name;
    const char *es, *en;
    int flip;
    size_t room;
    const char *want;
};
// With room for 12 units, the row line "!A*t1tLanza" and its newline would just fit, but the whole
// block needs 28, so nothing is appended rather than a part.
const AppendCase kAppends[] = {
    {"BySpanishNameWithItsLines", "Lanza", "", 0, 100, "!A*t1tLanza\n  ^ arriba\n  ^^\n"},
    {"ByEnglishNameFlipped", "x", "Throw", 1, 100, "!A*t2tThrow\n  v\n"},
    {"NoMatch", "x", "y", 0, 100, ""},
    {"DoesNotFit", "Lanza", "", 0, 12, ""},
};
class KrvBalanceAppendTest : public KrvBalanceTest, public ::testing::WithParamInterface<AppendCase> {};
TEST_P(KrvBalanceAppendTest, CopiesTheNamedRowAndItsLines) {
    // A block ends at the next "!A" line, be it another row or "!A$end", so "after" never shows up
    // in a result.
    PutFile(4400 + 3, List("!A*t1tLanza\n  ^ arriba\n  ^^\n!A*t2tThrow\n  ^\n!A$end\n  after\n"));
    auto u16s = [](const char *s) {
        std::vector<u16> v;
        for (; *s; s++) v.push_back(static_cast<u8>(*s));
        v.push_back(0);
        return v;
    };
    std::vector<u16> es = u16s(GetParam().es), en = u16s(GetParam().en);
    // The extra unit holds the terminator written at the returned end, which may be as far as out
    // + room.
    std::vector<u16> out(GetParam().room + 1, 0);
    u16 *end =
        KrvBalance_AppendControl(out.data(), out.data() + GetParam().room, 3, es.data(), en.data(), GetParam().flip);
    *end = 0;
    std::string got;
    for (u16 *p = out.data(); p < end; p++) got += *p == 0x2191 ? '^' : *p == 0x2193 ? 'v' : static_cast<char>(*p);
    EXPECT_EQ(got, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Rows, KrvBalanceAppendTest, ::testing::ValuesIn(kAppends),
                         [](const auto &info) { return std::string(info.param.name); });

struct EditCase {
    const char *name;
    int chara, online;
    KrvBalanceMoveEdits want;
};
const EditCase kEdits[] = {
    {"None", 5, 0, {}},
    {"Stored", 226, 0, {0, 37, 0, 0, 1, 1, {0, 0, 0, 0}}},
    {"OnlineSkillAndNoSuper", 154, 1, {201, 0, 0, 0, 0, 0, {0, 0, 0, 0}}},
    {"OnlineCombo", 73, 1, {33, 0, 0, 0, 0, 1, {0, 0, 0, 4}}},
    {"OfflineKeepsTheStoredRow", 73, 0, {33, 0, 0, 0, 0, 1, {0, 0, 0, 0}}},
};
class KrvBalanceEditTest : public ::testing::TestWithParam<EditCase> {};
TEST_P(KrvBalanceEditTest, EffectiveEdits) {
    KrvBalanceMoveEdits e = KrvBalance_Effective(GetParam().chara, GetParam().online);
    // memcmp covers the whole struct, so a new field is compared too, but any padding would also
    // count.
    EXPECT_EQ(memcmp(&e, &GetParam().want, sizeof e), 0);
}
INSTANTIATE_TEST_SUITE_P(Characters, KrvBalanceEditTest, ::testing::ValuesIn(kEdits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(KrvBalanceTest, SpeedTierIsTheNearestKeyFirstOnATie) {
    // 22.5 still gives tier 0 while 23 gives 1, which pins the tie to the earlier key. Speeds
    // beyond the ends, -3 and 500, take the end tiers 0 and 6.
    const float v[][2] = {{18, 0}, {22.5f, 0}, {23, 1}, {74, 6}, {500, 6}, {-3, 0}, {51, 3}};
    ObjBytes b = Fill(9480, 0);
    for (const auto &c : v) {
        ObjPutF(b, 9472, c[0]);
        EXPECT_EQ(KrvBalance_SpeedTier(Put(b)), static_cast<int>(c[1])) << c[0];
    }
}

TEST_F(KrvBalanceTest, FreeingDropsEveryCopyAndPack) {
    PutFile(4400 + 70, List("!A*abcName0\n"));
    Fighter(70, Motions(414, 0, 0, 0));
    // Proves that a copy existed, since the zero expected after freeing would otherwise pass
    // without one.
    ASSERT_NE(KrvBalance_Text(70), 0u);
    Krv_FreeCharaPacks();
    EXPECT_EQ(KrvBalance_Text(70), 0u);
    // The pack is loaded again on the next use.
    EXPECT_NE(KrvPack_Get(70, 1), 0u);
}
}  // namespace
