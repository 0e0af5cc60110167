// Relay frames and control messages: the frame checks, the room hello's peer slots and its ICE
// servers, signals and malformed messages.
#include "voice_fixture.h"

namespace {
using namespace voicetest;

// Each test begins as player 5 in a room with player 7 in seat 1, at a clock of 1000 ms, so frames
// and signals from 7 have a slot to go to.
class VoiceRelayTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        UseClock(1000);
        Control(Hello(5, {{7, 1}}));
    }
};

// Uses the module's own writer, so a case starts from a frame that would be taken and spoils just
// one thing in it.
std::vector<uint8_t> Frame(uint32_t from, uint16_t seq, size_t payload) {
    std::vector<uint8_t> body(payload, 0x5A);
    return voice::RelayFrame(from, seq, 2, body.data(), body.size());
}

// A frame is a 16-byte header and 1 to 512 bytes of payload, so the sizes taken run from 17 to
// 528. The edits aim at header bytes: 3 is the last character of the magic, 4 the low byte of the
// sender, 10 the low byte of the length.
TEST_F(VoiceRelayTest, FramesAreCheckedBeforeTheQueue) {
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> change;
        size_t payload;
        uint64_t waited;
        bool taken;
    } cases[] = {
        {"17 bytes", nullptr, 1, 0, true},
        {"528 bytes", nullptr, 512, 0, true},
        {"waited 159 ms", nullptr, 10, 159, true},
        {"waited 160 ms", nullptr, 10, 160, false},
        {"length field one more", [](std::vector<uint8_t> &f) { f[10]++; }, 10, 0, false},
        {"length field one less", [](std::vector<uint8_t> &f) { f[10]--; }, 10, 0, false},
        {"16 bytes", [](std::vector<uint8_t> &f) { f.resize(16); }, 1, 0, false},
        {"529 bytes",
         [](std::vector<uint8_t> &f) {
             f.push_back(0);
             // The length field is set to 0x0201, which is 513 and matches the longer payload, so
             // only the size limit is left to refuse the frame.
             f[10] = 1, f[11] = 2;
         },
         512, 0, false},
        {"wrong magic", [](std::vector<uint8_t> &f) { f[3] = '2'; }, 10, 0, false},
        {"unknown sender", [](std::vector<uint8_t> &f) { f[4] = 8; }, 10, 0, false},
        {"own id", [](std::vector<uint8_t> &f) { f[4] = 5; }, 10, 0, false},
    };
    // A new sequence number for each case keeps a refusal from being put down to a repeated frame.
    uint16_t seq = 100;
    for (const Case &c : cases) {
        std::vector<uint8_t> f = Frame(7, seq++, c.payload);
        ASSERT_EQ(f.size(), 16 + c.payload);
        if (c.change) c.change(f);
        const unsigned before = voice::V().state.relayed;
        // The last two arguments are the arrival time and the present time; their difference is
        // how long the frame waited. The counter of relayed frames must move only when the frame
        // is taken.
        EXPECT_EQ(voice::RelayFrameIn(f.data(), f.size(), 5000, 5000 + c.waited), c.taken) << c.what;
        EXPECT_EQ(voice::V().state.relayed, before + (c.taken ? 1 : 0)) << c.what;
    }
    // The writer keeps the same limits as the reader: for an empty payload or one of 513 bytes it
    // returns an empty frame.
    EXPECT_TRUE(voice::RelayFrame(7, 1, 1, nullptr, 0).empty());
    std::vector<uint8_t> big(513);
    EXPECT_TRUE(voice::RelayFrame(7, 1, 1, big.data(), big.size()).empty());
    // A muted peer's frames are not taken.
    PortVoice_Mute(7, 1);
    std::vector<uint8_t> f = Frame(7, 500, 10);
    EXPECT_FALSE(voice::RelayFrameIn(f.data(), f.size(), 5000, 5000));
}

TEST_F(VoiceRelayTest, FrameLayoutIsLittleEndian) {
    const uint8_t payload[] = {1, 2, 3};
    // The values have distinct bytes, so a swapped order shows: sender 0x01020304 becomes 4 3 2 1,
    // sequence 0xABCD becomes CD AB, length 3 becomes 3 0 and 0x0206 becomes 6 2. Two zero bytes
    // then fill the header up to 16.
    const std::vector<uint8_t> f = voice::RelayFrame(0x01020304, 0xABCD, 0x0206, payload, 3);
    const std::vector<uint8_t> want = {'V', 'X', 'V', '1', 4, 3, 2, 1, 0xCD, 0xAB, 3, 0, 6, 2, 0, 0, 1, 2, 3};
    EXPECT_EQ(f, want);
}

TEST_F(VoiceRelayTest, HelloFillsSlotsAndSkipsBadEntries) {
    std::vector<std::pair<uint32_t, int>> nine;
    // Ids 11 to 19 take seats 0 to 8, which leaves seat 9 for the tenth player added below.
    for (uint32_t i = 0; i < 9; i++) nine.push_back({11 + i, static_cast<int>(i)});
    Control(Hello(5, nine));
    EXPECT_EQ(SlotIds().size(), 9u) << "the peer that left (7) lost its slot";
    EXPECT_EQ(voice::SelfId().load(), 5u);
    // Ten others: ignored as a whole.
    auto ten = nine;
    // The tenth entry is valid by itself, with a free id and seat, so it is the number of players
    // that makes the hello fail. The nine slots stay as they were.
    ten.push_back({30, 9});
    Control(Hello(5, ten));
    EXPECT_EQ(SlotIds().size(), 9u);
    EXPECT_EQ(SlotOf(30), nullptr);
    // Seat 10, an absent seat, id 0 and the own id are skipped; a known player is updated.
    Control(R"({"type":"hello","self":5,"seat":2,"peers":[{"id":11,"seat":4,"team":1,"name":"New"},{"id":40,"seat":10},
               {"id":41},{"id":0,"seat":1},{"id":5,"seat":3}]})");
    // A hello is the full list of the room: players 12 to 19 are no longer in it and lose their
    // slots, while 11 keeps its slot and takes the new seat, team and name.
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{11}));
    voice::VoicePeer *p = SlotOf(11);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->seat, 4);
    EXPECT_EQ(p->team, 1);
    EXPECT_EQ(p->name, "New");
    EXPECT_EQ(voice::V().seat, 2);
    PortVoiceState st{};
    PortVoice_State(&st);
    EXPECT_EQ(st.connected, 1);
    EXPECT_EQ(st.channel, 1);
    EXPECT_EQ(st.host, 0) << "host is absent";
    // A name is cut to 63 bytes.
    Control(R"({"type":"hello","self":5,"peers":[{"id":11,"seat":4,"name":")" + std::string(100, 'n') + R"("}]})");
    EXPECT_EQ(SlotOf(11)->name.size(), 63u);
    // A hello without a valid self leaves everything as it was.
    Control(R"({"type":"hello","self":-1,"peers":[]})");
    Control(R"({"type":"hello","self":2.5,"peers":[]})");
    Control(R"({"type":"hello","self":6,"peers":{}})");
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{11}));
    EXPECT_EQ(voice::SelfId().load(), 5u);
    // The relay gives us the id a peer held: that slot goes, even though the id is still listed.
    Control(R"({"type":"hello","self":11,"peers":[{"id":11,"seat":4},{"id":12,"seat":1}]})");
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{12}));
    EXPECT_EQ(voice::SelfId().load(), 11u);
}

TEST_F(VoiceRelayTest, TurnServersTakeTheCredentialForm) {
    // The two STUN servers come first and the hello's own STUN entry is not added. User and
    // credential are percent-encoded, because a raw "@" in "p@ss" would end that part of the URL
    // too early. Entries with an empty credential or of the wrong type are passed over.
    Control(
        Hello(5, {{7, 1}},
              R"(,"iceServers":[{"urls":["turn:t.example:3478?transport=udp","turns:t.example:5349","stun:s.example"],
        "username":"a b","credential":"p@ss"},{"urls":"turn:u.example","username":"x","credential":""},"junk"])"));
    const std::vector<std::string> want = {"stun:stun1.zarnoth.example:19302", "stun:stun2.zarnoth.example:19302",
                                           "turn:a%20b:p%40ss@t.example:3478?transport=udp",
                                           "turns:a%20b:p%40ss@t.example:5349"};
    EXPECT_EQ(voice::IceServers(), want);
    // Letters, digits and "-._~" stay as they are; other bytes become two uppercase hex digits,
    // even 0xFF, which is no valid UTF-8.
    EXPECT_EQ(voice::PercentEncode("Az09-._~ /%\xff"), "Az09-._~%20%2F%25%FF");
    // Never more than ten URLs; over-long credentials and URLs are skipped.
    std::string urls;
    // Twelve short URLs are offered. The two STUN servers count towards the ten, so h0 to h7 fit
    // and h8 to h11 are dropped.
    for (int i = 0; i < 12; i++) urls += std::string(i ? "," : "") + "\"turn:h" + std::to_string(i) + "\"";
    Control(R"({"type":"hello","iceServers":[{"urls":["turn:)" + std::string(1025, 'l') +
            R"("],"username":"u","credential":"c"},
        {"urls":"turn:long","username":")" +
            std::string(513, 'u') + R"(","credential":"c"},
        {"urls":[)" +
            urls + R"(],"username":"u","credential":"c"}]})");
    const std::vector<std::string> got = voice::IceServers();
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[2], "turn:u:c@h0");
    EXPECT_EQ(got[9], "turn:u:c@h7");
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{7})) << "a hello without self keeps the peers but applies its servers";
}

TEST_F(VoiceRelayTest, MalformedAndUnknownMessagesAreIgnored) {
    // The unknown type "bye" carries a self and a peer list, which must not be applied as if they
    // came in a hello.
    for (const char *text : {"", "{", "[]", "null", R"({"type":1})", R"({"type":"bye","self":9,"peers":[]})",
                             R"({"type":"signal","from":7,"signal":{"type":"offer","sdp":"v=0"}})",
                             R"({"type":"signal","from":99,"signal":{}})"})
        Control(text);
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{7}));
    EXPECT_EQ(voice::SelfId().load(), 5u);
    // Nesting deeper than the parser takes is no object.
    Control(std::string(5000, '[') + std::string(5000, ']'));
    EXPECT_EQ(SlotIds(), (std::vector<uint32_t>{7}));
}

}  // namespace
