// Room records from a server or peer: the first 512 bytes as a room snapshot, the next 512 as an
// options snapshot for the decoded room. A decoded room keeps the room invariants and encodes
// back to a record that decodes to the same room; a refused record touches nothing.
#include "fuzz_support.h"
#include "tag_kernel_steps.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    u8 rec[kTtwRecordBytes] = {};
    std::memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
    TtRoom room;
    std::memset(&room, 0x5A, sizeof room);
    TtRoom before = room;
    TtMember member = 0;
    int result = 0;
    char code[kTtwCodeChars + 1] = {};
    if (!Ttw_Decode(rec, &room, &member, &result, code)) {
        FUZZ_CHECK(std::memcmp(&before, &room, sizeof room) == 0, "a refused snapshot changed the room");
        return 0;
    }
    const char *broken = TagRoomBroken(room);
    FUZZ_CHECK(!broken, "decoded room: %s", broken);
    for (const TtPlayer &p : room.players)
        for (int i = 0; p.name[i]; i++) FUZZ_CHECK(p.name[i] >= 32 && p.name[i] <= 126, "name byte %d", p.name[i]);
    u8 again[kTtwRecordBytes];
    Ttw_Snapshot(again, &room, member, result, code);
    TtRoom back;
    FUZZ_CHECK(Ttw_Decode(again, &back, nullptr, nullptr, nullptr) == 1, "re-encoded room refused");
    FUZZ_CHECK(std::memcmp(&back, &room, sizeof room) == 0, "re-encoded room differs");

    if (size > kTtwRecordBytes) {
        std::memset(rec, 0, sizeof rec);
        size_t rest = size - kTtwRecordBytes;
        std::memcpy(rec, data + kTtwRecordBytes, rest < sizeof rec ? rest : sizeof rec);
        before = room;
        if (Ttw_ApplyOptions(rec, &room)) {
            FUZZ_CHECK(Tt_OptionsValid(&room.options) && Tt_OptionsHash(&room) == room.options_hash,
                       "applied options do not match their hash");
        } else {
            FUZZ_CHECK(std::memcmp(&before, &room, sizeof room) == 0, "refused options changed the room");
        }
    }
    return 0;
}
