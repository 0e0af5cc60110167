// Shared by the tag pages' logic and drawing: the neighbours (each starting as the real call) and
// the pages' file-level state.
#pragma once
#include "battle/camera/cam_modes.h"
#include "battle/tag/tag_battle.h"
#include "menu/hub/mko_tag.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/netplay/net_play.h"
#include "port/online/nickname.h"
#include "port/overlay/watch_camera.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/snd.h"

// These four stand before the struct because its default initialisers take their addresses. Each
// needs exactly the type of the member it fills, since a function pointer does not convert to
// another signature; change one and its member must change with it.
int Mk_TagRealPadStatus(int pad);
int Mk_TagRealConnect(const char *server);
int Mk_TagRealFingerprint(u64 *content);
void Mk_TagRealOpen(int size, int limit, int delay, const char *name, u64 content, u32 rules, int listed);

// Code that calls through this table can be pointed at substitutes one member at a time, with the
// rest left real. A new member needs its own initialiser: without one, a default-initialised local
// table would hold an indeterminate pointer, and calling it is undefined behaviour.
struct MkoTagNeighbours {
    // The settings store, the second pad, the keyboard's text entry.
    int (*setting)(const char *name, int def) = Port_Setting;
    void (*settingSave)(const char *name, int value) = Port_SettingSave;
    void (*settingsWrite)() = Port_SettingsWrite;
    int (*padStatus)(int pad) = Mk_TagRealPadStatus;
    void (*textMode)(int on) = PortMko_TextMode;
    int (*textRead)() = PortMko_TextRead;
    // The room.
    void (*poll)() = Port_TagPoll;
    int (*phase)() = Port_TagPhase;
    int (*seat)() = Port_TagSeat;
    const char *(*error)() = Port_TagError;
    void (*close)() = Port_TagClose;
    int (*host)() = Port_TagHost;
    const char *(*code)() = Port_TagCode;
    int (*slots)() = Port_TagSlots;
    int (*team)(int seat) = Port_TagTeam;
    int (*teamIndex)(int seat) = Port_TagTeamIndex;
    int (*teamSlots)(int team) = Port_TagTeamSlots;
    int (*teamCount)(int team) = Port_TagTeamCount;
    int (*cpu)(int seat) = Port_TagCPU;
    int (*difficulty)(int seat) = Port_TagDifficulty;
    const char *(*playerName)(int seat) = Port_TagPlayerName;
    int (*humans)() = Port_TagHumans;
    int (*canStart)() = Port_TagCanStart;
    int (*draftPending)() = Port_TagDraftPending;
    int (*freeForAll)() = Port_TagFreeForAll;
    void (*command)(int command, int a, int b) = Port_TagCommand;
    int (*slot)(int seat, int cpu, int difficulty) = Port_TagSlot;
    int (*movePlayer)(int from, int to) = Port_TagMovePlayer;
    void (*chatSend)(const char *text) = Port_TagChatSend;
    int (*chatCount)() = Port_TagChatCount;
    const char *(*chatLine)(int i) = Port_TagChatLine;
    int (*copyCode)() = Port_TagCopyCode;
    int (*roomDelay)() = Port_TagRoomDelay;
    int (*rulesV2)() = Port_TagRulesV2;
    // Packed with the kRules constants below. For example 40 is 32 + 8: the referee field is 0, so
    // the default referee applies, with kRulesDestroy and kRulesForms2 set.
    unsigned (*battleRules)() = Port_TagBattleRules;
    int (*setBattleRules)(unsigned rules) = Port_TagSetBattleRules;
    int (*sharedOption)(const char *key, int fallback) = Port_TagSharedOption;
    int (*sharedSave)(const char *key, int value) = Port_TagSharedSave;
    unsigned (*sharedCombat)(int team, int slot, unsigned value, int save) = Port_TagSharedCombat;
    int (*sharedCombatTeam)(int team, unsigned value) = Port_TagSharedCombatTeam;
    // The 5 in the parameter is not enforced, as the array arrives as a plain pointer, so the
    // caller must supply room for five ints. They are not const, so the call may write to them.
    int (*sharedHealth)(int team, int slot, int values[5], int save) = Port_TagSharedHealth;
    // Indexed as two groups of five by five values, 50 ints in all. The compiler checks the inner
    // two sizes but not the leading 2.
    int (*sharedHealthAll)(const int values[2][5][5]) = Port_TagSharedHealthAll;
    // Opening rooms.
    int (*startOffline)(int mode, int left, int right, int time, int difficulty, int custom,
                        int herbs) = Port_TagStartOffline;
    int (*startTraining)() = Port_TagStartTraining;
    int (*fingerprint)(u64 *content) = Mk_TagRealFingerprint;
    void (*cpuOptions)(int fill, int difficulty) = Port_TagCPUOptions;
    int (*connect)(const char *server) = Mk_TagRealConnect;
    void (*modeOptions)(int freeForAll, int quick) = Port_TagModeOptions;
    void (*initialTeams)(int left, int right) = Port_TagInitialTeams;
    void (*open)(int size, int limit, int delay, const char *name, u64 content, u32 rules, int listed) = Mk_TagRealOpen;
    const char *(*netName)() = Port_NetNameGet;
    int (*presence)(int active) = Port_OnlinePresence;
    void (*nicknameBegin)() = Port_OnlineNicknameBegin;
    // The battle's health table and the camera and control options.
    void (*setLocalHealth)(const TagHealthRule rules[10]) = TagBattle_SetLocalHealth;
    int (*specialCameras)(s32 change) = Port_SpecialMoveCameras;
    int (*specMode)() = PortSpectator_Mode;
    void (*specSetMode)(int mode) = PortSpectator_SetMode;
    int (*specTarget)() = PortSpectator_Target;
    void (*specSetTarget)(int target) = PortSpectator_SetTarget;
    int (*specSpeed)() = PortSpectator_Speed;
    void (*specSetSpeed)(int speed) = PortSpectator_SetSpeed;
    int (*specZoom)() = PortSpectator_Zoom;
    void (*specSetZoom)(int zoom) = PortSpectator_SetZoom;
    void (*specReset)() = PortSpectator_ResetCamera;
    int (*targetMethod)(int player, int method) = PortInput_TagTargetMethod;
};

// The reference is const, so a page can call through the table but cannot reassign a member with
// it.
const MkoTagNeighbours &Mk_TagN();

// The pages' file-level state (the record of the tests' view).
MkoTagState &Mk_TagS();

// Limits the tag pages' logic and options share.
inline constexpr char kLocalRoomCode[] = "LOCAL0";  // the code an offline room shows
inline constexpr int kSoundMove = 0, kSoundAccept = 1, kSoundBack = 2;
// Two teams of five make the ten fighters. The signatures above spell the same sizes as literal 2,
// 5 and 10, so changing these constants alone would leave them behind.
inline constexpr int kTeamSeats = 5, kFighters = 10;
inline constexpr int kMinDelayMax = 12, kRollbackMax = 4;
// Choices run from 0 to 6, one for each entry of kTagReferees. The rules word stores choice + 1,
// so 6 becomes 7 and just fills the kRulesReferee mask. A maximum of 7 would store 8, which is the
// kRulesDestroy bit.
inline constexpr int kRefereeDefault = 4, kRefereeMax = 6;
// The first two match the sizes of kTagCameras and kTagTargets, so a new mode or method needs an
// entry there as well.
inline constexpr int kCameraModes = 4, kTargetMethods = 3, kCameraFighters = 10;
// Both limits are multiples of the step, so stepping from 25 lands exactly on 400, giving 16
// values. The zoom and fusion ranges below keep the same property.
inline constexpr int kSpeedStep = 25, kSpeedMin = 25, kSpeedMax = 400;
inline constexpr int kZoomStep = 10, kZoomMin = 100, kZoomMax = 300;
inline constexpr int kFusionDefault = 150, kFusionMin = 10, kFusionMax = 600, kFusionStep = 10;
// The values are matched by position, so this line depends on the order of the fields in
// TagHealthRule.
inline constexpr TagHealthRule kHealthDefault = {1, 0, 0, 100, 0};
// The battle rules word: the referee (its choice + 1, 0 for the default) and three flags.
inline constexpr u32 kRulesReferee = 7, kRulesDestroy = 8, kRulesForms1 = 16, kRulesForms2 = 32;
// The battle rules page's rows: their settings (local rooms keep their own first four), limits.
inline constexpr const char *kRuleKeysLocal[4] = {"tag_off_referee", "tag_off_destroy_stage", "tag_off_cpu_forms_1",
                                                  "tag_off_cpu_forms_2"};
// The first four follow the order of the local keys, so one row index suits both arrays. Rows 4
// and 5 exist only here; using them on kRuleKeysLocal would read past its end.
inline constexpr const char *kRuleKeysNet[6] = {"tag_net_referee",     "tag_net_destroy_stage", "tag_net_cpu_forms_1",
                                                "tag_net_cpu_forms_2", "tag_net_min_delay",     "tag_net_rollback"};
// Inclusive maximums in the order of kRuleKeysNet: 6, 1, 1, 1, 12, 4. Row 0 limits the plain
// referee choice, not the choice + 1 kept in the rules word.
inline constexpr s32 kRuleMax[6] = {kRefereeMax, 1, 1, 1, kMinDelayMax, kRollbackMax};

// Rows of the tag page's sections.
enum : s32 {
    TAG_OFF_MODE,
    TAG_OFF_LEFT,
    TAG_OFF_RIGHT,
    TAG_OFF_TIME,
    TAG_OFF_CPU,
    TAG_OFF_PRESETS,
    TAG_OFF_RECOVERY,
    TAG_OFF_HEALTH,
    TAG_OFF_BATTLE_RULES,
    TAG_OFF_START,
    // Equals 10, as the rows count from 0 to 9, and must stay last to remain the count.
    TAG_OFF_ROWS,
};
// Numbered apart from the offline rows. The two agree from 0 to 4, then part: 5 is TAG_OFF_PRESETS
// there and TAG_NET_DIFFICULTY here. Both are unscoped s32 enums, so the compiler may accept one
// in place of the other.
enum : s32 {
    TAG_NET_MODE,
    TAG_NET_LEFT,
    TAG_NET_RIGHT,
    TAG_NET_TIME,
    TAG_NET_CPU,
    TAG_NET_DIFFICULTY,
    TAG_NET_CREATE,
    TAG_NET_JOIN,
    TAG_NET_QUICK,
    TAG_NET_BATTLE_RULES,
};
// The room setup rows in the order they show; the count.
s32 Mk_TagSetupRows(s32 rows[10]);
// 1 while a room's shared options are being edited.
bool Mk_TagInRoom();

// Value tables.
extern const char *const kTagLocalModes[4];
// The bounds are part of each declaration, so a definition that sees this header must use the same
// size. Too few initialisers would still compile and leave null pointers at the end.
extern const char *const kTagPresets[4];
extern const char *const kTagTime[5];
extern const char *const kTagDifficulty[5];
extern const char *const kTagCameras[4];
extern const char *const kTagTargets[3];
extern const char *const kTagCombatPresets[3];
extern const char *const kTagReferees[7];
extern const char *const kTagOptionLabels[9];
extern const char *const kTagHealthLabels[8];
extern const char *const kTagCombatLabels[7];
extern const char *const kTagRecoveryLabels[9];
extern const char *const kTagFusionLabels[2];
extern const char *const kTagBattleRuleLabels[6];
extern const char *const kTagSharedLabels[7];
extern const char *const kPracticeActions[3];
extern const char *const kTutorialActions[5];
extern const s32 kTagHealthSteps[7];
struct TagRecoveryRow {
    const char *key;
    s32 def, lo, hi;
};
// Has nine rows, as kTagRecoveryLabels has nine labels; the row type holds no label, so adding a
// row means extending both arrays.
extern const TagRecoveryRow kTagRecovery[9];
