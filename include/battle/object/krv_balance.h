// Balance overrides: while a fighter's tables are bound its parameter block may be replaced by
// an edited copy, some motions by a donor character's, and its command list by a rewritten copy
// that matches the edits. Copies are made once per character and kept until the object system
// ends (Krv_FreeCharaPacks).
//
// Command list text: UTF-16 little-endian with a byte-order mark, lines ending in 10 or 13. A
// command row is a line of more than 5 characters with '!' first and '*' third: characters 3..5
// are codes, from 6 the name; the lines after it belong to it up to the next line whose third
// character is '$' or '*'.
#pragma once
#include "battle/object/btl_obj.h"

// Move edits of a character; donor values d name character d - 1 (0 none).
struct KrvBalanceMoveEdits {
    s16 skillDonor;
    s16 superDonor;
    s16 blastAnimDonor;
    s16 throwDonor;
    u8 superSlot;  // 0..2
    u8 step;
    s8 combo[4];
};

struct KrvBalanceRule {
    s16 damage[2];
    s8 ki[2];
    s8 blast[2];
    s8 superScale[3];
    s8 shots, guardShots, speed, melee, defense, start, passive, stocks, health, blastSeconds, excludeKi, recovery,
        noArmor, flight;
    s8 damagePercent[3];
    s8 feedbackSuper2Percent, throwPercent, risingShotLimit, risingShotDamagePercent;
    s16 blastDamagePercent, chargedBlastDamagePercent;
    u8 classFlags;
};

// The stored move edits of a character (all zero for one without); no online changes.
KrvBalanceMoveEdits KrvBalance_Moves(int chara);
// The edits in force for a character under the current rule set (online changes applied).
KrvBalanceMoveEdits KrvBalance_Effective(int chara, int online);
// The rule row of a character: the standard or the online set; ids above 255 read row 255, a
// negative id a zero row.
const KrvBalanceRule *KrvBalance_Rule(int chara, int online);
// The rule set in force (1 online) and a character's row in it.
int KrvBalance_OnlineNow();
const KrvBalanceRule *KrvBalance_RuleNow(int chara);
// Tests: 256-row tables that replace the standard and online sets (null: the built-in one).
void KrvBalance_SetTablesForTest(const KrvBalanceRule *standard, const KrvBalanceRule *online);
// Speed tier 0..6 of a parameter block (by its float at byte 9,472).
int KrvBalance_SpeedTier(GAddr block);

// Applies the overrides to an object whose tables were just bound: parameter copy, motions and
// command list. block is the character's whole parameter block (0 when it has none).
void KrvBalance_Apply(BtlObj *obj, int chara, GAddr block);

// Address of command row `row` of a character's command list; 0 past 249, without a byte-order
// mark or with fewer rows.
GAddr KrvBalance_ListRow(int chara, int row);
// Copies the donor's command row named es or en (UTF-16, 0-ended) with its lines to out, each
// line ended by 10, turning up arrows into down arrows with flip; never writes at or past limit.
// Returns the new end (out when nothing matched or did not fit).
u16 *KrvBalance_AppendControl(u16 *out, u16 *limit, int donor, const u16 *es, const u16 *en, int flip);
// Replaces motions first .. first + count - 1 of the object by the donor's where it has them.
void KrvBalance_Animation(BtlObj *obj, int donor, int first, int count);
// The camera data of a character's donor super in slot 0..2, or 0.
GAddr KrvBalance_TechCamera(int chara, int slot);
// The rewritten command list of a character (0 none); the edited parameter copy (0 none).
GAddr KrvBalance_Text(int chara);
GAddr KrvBalance_Table(int chara);
void Krv_FreeCharaPacks();
// Tests and fuzzing: 0 or 1 forces the rule set, -1 asks the battle again.
void KrvBalance_SetOnlineForTest(int online);
