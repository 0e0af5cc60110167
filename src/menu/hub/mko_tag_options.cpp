// The tag rules and option pages (15 camera and controls, 16 fighter settings, 17 recovery, 18
// fusion, 19 battle rules, 20 room settings) and the training and tutorial pages (21, 22). Outside
// a room the values are the settings; while a room's settings are edited they are the room's shared
// options, which only the host changes.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "mko_tag_private.h"
#include "sys/pad.h"

// The offline mode runs from 1 to 4, so a mode is its entry here plus one: the spectator section
// sets mode 3, which is entry 2. Modes 2 and 4 are the ones for which StartLocal wants a second
// controller.
const char *const kTagLocalModes[4] = {"Singleplayer", "Two-player", "Spectator Mode", "Two-player co-op"};
// Indexed by tagPreset. Entry 0 sets both teams to 2 fighters, entries 1 and 2 set both to 5, and
// entry 2 also turns on free for all. Entry 3 leaves the sizes as they are.
const char *const kTagPresets[4] = {"2 vs 2", "5 vs 5", "Free for All", "Custom Teams"};
// Indexed by the time setting, 0 to 4. StartPractice passes 4 for its battle without a limit, so
// that entry has to stay last.
const char *const kTagTime[5] = {"60 s", "90 s", "180 s", "240 s", "No limit"};
const char *const kTagDifficulty[5] = {"Very easy", "Easy", "Normal", "Hard", "Very hard"};
const char *const kTagCameras[4] = {"Game camera", "Free camera", "Follow fighter", "Fight overview"};
const char *const kTagTargets[3] = {"L3", "L3 / Right stick", "L3 / D-pad"};
// The order is that of Mk_TagCombatPreset: 0 for exactly the standard word, 1 for exactly the boss
// word, 2 for every other word.
const char *const kTagCombatPresets[3] = {"Standard", "Boss", "Custom"};
// Four of the cast and the three announcers.
const char *const kTagReferees[7] = {"Drevan",      "Ilsik",       "Maro Tuvel", "Old Kesh",
                                     "Announcer 1", "Announcer 2", "Announcer 3"};
// In the order of the switch in OptionsPage. The last two rows cannot be reached when the page was
// opened from the room settings, because that page has its own rows for them.
const char *const kTagOptionLabels[9] = {"Special-move cinematic cameras",
                                         "Camera mode",
                                         "Fighter",
                                         "Camera speed",
                                         "Camera zoom",
                                         "Reset camera",
                                         "Target selection",
                                         "Joint attacks",
                                         "Cooperative fusion"};
// The row numbers of HealthView. Row 0 is handled in FightersPage, since choosing the fighter
// works the same way for health and combat.
const char *const kTagHealthLabels[8] = {"Fighter",         "Health multiplier", "Exact maximum HP",
                                         "Starting health", "Exact starting HP", "Freeze health",
                                         "Apply to team",   "Reset fighter"};
const char *const kTagCombatLabels[7] = {"Fighter",         "Combat preset", "Boss mode",    "Damage dealt",
                                         "Damage received", "Apply to team", "Reset fighter"};
// Runs parallel to kTagRecovery: a label and its key share one index, so a new row has to go into
// both tables at the same place.
const char *const kTagRecoveryLabels[9] = {"Team 1 revival", "Team 2 revival", "Revival duration",
                                           "Revival method", "Revived health", "Revival radius",
                                           "Marker opacity", "CPU rescue",     "Tovari Herbs"};
const char *const kTagFusionLabels[2] = {"Cooperative fusion", "Temporary fusion duration"};
// Rows 0 to 3 apply to local and online battles, rows 4 and 5 to the network alone. A local battle
// shows just the first four, which is why the network rows come last.
const char *const kTagBattleRuleLabels[6] = {"Referee",
                                             "Stage destruction",
                                             "Team 1 CPU transformations",
                                             "Team 2 CPU transformations",
                                             "Minimum Input Delay",
                                             "Local Rollback"};
const char *const kTagSharedLabels[7] = {"Battle rules",  "Custom Presets",     "Fighter settings", "Recovery settings",
                                         "Joint attacks", "Cooperative fusion", "Camera mode"};
const char *const kPracticeActions[3] = {"1 vs 1", "2 vs 2", "Rar Aver Tutorial"};
const char *const kTutorialActions[5] = {"Camera and targets", "Reviving allies", "Joint attacks", "Cooperative fusion",
                                         "Practice 2 vs 2"};
// healthStep is an index into this table, not an amount: index 3 changes an exact HP value by
// 1,000 per side step.
const s32 kTagHealthSteps[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
// Each row holds the key, the default, and the lowest and highest value. Revival duration, for
// example, starts at 10 and runs from 5 to 20. RecoveryPage has no code per row except for the
// last one.
const TagRecoveryRow kTagRecovery[9] = {
    {"tag_revive_team1", 0, 0, 1},      {"tag_revive_team2", 0, 0, 1},     {"tag_revive_seconds", 10, 5, 20},
    {"tag_revive_charge", 0, 0, 1},     {"tag_revive_health", 25, 1, 100}, {"tag_revive_radius", 40, 20, 100},
    {"tag_revive_opacity", 30, 10, 80}, {"tag_revive_cpu", 1, 0, 1},       {"tag_off_tovari", 0, 0, 5},
};

namespace {

const char *const kPracticeHelp[3] = {"Open the native Training mode.",
                                      "Practice Rar Aver with CPU fighters and no time limit.",
                                      "Learn Rar Aver mechanics, then try them in battle."};
const char *const kTutorialHelp[5] = {
    "Press L3 to cycle through enemies and allies. Use the right stick or D-pad to select a target if enabled.",
    "Get close to a downed ally. Hold the Ki Charge button when the rescue prompt appears.",
    "Follow a launch when prompted. Chain three follow-ups to set up a joint beam attack.",
    "Use compatible fighters. Follow the fusion prompts and press R3 to accept your ally's invitation.",
    "Pick four fighters and a stage to try these mechanics against the CPU."};

// The one room phase in which an option page may stay open; OptionsUpdate goes back to the room
// page in every other phase.
constexpr int kPhaseLobby = 1;

// Keeps the return page of the options page while the fusion page is open on top of it, because
// both pages use the single field detailReturn.
s32 sFusionBack;

const MkoTagNeighbours &N() { return Mk_TagN(); }
void Se(int id) { Mk_Sound(id); }
bool Press(u32 bits) { return (gPad[0].gamePressed & bits) != 0; }
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// A stored or shared value outside its range takes its default.
s32 InOr(s32 v, s32 lo, s32 hi, s32 def) { return v < lo || v > hi ? def : v; }
bool Host() { return N().host() != 0; }
// Outside a room the values belong to this machine and may be changed freely; in a room only the
// host passes.
bool MayEdit() { return !Mk_TagInRoom() || Host(); }
// A side step, or cross as a step of +1 where `crossSteps`.
s32 Step(bool crossSteps) { return Ps_Side() ? Ps_Side() : crossSteps && Press(kGameCross) ? 1 : 0; }

// Back to `page`, the settings written.
void Back(s32 page) {
    // Changes made on a page go into the settings store one by one, and leaving the page is the
    // point at which they are written out.
    N().settingsWrite();
    Se(kSoundBack);
    Mk_SetMode(page);
}

// ---- page 15: camera and controls ----
void OptionsPage(MkoScreen *m, MkoTagState &s) {
    // The page has two forms. Opened from the room settings it shows seven rows and returns there;
    // otherwise it shows nine and returns to the tag page.
    const bool fromRoom = s.detailReturn == MKO_PAGE_TAG_ROOM_SETTINGS;
    const s32 rows = fromRoom ? 7 : 9;
    Ps_Move(&s.settingsRow, rows);
    // The cursor outlives the page, so row 8 of the long form would lie past the end of the short
    // one; it becomes row 6.
    s.settingsRow = Clamp(s.settingsRow, 0, rows - 1);
    if (Press(kGameTriangle)) {
        Back(fromRoom ? MKO_PAGE_TAG_ROOM_SETTINGS : MKO_PAGE_TAG);
        return;
    }
    const s32 row = s.settingsRow;
    // Rows 5 and 8 are actions. Cross must not count as a step of +1 there, so they test it on
    // their own.
    const s32 d = Step(row != 5 && row != 8);
    const bool cross = Press(kGameCross);
    switch (row) {
    case 0:
        if (!d) return;
        // An argument of -1 asks for the present state; 0 or 1 sets it.
        N().specialCameras(N().specialCameras(-1) ? 0 : 1);
        break;
    case 1:
        if (!d) return;
        // The clamp comes before the step, so a value from outside the range cannot reach Ps_Wrap
        // more than one step beyond either end.
        N().specSetMode(Ps_Wrap(Clamp(N().specMode(), 0, kCameraModes - 1) + d, 0, kCameraModes - 1));
        break;
    case 2:
        if (!d) return;
        N().specSetTarget(Ps_Wrap(Clamp(N().specTarget(), 0, kCameraFighters - 1) + d, 0, kCameraFighters - 1));
        break;
    case 3:
        if (!d) return;
        N().specSetSpeed(Ps_Wrap(Clamp(N().specSpeed(), kSpeedMin, kSpeedMax) + d * kSpeedStep, kSpeedMin, kSpeedMax));
        break;
    case 4:
        if (!d) return;
        N().specSetZoom(Ps_Wrap(Clamp(N().specZoom(), kZoomMin, kZoomMax) + d * kZoomStep, kZoomMin, kZoomMax));
        break;
    // Mode, target and speed are set one by one before specReset is called. The row returns here
    // because it plays the accept sound in place of the move sound below.
    case 5:
        if (!cross) return;
        N().specSetMode(0);
        N().specSetTarget(0);
        N().specSetSpeed(100);
        N().specReset();
        Se(kSoundAccept);
        return;
    case 6:
        if (!d) return;
        N().targetMethod(0, Ps_Wrap(Clamp(N().targetMethod(0, -1), 0, kTargetMethods - 1) + d, 0, kTargetMethods - 1));
        break;
    case 7:
        if (!d) return;
        if (!MayEdit()) return;
        // The fallback of 1 makes an option that was never stored count as on, so the first change
        // writes 0.
        Mk_TagOptionSave("tag_off_joint", Mk_TagOptionValue("tag_off_joint", 1) ? 0 : 1);
        N().settingsWrite();
        break;
    default:
        if (!cross) return;
        s.fusionRow = 0;
        // The order matters: the old return page is kept before detailReturn is pointed at this
        // page. Coming from the tag page, sFusionBack holds MKO_PAGE_TAG, and FusionPage puts it
        // back into detailReturn on the way out.
        sFusionBack = s.detailReturn;
        s.detailReturn = MKO_PAGE_TAG_SETTINGS;
        Mk_SetMode(MKO_PAGE_TAG_FUSION);
        Se(kSoundAccept);
        return;
    }
    // Reached only by rows that passed on a changed value; a frame without input has already
    // returned.
    Se(kSoundMove);
    (void)m;
}

// ---- page 16: fighter settings ----
// The selected fighter's team (0, 1) and position in it.
void Fighter(const MkoScreen *m, const MkoTagState &s, s32 *team, s32 *pos) {
    // healthSlot counts through both teams, the left one first. With two fighters on the left,
    // slots 0 and 1 are team 0, and slot 2 is position 0 of team 1.
    const s32 left = Clamp(m->tagLeft, 1, kTeamSeats);
    *team = s.healthSlot < left ? 0 : 1;
    *pos = Clamp(*team ? s.healthSlot - left : s.healthSlot, 0, kTeamSeats - 1);
}

// Stops at both ends and does not wrap: 500 less 1,000 gives 0. The sum is made in 64 bits, so a
// large step near the maximum cannot overflow before it is compared.
s32 StepHp(s32 v, s32 d, s32 step) {
    const s64 next = static_cast<s64>(v) + static_cast<s64>(d) * step;
    return next < 0 ? 0 : next > kTagHpMax ? kTagHpMax : static_cast<s32>(next);
}

// Edits the rules in memory through a reference. They reach the settings or the room when
// FightersPage saves them on triangle, unlike combat changes, which are sent at once.
void HealthView(MkoScreen *m, MkoTagState &s, bool edit) {
    s32 team, pos;
    Fighter(m, s, &team, &pos);
    TagHealthRule &r = Mk_TagHealth()[team * kTeamSeats + pos];
    const s32 d = Ps_Side();
    const bool cross = Press(kGameCross);
    const s32 row = s.healthRow;
    bool changed = false;
    // The step size is a matter of display on this machine, so it is handled before the edit test
    // and a guest can change it too.
    if (row == 2 || row == 4) {
        if (Press(kGameCircle | kGameR1)) s.healthStep = (s.healthStep + 1) % 7, changed = true;
        else if (Press(kGameL1)) s.healthStep = (s.healthStep + 6) % 7, changed = true;
        if (changed) {
            Se(kSoundMove);
            return;
        }
    }
    if (!edit) return;
    // For rows other than 2 and 4 this reference is bound but not used.
    s32 &exact = row == 2 ? r.maximum : r.starting;
    switch (row) {
    case 1:
        // A side step changes the multiplier by one. Cross jumps to the next of 10, 40 and 100 and
        // then back to 1, so 25 becomes 40 and 100 becomes 1.
        if (d) r.multiplier = Ps_Wrap(Clamp(r.multiplier, 1, kTagHpMultiplierMax) + d, 1, kTagHpMultiplierMax);
        else if (cross) r.multiplier = r.multiplier < 10 ? 10 : r.multiplier < 40 ? 40 : r.multiplier < 100 ? 100 : 1;
        changed = d || cross;
        break;
    case 2:
    case 4:
        if (d) exact = StepHp(exact, d, kTagHealthSteps[Clamp(s.healthStep, 0, 6)]);
        else if (Press(kGameSquare)) exact = 0;
        changed = d || Press(kGameSquare);
        break;
    case 3:
        // Cross goes down through 50 and 10 and then back up to 100: 80 becomes 50, 30 becomes 10,
        // and 10 becomes 100.
        if (d) r.percent = Ps_Wrap(Clamp(r.percent, 1, 100) + d, 1, 100);
        else if (cross) r.percent = r.percent <= 10 ? 100 : r.percent <= 50 ? 10 : 50;
        changed = d || cross;
        break;
    case 5:
        if (d || cross) r.frozen = !r.frozen, changed = true;
        break;
    case 6:
        if (!cross) return;
        // Copies to every position the team can have, including those beyond its present size, so
        // a fighter added later has the same rule.
        for (s32 i = 0; i < kTeamSeats; i++) Mk_TagHealth()[team * kTeamSeats + i] = r;
        Mk_Note("Health settings applied to the selected team.");
        Se(kSoundAccept);
        return;
    case 7:
        if (!cross) return;
        r = kHealthDefault;
        Se(kSoundAccept);
        return;
    default: return;
    }
    if (changed) Se(kSoundMove);
}

// Works on one packed word per fighter. Each change builds a whole new word and stores it through
// Mk_TagFighterCombat, which picks the room or the settings.
void CombatView(MkoScreen *m, MkoTagState &s, bool edit) {
    if (!edit) return;
    s32 team, pos;
    Fighter(m, s, &team, &pos);
    // With a last argument of 0 the call only reads, and what comes back has already been brought
    // into range.
    const u32 c = Mk_TagFighterCombat(team, pos, 0, 0);
    const s32 d = Ps_Side();
    const bool cross = Press(kGameCross);
    u32 next = c;
    const s32 dealt = static_cast<s32>(c & kTagCombatPercentMask);
    const s32 received = static_cast<s32>(c >> kTagCombatReceivedShift & kTagCombatPercentMask);
    const bool boss = (c & kTagCombatBossBit) != 0;
    switch (s.healthRow) {
    case 1:
        if (!d && !cross) return;
        // Standard and boss swap with either direction. From a custom word, left gives boss, while
        // right or cross gives standard; a custom word itself comes about through the rows below.
        next = c == kTagCombatStandard ? kTagCombatBoss
               : c == kTagCombatBoss   ? kTagCombatStandard
               : d < 0                 ? kTagCombatBoss
                                       : kTagCombatStandard;
        break;
    case 2:
        if (!d && !cross) return;
        // From the standard word this takes the complete boss preset with its percentages. From
        // any other word only the bit flips, so custom percentages survive.
        next = c == kTagCombatStandard ? kTagCombatBoss : c ^ kTagCombatBossBit;
        break;
    case 3:
    case 4: {
        const s32 v = s.healthRow == 3 ? dealt : received;
        s32 n;
        if (d) n = Ps_Wrap(v + d * 5, kTagCombatMin, kTagCombatMax);
        else if (cross) n = 100;
        else return;
        next = s.healthRow == 3 ? Mk_TagCombatWord(n, received, boss) : Mk_TagCombatWord(dealt, n, boss);
        break;
    }
    case 5: {
        if (!cross) return;
        bool ok = true;
        // In a room the team goes out as one request, which can be refused; outside, each position
        // is saved under its own key.
        if (Mk_TagInRoom()) ok = N().sharedCombatTeam(team, c) != 0;
        else
            for (s32 i = 0; i < kTeamSeats; i++) Mk_TagFighterCombat(team, i, c, 1);
        if (!ok) {
            Se(kSoundBack);
            return;
        }
        Mk_Note("Combat settings applied to the selected team.");
        Se(kSoundAccept);
        return;
    }
    case 6:
        if (!cross) return;
        next = kTagCombatStandard;
        break;
    default: return;
    }
    Mk_TagFighterCombat(team, pos, next, 1);
    Se(s.healthRow == 6 ? kSoundAccept : kSoundMove);
}

void FightersPage(MkoScreen *m, MkoTagState &s) {
    const bool edit = MayEdit();
    // A guest reloads the room's rules on each live frame, so the page follows what the host
    // changes.
    if (Mk_TagInRoom() && !Host()) Mk_TagHealthSettings(0);
    const s32 rows = s.fighterPage ? 7 : 8;
    // A frame that moves the cursor does nothing else, so one press cannot both change the row and
    // edit the new one.
    if (Ps_Move(&s.healthRow, rows)) return;
    s.healthRow = Clamp(s.healthRow, 0, rows - 1);
    if (Press(kGameTriangle)) {
        // For a guest this call does nothing, because saving in a room is left to the host.
        Mk_TagHealthSettings(1);
        Back(s.detailReturn);
        return;
    }
    const bool exactRow = !s.fighterPage && (s.healthRow == 2 || s.healthRow == 4);
    // On the two exact HP rows square sets the value to 0, so the views can be switched only from
    // the other rows.
    if (Press(kGameSquare) && !exactRow) {
        // The combat view needs a room for which rulesV2 holds. The test covers entering that
        // view; going back to the health view is always possible.
        if (!s.fighterPage && Mk_TagInRoom() && !N().rulesV2()) {
            Se(kSoundBack);
            return;
        }
        s.fighterPage = !s.fighterPage;
        s.healthRow = 0;
        Se(kSoundAccept);
        return;
    }
    if (s.healthRow == 0) {
        // With teams of 2 and 5 the slots run from 0 to 6, and the row steps through both teams in
        // one line.
        const s32 total = Clamp(m->tagLeft, 1, kTeamSeats) + Clamp(m->tagRight, 1, kTeamSeats);
        const s32 d = Step(true);
        if (d) {
            s.healthSlot = Ps_Wrap(Clamp(s.healthSlot, 0, total - 1) + d, 0, total - 1);
            Se(kSoundMove);
        }
        return;
    }
    if (s.fighterPage) CombatView(m, s, edit);
    else HealthView(m, s, edit);
}

// ---- page 17: recovery ----
void RecoveryPage(MkoTagState &s) {
    Ps_Move(&s.recoveryRow, 9);
    s.recoveryRow = Clamp(s.recoveryRow, 0, 8);
    if (Press(kGameTriangle)) {
        Back(s.detailReturn);
        return;
    }
    const s32 d = Step(true);
    if (!d || !MayEdit()) return;
    const TagRecoveryRow &r = kTagRecovery[s.recoveryRow];
    // A value out of range counts as the default before the step: a stored duration of 99 is read
    // as 10, and one step right saves 11.
    const s32 v = Ps_Wrap(InOr(Mk_TagOptionValue(r.key, r.def), r.lo, r.hi, r.def) + d, r.lo, r.hi);
    Mk_TagOptionSave(r.key, v);
    // StartLocal takes this number from memory and stores it again under the same key. Without
    // this line the next local battle would overwrite the new setting with the old number.
    if (s.recoveryRow == 8) Mk_TagOfflineHerbs() = v;
    Se(kSoundMove);
}

// ---- page 18: fusion ----
void FusionPage(MkoTagState &s) {
    Ps_Move(&s.fusionRow, 2);
    s.fusionRow = Clamp(s.fusionRow, 0, 1);
    if (Press(kGameTriangle)) {
        // Read before detailReturn is restored below, since Back has to go to the page that opened
        // this one.
        const s32 back = s.detailReturn;
        // Back on the options page with the return it had.
        if (back == MKO_PAGE_TAG_SETTINGS) s.detailReturn = sFusionBack ? sFusionBack : MKO_PAGE_TAG;
        Back(back);
        return;
    }
    const s32 d = Step(true);
    if (!d || !MayEdit()) return;
    if (s.fusionRow == 0) {
        Mk_TagOptionSave("tag_off_fusion", Mk_TagOptionValue("tag_off_fusion", 1) ? 0 : 1);
    } else {
        const s32 v =
            InOr(Mk_TagOptionValue("tag_fusion_seconds", kFusionDefault), kFusionMin, kFusionMax, kFusionDefault);
        Mk_TagOptionSave("tag_fusion_seconds", Ps_Wrap(v + d * kFusionStep, kFusionMin, kFusionMax));
    }
    N().settingsWrite();
    Se(kSoundMove);
}

// ---- page 19: battle rules ----

bool LocalSection(const MkoScreen *m) { return m->tagSection == TAG_LOCAL && !Mk_TagInRoom(); }

void RulesPage(MkoScreen *m, MkoTagState &s) {
    // A shorter list hides the two network rows for a local battle.
    const s32 rows = LocalSection(m) ? 4 : 6;
    Ps_Move(&s.battleRuleRow, rows);
    s.battleRuleRow = Clamp(s.battleRuleRow, 0, rows - 1);
    if (Press(kGameTriangle)) {
        Back(s.detailReturn == MKO_PAGE_TAG_ROOM_SETTINGS ? MKO_PAGE_TAG_ROOM_SETTINGS : s.battleRuleReturn);
        return;
    }
    const s32 d = Step(true);
    if (!d) return;
    const s32 row = s.battleRuleRow;
    const bool room = Mk_TagInRoom();
    // A guest changes only this machine's own rollback.
    if (room && !Host() && row != 5) return;
    // Mk_TagBattleRuleValue returns a value already in range for the row, so the step starts from
    // a valid entry even if the stored one was not.
    const s32 v = Ps_Wrap(Mk_TagBattleRuleValue(row) + d, 0, kRuleMax[row]);
    if (row == 4) {
        // The delay is handed over when the room is opened, so not even the host changes it here.
        if (room) return;
        N().settingSave("tag_net_min_delay", v);
    } else if (row == 5) {
        N().settingSave("tag_net_rollback", v);
    } else {
        if (room) {
            // The room's word is network data: its referee goes back as the page reads it (a field
            // of 0 as the default), so a change of another row never sends a word without one.
            u32 rules = N().battleRules() & 63;
            const s32 referee = row == 0 ? v : Mk_TagBattleRuleValue(0);
            // The referee is held as its number plus one, which leaves 0 free for a word without
            // one: referee 2 is stored as 3.
            rules = (rules & ~kRulesReferee) | static_cast<u32>(referee + 1);
            if (row == 1) rules = v ? rules | kRulesDestroy : rules & ~kRulesDestroy;
            else if (row >= 2) {
                // These two bits are reversed. A set bit stands for the value 0, so choosing 0
                // sets it and choosing 1 clears it.
                const u32 bit = row == 2 ? kRulesForms1 : kRulesForms2;
                rules = v == 0 ? rules | bit : rules & ~bit;
            }
            // A refused change returns before the save below, so this machine does not keep a rule
            // the room did not take.
            if (!N().setBattleRules(rules)) {
                Se(kSoundBack);
                return;
            }
        }
        // A change accepted by the room is also saved under the network key, from which
        // Mk_TagNetworkRules builds the word for the next room.
        N().settingSave(LocalSection(m) ? kRuleKeysLocal[row] : kRuleKeysNet[row], v);
    }
    Se(kSoundMove);
}

// ---- page 20: room settings ----
void SharedPage(MkoScreen *m, MkoTagState &s) {
    Ps_Move(&s.sharedCur, 7);
    s.sharedCur = Clamp(s.sharedCur, 0, 6);
    if (Press(kGameTriangle)) {
        // Has to be read before configRoom is cleared on the next line, because Mk_TagInRoom tests
        // that very field.
        const bool room = Mk_TagInRoom();
        s.configRoom = 0;
        s.detailReturn = MKO_PAGE_TAG;
        Back(room ? MKO_PAGE_TAG_ROOM : MKO_PAGE_TAG);
        return;
    }
    const s32 row = s.sharedCur;
    // These two rows are switches changed in place; the other rows open a page and react to cross
    // alone.
    if (row == 1 || row == 4) {
        if (!Step(true) || !MayEdit()) return;
        const char *key = row == 1 ? "tag_off_custom" : "tag_off_joint";
        Mk_TagOptionSave(key, Mk_TagOptionValue(key, 1) ? 0 : 1);
        Se(kSoundMove);
        return;
    }
    if (!Press(kGameCross)) return;
    // Set before a page opens, so that triangle there leads back here. It also makes the options
    // page take its short form.
    s.detailReturn = MKO_PAGE_TAG_ROOM_SETTINGS;
    switch (row) {
    case 0:
        s.battleRuleRow = 0;
        s.battleRuleReturn = Mk_TagInRoom() ? MKO_PAGE_TAG_ROOM : MKO_PAGE_TAG;
        Mk_SetMode(MKO_PAGE_TAG_RULES);
        break;
    case 2:
        s.fighterPage = 0;
        s.healthSlot = 0;
        s.healthRow = 0;
        // Loads the stored or shared rules before the page opens, so it does not show what the
        // last visit left in memory.
        Mk_TagHealthSettings(0);
        Mk_SetMode(MKO_PAGE_TAG_FIGHTERS);
        break;
    case 3:
        s.recoveryRow = 0;
        Mk_SetMode(MKO_PAGE_TAG_RECOVERY);
        break;
    case 5:
        s.fusionRow = 0;
        sFusionBack = MKO_PAGE_TAG_ROOM_SETTINGS;
        Mk_SetMode(MKO_PAGE_TAG_FUSION);
        break;
    default: s.settingsRow = 0; Mk_SetMode(MKO_PAGE_TAG_SETTINGS);
    }
    Se(kSoundAccept);
    (void)m;
}

// A practice battle from the training or tutorial page: no health rule for any fighter.
void StartPractice(bool training) {
    const MkoTagNeighbours &n = N();
    // The fixed battle is mode 1 with two fighters on each side, time entry 4 without a limit,
    // difficulty entry 1, presets off and a herb count of 1.
    const int ok = training ? n.startTraining() : n.startOffline(1, 2, 2, 4, 1, 0, 1);
    if (!ok) {
        Mk_Note("Could not start Rar Aver.");
        Se(kSoundBack);
        return;
    }
    // Every field is zero. As in StartLocal, the rules are handed over only after the battle has
    // started.
    TagHealthRule none[kFighters] = {};
    n.setLocalHealth(none);
    Se(kSoundAccept);
    Mk_Leave(MKO_RESULT_TAG);
}

}  // namespace

namespace {
// The frame of pages 15 to 20. Prompts and the room check run on every frame, input only when live
// is set.
void OptionsUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    MkoTagState &s = Mk_TagS();
    if (m->mode != MKO_PAGE_TAG_ROOM_SETTINGS) Ps_Prompt(3, "Change");
    const bool guestRules = m->mode == MKO_PAGE_TAG_RULES && Mk_TagInRoom() && !Host();
    if (!guestRules) Ps_Prompt(0, "Confirm");
    Ps_Prompt(2, "Back");
    if (m->mode == MKO_PAGE_TAG_FIGHTERS) {
        const bool exactRow = !s.fighterPage && (s.healthRow == 2 || s.healthRow == 4);
        if (exactRow && MayEdit()) {
            Ps_Prompt(4, "Change step");
            Ps_Prompt(1, "Automatic");
        } else if (!exactRow) {
            Ps_Prompt(1, s.fighterPage ? "Health" : "Combat modifiers");
        }
    }
    if (Mk_TagInRoom()) {
        // The host can move the room on while someone is still in the options. The flag is then
        // cleared, so later reads use the settings again, and the room page takes over.
        N().poll();
        if (N().phase() != kPhaseLobby) {
            s.configRoom = 0;
            Mk_SetMode(MKO_PAGE_TAG_ROOM);
            return;
        }
    }
    if (!live) return;
    switch (m->mode) {
    case MKO_PAGE_TAG_SETTINGS: OptionsPage(m, s); break;
    case MKO_PAGE_TAG_FIGHTERS: FightersPage(m, s); break;
    case MKO_PAGE_TAG_RECOVERY: RecoveryPage(s); break;
    case MKO_PAGE_TAG_FUSION: FusionPage(s); break;
    case MKO_PAGE_TAG_RULES: RulesPage(m, s); break;
    default: SharedPage(m, s); break;
    }
}

void PracticeUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    MkoTagState &s = Mk_TagS();
    const bool training = m->mode == MKO_PAGE_TRAINING;
    // Both pages share this code; the reference picks which cursor is moved, so each page
    // remembers its own row.
    s32 &row = training ? s.practiceRow : s.tutorialRow;
    Ps_Prompt(2, "Back");
    // On the tutorial page only row 4 starts something. The four topics above it just change the
    // help text.
    if (training || row == 4) Ps_Prompt(0, "Confirm");
    if (!live) return;
    Ps_Move(&row, training ? 3 : 5);
    row = Clamp(row, 0, training ? 2 : 4);
    if (Press(kGameTriangle)) {
        Se(kSoundBack);
        Mk_SetMode(training ? MKO_PAGE_HUB : s.tutorialBack == MKO_PAGE_TAG ? MKO_PAGE_TAG : MKO_PAGE_TRAINING);
        return;
    }
    if (!Press(kGameCross)) return;
    if (training && row == 2) {
        s.tutorialBack = MKO_PAGE_TRAINING;
        s.tutorialRow = 0;
        Mk_SetMode(MKO_PAGE_TAG_TUTORIAL);
        Se(kSoundAccept);
    } else if (training && row == 0) {
        Se(kSoundAccept);
        Mk_Leave(MKO_RESULT_TRAINING);
    } else if (training) {
        StartPractice(true);
    } else if (row == 4) {
        StartPractice(false);
    }
}

}  // namespace

// Each page has its own entry point but the same body, which looks at the screen's mode to choose
// the page.
void Mk_TagSettingsUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TagFightersUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TagRecoveryUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TagFusionUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TagRulesUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TagRoomSettingsUpdate(s32 live) { OptionsUpdate(live); }
void Mk_TrainingUpdate(s32 live) { PracticeUpdate(live); }
void Mk_TagTutorialUpdate(s32 live) { PracticeUpdate(live); }

const char *Mk_TagHelp() {
    MkoScreen *m = Mk();
    if (!m) return "";
    const MkoTagState &s = Mk_TagS();
    // The row is clamped here as well, since the help can be asked for before an update has
    // corrected the cursor.
    if (m->mode == MKO_PAGE_TRAINING) return kPracticeHelp[Clamp(s.practiceRow, 0, 2)];
    if (m->mode == MKO_PAGE_TAG_TUTORIAL) return kTutorialHelp[Clamp(s.tutorialRow, 0, 4)];
    return "";
}
