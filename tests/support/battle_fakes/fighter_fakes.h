// Fighter fakes for battle tests: what a fighter's action code asks of its neighbours, scripted.
// Input predicates per fighter, character and technique parameters per fighter, the switch time,
// the tag layer's answers, flat stat curves and balance rows, an animation flag table (flags per
// motion) and an attack move record table, all in static storage inside the memory image.
// Install() puts the scripted neighbours in; Uninstall() puts the game's back.
#pragma once
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/object/krv_balance.h"

struct FighterFakes {
    // Predicates 1..115 held true for fighter 0..9.
    static inline u8 pred[kBtlMaxChars][128];
    // Parameter answers by kind and index (0..15) for each fighter.
    static inline s32 param[kBtlMaxChars][static_cast<int>(ActParam::Count)][16];
    static inline f32 switchSeconds;
    static inline f32 moveSpeed;
    static inline f32 stageTop, stageBottom, height;  // the stage's limits and the character height
    static inline int assist[kBtlMaxChars], relay[kBtlMaxChars];
    static inline int vanishBegins, fusionLocal, fusionAnswer, allowsTransform, moon, counterRule;
    static inline int vanishCalls, counterCaptures, fusionRequests;
    // Animation table flags per motion (the fighter header's table) and the attack move records.
    static inline u32 animFlags[416];
    static inline BtlActAttackRec attacks[kBtlActAttackRecs];

    // Plain answers: no predicate, no parameter flags, every slot empty (255), a 10 s switch time,
    // tag layer idle, no moon.
    static void Reset();
    static void Install();
    static void Uninstall();
    // After the fighters are allocated: the header's animation table points at animFlags and the
    // action code's attack table at attacks.
    static void BindTables();
    // n (2..10) real fighter records from a fresh battle setup: sides 0 and 1 with `members` members
    // each (character 4 + side + 10 x member, full health); n above 2 makes it a tag-team field.
    // The records stand in the fight (flag 3), not locked on, with nothing requested or queued,
    // and the tables bound. Needs the game regions mapped and the heap and battle work reset.
    static void MakeFighters(int n, int members = 1);

    static void Press(int fighter, int id, bool on = true) { pred[fighter][id] = on ? 1 : 0; }
    static void Set(int fighter, ActParam w, int index, int value) {
        param[fighter][static_cast<int>(w)][index] = value;
    }
    static void Set(int fighter, ActParam w, int value) { Set(fighter, w, 0, value); }
    // The same answer for every fighter.
    static void SetAll(ActParam w, int index, int value) {
        for (int f = 0; f < kBtlMaxChars; ++f) Set(f, w, index, value);
    }
    // One attack record (index = id - 0x070).
    static BtlActAttackRec &Attack(int id) { return attacks[id - 0x070]; }
};

// Flat stat curves (every scale 1.0) and one balance row for every character; Restore puts the
// game's back.
struct FakeCurves {
    static inline KrvBalanceRule rule;
    static void Flatten();
    static void Restore();
};
