// The room record codec: random rooms survive a snapshot and its decoding, options snapshots are
// applied only when they match the room, and hostile snapshots are refused without a change.
#include "tag_room/tag_room_fixture.h"
#include "test_support.h"

namespace {

using namespace tagroom_test;

// A room reached by operations with random arguments, options and items included.
TtRoom RandomRoom(Lcg &g) {
    // Going through the operations keeps the room within what the decoder accepts, while the names
    // bring in control characters, an empty string and one that is too long.
    TtRoom r;
    const char *names[] = {"Ann", "", "Bo\x01\x7f", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    int size = 2 + g.Below(4);
    Tt_Open(&r, kHost, names[g.Below(4)], size, kContent + g.Below(3));
    // The open may have used another content number. Setting it back lets the joins below through,
    // since they pass kContent and a difference would be refused.
    r.content = kContent;
    // The most that can be drawn is one less than the number of seats, so the host and guests fill
    // the room at the upper end and never exceed it: at size 2, up to three guests.
    int humans = g.Below(2 * size);
    for (int i = 0; i < humans; i++) Tt_Join(&r, static_cast<TtMember>(2 + i), names[g.Below(4)], kContent);
    if (g.Below(2)) Tt_FillCPU(&r, kHost, r.epoch, g.Below(5));
    if (g.Below(2)) Tt_SetBattleRules(&r, kHost, r.epoch, static_cast<std::uint32_t>(g.Below(64)));
    std::uint32_t version = static_cast<std::uint32_t>(g.Below(3));
    if (version != 0) {
        TtOptions o;
        Tt_OptionsDefault(&o);
        o.version = version;
        o.value[TT_OPT_FUSION_TIME] = 10 + g.Below(591);
        // Each field is drawn from 25 to 400, the valid range, and the second is shifted above the
        // first one's nine bits.
        for (int j = 0; j < kTtSeats && version == 2; j++)
            o.value[kTtCombatFirst + j] = static_cast<std::int32_t>((25 + g.Below(376)) | (25 + g.Below(376)) << 9);
        Tt_SetOptions(&r, kHost, r.epoch, &o);
    }
    r.seed = g.Next();
    r.rollback = g.Below(9);
    r.time = g.Below(5);
    r.delay = g.Below(13);
    // The select may be refused, for example when one team is empty. The room then stays in the
    // lobby, so both phases take part in the round trip.
    if (g.Below(2) && Tt_BeginSelect(&r, kHost, r.epoch) == TT_OK) {
        for (int i = 0; i < Tt_Count(&r); i++) {
            const std::uint16_t items[kTtItems] = {static_cast<std::uint16_t>(g.Below(kTtItemMax + 1)), 0, 3};
            TtMember by = r.players[i].cpu ? kHost : r.players[i].member;
            // Items are sent only when the room has options; otherwise the plain choice is used.
            if (version != 0)
                Tt_ChooseItems(&r, by, r.epoch, i, g.Below(512), g.Below(10), items);
            else
                Tt_ChooseSeat(&r, by, r.epoch, i, g.Below(512), g.Below(10));
        }
    }
    return r;
}

TEST(TagTeamWire, RandomRoomsSurviveSnapshotsAndOptions) {
    Lcg g{99};
    for (int n = 0; n < 200; n++) {
        SCOPED_TRACE(n);
        TtRoom r = RandomRoom(g);
        std::uint8_t rec[kTtwRecordBytes];
        // The member, the result and the code travel beside the room rather than in it, and come
        // back through separate outputs of the decoder.
        Ttw_Snapshot(rec, &r, 7, TT_NOT_TURN, "QWERTY");
        TtRoom d;
        TtMember member = 0;
        int result = -1;
        char code[kTtwCodeChars + 1];
        ASSERT_EQ(Ttw_Decode(rec, &d, &member, &result, code), 1);
        EXPECT_EQ(member, 7u);
        EXPECT_EQ(result, TT_NOT_TURN);
        EXPECT_STREQ(code, "QWERTY");
        // A state snapshot carries the options hash but neither the options nor the items, so the
        // decoded room has zeroes there.
        TtRoom expected = r;
        std::memset(&expected.options, 0, sizeof expected.options);
        for (TtPlayer &p : expected.players) std::memset(p.items, 0, sizeof p.items);
        // The comparison also reaches bytes without meaning, such as those after a name's
        // terminator, so the decoder has to leave them exactly as the model does.
        EXPECT_EQ(std::memcmp(&expected, &d, sizeof d), 0);
        if (r.options.version != 0) {
            // The second record brings what the first left out. It is applied to the decoded room,
            // whose epoch, revision and hash already match, and after it nothing may differ from
            // the original.
            Ttw_OptionsSnapshot(rec, &r);
            ASSERT_EQ(Ttw_ApplyOptions(rec, &d), 1);
            EXPECT_EQ(std::memcmp(&r, &d, sizeof d), 0);
        }
    }
}

TEST(TagTeamWire, OptionsSnapshotsThatDoNotMatchAreRefused) {
    TtRoom r = Select(2);
    // Non-zero items give the hash something to protect. Writing 9 over the low byte of the first
    // item leaves a legal item that no longer fits the hash, while 2 in its high byte turns 4 into
    // 516, above the limit.
    const std::uint16_t items[kTtItems] = {4, 5};
    ASSERT_EQ(Tt_ChooseItems(&r, kHost, r.epoch, 0, 1, 0, items), TT_OK);
    std::uint8_t rec[kTtwRecordBytes];
    const struct {
        const char *name;
        std::function<void(TtRoom &, std::uint8_t *)> spoil;
    } cases[] = {
        {"one revision behind", [](TtRoom &s, std::uint8_t *) { s.revision--; }},
        {"another epoch", [](TtRoom &s, std::uint8_t *) { s.epoch++; }},
        {"wrong kind", [](TtRoom &, std::uint8_t *p) { Ttw_Write(p + ttw::kKind, TTW_STATE); }},
        {"item above the limit", [](TtRoom &, std::uint8_t *p) { p[ttw::kOptItemsV2 + 1] = 2; }},
        {"hash of other items", [](TtRoom &, std::uint8_t *p) { p[ttw::kOptItemsV2] = 9; }},
        {"bad combat word", [](TtRoom &, std::uint8_t *p) { Ttw_Write(p + ttw::kOptOptions + 4 + 4 * kTtCombatFirst, 24); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TtRoom source = r;
        Ttw_OptionsSnapshot(rec, &source);
        c.spoil(source, rec);
        // Rows that changed the room need a new record to carry the change. Rows that damaged the
        // record must keep it as it is, or writing it again would undo the damage.
        if (source.revision != r.revision || source.epoch != r.epoch) Ttw_OptionsSnapshot(rec, &source);
        TtRoom target = r;
        // This makes the target differ from the snapshot, so options copied before the refusal
        // would be noticed.
        target.options.value[TT_OPT_HERBS] = 3;  // the previous options stay
        TtRoom before = target;
        EXPECT_EQ(Ttw_ApplyOptions(rec, &target), 0);
        EXPECT_EQ(std::memcmp(&before, &target, sizeof target), 0);
    }
}

TEST(TagTeamWire, GetOptionsReadsByVersion) {
    TtOptions o;
    Tt_OptionsDefault(&o);
    o.version = 2;
    for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
    std::uint8_t rec[kTtwRecordBytes] = {};
    Ttw_PutOptions(rec, &o);
    Ttw_Write(rec + 4 + 4 * kTtOptionWords, 0xFFFFFFFF);  // past the 73 words: not read
    TtOptions got;
    ASSERT_EQ(Ttw_GetOptions(rec, &got), 1);
    EXPECT_EQ(std::memcmp(&got, &o, sizeof o), 0);
    // This is the last combat word, number 72, at byte 292 after the version word and 72 others.
    // Spoiling it shows that the check runs to the end and that a failure leaves the earlier
    // result untouched.
    Ttw_Write(rec + 4 + 4 * (kTtCombatFirst + 9), 24);
    TtOptions kept = got;
    EXPECT_EQ(Ttw_GetOptions(rec, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &kept, sizeof got), 0);
    // Version 1 reads 63 words; whatever follows is no combat word.
    Tt_OptionsDefault(&o);
    // The fill leaves non-zero bytes behind the version 1 words, and got still holds the version 2
    // options. A zero combat word therefore means it was cleared, neither read from the record nor
    // kept from before.
    std::memset(rec, 0xEE, sizeof rec);
    Ttw_PutOptions(rec, &o);
    ASSERT_EQ(Ttw_GetOptions(rec, &got), 1);
    EXPECT_EQ(got.value[kTtCombatFirst], 0);
}

TEST(TagTeamWire, HostileSnapshotsAreRefused) {
    TtRoom r = Select(1);
    // One confirmed seat with a character gives the rows below a state to contradict.
    Tt_ChooseSeat(&r, kHost, r.epoch, 0, 3, 0);
    std::uint8_t good[kTtwRecordBytes];
    Ttw_Snapshot(good, &r, 2, 0, nullptr);
    // Finds a field by its byte offset within seat i. The rows use 0 for the member id, 24 for the
    // character, 28 for the costume and 32 for a packed word whose bits 5 to 8 hold the lobby
    // slot.
    auto seat = [](std::uint8_t *p, int i, int at) { return p + ttw::kStateSeats + ttw::kSeatBytes * i + at; };
    const struct {
        const char *name;
        std::function<void(std::uint8_t *)> spoil;
        int decodes;
    } cases[] = {
        {"unchanged", [](std::uint8_t *) {}, 1},
        {"wrong magic", [](std::uint8_t *p) { p[0] = 8; }, 0},
        {"phase 7", [](std::uint8_t *p) { Ttw_Write(p + 28, 7); }, 0},
        {"closed with two seats", [](std::uint8_t *p) {
             // The slot count stays set here, and that alone makes the closed room invalid: the
             // next row clears it too and decodes.
             std::memset(p + ttw::kStateSeats, 0, kTtSeats * ttw::kSeatBytes);
             Ttw_Write(p + 28, TT_CLOSED);
             Ttw_Write(p + 32, 0);
         }, 0},
        {"closed and empty", [](std::uint8_t *p) {
             std::memset(p + ttw::kStateSeats, 0, kTtSeats * ttw::kSeatBytes);
             for (int at : {28, 32, ttw::kStateSlotCount}) Ttw_Write(p + at, 0);
         }, 1},
        {"rules 64", [](std::uint8_t *p) { Ttw_Write(p + 500, 64); }, 0},
        {"slot count 11", [](std::uint8_t *p) { Ttw_Write(p + ttw::kStateSlotCount, 11); }, 0},
        {"two seats on lobby slot 0", [&](std::uint8_t *p) { Ttw_Write(seat(p, 3, 32), Ttw_Read(seat(p, 3, 32)) & ~(0xfu << 5)); }, 0},
        {"empty seats above the count may share a slot", [&](std::uint8_t *p) {
             // The room has four seats, so 5 and 6 lie above the count. Zeroing their packed words
             // puts both on lobby slot 0, which is refused only for seats within the count.
             Ttw_Write(seat(p, 5, 32), 0);
             Ttw_Write(seat(p, 6, 32), 0);
         }, 1},
        {"computer id without the top bit", [&](std::uint8_t *p) { Ttw_Write(seat(p, 2, 0), 77); }, 0},
        {"human with the top bit", [&](std::uint8_t *p) { Ttw_Write(seat(p, 1, 0), 0x80000077u); }, 0},
        {"the same member twice", [&](std::uint8_t *p) { Ttw_Write(seat(p, 1, 0), kHost); }, 0},
        {"confirmed without a character", [&](std::uint8_t *p) { Ttw_Write(seat(p, 0, 24), 0xFFFFFFFF); }, 0},
        {"loaded without confirmed", [&](std::uint8_t *p) { Ttw_Write(seat(p, 1, 32), Ttw_Read(seat(p, 1, 32)) | 2); }, 0},
        {"costume 10", [&](std::uint8_t *p) { Ttw_Write(seat(p, 0, 28), 10); }, 0},
        {"host not seated", [](std::uint8_t *p) { Ttw_Write(p + 24, 99); }, 0},
        {"delay 13", [](std::uint8_t *p) { Ttw_Write(p + 40, 13); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t rec[kTtwRecordBytes];
        // Every row starts again from the good record, so damage does not add up.
        std::memcpy(rec, good, sizeof rec);
        c.spoil(rec);
        TtRoom out;
        std::memset(&out, 0x5A, sizeof out);
        TtRoom before = out;
        // Neither the room nor the member may be written before the whole record has passed its
        // checks, so both begin with values that would show a write.
        TtMember member = 3;
        EXPECT_EQ(Ttw_Decode(rec, &out, &member, nullptr, nullptr), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(std::memcmp(&before, &out, sizeof out), 0);
            EXPECT_EQ(member, 3u);
        }
    }
}

TEST(TagTeamWire, DecodedNamesArePrintable) {
    TtRoom r = Lobby(2, 1);
    std::uint8_t rec[kTtwRecordBytes];
    Ttw_Snapshot(rec, &r, 2, 0, nullptr);
    // Points at the name in seat 1, which follows the four bytes of its member id.
    std::uint8_t *name = rec + ttw::kStateSeats + ttw::kSeatBytes + 4;
    std::memset(name, 0x80, kTtNameBytes);  // no terminator, nothing printable
    name[2] = '\n';
    TtRoom d;
    // An unreadable name is no reason to refuse the record. Its bytes are replaced and the last
    // one becomes the terminator, which leaves 19 question marks.
    ASSERT_EQ(Ttw_Decode(rec, &d, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(d.players[1].name, "???????????????????");
}

TEST(TagTeamWire, JoinNameArrivesWithNineteenCharacters) {
    auto k = std::make_unique<TagKernel>();
    TagKernel_Reset(k.get());
    ASSERT_EQ(Open(k.get(), kHost, 2, 0), TT_OK);
    Req(k.get(), TTW_JOIN, k->room.epoch);
    Ttw_Write64(k->input + ttw::kWide, kContent);
    Word(k.get(), ttw::kJoinCaps, kTtwCapsLevel);
    // Copying raw bytes goes around Ttw_PutName, so shortening the name is left to the kernel.
    std::memcpy(k->input + ttw::kName, "ABCDEFGHIJKLMNOPQRSTUVWXY", 25);  // runs over the field
    // Written again after the copy, so the capability word is right even where the long name ran
    // over it.
    Word(k.get(), ttw::kJoinCaps, kTtwCapsLevel);
    ASSERT_EQ(TagKernel_Command(k.get(), 2), TT_OK);
    // The name is checked in the snapshot made for member 2, so it has passed through the request,
    // the room and the record before the comparison.
    TagKernel_Snapshot(k.get(), 2, 0, "ABC123");
    TtRoom d;
    ASSERT_EQ(Ttw_Decode(k->output, &d, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(d.players[1].name, "ABCDEFGHIJKLMNOPQRS");
}

}  // namespace
