// The tag-team room: plain data of one room of up to ten seats and the pure operations that change
// it. No clock, no I/O, no allocation, no global state: the game and the stand-in coordinator
// apply the same operations bit for bit, since peers compare the options hash and load digest.
#pragma once
#include <cstdint>

using TtMember = std::uint32_t;  // 0 nobody; humans positive as s32; computers top bit set

constexpr int kTtSeats = 10;
constexpr int kTtNameBytes = 20;
constexpr int kTtItems = 8;
constexpr int kTtPadBytes = 18;
constexpr int kTtScalarOptions = 13;
constexpr int kTtHealthWords = 5;
constexpr int kTtHealthFirst = kTtScalarOptions;                                  // word 13
constexpr int kTtCombatFirst = kTtHealthFirst + kTtSeats * kTtHealthWords;        // word 63
constexpr int kTtOptionWords = kTtCombatFirst + kTtSeats;                         // 73
constexpr int kTtRingFrames = 512;
constexpr int kTtItemMax = 350;
constexpr int kTtCharaMax = 511;
constexpr int kTtCostumeMax = 9;
constexpr int kTtDifficultyMax = 4;
constexpr int kTtStageMax = 98;
constexpr int kTtBgmMax = 65535;
constexpr int kTtTimeMax = 4;
constexpr int kTtDelayMax = 12;
constexpr int kTtTeamSizeMin = 2;
constexpr int kTtTeamSizeMax = 5;
constexpr std::uint32_t kTtRulesLimit = 64;  // rule bits are below this
constexpr TtMember kTtCpuBit = 0x80000000u;
constexpr TtMember kTtFirstCpu = 0x80000001u;
constexpr std::uint32_t kTtNeutralCombat = 51300;  // 100 % damage, 100 % resistance

enum TtPhase : int { TT_CLOSED = 0, TT_LOBBY, TT_SELECT, TT_LOADING, TT_ARMED, TT_FIGHT, TT_ABORTED };

enum TtResult : int {
    TT_OK = 0,
    TT_BAD_PHASE,
    TT_BAD_MEMBER,
    TT_FULL,
    TT_NOT_OWNER,
    TT_NOT_TURN,
    TT_BAD_CHOICE,
    TT_NOT_READY,
    TT_STALE,
    TT_MISMATCH,
    TT_DESYNC,
};

enum TtOption : int {
    TT_OPT_PRESETS = 0,
    TT_OPT_HERBS,
    TT_OPT_JOINT,
    TT_OPT_FUSION,
    TT_OPT_FUSION_TIME,
    TT_OPT_REVIVE_1,
    TT_OPT_REVIVE_2,
    TT_OPT_REVIVE_TIME,
    TT_OPT_REVIVE_CHARGE,
    TT_OPT_REVIVE_HP,
    TT_OPT_REVIVE_RADIUS,
    TT_OPT_REVIVE_CPU,
    TT_OPT_REVIVE_OPACITY,
};

struct TtPlayer {
    TtMember member;
    char name[kTtNameBytes];
    std::uint16_t items[kTtItems];
    int chara;
    int costume;
    int confirmed;
    int loaded;
    int armed;
    int cpu;
    int difficulty;
    int team;
    int lobby_slot;
    int ended;
};

struct TtOptions {
    std::uint32_t version;  // 0 none, 1, 2
    std::int32_t value[kTtOptionWords];
};

struct TtRoom {
    std::uint32_t epoch;
    std::uint32_t revision;
    TtMember host;
    int phase;
    int team_size;
    int time;
    int delay;
    int rollback;
    int slot_count;
    int stage;
    int bgm;
    int attacks;
    int result_choice;
    int free_for_all;
    std::uint32_t seed;
    std::uint32_t battle_rules;
    std::uint32_t options_hash;
    TtOptions options;
    std::uint32_t reserved;  // zero: keeps `content` aligned without hidden padding
    std::uint64_t content;
    std::uint64_t load_digest;
    TtPlayer players[kTtSeats];
};

// No hidden padding: rooms compare and copy byte for byte.
static_assert(sizeof(TtPlayer) == 80 && sizeof(TtOptions) == 296 && sizeof(TtRoom) == 1184);

struct TtInputFrame {
    std::uint32_t frame;
    std::uint32_t mask;
    std::uint8_t pad[kTtSeats][kTtPadBytes];
};

struct TtInputs {
    std::uint32_t epoch;
    std::uint32_t next;
    int seats;
    TtInputFrame ring[kTtRingFrames];
};

// The text a client shows for a refused request (empty for TT_OK and unknown codes).
const char *Tt_ResultText(int code);
// The neutral network pad: zero but bytes 4 and 5.
void Tt_NeutralPad(std::uint8_t pad[kTtPadBytes]);

void Tt_Open(TtRoom *r, TtMember host, const char *name, int size, std::uint64_t content);
int Tt_Join(TtRoom *r, TtMember member, const char *name, std::uint64_t content);
int Tt_Leave(TtRoom *r, TtMember member);
int Tt_SetTeams(TtRoom *r, TtMember sender, std::uint32_t epoch, int left, int right);
int Tt_SetMode(TtRoom *r, TtMember sender, std::uint32_t epoch, int free_for_all);
int Tt_SetSlot(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int cpu, int difficulty);
int Tt_FillCPU(TtRoom *r, TtMember sender, std::uint32_t epoch, int difficulty);
int Tt_SetBattleRules(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint32_t rules);
int Tt_SetOptions(TtRoom *r, TtMember sender, std::uint32_t epoch, const TtOptions *o);
int Tt_MovePlayer(TtRoom *r, TtMember sender, std::uint32_t epoch, int from, int to);
int Tt_BeginSelect(TtRoom *r, TtMember sender, std::uint32_t epoch);
int Tt_CancelSelect(TtRoom *r, TtMember sender, std::uint32_t epoch);
int Tt_ChooseSeat(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int chara, int costume);
int Tt_ChooseItems(TtRoom *r, TtMember sender, std::uint32_t epoch, int seat, int chara, int costume,
                   const std::uint16_t items[kTtItems]);
int Tt_Choose(TtRoom *r, TtMember sender, std::uint32_t epoch, int chara, int costume);
int Tt_SetArena(TtRoom *r, TtMember sender, std::uint32_t epoch, int stage, int bgm, int attacks);
int Tt_BeginLoad(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint64_t digest);
int Tt_Loaded(TtRoom *r, TtMember sender, std::uint32_t epoch, std::uint64_t digest);
int Tt_Arm(TtRoom *r, TtMember sender, std::uint32_t epoch);
int Tt_ArmAck(TtRoom *r, TtMember sender, std::uint32_t epoch);
int Tt_Start(TtRoom *r, TtMember sender, std::uint32_t epoch);

// Offline reselection and the kernel: put every seat below slot_count back at its lobby slot.
void Tt_RestoreLobbySlots(TtRoom *r);
// A computer id from kTtFirstCpu upward that no seat holds.
TtMember Tt_CpuId(const TtRoom *r);
// Sanitised copy into 20 bytes: at most 19 characters, bytes outside 32..126 as '?', empty "Player".
void Tt_NameCopy(char out[kTtNameBytes], const char *name);

int Tt_Count(const TtRoom *r);
int Tt_Seat(const TtRoom *r, TtMember member);
int Tt_Humans(const TtRoom *r);
int Tt_Capacity(const TtRoom *r);
int Tt_TeamCount(const TtRoom *r, int team, int occupied);
int Tt_Turn(const TtRoom *r, int team);
int Tt_Target(int actor, int current, int direction, int count, std::uint32_t alive);

void Tt_OptionsDefault(TtOptions *o);
int Tt_OptionsValid(const TtOptions *o);
int Tt_OptionIndex(const char *key);
// The settings key of option word `index` (0..62) into out (at least 24 bytes); 0 when none.
int Tt_OptionKey(int index, char *out, int size);
std::uint32_t Tt_OptionsHash(const TtRoom *r);
std::uint64_t Tt_LoadDigest(const TtRoom *r);

void Tt_InputsReset(TtInputs *q, std::uint32_t epoch, int seats);
int Tt_InputPut(TtInputs *q, std::uint32_t epoch, int seat, std::uint32_t frame, const std::uint8_t *pad);
int Tt_InputTake(TtInputs *q, std::uint8_t *out);
