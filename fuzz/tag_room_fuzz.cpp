// The tag room's answers as the draft reads them: every room call takes its answer from the input
// (16-bit words, little-endian; the error text is one byte, non-zero for an error). Each input is
// read as three polls; after each the roster is mirrored into a team select record, the arena is
// taken over and both header lines are built. Properties: the view holds only checked values;
// a mirrored member is empty or a fighter this grid offers with one of its costumes; cursors and
// counts stay inside the record.
#include <cstring>

#include "../src/menu/select/tag_draft_private.h"
#include "../tests/support/chr_tbl_file.h"
#include "fuzz_support.h"
#include "menu/core/chr_tbl.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
// Borrowed from the caller for one run. The answer functions share the read position sAt, so what
// a byte means depends on the order in which the draft makes its calls.
const u8 *sData;
size_t sSize, sAt;
int sClosed;

// Sign-extended, so FF FF answers -1 and 05 00 answers 5. Once fewer than two bytes are left, a
// lone last byte is dropped, so that Error cannot read it later, and every further answer is 0.
int Word() {
    if (sAt + 2 > sSize) {
        sAt = sSize;
        return 0;
    }
    const int v = static_cast<s16>(sData[sAt] | sData[sAt + 1] << 8);
    sAt += 2;
    return v;
}
int WordOf(int) { return Word(); }
// Takes one byte even when it means no error, so the words after it may start at an odd offset. An
// exhausted input reports no error.
const char *Error() {
    if (sAt >= sSize) return "";
    return sData[sAt++] ? "room error" : "";
}
const char *Name(int) { return "player"; }
void Nothing() {}
void NothingUnsigned(unsigned) {}
void NothingInt(int) {}
void NothingInt2(int, int) {}
void NothingInt3(int, int, int) {}
void NothingChoice(int, int, const u16 *) {}
int Zero() { return 0; }
int ZeroOf(int) { return 0; }
unsigned Clock() { return 0; }
void Close() { sClosed = 1; }

// Filled by position, so the entries must keep the order of the TagDraftRoom fields. Only Word,
// WordOf and Error consume input; the other entries leave the read position alone.
const TagDraftRoom kRoom = {
    Nothing,  Word,     Word,      Word,      WordOf,        WordOf,        WordOf,    WordOf,        WordOf,
    Name,     WordOf,   Word,      Word,      Word,          Word,          Word,      Word,          Word,
    Word,     Word,     Word,      Error,     Word,          NothingChoice, NothingInt3, ZeroOf,      Zero,
    Zero,     NothingInt3, Close,  Clock,     NothingUnsigned, Nothing,     NothingChoice, NothingInt2, Zero,
};

void NoSection(s32) {}
void NoSide(s32) {}
void NoInput(s32 *) {}
void NoClip(s32, s32, s32, const char *) {}
s32 NoStage() { return 0; }
int Free(int, int) { return 1; }
int NoLabel(s32, const char *) { return 1; }
int One() { return 1; }
GAddr NoAlloc(int) { return 0; }

// Also filled by position. None of these stubs reads the input, so the room's answers alone decide
// how it is consumed.
const TagDraftScreen kScreen = {
    NoSection, Nothing, Nothing,  Nothing,    Nothing, NoSide,  Nothing, Nothing, Nothing,    NoInput,
    NoSide,    Nothing, NoSide,   NoClip,     Nothing, NoStage, Free,    NoLabel, NothingInt, Nothing,
    NothingInt2, Nothing, Nothing, Nothing,   Nothing, Nothing, Nothing, Nothing, One,        One,
    Nothing,   Nothing, Nothing,  NoAlloc,
};

TeamSel *sRec;
GAddr sStages, sMusic;

// A fighter counts as offered through a cell's own id or one of its listed forms: with the grid
// built below, cell 3 offers 13, 34 and 35.
int Offered(s32 side, s32 chara) {
    for (s32 i = 0; i < sRec->cellCount[side]; i++) {
        const TsCell &c = sRec->grid[side][i];
        if (c.id == chara) return 1;
        for (s32 f = 0; f < c.formCount; f++)
            if (c.form[f] == chara) return 1;
    }
    return 0;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(0, 0);
    ChrTblFileBuilder b;
    // Costume counts vary from 1 to 3 so that the costume check meets different limits: fighter 10
    // has 2, 11 has 3 and 12 has 1.
    for (int id = 10; id <= 40; id++) b.Chara(id).costumes = static_cast<u8>(1 + id % 3);
    Test_InstallChrTable(b);
    const GAddr at = Heap_Alloc(sizeof(TeamSel), 32, 0, 0);
    sRec = Port_Ptr<TeamSel>(at);
    // sRec and gTeamSel name the same block, so the checks read the record that the draft code
    // writes. It is allocated once and cleared for each input.
    gTeamSel.addr = at;
    // The stageCount and bgmCount set for each input, 13 and 4, must match the lengths of these
    // two lists.
    static const s32 kStages[] = {0, 1, 35, 12, 37, 38, 5, 98, 40, 41, 42, 43, 44};
    static const s32 kMusic[] = {3, 4, 700, 24};
    sStages = Heap_Alloc(sizeof kStages, 16, 0, 0);
    sMusic = Heap_Alloc(sizeof kMusic, 16, 0, 0);
    std::memcpy(Port_Ptr<void>(sStages), kStages, sizeof kStages);
    std::memcpy(Port_Ptr<void>(sMusic), kMusic, sizeof kMusic);
    TagDraft_SetRoomForTest(&kRoom);
    TagDraft_SetScreenForTest(&kScreen);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    sData = data;
    sSize = size;
    sAt = 0;
    sClosed = 0;
    TagDraft_ResetForTest();
    std::memset(sRec, 0, sizeof *sRec);
    for (s32 side = 0; side < 2; side++) {
        for (s32 i = 0; i < 21; i++) {
            TsCell &c = sRec->grid[side][i];
            // Cells 5 and 20 replace 15 and 30, which have costume entries but then stand on no
            // cell, so a member mirrored as either fails the Offered check.
            c.id = i == 5 ? 161 : i == 20 ? 162 : 10 + i;
            if (i == 3) {
                c.formCount = 2;
                c.form[0] = 34;
                c.form[1] = 35;
            }
        }
        sRec->cellCount[side] = sRec->masterCount[side] = 21;
        // An empty slot is -1. The zero left by the memset would be taken for a fighter, and 0 is
        // not on the grid.
        for (TsMember &m : sRec->sideData[side].member) m.chara = -1;
    }
    sRec->stageIds = sStages;
    sRec->stageCount = 13;
    sRec->bgmIds = sMusic;
    sRec->bgmCount = 4;
    sRec->flags = kTsMapOpen;

    // The rounds share one read position and keep the draft's state, so a later poll can change an
    // earlier roster. A round that closes the room still finishes its checks.
    for (int round = 0; round < 3 && !sClosed; round++) {
        TagDraft_Refresh();
        const TagRoomView &v = TagDraft_View();
        FUZZ_CHECK(v.capacity >= 0 && v.capacity <= kTagSeats, "capacity %d", v.capacity);
        // With a capacity of 0 the only seat that passes is -1.
        FUZZ_CHECK(v.seat >= -1 && v.seat < v.capacity, "local seat %d", v.seat);
        FUZZ_CHECK(v.draftSeat == -1 || (v.draftSeat >= 0 && v.seats[v.draftSeat].team >= 0), "draft seat %d",
                   v.draftSeat);
        FUZZ_CHECK(v.stage >= -1 && v.stage <= 98, "stage %d", v.stage);
        FUZZ_CHECK(v.bgm >= -1 && v.bgm <= 65535, "music %d", v.bgm);
        for (s32 s = 0; s < kTagSeats; s++) {
            const TagRoomSeat &seat = v.seats[s];
            FUZZ_CHECK(seat.team >= -1 && seat.team <= 1, "seat %d team %d", s, seat.team);
            FUZZ_CHECK(seat.index >= 0 && seat.index < kTagSeats, "seat %d position %d", s, seat.index);
        }
        sTagDraftSeat = v.draftSeat;
        sRun.seat = v.draftSeat;
        TeamSel_TagSetRoster();
        for (s32 side = 0; side < 2; side++) {
            const TeamSelSide &sd = sRec->sideData[side];
            FUZZ_CHECK(sd.memberCount >= 0 && sd.memberCount <= kTsMembers, "member count %d", sd.memberCount);
            FUZZ_CHECK(sd.cur >= 0 && sd.cur <= kTsClosePlate, "cursor %d", sd.cur);
            for (const TsMember &m : sd.member) {
                if (m.chara == -1) continue;
                FUZZ_CHECK(Offered(side, m.chara), "member fighter %d not on the grid", m.chara);
                // ChrTbl_WrapCostume works on a copy; a costume that comes back changed was
                // outside the fighter's range.
                s32 costume = m.color;
                FUZZ_CHECK(m.color >= 0 && ChrTbl_WrapCostume(m.chara, &costume) > 0 && costume == m.color,
                           "member costume %d of fighter %d", m.color, m.chara);
            }
        }
        TagDraft_ApplyArena();
        const TeamSelStage &st = sRec->stageData;
        // Thirteen stages in rows of six end at row 2, column 0, which is cell 12; row 2, column 1
        // would be 13 and fails. Column 6 counts as column 0, so there only the row has to exist.
        FUZZ_CHECK(st.col >= 0 && st.col <= 6 && st.row >= 0 && st.row * 6 + (st.col < 6 ? st.col : 0) < 13,
                   "stage cursor %d, %d", st.col, st.row);
        FUZZ_CHECK(st.bgm >= 0 && st.bgm < 4 && st.bgmCursor >= 0 && st.bgmCursor < 4, "music cursor %d", st.bgm);
        char line[160];
        for (s32 team = 0; team < 2; team++) TagDraft_TeamLine(team, line, sizeof line);
    }
    return 0;
}
