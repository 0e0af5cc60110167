// Battle text lists over built list texts: line visibility, unlock blocks, page and entry counts,
// locked entries, the scroll bar's thumb, single names and texts cut short.
#include <algorithm>
#include <vector>

#include "menu/font/font.h"
#include "script_fixture.h"

namespace {

class TextListTest : public ScriptTest {
protected:
    // The base SetUp has to run first because it creates the menu record. The record is then saved
    // and zeroed, so each test sets only the fields it needs.
    void SetUp() override {
        ScriptTest::SetUp();
        work = BtlMenu_GetWork();
        ASSERT_NE(work, nullptr);
        saved = *work;
        std::memset(work, 0, sizeof *work);
    }
    // The record is put back before the base TearDown, which ends the menu that owns it.
    void TearDown() override {
        *work = saved;
        ScriptTest::TearDown();
    }
    // A list text: the skipped first character, the lines, the end line.
    GAddr Text(const std::u16string &lines) { return HeapCopy(Text16(u"X" + lines + u"\n")); }
    BtlTextWork *work = nullptr;
    BtlTextWork saved{};
};

TEST_F(TextListTest, LineMaskShowsEachVisibilityForItsPadTypes) {
    struct Case {
        char16_t v;
        unsigned padTypes;  // bit b: shown for pad type b
    };
    // The character is not simply a hexadecimal mask. B gives 0xB and shows for pad types 0, 1 and
    // 3, but 3 and C are shown for none, and G is no digit at all.
    const Case cases[] = {{u'1', 0x1}, {u'2', 0x2}, {u'3', 0x0}, {u'4', 0x4}, {u'7', 0x7}, {u'8', 0x8},
                          {u'0', 0x0}, {u'B', 0xB}, {u'C', 0x0}, {u'F', 0xF}, {u'G', 0x0}};
    for (const Case &c : cases)
        for (int b = 0; b < 8; b++) {
            const u16 line[2] = {c.v, u'*'};
            BtlTextCursor cur{line, line + 2};
            EXPECT_EQ(BtlText_CheckLineMask(&cur, b), (c.padTypes >> b) & 1) << char(c.v) << " pad " << b;
            // The cursor moves past the character whether or not the line is shown, so the caller
            // can go on to the rest of the line.
            EXPECT_EQ(cur.p, line + 1);
        }
}

TEST_F(TextListTest, UnlockBlocksReadTheSaveBitsAndTheMemberMark) {
    // The words hold 64 bits each, so bit 6 of word 1 is number 64 + 6 = 70.
    save.charaBits[1] = u64{1} << 6;  // bit 70
    struct Case {
        std::u16string block;
        int unlocked, read;
    };
    // Only bit 70 is set, yet 086 also counts as unlocked. Without an & there is no block: the
    // entry is open and nothing is read. A bad digit gives locked but still uses up all four
    // characters, and a block cut short gives locked at the end of the text.
    const Case cases[] = {{u"&070*", 1, 4}, {u"&071*", 0, 4}, {u"&086*", 1, 4},
                          {u"*", 1, 0},     {u"&0x1*", 0, 4}, {u"&07", 0, 3}};
    for (const Case &c : cases) {
        const u16 *p = reinterpret_cast<const u16 *>(c.block.data());
        BtlTextCursor cur{p, p + c.block.size()};
        EXPECT_EQ(BtlText_CheckUnlock(&cur, 0), c.unlocked) << std::string(c.block.begin(), c.block.end());
        EXPECT_EQ(cur.p - p, c.read);
    }
}

TEST_F(TextListTest, CountsPagesAndEntriesOfVisibleLinesAndLockedEntriesCount) {
    work->padType = 0;
    work->text = Text(
        u"a1$1First\n"
        u"a1*000Alpha\n"
        u"a1#about alpha\n"
        u"a3*000Hidden\n"
        u"a1&999*000Locked\n"
        u"a1$X bad page digit\n"
        u"a1*000Also page 1\n"
        u"a1$4Fourth\n"
        u"a1*123Delta\n"
        u"a1@\n"
        u"a1*000After the end\n");
    BtlText_CountEntries();
    const BtlTextList &l = work->list[0];
    // Only the headers with digits 1 and 4 count as pages. The one with X is ignored and leaves
    // page 1 current, so page 1 gets Alpha, Locked and "Also page 1", and page 4 gets Delta. The #
    // line is no entry, the a3 line is hidden, and @ ends the count.
    EXPECT_EQ(l.pages, 2);
    EXPECT_EQ(l.count[1], 3);
    EXPECT_EQ(l.count[4], 1);
    for (int p : {0, 2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(l.count[p], 0) << p;
}

TEST_F(TextListTest, ALockedEntryIsDrawnHalfBright) {
    // Static because the hook is a plain function pointer, so its lambda cannot capture a local.
    static std::vector<u32> colours;  // of every text queued
    colours.clear();
    Font_InitEx(0, 120);
    Font_SetQueueHookForTest([](const FontCmd *c) { colours.push_back(c->color); });
    work->text = Text(u"a1$1Page\na1*000Open\na1&999*000Shut\n");
    work->list[0].page = 1;
    work->list[0].cursor[1] = 5;  // neither entry selected
    BtlText_DrawList(0, 100, 300, 100, 400, 0);
    Font_SetQueueHookForTest(nullptr);
    Font_Term();
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x80FFFFFFu), 2);  // header, open entry
    // Locking halves the three colour channels from FF to 7F and leaves the top byte at 80.
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 0x807F7F7Fu), 1);
    EXPECT_EQ(Count("BtlText_PutSprite 16 99 100 131"), 1);  // the open entry's bar on the first row
    EXPECT_EQ(Count("BtlText_PutSprite 16 99 128 159"), 1);  // the locked one on the second
}

TEST_F(TextListTest, ScrollThumbFollowsTheScrollAndFillsShortLists) {
    struct Case {
        int count, scroll, top, bottom;
    };
    // The track runs from 0 to 100, and a full thumb covers 2 to 98. Seven entries fill it and the
    // scroll of 3 is ignored. With nine the thumb is 44 high, and a scroll of 2 moves its top from
    // 2 to 14.
    const Case cases[] = {{9, 2, 14, 14 + 44}, {9, 0, 2, 2 + 44}, {7, 3, 2, 98}, {20, 13, 2 + 48, 2 + 48 + 25}};
    for (const Case &c : cases) {
        int top = 0, bottom = 0;
        BtlText_ThumbRange(c.count, c.scroll, 0, 100, &top, &bottom);
        EXPECT_EQ(top, c.top) << c.count << " " << c.scroll;
        EXPECT_EQ(bottom, c.bottom) << c.count << " " << c.scroll;
    }
}

TEST_F(TextListTest, FindEntryCountsEveryEntryAndStopsAtTheEnd) {
    work->text2 = Text(u"a3*000Zero\na1*000One\na1$2Page\na1*000Two\na1@\na1*000Three\n");
    struct Case {
        int n;
        const char16_t *name;
    };
    // Unlike the page counts, this numbering includes entries that are hidden: the a3 line is
    // number 0. The page line takes no number, and the entry after @ cannot be reached.
    const Case cases[] = {{0, u"Zero"}, {1, u"One"}, {2, u"Two"}, {3, nullptr}, {-1, nullptr}};
    for (const Case &c : cases) {
        const GAddr a = BtlText_FindEntry(c.n);
        if (!c.name) {
            EXPECT_EQ(a, 0u) << c.n;
            continue;
        }
        ASSERT_NE(a, 0u) << c.n;
        const std::u16string want(c.name);
        // The result points into the list at the name itself, past the three digits. The name runs
        // on into the line break, so only its own length is compared.
        EXPECT_EQ(std::memcmp(Port_Ptr(a), want.data(), 2 * want.size()), 0) << c.n;
    }
}

TEST_F(TextListTest, TextsWithoutAnEndInsideTheirBlockAreNotRead) {
    std::string bytes = Text16(u"Xa1$1Page\na1*000One\n");
    bytes.resize(bytes.size() - 2);  // no 0 left
    work->text = work->text2 = HeapCopy(bytes);
    BtlText_CountEntries();
    // The page line is intact, but a text without its end is refused as a whole instead of being
    // read as far as it goes.
    EXPECT_EQ(work->list[0].pages, 0);
    EXPECT_EQ(BtlText_FindEntry(0), 0u);
    BtlText_DrawList(0, 0, 100, 0, 100, 0);
    // This is the bar the first entry would get: one to the left of the box at 0, from row 0 to
    // 31.
    EXPECT_EQ(Count("BtlText_PutSprite 16 -1 0 31"), 0);
}

}  // namespace
