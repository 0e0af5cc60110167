// The fighter record and the fighter manager's header: one layout for the whole program.
// Every module that reads a fighter (actions, flags, input, status, camera, effects) uses this one
// type; the older view names are aliases of it. The record lives in the game heap inside the
// memory image that online rollback restores, so it holds only game addresses, console floats
// and integers, and its size and the offsets other code was written against are fixed.
#pragma once
#include <cstddef>

#include "battle/camera/btl_cam.h"  // CamShake
#include "battle/object/btl_obj.h"  // kBtlAnimCount: rows of the animation flag table
#include "port/core/types.h"
#include "vu0/types.h"

constexpr int kBtlMaxChars = 10;
constexpr int kBtlMembers = 5;
// A prompt row: technique and switch prompt kinds (s8), the stick direction (s8), 17 more bytes.
constexpr u32 kBtlPromptRowBytes = 20;
// The common file's two attack tables have one 24-byte row per attack action 112..173: the attack
// move records (BtlActAttackRec) and the attack action table, whose row names the action's attack
// id in byte kBtlAtkActionIdAt (255 none). Nothing else of an attack action row is read.
constexpr u32 kBtlAttackRows = 62, kBtlAttackRowBytes = 24, kBtlAtkActionIdAt = 0;
constexpr int kBtlFlagCount = 317;
constexpr int kBtlFlagBytes = 40;
constexpr int kBtlVoiceKinds = 57;
constexpr int kBtlChangeRing = 8;

// Placement and motion of one frame.
struct BtlPose {
    Vec4 pos;
    Vec4 rot;      // Euler angles
    Vec4 dispOfs;  // position = object root position - dispOfs
    Vec4 vel;      // movement during the action stage
    Vec4 move;     // movement since the frame began
    Vec4 rootPos;
    Vec4 rootRot;
    Vec4 impulse;
    Vec4 dir;
    f32 pitch, yaw, speed, fallSpeed, leanX, leanZ;
    f32 bobPhase;
    f32 unkAC;  // dash factor: 1.0, kept above while dashing
    Vec4 ground;
    Vec4 groundNrm;
    s32 groundFlags;
    f32 steerYaw, steerPitch;
    f32 orbitNear, orbitFar;
};
static_assert(sizeof(BtlPose) == 240);


struct ChrCam {
    Vec4 eye;
    Vec4 pos;
    Vec4 rot;
    Vec4 target;
    Vec4 bodyCenter;
    CamShake shake;
    s32 hitObj;
    s32 hit;  // the effect code's camTrace
    f32 hitFrac;
    s32 distMode;
    f32 yaw;  // camYaw
    f32 yawStep;
    f32 side;  // camSide
    f32 yawOfs;
    f32 bob;
    f32 rate;
    s32 camShakeOn;
};
static_assert(sizeof(ChrCam) == 0xA0);

struct ChrCamCut {
    s32 table;
    s32 index;
    Vec4 vecA, vecADelta;
    Vec4 vecB, vecBDelta;
    Vec4 vecC, vecCDelta;
    f32 valA, valADelta;
    f32 valB, valBDelta;
    f32 valC, valCDelta;
    s32 nodeRefA, nodeRefA2, nodeRefC, nodeRefC2;
    s32 timer;
    s32 total;
    s32 flags;
};
static_assert(sizeof(ChrCamCut) == 0xB0);

struct BtlInputCounters {
    s8 held[32];
    s8 notHeld[32];
    s8 sincePress[32];
    s8 sinceRelease[32];
    s8 prevSincePress[32];
};

struct BtlInputRecord {
    u8 tag[4];  // "OPRT"
    u8 player;
    u8 reserved;
    u8 stickX, stickY;
    u32 buttons;
    u32 commands;
};
static_assert(sizeof(BtlInputRecord) == 16);

// The input block. Its ring indexes are half words: that is what keeps the block, and with it
// the action state after it, at the places the action code was written against.
struct BtlCharInput {
    u32 rawHeld;
    u8 rawStickX, rawStickY;
    u32 mask[31];
    s32 padStatus, padLastStatus;
    BtlInputCounters recCount, recCmdCount;
    u32 held, prev, pressed, released;
    u32 cmdHeld, cmdPrev, cmdPressed, cmdReleased;
    f32 stick[2], stickPrev[2];
    f32 stickRaw[2], stickRawPrev[2];
    f32 stickTurn;
    BtlInputCounters count, cmdCount;
    u32 ringButtons[8];
    u32 ringCommands[8];
    u8 ringStick[8][2];
    s16 ringWrite, ringRead;
    u8 frameBits[30];
    BtlInputRecord rec;
};
static_assert(sizeof(BtlCharInput) == 0x3D4);

struct BtlActState {
    s32 current;
    s32 request;  // -1 none
    s32 prev;     // current when the frame began
    s32 queue[4];
};

struct BtlAnimIds {
    s32 cur, next, prev, sub;
};

struct BtlMemberGauge {
    s32 health, healthMax;
    s32 gauge08;
    s32 ki, kiMax;
    s32 blast, blastMax;
    s32 maxPower;
    s32 variant;
    s32 lowHealth, lowHealthIdle;
    s32 gauge2C;
    s32 commonForm;
    s32 fused;
};

struct BtlMember {
    s32 chara, costume, present;
    s32 bonus[7];
    s32 ability[4];  // ability k is bit k % 32 of word k / 32
    s32 cpuLevel, aiType;
    BtlMemberGauge gauge;
    s32 clashCorruption;
};
static_assert(sizeof(BtlMember) == 124);

struct BtlActAttack {
    s32 flags;
    s16 motion, motion2;
    s8 parts, level, cut;
    s8 follow[2];
    f32 rate, cancelAt, attack18, speed;
    s32 chained;
};
static_assert(sizeof(BtlActAttack) == 36);

struct BtlMemberCombo {
    s32 damage, hits, timer, newHit, changed, drain;
};

struct BtlMemberQueue {
    s32 queue00;
    s32 total, perHit, hits, flags;
    s32 queue14;
    s32 drainHealth, drainHealthStep;
    s32 queue20;
    s32 drainKi, drainKiStep, drainFrom;
};

struct HitStatus {
    Vec4 carry;
    s32 target, lastHitNo, contact;
};

struct BtlStatMod {
    s8 base[2], timed[2], untilA[2], untilB[2], untilC[2], penalty[2];
    s8 frame;
    s32 timer[2];
};
static_assert(sizeof(BtlStatMod) == 24);

struct HitReact {
    s32 reaction;
    s32 react04, react08;
    s32 back;
    s32 react10;
    s32 silent;
    f32 scale, yaw, turnYaw, turnPitch, launchA, launchB;
    s32 stunTimer;
    s32 queueHitTimer;
    s32 shakeFrames;
    s32 damage;
    s32 react40;
    s32 slot;
    s32 react48;
};

struct BtlThrow {
    s32 tech, atkSide, defSide, slot;
    s32 words[20];
};

struct BtlForm {
    s32 index, chara, costume, cost, kind, variant, animChara, altChara, voiceChara;
    s32 objId, objCostume, partner, objVariant, allowed;
};

struct FxPartner {
    s32 active, res, objId;
};

struct BtlCharVoice {
    s32 last[kBtlVoiceKinds];
    s32 timer[kBtlVoiceKinds];
};

struct BtlFlagBits {
    u64 frame;
    u8 once[8];
};

struct BtlCtlLook {
    Vec4 offset;
    Vec4 dir;
    f32 height;
    s32 enabled, tracking, snap;
};

struct BtlCharVib {
    s32 enabled;
    f32 power;
    s32 time, smallTime, phase, toggle;
};

// Names ending in a hex number are action-code words named by their place in the record.
struct BtlMgrChr {
    // identity
    s32 player;  // index in the manager's array; also the set-up side index
    s32 pad;
    s32 side;  // equal to player after every reset
    s32 objId;

    BtlPose pose;
    BtlPose prevPose;   // pose when the frame began
    BtlPose poseSpare;  // cleared with the other two when the stage loads

    Vec4 snapPos[7];
    Vec4 snapRot[7];
    u32 snapMask;  // bit n: slot n valid; slot 6 is the latest

    s32 work[20];

    ChrCam cam;
    ChrCamCut cut;
    BtlCharInput input;

    BtlActState act;
    s32 actionFrame;
    s32 prevActionFrame;
    f32 pitch;  // aim pitch
    s32 holdAction;

    BtlAnimIds anim;
    f32 blendTime;
    f32 scale;  // copied into the object's transform scale; 1.0 every frame
    s32 stall, prevStall;

    // team
    s32 active;
    s32 memberCount;
    s32 switchGauge;  // 0..100,000
    s32 switchTarget;
    BtlMember members[kBtlMembers];
    u8 memberUse[204];  // per-slot use counters and marks of the action code

    s32 switchMember;
    s32 switchChara, switchCostume, switchVariant, switchAnimChara, switchAltChara, switchVoiceChara;
    s32 switchGaugeRule;

    BtlActAttack attack;
    BtlActAttack nextAttack;
    BtlMemberCombo combo;

    f32 resetF0, resetF1;
    s32 unkD60, unkD64;
    s32 useCountA, useLimitA, useCountB, useLimitB;
    f32 charge;
    f32 unkD7C;  // raw charge, 0..1
    s32 unkD80, unkD84, unkD88;
    s32 unkD8C;  // parry motion index 0..2
    s32 attackId;

    BtlMemberQueue queue;
    s32 drainTo;

    s32 inputClass;  // technique class fired now; the effect and hit code read it
    f32 releaseYaw;  // a caught fighter's release yaw (radians), written with its throw state
    Vec4 aimDir;
    s32 blastShots;
    s32 unkDE4;
    s32 unkDE8;  // hand alternation of the plain ki blast: 1 after the first-hand motion
    f32 blastCharge;
    s32 hitKind;
    u8 techData[12];
    // skill and dodge block
    s32 dodges, dodgesB, skillTimer, skillSlot, skillKiRate, skillTimerC, noFlinch, skillTimerE, skillValE, skillTimerF,
        rateBonus;
    f32 releasePitch;  // and its release pitch
    // status on-flags
    s32 kind2On, kind3On;
    s32 slotOn[2];

    s32 techDelay;
    f32 techCharge;
    s32 chargeFull;
    s32 clashCountA, clashCountB;
    s32 unkE54, unkE58;
    s32 skillCount3, skillCount5;
    u8 clashData[12];
    Vec4 relPos;
    Vec4 relRot;

    BtlThrow thr;
    s32 rushHits;
    f32 stepFrame[5];
    s32 rushFrames, rushFrameA, rushFrameB, rushStepA, rushStepB;

    HitStatus status;
    s32 unk1000;  // mash presses still needed before a tired member may get up
    BtlStatMod stat[4];

    HitReact react;
    s32 unkFF0;  // close-range timer of the action code
    s32 unkFE8;  // freeze-like timer
    s8 reactCount[50];
    s8 reactTimer[50];
    s32 unkFF8, unkFFC;  // freeze-like timer and its smoothed copy
    s32 animCycle;  // rotating variant of the stagger motions
    s32 defTimer[7];  // the action code's unk1068 .. unk1080

    // flags: flag n is bit n % 8 of byte n / 8
    u8 stage;
    u8 held[kBtlFlagBytes];
    u8 pulse[kBtlFlagBytes];
    u8 prevHeld[kBtlFlagBytes];
    u8 prevPulse[kBtlFlagBytes];
    u8 stamp[kBtlFlagCount];
    u8 fxBits[9];
    u8 prevFxBits[9];

    s32 injectOn;
    u32 injectButtons;
    f32 injectStickX, injectStickY;

    u64 actBits;  // cleared every frame
    s32 unk1290, unk1294;
    u8 actData1298[8];

    Vec4 savedPos;
    Vec4 savedRot;
    s32 savedArea, savedFlagF, savedFlagE;

    BtlForm form;
    u8 formData[12];
    Vec4 warpTarget;

    // hit-stop
    s32 freeze;  // frames left; frozen while above 0
    s32 freezeNext;
    s32 freezeDelay;
    s32 secTimer;
    FxPartner partner;
    s32 unk133C;
    f32 filter;
    s32 unk1344;
    s32 charaFxOn, trigger1E, trigger1F, burstNode;
    u8 fxData[8];
    Vec4 deflectDir;

    BtlCharVoice voice;
    BtlFlagBits bits;
    u8 bitsData[8];

    s32 motion;
    f32 motionBlend;
    s32 motionLoop;
    s32 motion155C;
    Vec4 warpPos;
    Vec4 warpRot;
    s32 unk1580;  // story counter
    u8 warpData[12];

    s32 dirHeld;
    s32 switchPrompt;
    u8 promptData[8];

    BtlCtlLook look;
    BtlCharVib vib;
    u32 objTbl[3];  // stage placement tables of technique classes 2..4, checked at binding; 0 none
};

static_assert(sizeof(BtlMgrChr) == 5632);
static_assert(offsetof(BtlMgrChr, cam) + offsetof(ChrCam, bodyCenter) == 0x460);
static_assert(offsetof(BtlMgrChr, prevActionFrame) == 0x964);
static_assert(offsetof(BtlMgrChr, useCountA) == 0xD68);
static_assert(offsetof(BtlMgrChr, unkD80) == 0xD80);
static_assert(offsetof(BtlMgrChr, unkD88) == 0xD88);
static_assert(offsetof(BtlMgrChr, unkDE4) == 0xDE4);
static_assert(offsetof(BtlMgrChr, unkE54) == 0xE54);
static_assert(offsetof(BtlMgrChr, defTimer) == 0x1068);
static_assert(offsetof(BtlMgrChr, unk1290) == 0x1290);
static_assert(offsetof(BtlMgrChr, unk1580) == 0x1580);

// The views other modules were written against: one type.
using BtlChar = BtlMgrChr;
using BtlActChr = BtlMgrChr;
using BtlActDChr = BtlMgrChr;
using ActGChr = BtlMgrChr;
using BtlFlagChr = BtlMgrChr;
using BtlInputChr = BtlMgrChr;
using BtlStatChr = BtlMgrChr;
using BtlCtlChr = BtlMgrChr;
using BtlMoveChr = BtlMgrChr;
using BtlMemberChr = BtlMgrChr;
using BtlCharGetChr = BtlMgrChr;
using BtlCharApiChr = BtlMgrChr;
using HitChr = BtlMgrChr;
using BtlCollChr = BtlMgrChr;
using ChrCamChr = BtlMgrChr;
using BtlTechChr = BtlMgrChr;
using BtlCapiChr = BtlMgrChr;

// Sound request and sound slot records the header keeps for the sound code.
struct BtlFlagSndParam {
    f32 near, far;
    s32 id;
    s8 owner;
    u8 kind;
};
struct BtlFlagSndReq {
    Vec4 position;
    BtlFlagSndParam param;
};
struct BtlFlagSndReqList {
    BtlFlagSndReq req[4];
    s32 count;
};
struct BtlFlagSound {
    s32 handle;  // -1 free
    s32 id;
    u8 kind;
};
struct BtlFlagSoundSet {
    BtlFlagSound slot[4];
    s32 next;
};

struct BtlChangeReq {
    s32 player;
    s32 kind;   // 0 character or body, 1 extra object
    s32 chara;  // or the object id
    s32 costume, variant;
    s32 animChara, altChara, voiceChara;
    s32 slot;  // 0 character change, -1 body change, object slot for kind 1
};
static_assert(sizeof(BtlChangeReq) == 36);

struct BtlChangeQueue {
    BtlChangeReq req[kBtlChangeRing];
    GAddr cur;  // the current request or 0
    s32 write, read;
    s32 state;  // 0 none, 1 requested, 2 taken, 3 loaded, 4 ready, 5 done
    s32 loaded;
    s32 spare[2];
    s32 timeStop;
};

// The beam struggle: `lead` > 0 favours side 0; `bias` follows the lead; `mid` is the meeting point.
struct BtlClashA {
    s32 timer, winner, lead;
    f32 bias;
    Vec4 mid;
};
// The blow clash of fighters 0 and 1.
struct BtlClashB {
    s32 timer, winner;
};
// A clash exchange (28 bytes): the prompt level, bouts played, the stage path and point the pair
// stands on, bouts left on that path, the direction asked this bout and the previous one (-1 none).
struct BtlClashC {
    s32 level, count, path, point, hold, pick, prevPick;
};
static_assert(sizeof(BtlClashC) == 28);
// The clash code's block in the header; zeroed at every full reset. `clashState`: 0 idle, 1..5
// beam struggle, 6..8 blow clash, 9..11 clash exchange.
struct BtlClashBlock {
    s32 clashState;
    BtlClashA a;
    BtlClashB b;
    BtlClashC c;
};

// The replay viewer's selection (row 0 outside its update; side 0 or 1 watched).
struct BtlReplayViewer {
    s32 row;
    s32 side;
};

// The manager's header (the sound and status code's BtlFlagRoster and BtlStatRoster).
struct BtlChars {
    s32 count;
    GAddr chars;
    GAddr sounds;      // count BtlFlagSoundSet, one-shot samples
    GAddr loopSounds;  // count BtlFlagSoundSet, looping samples
    s32 started;       // bit 0: the fight has started
    s32 frame;         // masked to 30 bits
    s32 seed;
    s32 stageTimer;  // at most 150
    GAddr animFlags;
    GAddr attackMoves;  // the attack move records (BtlActAttackRec), 0 when not wholly in the file
    GAddr voiceTable;
    GAddr attackActions;  // the attack action table (kBtlAtkActionRowBytes rows), 0 likewise
    GAddr charaTable;  // 16 bytes per character: health base, starting ki, -, blast stocks
    GAddr promptRows;  // the table of kBtlPromptRowBytes-byte prompt rows (word 13)
    BtlClashBlock clash;
    BtlFlagSndReqList snd;
    BtlChangeQueue change;
    BtlReplayViewer viewer;
};
static_assert(offsetof(BtlChars, promptRows) == 13 * 4);
using BtlFlagRoster = BtlChars;
using BtlStatRoster = BtlChars;

struct BtlVoiceEntry {
    s16 first;
    s16 count;
    f32 interval;  // seconds before the kind may play again
};
static_assert(sizeof(BtlVoiceEntry) == 8);
