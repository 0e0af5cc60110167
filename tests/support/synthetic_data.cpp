// The synthetic data set (see synthetic_data.h). Each file is built from the format builders of
// tests/support; the values are chosen so that a duel of the two computer fighters runs to its end:
// the fighters stand on the floor facing each other, the computer walks to its opponent and presses
// its buttons, every attack record has its own damage, and the clock ends the round.
#include "support/synthetic_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "battle/action/btl_act.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/flow/btl_script.h"
#include "battle/object/btl_obj.h"
#include "common/startup_list_format.h"
#include "gfx/vu1pkt.h"
#include "support/battle_fakes/ai_data_builder.h"
#include "support/battle_fakes/char_param_builder.h"
#include "support/battle_fakes/hud_file_builder.h"
#include "support/battle_fakes/stage_file_builder.h"
#include "support/boot_files.h"
#include "support/evo_files.h"
#include "support/btl_obj_files.h"
#include "support/btl_script_files.h"
#include "support/snd_bank_file.h"
#include "support/test_support.h"
#include "support/viewer_model_files.h"

namespace synth {
namespace {

std::string Str(const std::vector<u8> &b) { return std::string(b.begin(), b.end()); }
template <class T>
void Put(std::string &b, size_t at, const T &v) {
    if (b.size() < at + sizeof v) b.resize(at + sizeof v, '\0');
    std::memcpy(&b[at], &v, sizeof v);
}
size_t Align(std::string &b, size_t n) {
    b.resize((b.size() + n - 1) / n * n, '\0');
    return b.size();
}

// ---- the start-up data list ----

// The addresses of data symbols of `program` (one pass over its symbol table).
std::map<std::string, u32> Symbols(const std::string &program) {
    std::map<std::string, u32> out;
    FILE *p = popen(("nm " + program + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        unsigned long long a;
        char type, name[400];
        if (std::sscanf(line, "%llx %c %399s", &a, &type, name) == 3) out[name] = static_cast<u32>(a);
    }
    pclose(p);
    return out;
}

// The tables the game takes from its disc programs, as this set supplies them: the name of the
// program's symbol and the bytes copied over it.
std::vector<std::pair<std::string, std::string>> StartupTables(const s16 (&timeLimits)[8]) {
    std::vector<std::pair<std::string, std::string>> t;
    std::string limits;
    for (s16 s : timeLimits) Put(limits, limits.size(), s);
    t.push_back({"gBattleTimeLimitTbl", limits});
    // Every stat curve flat at 1.0: the fighters' stats scale nothing (an attack deals its record's
    // damage).
    std::string curve;
    for (int i = 0; i < 14 * 3; i++) Put(curve, curve.size(), 1.0f);
    t.push_back({"gBtlStatCurve", curve});
    // The fast sine's Taylor terms, ninth power first.
    std::string sine;
    for (float c : {1.0f / 362880, -1.0f / 5040, 1.0f / 120, -1.0f / 6}) Put(sine, sine.size(), c);
    t.push_back({"gMathfSinCoef", sine});
    // The reset vector: the origin as a position and no turn as a rotation.
    std::string reset;
    for (float c : {0.0f, 0.0f, 0.0f, 1.0f}) Put(reset, reset.size(), c);
    t.push_back({"gBtlResetVec", reset});
    std::string far;
    Put(far, 0, 1.0e10f);
    t.push_back({"gBtlObjFarDist", far});
    // The vector unit's microcode blocks, each a ready upload packet: VIF MPGs filling the block
    // with instruction pairs from address 0 up, every pair doing nothing and ending the program.
    // Wherever a program starts it ends at once, so models draw only what the game sends the
    // chip directly (their seams).
    std::string micro;
    for (u32 bytes : kVu1BlockBytes) {
        std::string block(bytes, '\0');
        u32 at = 0, addr = 0;
        while (at + 16 <= bytes) {
            const u32 n = std::min<u32>((bytes - at - 8) / 8, 256);
            Put(block, at + 4, u32{0x4A000000 | (n & 0xFF) << 16 | addr});  // MPG n pairs at addr
            for (u32 k = 0; k < n; k++) {
                Put(block, at + 8 + 8 * k, u32{0x8000033C});      // lower NOP
                Put(block, at + 8 + 8 * k + 4, u32{0x400002FF});  // upper NOP, end
            }
            at += 8 + 8 * n;
            addr += n;
        }
        micro += block;
    }
    t.push_back({"gVu1Microcode", micro});
    // The computer opponent's condition map: each code names its own condition.
    std::string conds;
    for (s32 c = 0; c < 128; c++) Put(conds, conds.size(), c < kAiCondIds ? c : 0);
    t.push_back({"D_002EDA70", conds});
    // The battle script's command ids, numbered as the script writers of tests/support number them:
    // without them no story script sets up its battle.
    static_assert(btlscript::kCommandRows == kBtlScriptCommandCount);
    t.push_back({"gBtlScriptCommandIds", btlscript::CommandIdTable()});
    return t;
}

// ---- the common battle pack (game file 2) ----

// The computer's two sequences and the taps of its string.
constexpr int kAiHoverRush = 9, kAiString = 10;
constexpr int kAiStringTaps = 5;

// The computer opponent's data. Whenever the side has nothing running (condition code 3) a rule of
// list 7 fires: first the movement entry 7 with argument 21 (keep to close range) runs, then the
// sequence the rule names. Three times in five (then condition code 2, a roll below 60) it is the
// string (sequence 10); otherwise the short rush (sequence 9).
std::vector<u8> AiData() {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    auto rule = [](int seq, int countdown, int percent) {
        AiThRule r{};
        r.group = 1;
        std::memset(r.cond, 255, sizeof r.cond);
        std::memset(r.act, 255, sizeof r.act);
        std::memset(r.param, 127, sizeof r.param);
        r.cond[0] = 3;
        if (percent > 0) r.cond[1] = 2, r.arg[1] = static_cast<u8>(percent);
        r.act[0] = static_cast<u8>(seq);
        r.param[0] = static_cast<u8>(127 + countdown);
        r.act[1] = 7;
        r.param[1] = 127 + 21;
        return r;
    };
    b.lists[7].push_back(rule(kAiString, 20, 60));
    b.lists[7].push_back(rule(kAiHoverRush, 20, 0));
    // Both sequences' argument is their countdown.
    for (int seq : {kAiHoverRush, kAiString}) b.act.pick[seq] = 15;
    // Both rise for the countdown (button 0x800) so that the fighter hovers, then tap the attack
    // button (0x8): the short rush three times, one frame down and two up (each release starts or
    // carries on a rush); the string five times, one frame down and six up, one tap per blow of
    // the rush. A fifth blow that lands goes on into an attack action, whose record's follow-ups
    // carry the string on while they land.
    auto taps = [&](int seq, int count, int gap) {
        b.act.first[seq] = static_cast<u16>(b.steps.size());
        b.steps.push_back(AiSeqStep(3, 0, -1, 0x800));
        int group = 1;
        for (int tap = 0; tap < count; tap++) {
            b.steps.push_back(AiSeqStep(11, group++, -1, 0, 0, 0x8));
            for (int up = 0; up < gap; up++) b.steps.push_back(AiSeqStep(11, group++));
        }
        b.act.count[seq] = static_cast<u8>(b.steps.size() - b.act.first[seq]);
    };
    taps(kAiHoverRush, 3, 2);
    taps(kAiString, kAiStringTaps, 3);
    return b.Build();
}

// The attack move record of attack action row `row` (action 112 + row).
BtlActAttackRec AttackMove(int row) {
    BtlActAttackRec r{};
    r.parts = 1;
    r.kind = 0;
    r.motion = static_cast<u16>(56 + row % 9);
    r.unkC = 10;
    r.unk8 = F32(0x3F000000);  // the next blow of a string is taken past half the motion
    r.follow[0] = r.follow[1] = r.followAlt[0] = r.followAlt[1] = -1;
    r.cut = r.cutAlt = -1;
    r.needSkill = -1;
    // One motion part, any opponent state, no skill needed; the attack record it uses.
    r.unk3 = static_cast<u8>(2 + row % 9);
    // The strings: a landed fifth rush blow goes on into row 11 (low) or 12 (high); each link
    // of a string follows with the row nine on while it lands, four links in all.
    for (int first : {11, 12})
        for (int link = 0; link < kStringLinks - 1; link++)
            if (row == first + 9 * link) r.follow[0] = r.followAlt[0] = static_cast<s8>(row + 9);
    return r;
}

}  // namespace

int MeleeRecord(int action) {
    return action >= kFirstAttackAction && action <= kLastAttackAction ? kMeleeFirstRecord + action - kFirstAttackAction
                                                                        : -1;
}

int AttackDamage(int chara, int id) { return (chara == kCharas[1] ? 2000 : 100) + 10 * id; }
int AttackGuardDamage(int chara, int id) { return (chara == kCharas[1] ? 6000 : 4000) + 10 * id; }

std::string CommonPack() {
    // Words 3..9 of the head lead to the fighter manager's tables (animation flags, attack move
    // records, voices, the fourth table, the per-character table, prompt rows); word 4 to the AI
    // data block.
    std::string f(64, '\0');
    auto table = [&](int word, const std::string &bytes) {
        const u32 at = static_cast<u32>(Align(f, 16));
        f += bytes;
        Put(f, 4 * static_cast<size_t>(word), at);
    };
    table(3, std::string(4 * kBtlAnimFlagRows, '\0'));
    table(4, Str(AiData()));
    std::string moves;
    for (int row = 0; row < kBtlActAttackRecs; row++) Put(moves, moves.size(), AttackMove(row));
    table(5, moves);
    table(6, std::string(8 * 512, '\0'));
    // The attack action table: each attack action names its own attack record.
    std::string actions(kBtlAttackRows * kBtlAttackRowBytes, '\0');
    for (int action = kFirstAttackAction; action <= kLastAttackAction; action++)
        actions[static_cast<size_t>(action - kFirstAttackAction) * kBtlAttackRowBytes + kBtlAtkActionIdAt] =
            static_cast<char>(MeleeRecord(action));
    table(7, actions);
    std::string charas(16 * 256, '\0');
    for (int c = 0; c < 256; c++) {
        Put(charas, 16 * static_cast<size_t>(c), kHealth);
        Put(charas, 16 * static_cast<size_t>(c) + 4, s32{100000});  // starting ki
        Put(charas, 16 * static_cast<size_t>(c) + 12, s32{3});       // blast stocks
    }
    table(8, charas);
    table(9, std::string(4096, '\0'));
    Align(f, 2048);
    return f;
}

std::string FighterPack(int chara) {
    static CharParamSection sec;
    sec.Clear();
    // Blows land whole and reactions at their own strength.
    sec.Param().damageTakenScale = F32(0x3F800000);
    sec.Param().hitReactScale = F32(0x3F800000);
    BtlMoveData &m = sec.Move();
    // Speeds of 20 (about 1.9 units a frame) reached within a few frames, jumps of 40 and 60 units.
    for (f32 &s : m.speed) s = F32(0x41A00000);
    for (f32 &a : m.accel) a = F32(0x43FA0000);  // 500
    m.height[0] = F32(0x40800000), m.height[1] = F32(0x40C00000);
    m.angle58 = F32(0x41F00000);  // 30 degrees
    for (f32 &t : m.turnRate) t = F32(0x3E4CCCCD);
    for (f32 &t : m.turnAccel) t = F32(0x3D4CCCCD);
    for (f32 &t : m.turnMax) t = F32(0x3E99999A);
    for (int id = 0; id < static_cast<int>(kBtlAtkCount); id++) {
        BtlAtkRec &a = sec.Atk(id);
        a.damage = static_cast<u16>(AttackDamage(chara, id));
        a.guardDamage = static_cast<u16>(AttackGuardDamage(chara, id));
        a.kiGain = 1000;
        a.pushHit = 5;
        a.pushGuard = 3;
        // The plain stagger: reaction 1 would be a miss, and a landed blow is what carries a
        // string on into the attack actions.
        a.react = 3;
        a.priority = 1;
    }
    return Str(sec.Pack());
}

// A box 20 wide and 30 high: the battle camera stands back by the height it reads from the model.
std::string FighterModel() { return viewermodel::FighterPackage(10.0f, 30.0f); }

namespace {
// The animations an attack record is found by when the action names none.
bool AttackAnim(int a) {
    static const int kAnims[] = {55, 67, 70, 76, 79, 82, 85, 88, 91, 94, 97, 100, 103, 106, 109, 112, 147, 248, 411};
    if (a >= 56 && a <= 64) return true;
    for (int k : kAnims)
        if (a == k) return true;
    return false;
}
}  // namespace

std::string AnimPackage() {
    // Every animation a short motion without tracks (the model keeps its rest pose), so that every
    // action's animation runs and ends; the attack animations (the ones the attack records are
    // found by) open a hit window: a sphere of 100 round the fist (node code 0) from frame 2 to 16.
    std::vector<ObjBytes> entries(kBtlAnimCount);
    for (int a = 0; a < kBtlAnimCount; a++) {
        ObjMotion m;
        m.length = 20;
        if (AttackAnim(a)) {
            m.shapes.push_back({0, 0, 0, 0, 100, 100, 100});
            m.events.push_back({1 | 1ull << 32, 2, 1, 1});
            m.events.push_back({2, 16, 0, 0});
        }
        entries[static_cast<size_t>(a)] = ObjPacked(m.Bytes());
    }
    const ObjBytes p = ObjPackage(entries);
    return std::string(p.begin(), p.end());
}

namespace {
// A stage mesh's chain: a DMA CNT whose VIF DIRECT passes one GIF packet (an untextured sprite over
// screen rows 360..448 of 512 x 448, drawn at the back), then a return.
std::vector<u32> GroundBand() {
    constexpr u32 kX0 = 1792, kY0 = 1824;  // the picture's corner in chip coordinates
    const u64 tag = 1 | 1ull << 15 | 1ull << 46 | 6ull << 47 | 3ull << 60;  // sprite, 3 packed registers
    std::vector<u32> w = {4 | 1u << 28, 0, 0, 0x50000004u};  // CNT of 4 quadwords; VIF DIRECT of 4
    w.push_back(static_cast<u32>(tag)), w.push_back(static_cast<u32>(tag >> 32));
    w.push_back(0x551), w.push_back(0);                       // RGBAQ, XYZ2, XYZ2
    for (u32 c : {0x38u, 0x88u, 0x40u, 0x80u}) w.push_back(c);  // a green ground
    for (u32 c : {kX0 * 16, (kY0 + 360) * 16, 1u, 0u}) w.push_back(c);
    for (u32 c : {(kX0 + 512) * 16, (kY0 + 448) * 16, 1u, 0u}) w.push_back(c);
    for (u32 c : {6u << 28, 0u, 0u, 0u}) w.push_back(c);  // RET
    return w;
}
}  // namespace

std::string StageFile(int stage, int changeTo) {
    // A square floor of 4,000 units at height 0 (up is -y) with the fighters placed 90 apart,
    // facing each other. The environment names the stage; its change word's first byte is the
    // transition burst (kind 0) and its second the stage a destruction changes to (-1: none).
    StageFileBuilder b;
    b.envId = stage;
    b.zones = {{0, 0, 2000, 2000, b.AddMesh(StageFileBuilder::Floor(-2000, -2000, 2000, 2000, 0)), {}, {}}};
    // Its model's meshes draw the ground as a band across the lowest fifth of the screen: without
    // the vector unit's programs nothing transforms a mesh, so each chain hands the chip one
    // screen-space sprite itself.
    b.model = true;
    b.meshChain = GroundBand();
    // One group, the background one (drawn first, without depth writes): every mesh hands the
    // chip the whole band, so more would only draw it again. Its part is a sphere round the
    // whole floor: the battle camera looks along x, away from where the builder spreads parts.
    b.modelGroups = 0x01;
    b.partRadius = 4000.0f;
    b.starts = {{{-45, 0, 0}, {45, 0, 0}}, {{45, 0, 0}, {-45, 0, 0}}};
    b.altStarts = b.starts;
    b.places = b.starts;
    b.changeKind = static_cast<s32>(static_cast<u32>(changeTo & 0xFF) << 8);
    std::vector<u8> f = b.Build();
    f.resize((f.size() + 2047) & ~size_t{2047}, 0);
    return Str(f);
}

std::string HudFile() {
    // Every palette a real transfer of one light colour: whatever texels a sprite reads, it shows,
    // so the gauges stand out on the picture runs' black.
    hudfile::Layout l = hudfile::Standard();
    for (auto &res : l.res)
        for (hudfile::Tex &t : res) t.paletteColour = kHudColour;
    return bootfile::Sectors(hudfile::Build(l));
}

StartupFiles StartupData(const std::string &program, const s16 (&limits)[8], const std::vector<StartupTable> &extra) {
    StartupFiles out;
    out.menu = "menu";
    std::vector<StartupRecord> records;
    const std::map<std::string, u32> sym = program.empty() ? std::map<std::string, u32>{} : Symbols(program);
    for (const auto &[name, bytes] : StartupTables(limits)) {
        const auto it = sym.find(name);
        if (it == sym.end()) continue;
        const u32 at = static_cast<u32>(Align(out.menu, 16));
        out.menu += bytes;
        records.push_back({it->second, kStartupSourceMenu, at, static_cast<u32>(bytes.size())});
    }
    for (const StartupTable &t : extra) {
        const u32 at = static_cast<u32>(Align(out.menu, 16));
        out.menu += t.bytes;
        records.push_back({t.addr, kStartupSourceMenu, at, static_cast<u32>(t.bytes.size())});
    }
    out.list = std::string("QORD", 4);
    out.list.resize(kStartupHeaderSize, '\0');
    Put(out.list, 4, static_cast<u32>(records.size()));
    u64 hash = kStartupHashBasis;
    for (const StartupRecord &r : records) {
        Put(out.list, out.list.size(), r);
        hash = Port_Fnv1a64(hash, out.menu.data() + r.offset, r.length);
    }
    std::vector<u8> head(out.list.begin(), out.list.begin() + kStartupHeaderSize);
    Startup_PutHash(head.data(), hash);
    std::memcpy(&out.list[0], head.data(), kStartupHeaderSize);
    return out;
}

void WriteStartupData(const std::string &releaseDir, const std::string &program, const s16 (&limits)[8],
                      const std::vector<StartupTable> &extra) {
    const StartupFiles startup = StartupData(program, limits, extra);
    Test_WriteFile(releaseDir + "/Zarnoth.dat", startup.list);
    Test_WriteFile(releaseDir + "/gamedata/disc/BIN/KLXP.BIN", startup.menu);
}

void WriteDataSet(const std::string &releaseDir, const std::string &program) {
    // The start-up list and the two disc programs it reads: the main program (an ELF without
    // sections: nothing is copied from it) and the menu program, which carries the tables.
    WriteStartupData(releaseDir, program, kTimeLimits);
    std::string elf(52, '\0');
    elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F';
    Test_WriteFile(releaseDir + "/gamedata/disc/MDRV_512.40", elf);

    const std::string data = releaseDir + "/gamedata";
    // Boot files (the boot file, the common files, the fighter table, the menus' first files) and
    // the duel's battle files (sound banks, portraits, animation packages), as the single-purpose
    // helpers write them; the files below replace the zero-filled ones among them.
    Test_WriteBootResources(data);
    Test_WriteBattleFiles(data);
    const auto put = [&](const char *partition, int entry, const std::string &bytes) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s/%05d.bin", partition, entry);
        Test_WriteFile(data + name, bytes);
    };
    put("phnvus1", 1, CommonPack());  // game file 2: the common battle pack
    put("phnvus1", 5, HudFile());     // game file 6: the battle's HUD file
    put("phnvus1", 452, evofile::EvoArchive());  // game file 453: the customisation menus
    put("phnvus1", 1523 + kStage - 1, StageFile());
    put("phnvus1", 1622 + kStage - 1, StageFile());  // the stage as split-screen battles load it
    for (int chara : kCharas) {
        put("phnvus2", 4150 + chara - 3400, FighterPack(chara));
        put("phnvus2", 5150 + chara - 3400, AnimPackage());
    }
    // Models of fighter 4 (5650, damaged 5651) and fighter 9 (5652-5653, damaged 5654-5655): the
    // box the renderer draws without vertex programs.
    for (int entry : {2250, 2251, 2252, 2253, 2254, 2255}) put("phnvus2", entry, FighterModel());
}

}  // namespace synth
