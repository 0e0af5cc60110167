// Consumer 4 and its reply pump against recorded commands and replies put straight into the
// inbox: card decoding and the own card's cycle, the backend switch, the tag room's cards, the
// public directory, the ranked view with its pages, the nickname and presence.
#include <cstring>
#include <thread>

#include "rooms_support.h"

namespace {

// Inbox numbers of the two consumers under test. Reply addresses an answer by this number, and the
// tests check that the matching commands were sent under it.
constexpr int kProfiles = 4;
constexpr int kPresence = 3;
// 36 lower-case hex digits (16 + 16 + 4), the one length the card table accepts: the same text
// with a digit removed or added decodes to no picture.
const std::string kPicture = "0123456789abcdef0123456789abcdef0123";

// ---- cards ----

struct CardCase {
    // One row of the decoding table: `card` is the JSON as a reply or room member would carry it,
    // `want` the complete decoded struct, fields that must stay zero included.
    const char *name;
    Sj card;
    KrvProfileCard want;
};

// Builds the expected card from a zeroed one, so a row names just the fields that should differ
// from zero. A key that matches none of the names below is ignored without a word, so a misspelt
// key quietly expects an empty card.
KrvProfileCard Want(std::initializer_list<std::pair<const char *, int>> fields, const char *avatar = "") {
    KrvProfileCard c{};
    for (const auto &[key, value] : fields) {
        std::string k = key;
        if (k == "nameColor") c.nameColor = value;
        if (k == "background") c.background = value;
        if (k == "decoration") c.decoration = value;
        // The comma keeps both assignments under the one `if`. The flag is what separates black, a
        // stored 0, from no colour at all, as the BlackName row needs.
        if (k == "nameRgb") c.nameRgb = static_cast<u32>(value), c.hasNameRgb = 1;
        if (k == "bannerRgb") c.bannerRgb = static_cast<u32>(value), c.hasBannerRgb = 1;
    }
    // Writes the text and its terminator; the rest of the buffer stays zero, which matters because
    // the cards are compared byte by byte.
    snprintf(c.avatar, sizeof c.avatar, "%s", avatar);
    return c;
}

// Needs nothing from RoomsTest: decoding takes the JSON value alone, without a clock, an inbox or
// a backend.
class ProfileCards : public ::testing::TestWithParam<CardCase> {};

TEST_P(ProfileCards, DecodesWithinRanges) {
    const CardCase &c = GetParam();
    KrvProfileCard got = krvonline::ProfileCard(c.card);
    // Compares whole structs, so bytes left behind a picture's terminator or a value in a field
    // the row never mentions also fail the row.
    EXPECT_EQ(memcmp(&got, &c.want, sizeof got), 0)
        << "nameColor " << got.nameColor << " background " << got.background << " decoration " << got.decoration
        << " nameRgb " << got.nameRgb << "/" << got.hasNameRgb << " avatar '" << got.avatar << "'";
}

// Small numbers are clamped: a name colour of 9 becomes 7, a decoration of 200 becomes 6, a
// background of -3 becomes 0. RGB values are not: 16777216 is one above 0xFFFFFF and counts as no
// colour, as does -1. A value of the wrong JSON type, even 2.0 for an integer, is treated as
// absent, and a bad field never spoils the good one beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileCards,
    ::testing::Values(
        CardCase{"NameColorNine", Sj{{"name_color", 9}}, Want({{"nameColor", 7}})},
        CardCase{"DecorationTwoHundred", Sj{{"decoration", 200}}, Want({{"decoration", 6}})},
        CardCase{"NegativeBackground", Sj{{"background", -3}, {"name_color", 2}}, Want({{"nameColor", 2}})},
        CardCase{"FloatColour", Sj{{"name_color", 2.0}}, Want({})},
        CardCase{"BlackName", Sj{{"name_rgb", 0}}, Want({{"nameRgb", 0}})},
        CardCase{"NameRgbTooLarge", Sj{{"name_rgb", 16777216}}, Want({})},
        CardCase{"BannerRgb", Sj{{"banner_rgb", 0x123456}, {"name_rgb", -1}}, Want({{"bannerRgb", 0x123456}})},
        CardCase{"Picture", Sj{{"media", {{"avatar", kPicture}}}}, Want({}, kPicture.c_str())},
        CardCase{"UpperCasePicture", Sj{{"media", {{"avatar", "0123456789ABCDEF0123456789abcdef0123"}}}}, Want({})},
        CardCase{"Picture35", Sj{{"media", {{"avatar", kPicture.substr(1)}}}}, Want({})},
        CardCase{"Picture37", Sj{{"media", {{"avatar", kPicture + "0"}}}}, Want({})},
        CardCase{"PictureNumber", Sj{{"media", {{"avatar", 7}}}}, Want({})},
        CardCase{"MediaNotObject", Sj{{"media", Sj::array({kPicture})}}, Want({})},
        CardCase{"NotObject", Sj::array({1, 2}), Want({})}),
    [](const auto &info) { return std::string(info.param.name); });

// Adds nothing to RoomsTest but a group name. Time and backend are the globals gRoomsNow, in
// milliseconds, and gRoomsProject; a test moves them by hand and the next call into the code
// notices.
class Profiles : public RoomsTest {};

TEST_F(Profiles, OwnCardLoadsSavesAndFails) {
    KrvProfileCard card;
    // Looking at the card sends nothing by itself: the count of one further down would fail if
    // this call had asked for it.
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_EMPTY);
    // A null card asks for the stored one; a card passed in asks for it to be saved.
    Port_ProfileCardRequest(nullptr);
    SentCommand get = Last("profile_card_get");
    ASSERT_EQ(get.serial, 800001u);
    EXPECT_EQ(get.consumer, kProfiles);
    EXPECT_EQ(get.args, Sj::object());
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING);
    // One request at a time: a second one changes nothing.
    KrvProfileCard mine{};
    // Deliberately out of range, to show what a save sends: 12 goes out as 7, and 0x10FF00FF loses
    // its top byte and goes out as 0xFF00FF, which is 16711935.
    mine.nameColor = 12;
    mine.decoration = 3;
    mine.hasBannerRgb = 1;
    mine.bannerRgb = 0x10FF00FF;
    Port_ProfileCardRequest(&mine);
    EXPECT_EQ(SentCount(), 1u);
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING);

    // Reply just fills the inbox. The card changes in the View call that follows, which pumps the
    // inbox before it answers.
    Reply(kProfiles, get.serial, Sj{{"name_color", 4}, {"media", {{"banner", kPicture}}}});
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_READY);
    EXPECT_EQ(card.nameColor, 4);
    EXPECT_STREQ(card.banner, kPicture.c_str());
    KrvProfileCard own;
    EXPECT_EQ(Port_ProfileCardForPlayer(nullptr, &own), 1) << "the overlay's own card";
    EXPECT_EQ(own.nameColor, 4);

    Port_ProfileCardRequest(&mine);
    SentCommand save = Last("profile_card_save");
    // The name colour in RGB is left out because its flag is unset, while a background of 0 is
    // still sent. The exact comparison also proves that no picture travels with a save.
    EXPECT_EQ(save.args, Sj::parse(R"({"card":{"background":0,"banner_rgb":16711935,"decoration":3,"name_color":7}})"));
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVING);
    Reply(kProfiles, save.serial, Sj{{"error", "RATE_LIMITED"}});
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVE_FAILED);
    EXPECT_EQ(card.nameColor, 4) << "the held card stays readable";
    char error[32];
    EXPECT_EQ(Port_ProfileCardError(error, sizeof error), 1);
    EXPECT_STREQ(error, "RATE_LIMITED");

    // No reply within 20 s.
    Port_ProfileCardRequest(nullptr);
    gRoomsNow += 19999;
    // A null request made after a failed save shows as SAVING, not LOADING, and so ends as
    // SAVE_FAILED. The limit is inclusive: 19999 ms still waits and 20000 ms has expired, which
    // the View call itself discovers.
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVING);
    gRoomsNow += 1;
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_SAVE_FAILED);
    EXPECT_EQ(Port_ProfileCardError(error, sizeof error), 1);
    EXPECT_STREQ(error, "TIMEOUT");
}

TEST_F(Profiles, RefusedRequestAndShortErrorBuffers) {
    // A refused command fails at the moment it is sent, so the state is final without a reply. No
    // card was held, hence FAILED and not SAVE_FAILED.
    Refuse("profile_card_get");
    Port_ProfileCardRequest(nullptr);
    KrvProfileCard card;
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_FAILED);
    char out[4] = {'x', 'y', 'z', 'w'};
    // Room for the terminator alone still counts as an answer and gives an empty string; a
    // capacity of zero or less returns 0.
    EXPECT_EQ(Port_ProfileCardError(out, 1), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 'y') << "only the terminator is written";
    EXPECT_EQ(Port_ProfileCardError(out, 0), 0);
    EXPECT_EQ(Port_ProfileCardError(out, -5), 0);
    EXPECT_EQ(Port_ProfileCardError(out, 4), 1);
    // Four bytes hold three characters of the error and the terminator, so a longer code is cut
    // and not withheld.
    EXPECT_STREQ(out, "SIG");
    // Refused, nothing is in flight: the next try goes out at once.
    Refuse("profile_card_get", false);
    Port_ProfileCardRequest(nullptr);
    // Refused commands are not recorded, so a count of one means that the second try went out.
    EXPECT_EQ(SentCount("profile_card_get"), 1u);
}

TEST_F(Profiles, RepliesOfAnotherBackendAreDropped) {
    Port_ProfileCardRequest(nullptr);
    const unsigned serial = Last("profile_card_get").serial;
    // The backend changes while the request is in flight. The reply then has the right serial and
    // names the new backend, yet must be dropped, because the request belonged to the old one.
    gRoomsProject = "https://backend-b.test";
    Reply(kProfiles, serial, Sj{{"name_color", 5}}, "https://backend-b.test");
    KrvProfileCard card;
    // Filled with a pattern so that the comparison with a zero card proves View writes the whole
    // struct even when it has no card to give.
    memset(&card, 0x33, sizeof card);
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_EMPTY) << "the switch forgot the request";
    KrvProfileCard zero{};
    EXPECT_EQ(memcmp(&card, &zero, sizeof card), 0);

    // A reply naming the old backend, or none with a foreign project, is dropped without a change.
    Port_ProfileCardRequest(nullptr);
    const unsigned next = Last("profile_card_get").serial;
    Reply(kProfiles, next, Sj{{"name_color", 5}}, "https://backend-a.test");
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING);
    // Same serial as the dropped reply before it: dropping must leave the request waiting, or this
    // good answer would find nobody.
    Reply(kProfiles, next, Sj{{"name_color", 5}}, "");
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_READY) << "no project named: this backend's";
}

TEST_F(Profiles, MalformedEnvelopesAreDropped) {
    Port_ProfileCardRequest(nullptr);
    const unsigned serial = Last("profile_card_get").serial;
    // Uses emit directly because these envelopes are broken in ways of their own: a body that is
    // text, a serial of zero, as text or negative, no body, and an array in place of the object.
    // None may end the wait or change the card.
    krvsignal::emit(kProfiles, Sj{{"serial", serial}, {"body", "text"}});
    krvsignal::emit(kProfiles, Sj{{"serial", 0}, {"body", {{"name_color", 1}}}});
    krvsignal::emit(kProfiles, Sj{{"serial", std::to_string(serial)}, {"body", {{"name_color", 1}}}});
    krvsignal::emit(kProfiles, Sj{{"serial", -1}, {"body", {{"name_color", 1}}}});
    krvsignal::emit(kProfiles, Sj{{"serial", serial}});
    krvsignal::emit(kProfiles, Sj::array({serial}));
    KrvProfileCard card;
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING);
    Reply(kProfiles, serial + 1, Sj{{"name_color", 1}});
    EXPECT_EQ(Port_ProfileCardView(&card), KRV_CARD_LOADING) << "a serial nobody waits for";
}

TEST_F(Profiles, TagRoomCardsFirstOfANameWins) {
    // Static because the reader installed below is a lambda without captures and can reach nothing
    // else. Statics outlive a run of the test, so the counter is set back to zero first.
    static std::string descriptor;
    static int reads = 0;
    reads = 0;
    descriptor =
        Sj{{"members",
            {Sj{{"name", "Twin"}, {"card", {{"name_color", 1}}}}, Sj{{"name", "Twin"}, {"card", {{"name_color", 2}}}},
             Sj{{"name", "NoCard"}}, Sj{{"name", "Third"}, {"card", {{"background", 4}}}}}}}
            .dump();
    krvonline::SetTagDescriptorForTest([](char *json, int capacity) {
        reads++;
        // The reader's contract: the text must fit with its terminator, and 0 means there is no
        // descriptor to read.
        if (descriptor.empty() || static_cast<int>(descriptor.size()) + 1 > capacity) return 0;
        memcpy(json, descriptor.c_str(), descriptor.size() + 1);
        return 1;
    });
    KrvProfileCard card;
    Port_ProfileCardForTagPlayer("Twin", &card);
    EXPECT_EQ(card.nameColor, 1);
    Port_ProfileCardForTagPlayer("Third", &card);
    EXPECT_EQ(card.background, 4);
    Port_ProfileCardForTagPlayer("NoCard", &card);
    // The same struct held Third's background of 4 a moment ago, so 0 proves that a member without
    // a card clears the caller's struct.
    EXPECT_EQ(card.background, 0);
    // The three lookups share one read because the clock has not moved. The parsed cards are
    // reused until 250 ms have passed.
    EXPECT_EQ(reads, 1) << "four reads a second at most";
    descriptor = "not json";
    // Exactly one reading interval later the new text is fetched. It does not parse, and the cards
    // from the old text go with it instead of lingering.
    gRoomsNow += 250;
    Port_ProfileCardForTagPlayer("Twin", &card);
    EXPECT_EQ(card.nameColor, 0);
    EXPECT_EQ(reads, 2);
    Port_ProfileCardForTagPlayer(nullptr, &card);
    Port_ProfileCardForTagPlayer("", &card);
    EXPECT_EQ(reads, 2);
}

// The pump looks at a reply's serial before parsing it: the same number as the parser's reading,
// or no answer.
struct PeekCase {
    const char *name;
    const char *text;
    // False means the scan gives no verdict and `serial` is not checked. True with a serial of 0
    // is a verdict: the envelope was read and holds no usable number.
    bool answered;
    uint32_t serial;
};

class PeekSerial : public ::testing::TestWithParam<PeekCase> {};

TEST_P(PeekSerial, AgreesWithTheParser) {
    const PeekCase &c = GetParam();
    // No row expects 7, so a row that expects 0 passes only if the function wrote it.
    uint32_t serial = 7;
    EXPECT_EQ(krvonline::PeekSerial(c.text, serial), c.answered);
    if (!c.answered) return;
    EXPECT_EQ(serial, c.serial);
    Sj parsed = krvsignal::parse(c.text);
    // A text the parser rejects has no reading to compare with. When it does parse, both readings
    // must agree, or the pump would judge a reply by a different serial than the one parsed later.
    ASSERT_TRUE(parsed.is_object() || parsed.is_discarded());
    if (parsed.is_object()) {
        EXPECT_EQ(krvonline::Number(parsed, "serial"), c.serial) << "the parser reads otherwise";
    }
}

// Only the top-level key counts, so a serial nested in the body is passed over, and braces or
// escaped quotes inside a string do not upset the nesting. 4294967296 is one too many for 32 bits
// and saturates to 4294967295, while a number beyond 64 bits reads as 0. The escaped key spells
// "serial" once decoded, so the scan declines to answer instead of reporting 0. A cut text gets no
// answer even when its serial came first.
INSTANTIATE_TEST_SUITE_P(
    Table, PeekSerial,
    ::testing::Values(PeekCase{"Plain", R"({"body":{"serial":9,"x":[1,{"serial":8}]},"event":"reply","serial":800001})",
                               true, 800001},
                      PeekCase{"Spaces", R"( { "serial" : 12 , "body" : "}\"{" } )", true, 12},
                      PeekCase{"Missing", R"({"body":{"serial":5}})", true, 0}, PeekCase{"Empty", "{}", true, 0},
                      PeekCase{"Float", R"({"serial":5.0})", true, 0},
                      PeekCase{"Exponent", R"({"serial":5e3})", true, 0},
                      PeekCase{"Negative", R"({"serial":-5})", true, 0}, PeekCase{"Text", R"({"serial":"5"})", true, 0},
                      PeekCase{"Huge", R"({"serial":4294967296})", true, 4294967295u},
                      PeekCase{"BeyondSixtyFourBits", R"({"serial":99999999999999999999})", true, 0},
                      PeekCase{"LastDuplicateCounts", R"({"serial":1,"serial":2})", true, 2},
                      PeekCase{"EscapedKey", R"({"\u0073erial":5})", false, 0}, PeekCase{"Array", "[1]", false, 0},
                      PeekCase{"Cut", R"({"serial":5,"body":{"a":)", false, 0},
                      PeekCase{"CutString", R"({"body":"abc)", false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- directory ----

Sj Row(const char *code, const char *name, int occupancy, int capacity, int kind = 0) {
    // Checks nothing, so the tests can build rows that break a single rule as easily as good ones.
    return Sj{{"code", code}, {"name", name}, {"occupancy", occupancy}, {"capacity", capacity}, {"kind", kind}};
}

TEST_F(Profiles, DirectoryKeepsGoodRowsOnly) {
    KrvPublicDirectory dir;
    // One call does both jobs: it sends the request when one is due and copies out what is held,
    // which is state 0 before the first answer.
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(dir.state, 0);
    SentCommand ask = Last("public_rooms");
    // Both content numbers go out as 16 hex digits padded with zeros, and the version is part of
    // the wire name.
    EXPECT_EQ(ask.args,
              Sj::parse(R"({"content":"0000000000000011","tag_content":"0000000000000022","wire":"krv-duel-7"})"));
    // Each row before GOOD01 breaks one rule: a code of five characters, an empty name, a capacity
    // of 41, a full room, an empty room, kind 3, or not being an object. Rows are skipped singly,
    // so GOOD01 ends up first in the list.
    Sj rows = Sj::array({Row("ABCDE", "Short code", 1, 8), Row("ABCDEF", "", 1, 8), Row("ABCDEF", "Big", 1, 41),
                         Row("ABCDEF", "Full", 8, 8), Row("ABCDEF", "Empty", 0, 8), Row("ABCDEF", "Kind", 1, 8, 3),
                         Sj("not a row"), Row("GOOD01", "A long lobby name of many letters", 3, 34, 2)});
    // With GOOD01 this makes 51 good rows, and 40 are kept.
    for (int i = 0; i < 50; i++) rows.push_back(Row("GOOD02", "Lobby", 1, 2));
    Reply(kProfiles, ask.serial, Sj{{"rooms", rows}});
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(dir.state, 1);
    ASSERT_EQ(dir.count, 40);
    EXPECT_STREQ(dir.rooms[0].code, "GOOD01");
    // The name is cut to 19 characters.
    EXPECT_STREQ(dir.rooms[0].name, "A long lobby name o");
    EXPECT_EQ(dir.rooms[0].kind, 2);
    EXPECT_EQ(dir.rooms[0].occupancy, 3);
    EXPECT_EQ(dir.rooms[0].capacity, 34);
    EXPECT_EQ(SentCount("public_rooms"), 1u);

    // Asked again after 12 s; no answer in 45 s fails it.
    gRoomsNow += 12000;
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    ASSERT_EQ(SentCount("public_rooms"), 2u);
    // `rooms` is not an array, so the whole reply is bad. The 40 rows held until now are dropped
    // with it, not shown as stale.
    Reply(kProfiles, Last("public_rooms").serial, Sj{{"rooms", "none"}});
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(dir.state, -1);
    EXPECT_EQ(dir.count, 0);
    gRoomsNow += 12000;
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    // The request in flight blocks the 12 s refresh: almost 45 s pass and the count stays at
    // three.
    gRoomsNow += 44999;
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(SentCount("public_rooms"), 3u);
    gRoomsNow += 1;
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(dir.state, -1);
    EXPECT_EQ(SentCount("public_rooms"), 4u) << "the expired request is forgotten and asked again";
    Reply(kProfiles, Last("public_rooms").serial, Sj{{"rooms", Sj::array({Row("GOOD03", "Lobby", 1, 2)})}});
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    ASSERT_EQ(dir.state, 1);
    // A good list does not survive a refused refresh either: state and count both fall back.
    Refuse("public_rooms");
    gRoomsNow += 12000;
    KrvDiscovery_Directory(7, 0x11, 0x22, &dir);
    EXPECT_EQ(dir.state, -1) << "a refused request";
    EXPECT_EQ(dir.count, 0);
}

// ---- ranked ----

Sj Entries(int n, int zorvanes = 1) {
    // Name and rating follow the index, so a test can tell from "P22" which row landed in which
    // place of a page.
    Sj rows = Sj::array();
    for (int i = 0; i < n; i++)
        rows.push_back(Sj{{"name", "P" + std::to_string(i)},
                          {"rating", 1000 + i},
                          {"wins", i},
                          {"losses", 1},
                          {"zorvanes", zorvanes}});
    return rows;
}

class Ranked : public RoomsTest {
protected:
    // A copy, not a live view: it keeps its old values until View() is called again after a reply
    // or a page change.
    KrvRankedView view{};
    void View() { Port_RankedView(&view); }
    // A leaderboard reply to the next request (asked every ten minutes).
    void Board(const Sj &entries, const char *season = "") {
        // Ten minutes pass first so that a leaderboard request is due whatever came before;
        // otherwise Last would find an old serial and the reply would be nobody's.
        gRoomsNow += 600000;
        Port_RankedRefresh(0);
        Reply(kProfiles, Last("ranked_top").serial,
              Sj{{"season", season}, {"entries", entries}, {"updated_at", "now"}});
        View();
    }
};

TEST_F(Ranked, LeaderboardRowsAndPages) {
    KrvRankedEntry ten[10];
    // Three kinds of result: -2 while nothing has been answered, -1 after a failed first request,
    // and otherwise the number of rows copied, which can be 0.
    EXPECT_EQ(Port_RankedTopTen(ten), -2) << "before any reply";
    View();
    EXPECT_EQ(view.pages, 1);
    // 150 rows, more than are kept, with one field spoiled in each of the first three to show that
    // a row is corrected and not dropped.
    Sj rows = Entries(150, 9);
    rows[0]["wins"] = -4;
    rows[1]["rating"] = 250000;
    rows[2]["name"] = std::string(70, 'n');
    Board(rows);
    EXPECT_EQ(view.topState, 1);
    EXPECT_EQ(view.pages, 20) << "100 rows kept";
    // Numbers are clamped: -4 wins become 0, 9 becomes 7, a rating of 250000 becomes 100000. The
    // name of 70 letters is cut to 63.
    EXPECT_EQ(view.top[0].wins, 0);
    EXPECT_EQ(view.top[0].zorvanes, 7);
    EXPECT_EQ(view.top[1].rating, 100000);
    EXPECT_EQ(strlen(view.top[2].name), 63u);
    EXPECT_STREQ(view.updated, "now");
    EXPECT_EQ(Port_RankedTopTen(ten), 10);
    EXPECT_STREQ(ten[9].name, "P9");

    Board(Entries(23));
    // Five rows to a page: 23 rows make four full pages and one of three. Nine steps forward stop
    // at the last page, index 4, whose third row is P22.
    EXPECT_EQ(view.pages, 5);
    for (int i = 0; i < 9; i++) Port_RankedPage(1);
    View();
    EXPECT_EQ(view.page, 4);
    EXPECT_EQ(view.count, 3);
    EXPECT_STREQ(view.top[2].name, "P22");
    // Places past `count` are blanked, so nothing of the fuller page shown before remains.
    EXPECT_STREQ(view.top[3].name, "");
    for (int i = 0; i < 9; i++) Port_RankedPage(-1);
    View();
    EXPECT_EQ(view.page, 0);
    Port_RankedPage(1);
    Port_RankedPage(1);
    // A step of 0 goes back to the first page.
    Port_RankedPage(0);
    View();
    EXPECT_EQ(view.page, 0);

    Board(Entries(5));
    EXPECT_EQ(view.pages, 1);
    EXPECT_EQ(view.count, 5);
    Port_RankedPage(1);
    View();
    EXPECT_EQ(view.page, 0);
    Board(Sj::array());
    EXPECT_EQ(view.count, 0);
    EXPECT_EQ(view.pages, 1);
    // An empty board is still a loaded one, so the result is 0 and not -2.
    EXPECT_EQ(Port_RankedTopTen(ten), 0);
}

TEST_F(Ranked, FailedFirstLeaderboardAndPacing) {
    KrvRankedEntry ten[10];
    Refuse("ranked_top");
    Port_RankedRefresh(1);
    View();
    EXPECT_EQ(view.topState, -1);
    EXPECT_EQ(Port_RankedTopTen(ten), -1);
    Refuse("ranked_top", false);
    // A refused request is paced like any failure: nothing goes out until the full 15 s have
    // passed. The status request was accepted the first time and is counted on its own.
    gRoomsNow += 14999;
    Port_RankedRefresh(1);
    EXPECT_EQ(SentCount("ranked_top"), 0u);
    EXPECT_EQ(SentCount("ranked_status"), 1u);
    gRoomsNow += 1;
    Port_RankedRefresh(1);
    ASSERT_EQ(SentCount("ranked_top"), 1u);
    EXPECT_EQ(SentCount("ranked_status"), 1u) << "one status request in flight";
    EXPECT_EQ(Last("ranked_top").args, (Sj{{"ruleset", "solo"}}));
    // Unanswered: forgotten after 45 s and tried 15 s later.
    gRoomsNow += 45000;
    Port_RankedRefresh(0);
    View();
    EXPECT_EQ(view.state, -1);
    // Expiry alone sends nothing: the call that forgets the old request leaves the count at one.
    EXPECT_EQ(SentCount("ranked_top"), 1u);
    gRoomsNow += 15000;
    Port_RankedRefresh(0);
    ASSERT_EQ(SentCount("ranked_top"), 2u);
    Reply(kProfiles, Last("ranked_top").serial, Sj{{"entries", Entries(3)}});
    View();
    EXPECT_EQ(view.topState, 1);
    // A good board is asked again after ten minutes.
    gRoomsNow += 599999;
    Port_RankedRefresh(0);
    EXPECT_EQ(SentCount("ranked_top"), 2u);
    gRoomsNow += 1;
    Port_RankedRefresh(0);
    EXPECT_EQ(SentCount("ranked_top"), 3u);
    Reply(kProfiles, Last("ranked_top").serial, Sj{{"error", "INTERNAL_ERROR"}});
    View();
    EXPECT_EQ(view.topState, 1) << "loaded once, it stays loaded";
    EXPECT_EQ(Port_RankedTopTen(ten), 3);
}

TEST_F(Ranked, StatusReplyAndSeasons) {
    Port_RankedRefresh(1);
    // Nearly every field is off in some way. Numbers are clamped (a penalty of 400 becomes 100, -2
    // losses become 0), and flags must be JSON true: `enabled` as 1 and `monthly_reset` as "yes"
    // both read as off.
    Reply(kProfiles, Last("ranked_status").serial,
          Sj::parse(R"({"enabled":1,"season":"Spring","rating":250000,"wins":3,"losses":-2,"scoring":"streak",
                        "streak_wins":2,"streak_points":40,"forfeit_penalty":400,"monthly_reset":"yes",
                        "ranked_rocks":true,"zorvanes":9,"collection_position":12,
                        "next_reset_at":"2027-01-01\u001b[2J"})"));
    Reply(kProfiles, Last("ranked_top").serial, Sj{{"season", "Spring"}, {"entries", Entries(12)}});
    View();
    EXPECT_EQ(view.state, -1) << "\"enabled\" 1 is not true";
    EXPECT_EQ(view.rating, 100000);
    EXPECT_EQ(view.losses, 0);
    EXPECT_EQ(view.forfeitPenalty, 100);
    EXPECT_EQ(view.zorvanes, 7);
    EXPECT_EQ(view.streakScoring, 1);
    EXPECT_EQ(view.monthlyReset, 0);
    EXPECT_STREQ(view.season, "Spring");
    EXPECT_STREQ(view.nextReset, "2027-01-01?[2J") << "control bytes replaced";
    EXPECT_TRUE(krvonline::RankedRocksAvailable());
    EXPECT_EQ(view.pages, 3);

    // A leaderboard of another season asks for both again and keeps the rows.
    Port_RankedPage(1);
    gRoomsNow += 600000;
    Port_RankedRefresh(1);
    // The board says Summer while the status still says Spring. Two rows would make one page, so
    // the three pages seen below are the old twelve rows.
    Reply(kProfiles, Last("ranked_top").serial, Sj{{"season", "Summer"}, {"entries", Entries(2)}});
    Reply(kProfiles, Last("ranked_status").serial, Sj{{"enabled", true}, {"season", "Spring"}});
    View();
    EXPECT_EQ(view.pages, 3);
    EXPECT_EQ(view.state, 1);
    // The clock stands still from here to the next Refresh, so one more of each command proves
    // that the disagreement lifts the usual pacing.
    const size_t tops = SentCount("ranked_top"), statuses = SentCount("ranked_status");
    Port_RankedRefresh(1);
    EXPECT_EQ(SentCount("ranked_top"), tops + 1);
    EXPECT_EQ(SentCount("ranked_status"), statuses + 1);

    // A status naming a new season empties the board and asks for it at once.
    Reply(kProfiles, Last("ranked_status").serial, Sj{{"enabled", true}, {"season", "Summer"}});
    View();
    EXPECT_EQ(view.count, 0);
    EXPECT_EQ(view.page, 0);
    EXPECT_EQ(view.topState, 0);
    KrvRankedEntry ten[10];
    EXPECT_EQ(Port_RankedTopTen(ten), -2);
    Port_RankedRefresh(0);
    EXPECT_EQ(SentCount("ranked_top"), tops + 2) << "the old request is forgotten";
}

TEST_F(Ranked, BackendSwitchKeepsTheBoard) {
    Port_RankedRefresh(1);
    Reply(kProfiles, Last("ranked_status").serial, Sj{{"enabled", true}, {"season", "S"}, {"rating", 5}});
    Reply(kProfiles, Last("ranked_top").serial, Sj{{"season", "S"}, {"entries", Entries(7)}});
    View();
    ASSERT_EQ(view.state, 1);
    gRoomsProject = "https://backend-b.test";
    // Both commands are refused from the switch on, so no new answer can explain the cleared
    // rating and season: the switch itself clears the status. The board is kept, seven rows on two
    // pages.
    Refuse("ranked_status");
    Refuse("ranked_top");
    Port_RankedRefresh(1);
    View();
    EXPECT_EQ(view.state, -1) << "refused on the new backend";
    EXPECT_EQ(view.rating, 0);
    EXPECT_STREQ(view.season, "");
    EXPECT_EQ(view.topState, 1);
    EXPECT_EQ(view.pages, 2);
}

// ---- nickname ----

struct NicknameCase {
    const char *name;
    // True puts the reply to a nickname_set instead of the first nickname_get. The same error can
    // mean different things to the two, as the BAD_REQUEST rows show.
    bool submit;
    Sj reply;
    int state;
    uint64_t nextCheck;  // ms after the reply; 0 for states that are not checked again
};

// RoomsTest already is a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second one.
class Nickname : public RoomsTest, public ::testing::WithParamInterface<NicknameCase> {};

TEST_P(Nickname, RepliesSetTheState) {
    const NicknameCase &c = GetParam();
    char name[kKrvNicknameBytes];
    // The first look sends the get by itself; no separate start is needed.
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_LOADING);
    ASSERT_EQ(SentCount("nickname_get"), 1u);
    unsigned serial = Last("nickname_get").serial;
    if (c.submit) {
        // A name cannot be submitted while the get is in flight, so that one is answered first.
        Reply(kProfiles, serial, Sj{{"state", "optional"}});
        EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_OPTIONAL);
        ASSERT_EQ(Port_OnlineNicknameSubmit("Chosen"), 1);
        EXPECT_EQ(Last("nickname_set").args, (Sj{{"name", "Chosen"}}));
        EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_SAVING);
        serial = Last("nickname_set").serial;
    }
    Reply(kProfiles, serial, c.reply);
    EXPECT_EQ(Port_OnlineNicknameView(name), c.state);
    const size_t gets = SentCount("nickname_get");
    if (c.nextCheck) {
        gRoomsNow += c.nextCheck - 1;
        Port_OnlineNicknameView(name);
        EXPECT_EQ(SentCount("nickname_get"), gets);
        gRoomsNow += 1;
    } else {
        // An hour without a further request stands for "not checked again".
        gRoomsNow += 3600000;
    }
    Port_OnlineNicknameView(name);
    EXPECT_EQ(SentCount("nickname_get"), gets + (c.nextCheck && c.state != KRV_NICKNAME_READY ? 1 : 0));
}

// A ready name of 19 characters is taken and one of 20 makes the nickname unavailable; it is not
// cut. BAD_REQUEST to the first get turns nicknames off for good, but to a set it is a passing
// failure. Taken and invalid wait for another name, so they are not checked again, while
// unavailable, required and optional are asked after 30 s.
INSTANTIATE_TEST_SUITE_P(
    Table, Nickname,
    ::testing::Values(
        NicknameCase{"Ready19", false, Sj{{"state", "ready"}, {"name", std::string(19, 'n')}}, KRV_NICKNAME_READY, 0},
        NicknameCase{"Ready20", false, Sj{{"state", "ready"}, {"name", std::string(20, 'n')}}, KRV_NICKNAME_UNAVAILABLE,
                     30000},
        NicknameCase{"ReadyEmpty", false, Sj{{"state", "ready"}}, KRV_NICKNAME_UNAVAILABLE, 30000},
        NicknameCase{"Required", false, Sj{{"state", "required"}}, KRV_NICKNAME_REQUIRED, 30000},
        NicknameCase{"Optional", false, Sj{{"state", "optional"}}, KRV_NICKNAME_OPTIONAL, 30000},
        NicknameCase{"Disabled", false, Sj{{"state", "disabled"}}, KRV_NICKNAME_DISABLED, 0},
        NicknameCase{"BadRequestToTheFirstGet", false, Sj{{"error", "BAD_REQUEST"}}, KRV_NICKNAME_DISABLED, 0},
        NicknameCase{"BadRequestToASet", true, Sj{{"error", "BAD_REQUEST"}}, KRV_NICKNAME_UNAVAILABLE, 30000},
        NicknameCase{"Taken", true, Sj{{"error", "NICKNAME_TAKEN"}}, KRV_NICKNAME_TAKEN, 0},
        NicknameCase{"Invalid", true, Sj{{"error", "INVALID_NICKNAME"}}, KRV_NICKNAME_INVALID, 0},
        NicknameCase{"SavedReady", true, Sj{{"state", "ready"}, {"name", "Chosen"}}, KRV_NICKNAME_READY, 0},
        NicknameCase{"OtherState", false, Sj{{"state", "sleeping"}, {"error", "MAINTENANCE"}}, KRV_NICKNAME_UNAVAILABLE,
                     30000}),
    [](const auto &info) { return std::string(info.param.name); });

class NicknameFlow : public RoomsTest {};

TEST_F(NicknameFlow, SubmitBeginAndTimeOut) {
    char name[kKrvNicknameBytes] = "x";
    EXPECT_EQ(Port_OnlineNicknameSubmit(""), 0);
    EXPECT_EQ(Port_OnlineNicknameSubmit(nullptr), 0);
    EXPECT_EQ(SentCount(), 0u);
    Port_OnlineNicknameView(name);
    EXPECT_EQ(Port_OnlineNicknameSubmit("Busy"), 0) << "a get is in flight";
    // A control byte in a name from the backend comes out as a question mark.
    Reply(kProfiles, Last("nickname_get").serial, Sj{{"state", "ready"}, {"name", "Old\x01Name"}});
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_READY);
    EXPECT_STREQ(name, "Old?Name");

    // Invalid UTF-8 goes out replaced.
    ASSERT_EQ(Port_OnlineNicknameSubmit("Bad\xff"), 1);
    // The stray byte 0xFF becomes U+FFFD, three bytes in UTF-8, so the command stays valid JSON
    // text.
    EXPECT_EQ(Last("nickname_set").args["name"], "Bad\xEF\xBF\xBD");
    Port_OnlineNicknameBegin();
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_SAVING) << "Begin keeps a save";
    EXPECT_EQ(SentCount("nickname_get"), 1u);
    gRoomsNow += 45000;
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_UNAVAILABLE);
    // After a time-out the next check comes 15 s later, sooner than the 30 s that follow an
    // answered but unusable reply.
    gRoomsNow += 14999;
    Port_OnlineNicknameView(name);
    EXPECT_EQ(SentCount("nickname_get"), 1u);
    gRoomsNow += 1;
    Port_OnlineNicknameView(name);
    EXPECT_EQ(SentCount("nickname_get"), 2u);
    // Begin forgets the check in flight: its late reply is nobody's.
    const unsigned late = Last("nickname_get").serial;
    Port_OnlineNicknameBegin();
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_LOADING);
    Reply(kProfiles, late, Sj{{"state", "disabled"}});
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_LOADING);
    // Refused: unavailable, and asked again 15 s later.
    Refuse("nickname_get");
    Port_OnlineNicknameBegin();
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_UNAVAILABLE);
    Refuse("nickname_set");
    // The refused get was not recorded, so this serial belongs to the check before it, which Begin
    // has forgotten. Were the reply accepted, the state would turn to disabled.
    Reply(kProfiles, Last("nickname_get").serial, Sj{{"state", "disabled"}});
    EXPECT_EQ(Port_OnlineNicknameSubmit("Anyone"), 0);
    EXPECT_EQ(Port_OnlineNicknameView(name), KRV_NICKNAME_UNAVAILABLE);
}

// ---- presence ----

class Presence : public RoomsTest {};

TEST_F(Presence, SentOnceThenEveryFiveMinutes) {
    // -1 until a usable count has arrived; the same call sends the first command.
    EXPECT_EQ(Port_OnlinePresence(1), -1);
    for (int frame = 0; frame < 100; frame++) Port_OnlinePresence(1);
    ASSERT_EQ(SentCount("presence"), 1u);
    SentCommand first = Last("presence");
    EXPECT_EQ(first.consumer, kPresence);
    EXPECT_EQ(first.serial, 400001u);
    EXPECT_EQ(first.args, (Sj{{"active", true}}));
    gRoomsNow += 299999;
    Port_OnlinePresence(1);
    EXPECT_EQ(SentCount("presence"), 1u);
    gRoomsNow += 1;
    Port_OnlinePresence(1);
    ASSERT_EQ(SentCount("presence"), 2u);
    // Answers the first command after the second has gone out. Only the latest serial counts, so a
    // slow reply cannot bring back an older number.
    Reply(kPresence, first.serial, Sj{{"online", 9}});
    EXPECT_EQ(Port_OnlinePresence(1), -1) << "an older serial is ignored";
    Reply(kPresence, Last("presence").serial, Sj{{"online", 250000}});
    EXPECT_EQ(Port_OnlinePresence(1), 100000);
    // A change of activity is sent at once, without waiting for the five minutes, and the repeated
    // call adds nothing.
    Port_OnlinePresence(0);
    Port_OnlinePresence(0);
    EXPECT_EQ(SentCount("presence"), 3u);
    EXPECT_EQ(Last("presence").args, (Sj{{"active", false}}));
    Reply(kPresence, Last("presence").serial, Sj{{"online", -4}});
    Reply(kPresence, Last("presence").serial, Sj{{"online", "12"}});
    EXPECT_EQ(Port_OnlinePresence(0), 100000) << "unusable counts keep the last one";
    Port_OnlinePresence(1);
    EXPECT_EQ(SentCount("presence"), 4u) << "active again";
}

TEST_F(Presence, LongRepliesNeitherCountNorBlockTheInbox) {
    Port_OnlinePresence(1);
    const unsigned serial = Last("presence").serial;
    // Two answers to the same serial wait in the inbox, the first too long to read. It is removed
    // without being counted, so the 5 never shows, and the second is left for the next call.
    Reply(kPresence, serial, Sj{{"online", 5}, {"pad", std::string(2000, 'p')}});
    Reply(kPresence, serial, Sj{{"online", 6}});
    EXPECT_EQ(Port_OnlinePresence(1), -1) << "the long reply ends this call's reading";
    EXPECT_EQ(Port_OnlinePresence(1), 6) << "and the next one goes on";
}

// ---- threads ----

// The overlay and the game thread pump at once: neither lock is ever asked for while the other is
// held, and every call returns.
TEST_F(Profiles, OverlayAndGameThreadsPumpAtOnce) {
    constexpr int kRounds = 400;
    // A joined room gives the lookups by the name "Host" a member with a card to find, so both
    // threads touch the room's state as well as the profile's.
    ASSERT_EQ(KrvDiscovery_Begin(3, 2, 7, 1, "Me", "KRAAAB", R"(["127.0.0.1:1"])", ""), 1);
    Reply(0, Last("join").serial,
          Sj{{"generation", kRoomGeneration},
             {"self", 2},
             {"mode", "duel"},
             {"members",
              {Sj{{"peer", 1}, {"name", "Host"}, {"role", "player"}, {"card", {{"name_color", 2}}}},
               Sj{{"peer", 2}, {"name", "Me"}, {"role", "player"}}}}});
    std::thread overlay([&] {
        KrvProfileCard card;
        KrvRankedView view;
        char name[kKrvNicknameBytes];
        for (int i = 0; i < kRounds; i++) {
            Port_ProfileCardView(&card);
            Port_ProfileCardForPlayer("Host", &card);
            Port_ProfileCardForPlayer(nullptr, &card);
            Port_RankedView(&view);
            Port_OnlineNicknameView(name);
            Port_ProfileRankedRating("Host");
            Port_ProfileCardForTagPlayer("Host", &card);
        }
    });
    std::thread game([&] {
        KrvDiscoveryStatus st;
        KrvPublicDirectory dir;
        int counts[5];
        for (int i = 0; i < kRounds; i++) {
            KrvDiscovery_Poll(3, &st);
            KrvDiscovery_Counts(7, 1, counts);
            KrvDiscovery_Directory(7, 1, 2, &dir);
            Port_RankedRefresh(1);
            Port_RankedRivalPoints("Host");
            Port_OnlinePresence(1);
            // Serials from 800000 up run through the range the code numbers its own requests from,
            // so some may meet a waiting request and others meet nobody. Both paths are pumped
            // under load.
            Reply(kProfiles, 800000 + static_cast<unsigned>(i), Sj{{"name_color", 1}});
            // One second a round moves the clock by 400 s in all, enough to pass the directory's
            // 12 s refresh, the 45 s expiry and the five minutes of presence while both threads
            // run.
            gRoomsNow += 1000;
        }
    });
    overlay.join();
    game.join();
    // Read after both joins, when no thread can add to it. Returning at all shows there was no
    // deadlock; the counter also catches a wrong order that happened not to block.
    EXPECT_EQ(krvonline::LockOrderViolations(), 0u);
}

}  // namespace
