// The duel chat: cleaning of typed and received text, the three sends of a line, repeats and
// rate limits on both sides, the ring of 32 lines and the sender names.
#include <gtest/gtest.h>

#include <string>

#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_play.h"
#include "support/test_support.h"

namespace {
// Drives the duel chat on a clock moved by hand, so the gaps between lines are exact milliseconds
// and no test sleeps. The fixture makes this side the host, names both players and starts with an
// empty, unmuted chat. Lines then enter through PortChat_Say (typed here) or PortChat_Heard (from
// the rival), and the tests read them back by running index or take them for sending with
// PortChat_Outgoing. A test has to move the shared time on between lines, or the rate limits
// refuse them.
u64 sNow;
u64 Clock() { return sNow; }

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Test_SetSwitches({"QOR_SETTINGS="});
        Port_SettingsResetForTest();
        NetPlay_ResetForTest();
        NetPlay &p = NetPlay_State();
        p.mode = NetMode::Host;
        snprintf(p.name[0], sizeof p.name[0], "Ana");
        snprintf(p.name[1], sizeof p.name[1], "Bo");
        sNow = 100000;
        PortChat_SetClockForTest(Clock);
        PortChat_Reset();
        PortChat_SetMuted(0);
    }
    void TearDown() override {
        // The test clock is taken out here, or later suites in this process would go on reading
        // the frozen time.
        PortChat_SetClockForTest(nullptr);
        PortChat_Reset();
        NetPlay_ResetForTest();
        Test_ClearSwitches();
        Port_SettingsResetForTest();
    }
    // The newest line sits at count - 1. With an empty chat that index is -1, which PortChat_Line
    // refuses, so the result is "(none)".
    static std::string Last() {
        PortChatLine l{};
        if (!PortChat_Line(PortChat_Count() - 1, &l)) return "(none)";
        return std::string(l.sender) + ": " + l.text + (l.mine ? " (mine)" : "");
    }
};

TEST(ChatClean, KeepsOnlyWellFormedPrintableText) {
    struct Case {
        const char *what;
        std::string in, out;
    };
    const std::string letters(200, 'a');
    // Some literals are split because a hex escape swallows the hex digits after it: "\x01b" would
    // be one character, not a control and a 'b'. Bad bytes vanish without taking their neighbours
    // along, and spaces are trimmed after that, so a space behind a leading control goes too. The
    // limit is 160 bytes, cut at a whole character: 159 letters plus a three-byte character would
    // make 162, so the character is left out.
    const Case cases[] = {
        {"spaces around", "  hi  ", "hi"},
        {"only spaces and controls", " \x01\x7f  \t", ""},
        {"controls inside",
         "a\x01"
         "b\x7f"
         "c",
         "abc"},
        {"a space after a leading control", "\x01 j \xAF ", "j"},
        {"a C1 control", "a\xC2\x85z", "az"},
        {"an overlong three-byte form", "a\xE0\x80\x80z", "az"},
        {"a surrogate half", "a\xED\xA0\x80z", "az"},
        {"a lone continuation", "a\x80z", "az"},
        {"an overlong two-byte form", "a\xC1\xBFz", "az"},
        {"above the last code point", "a\xF4\x90\x80\x80z", "az"},
        {"a truncated sequence at the end", "ab\xE2\x82", "ab"},
        {"a bad lead keeps what follows",
         "\xE2"
         "Az",
         "Az"},
        {"valid two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"the first non-control C2 form", "\xC2\xA0x", "\xC2\xA0x"},
        {"200 letters", letters, letters.substr(0, 160)},
        {"a character over the 160th byte", std::string(159, 'b') + "\xE2\x82\xAC", std::string(159, 'b')},
        {"format text is data", "%s%n%x", "%s%n%x"},
    };
    for (const Case &c : cases) {
        char out[161];
        // The X filling leaves no stray zero that could pass for the terminator the cleaner has to
        // write.
        memset(out, 'X', sizeof out);
        const int n = PortChat_Clean(c.in.data(), static_cast<int>(c.in.size()), out);
        EXPECT_EQ(std::string(out), c.out) << c.what;
        // The length counts bytes, not characters: the two, three and four byte case gives 2 + 1 +
        // 3 + 1 + 4 = 11.
        EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.what;
    }
}

TEST_F(Chat, ALineGoesOutThreeTimes120MsApart) {
    ASSERT_EQ(PortChat_Say("  hi  "), 1);
    EXPECT_EQ(Last(), "Ana: hi (mine)");
    u32 seq[3] = {};
    char text[160];
    // Sent at once, then only when 120 ms passed.
    const struct {
        // Offsets from the moment of PortChat_Say, with -1 for "nothing due". 119 is one
        // millisecond short, 200 is just 80 after the second send, and after the third at 240 the
        // line is finished.
        u64 at;
        int len;
    } steps[] = {{0, 2}, {0, -1}, {119, -1}, {120, 2}, {200, -1}, {240, 2}, {1000, -1}};
    int sent = 0;
    for (const auto &s : steps) {
        u32 q = 0;
        const int len = PortChat_Outgoing(sNow + s.at, &q, text);
        EXPECT_EQ(len, s.len) << "at +" << s.at;
        if (len > 0) {
            // The text is built from the returned length, so the test does not count on a
            // terminator.
            EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "hi");
            seq[sent++] = q;
        }
    }
    ASSERT_EQ(sent, 3);
    // 0 is no valid number: the receiving side drops a line that carries it.
    EXPECT_NE(seq[0], 0u);
    EXPECT_EQ(seq[0], seq[1]);
    EXPECT_EQ(seq[1], seq[2]);
    // The next line one second later takes the next number.
    sNow += 1000;
    ASSERT_EQ(PortChat_Say("again"), 1);
    u32 q = 0;
    EXPECT_EQ(PortChat_Outgoing(sNow, &q, text), 5);
    // The first number is not fixed, so the next is checked against it. After 0xFFFFFFFF comes 1,
    // because 0 is skipped.
    EXPECT_EQ(q, seq[0] == 0xFFFFFFFFu ? 1u : seq[0] + 1);
}

TEST_F(Chat, OwnLinesAreRefusedWhenEmptyOffOrTooFast) {
    EXPECT_EQ(PortChat_Say(nullptr), 0);
    EXPECT_EQ(PortChat_Say("   \x01 "), 0);
    EXPECT_EQ(PortChat_Say("one"), 1);
    // The wait runs from the last accepted line: "two" at 999 ms is refused, and "three" at 1000
    // ms passes because the refusal did not restart the wait.
    sNow += 999;
    EXPECT_EQ(PortChat_Say("two"), 0);
    sNow += 1;
    EXPECT_EQ(PortChat_Say("three"), 1);
    EXPECT_EQ(PortChat_Count(), 2);
    PortChat_EnabledSet(0);
    // Five seconds rule out the rate limit, so the refusal can come just from the chat being off.
    sNow += 5000;
    EXPECT_EQ(PortChat_Say("four"), 0);
    PortChat_Heard(77, "five", 4);
    EXPECT_EQ(PortChat_Count(), 2);
    PortChat_EnabledSet(1);
    EXPECT_EQ(Port_Setting("chat", -1), 1);
}

TEST_F(Chat, HeardLinesShowOnceAndNotTooFast) {
    // The same packet three times shows once.
    for (int i = 0; i < 3; i++) PortChat_Heard(500, "hello", 5);
    EXPECT_EQ(PortChat_Count(), 1);
    EXPECT_EQ(Last(), "Bo: hello");
    // Another line 300 ms later is dropped; 500 ms after the kept one it shows.
    sNow += 300;
    PortChat_Heard(501, "fast", 4);
    EXPECT_EQ(PortChat_Count(), 1);
    sNow += 200;
    // Eight bytes with both controls and the space. Cleaning on receipt leaves "later", so a
    // sender's own cleaning is not relied on.
    PortChat_Heard(502,
                   "lat\x01"
                   "er \x7f",
                   8);
    EXPECT_EQ(PortChat_Count(), 2);
    EXPECT_EQ(Last(), "Bo: later");
    // Sequence 0, nothing, or a muted chat: nothing kept.
    sNow += 1000;
    PortChat_Heard(0, "zero", 4);
    PortChat_Heard(503, "x", 0);
    PortChat_SetMuted(1);
    PortChat_Heard(504, "muted", 5);
    EXPECT_EQ(PortChat_Count(), 2);
}

TEST_F(Chat, TheRingKeepsTheLast32Lines) {
    for (int i = 0; i < 40; i++) {
        // Well over the 500 ms limit for heard lines, so none of the 40 is dropped.
        sNow += 1000;
        const std::string text = "line " + std::to_string(i);
        PortChat_Heard(static_cast<u32>(1000 + i), text.c_str(), static_cast<int>(text.size()));
    }
    ASSERT_EQ(PortChat_Count(), 40);
    PortChatLine l{};
    // Indexes keep running and are not ring slots: after 40 lines, 8 to 39 are readable, 7 has
    // been overwritten and 40 does not exist yet.
    EXPECT_EQ(PortChat_Line(40 - 33, &l), 0);  // 33 lines old
    ASSERT_EQ(PortChat_Line(40 - 32, &l), 1);
    EXPECT_STREQ(l.text, "line 8");
    EXPECT_EQ(PortChat_Line(40, &l), 0);
    EXPECT_EQ(PortChat_Line(-1, &l), 0);
}

TEST_F(Chat, SenderNamesFallBackAndTellTwinsApart) {
    struct Case {
        const char *own, *rival, *mine, *theirs;
    };
    const Case cases[] = {
        {"Ana", "Bo", "Ana", "Bo"},
        {"", "", "You", "Rival"},
        {"Cy", "Cy", "Cy (you)", "Cy"},
    };
    for (const Case &c : cases) {
        // Starts the indexes at 0 again and forgets sequence 9, which would otherwise count as a
        // repeat in the next round.
        PortChat_Reset();
        snprintf(NetPlay_State().name[0], kNetNameSize, "%s", c.own);
        snprintf(NetPlay_State().name[1], kNetNameSize, "%s", c.rival);
        sNow += 2000;
        ASSERT_EQ(PortChat_Say("x"), 1);
        PortChatLine l{};
        ASSERT_EQ(PortChat_Line(0, &l), 1);
        // With equal names just the own one gets a suffix, so "Cy" and "Cy" show as "Cy (you)" and
        // "Cy".
        EXPECT_STREQ(l.sender, c.mine);
        PortChat_Heard(9, "y", 1);
        ASSERT_EQ(PortChat_Line(1, &l), 1);
        EXPECT_STREQ(l.sender, c.theirs);
    }
}
}  // namespace
