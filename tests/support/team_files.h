// Files for whole-program runs of the team battle: what a battle of fighters 4 and 11 needs beyond
// the synthetic data's duel of 4 and 9, a replay of a two-a-side battle on stage 12, and the team
// select's archive section, pictures and pad scripts.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/btl_menu.h"
#include "menu/core/chr_tbl.h"
#include "support/game_run.h"
#include "support/snd_bank_file.h"
#include "support/synthetic_data.h"
#include "support/test_support.h"
#include "support/versus_files.h"

// Fighter 11 (open on a new card, unlike 9) beside 4 and 9: the fighter table with one costume
// for it (its models follow 9's: 5656, damaged 5657), its voices, animation packages and
// portraits, and the portraits of 4 and 9 on the side the duel does not give them (file 3400 +
// 2 * fighter + side). Each row gives its costumes twice, as the disc's table does: the costume
// models (the low half of the last experience word) and the select screens' costume count, which
// the tag draft holds a confirmed choice to.
inline void Test_WriteTeamBattleFiles(const std::string &dataRoot) {
    std::string table(8 + 250 * 60, '\0');
    table[4] = 8;
    for (const auto &[chara, costumes] : {std::pair{4, 1}, std::pair{9, 2}, std::pair{11, 1}}) {
        table[static_cast<size_t>(8 + chara * 60 + 40)] = static_cast<char>(costumes);
        table[8 + chara * 60 + offsetof(ChrTblEntry, costumes)] = static_cast<char>(costumes);
    }
    Test_WriteFile(dataRoot + "/phnvus1/00003.bin", table);
    const std::string zeros(2048, '\0'), bank = TestBank_Build(TestBank());
    for (int entry : {50013, 50263}) Test_WriteFile(dataRoot + "/phnvus0/" + std::to_string(entry) + ".bin", bank);
    for (const char *entry : {"00009", "00018", "00022", "00023", "01761", "02011", "02256", "02257"})
        Test_WriteFile(dataRoot + "/phnvus2/" + entry + ".bin", zeros);
    // Fighter 11 fights as the set's own fighters do: its parameters (movement, attack records),
    // the animations that open hit windows, and the box model (its models 5656, 5657).
    Test_WriteFile(dataRoot + "/phnvus2/00761.bin", synth::FighterPack(11));
    Test_WriteFile(dataRoot + "/phnvus2/01761.bin", synth::AnimPackage());
    for (const char *entry : {"02256", "02257"}) Test_WriteFile(dataRoot + "/phnvus2/" + entry + ".bin", synth::FighterModel());
}

// A replay file as the program reads it (56 bytes, the blob, 32 bytes) of a team battle on stage
// 12: side 0 fields `teams[0]` in order, side 1 `teams[1]`, each member in costume 0; side 1 is
// played by `side1Control`. Each side's track holds `frames` frames of idle input. The rule's
// time limit 3 ends the fight at once (the synthetic data's limit table is empty).
inline std::string Test_TeamReplayFile(const std::vector<int> (&teams)[2], int side1Control, int frames) {
    Battle_ClearWork();
    BattleSetup_SetRule(0, 0, 8, 3, 1, 12, 0);
    for (int side = 0; side < 2; side++) {
        const int count = static_cast<int>(teams[side].size());
        BattleSetup_SetSide(side, side == 1 ? side1Control : 0, side, count, 1, 1, 0, nullptr);
        for (int i = 0; i < count; i++)
            BattleSetup_SetMember(side, i, teams[side][i], 0, 0, 29, F32(0x42C80000), nullptr);
    }
    return Test_ReplayFileOfSetup(frames);
}

// The team select's files: the versus family's archive with a section the team select reads
// (the versus select's entries and the team panels), the pictures, and pad scripts.
namespace teamfile {
using clipfile::Bytes;
using menufile::Part;
using versusfile::Name;

constexpr int kSecondFighter = 11;

// A side's team clip (entries 37 and 38): five member plates, the closing plate and the plates'
// pictures.
inline Bytes TeamClip(int side) {
    std::vector<Part> parts;
    const int x = side ? 330 : 30;
    for (int i = 0; i < 5; i++) {
        parts.push_back({Name("mc_team_%d", i), x + 52 * i, 130, {Name("mc_team_plate_%d", i)}, menufile::PlateLabels(), 1});
        parts.push_back({Name("mc_dp_plate_%03d", i), x + 52 * i, 176, {}, {}, 2});
    }
    parts.push_back({"mc_menu_plate", x + 100, 190, {"mc_menu_text"}, menufile::PlateLabels(), 0});
    return menufile::ScreenClip(parts, {"fl_in", "fl_out", "fl_fast_in"});
}

// The team select's section: the versus select's entries (roster fighter 4, fighter 11, the
// random and the custom cell; stages 12 and the random stage) and the team panels' clips and
// textures (plates 34 and 35, team pictures 40 and 41).
inline Bytes TeamSection(const std::vector<int32_t> &roster = {versusfile::kRosterFighter, kSecondFighter, 161, 163},
                         const std::vector<int32_t> &stages = {versusfile::kStage, 35}) {
    using menupack::Image;
    const Image grey{8, 8, menupack::GreyTexel};
    std::vector<Bytes> e(58);
    e[0] = Bytes(4, 0);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31, 34, 35,
                  40, 41, 47, 48, 49, 50, 55})
        e[static_cast<size_t>(i)] = menupack::TexFile(std::vector<Image>(8, grey));
    e[15] = versusfile::MainClip();
    e[24] = versusfile::ChipClip(0);
    e[25] = versusfile::ChipClip(1);
    e[32] = versusfile::PlateClip(0);
    e[33] = versusfile::PlateClip(1);
    e[37] = TeamClip(0);
    e[38] = TeamClip(1);
    e[39] = versusfile::IdList(stages, static_cast<int32_t>(stages.size()));
    e[42] = versusfile::Roster(roster);
    std::vector<std::u16string> names;
    for (int i = 0; i < 250; i++) names.push_back(u"\uFEFFT" + std::u16string(1, static_cast<char16_t>('A' + i % 26)));
    e[43] = menupack::TextBlock(names);
    e[44] = menupack::TextBlock(names);
    e[45] = versusfile::ChipPack(250);
    e[46] = versusfile::ChipPack(100);
    e[51] = menupack::MessageWindowPack();
    e[53] = versusfile::ItemPanelPack();
    e[54] = menupack::IconWindowPack();
    e[56] = versusfile::IdList({3, 24, 0, 0, 0, 0}, 6);
    e[57] = menupack::Pack({menupack::TextBlock({u"\uFEFFC"})});
    return menupack::Pack(e);
}

inline void WriteTeamFile(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// The versus result menus (as a battle plays them with and without its recording) as the user's
// data gives them, through the release's start-up data list beside the synthetic set's tables:
// one item, "to the select" (id 13), which the first Cross after the fight takes; `limits` is the
// time-limit table the list carries. False when the game program has no such table.
inline bool WriteResultMenuList(const std::string &releaseDir, const s16 (&limits)[8] = synth::kTimeLimits) {
    const std::string program = releaseDir + "/Zarnoth";
    const u32 tables = Test_ProgramSymbol(program, "gPauseMenus");
    if (!tables) return false;
    BtlMenu menu{};
    menu.count = 1;
    menu.scale = F32(0x3F800000);
    menu.mode = BTL_MENU_MODE_SINGLE;
    menu.open = -1;
    BtlMenuItem item{};
    item.id = 13;
    item.type = BTL_MENU_ITEM_RESULT;
    const std::string menuBytes(reinterpret_cast<const char *>(&menu), sizeof menu);
    const std::string itemBytes(reinterpret_cast<const char *>(&item), sizeof item);
    std::vector<synth::StartupTable> extra;
    for (int t : {kPauseResultVersus, kPauseResultReplayRec})
        extra.push_back({tables + static_cast<u32>(offsetof(PauseMenuTables, menu) + sizeof(BtlMenu) * t), menuBytes});
    extra.push_back({tables + static_cast<u32>(offsetof(PauseMenuTables, resultVersus)), itemBytes});
    extra.push_back({tables + static_cast<u32>(offsetof(PauseMenuTables, resultReplayRec)), itemBytes});
    synth::WriteStartupData(releaseDir, program, limits, extra);
    return true;
}

// Writes the family archive with the team section, the faces and stage pictures, and what the
// battle of fighters 4 and 11 needs, into a synthetic install's data (`gamedata`).
inline void WriteTeamFiles(const std::string &gamedata) {
    versusfile::WriteVersusFiles(gamedata, WriteTeamFile, TeamSection());
    WriteTeamFile(gamedata + versusfile::DiscPath(versusfile::kFaceFileBase + kSecondFighter), versusfile::FacePicture());
    Test_WriteTeamBattleFiles(gamedata);
}

// Pad presses from the title to the team select: the versus family's road with Down on the duel
// menu's battle type (team battle).
inline std::vector<std::string> TitleToTeamSelectPresses() {
    std::vector<std::string> p = versusfile::TitleToSelectPresses();
    p.insert(p.begin() + 20, "down");
    return p;
}

// Pad presses on the team select (one pad edits side 0, then side 1): fighter 4 (Cross on the
// fighter, the item plates and the costume), Cross on the next team slot, Right to fighter 11 and
// the three Crosses, Right to the closing plate and Cross; side 1 the same from fighter 11 with Left
// to fighter 4; then Cross on the stage map (the random stage, which can only be 12).
inline std::vector<std::string> TeamSelectPresses() {
    return {"cross", "cross", "cross", "cross", "right", "cross", "cross", "cross", "right", "cross",
            "cross", "cross", "cross", "cross", "left",  "cross", "cross", "cross", "right", "cross",
            "wait",  "wait",  "cross"};
}
}  // namespace teamfile
