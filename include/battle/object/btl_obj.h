// Battle objects and cameras: the object record, its part nodes, the visibility pass's draw
// lists, the battle light, the pools and the camera views that the graphics layer reads.
#pragma once
#include "battle/camera/view.h"
#include "gfx/sprite.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/list.h"
#include "vu0/types.h"


// Per object and camera view.
struct BtlObjView {
    s32 flags;
    u32 unk4[3];
    Vec4 lightDir;  // written by the light set-up of the model draw
    Vec4 color;
    Vec4 unk30;  // flat colour of the flat-shadow program
    f32 fade;
    f32 dist;  // XZ distance from the camera
    u32 unk48[2];
};
static_assert(sizeof(BtlObjView) == 80 && offsetof(BtlObjView, unk30) == 0x30);

// The object's model: files as loaded and as bound.
struct ObjMdl {
    GAddr file;
    GAddr texFile;
    GAddr faceTexFile;  // 0 when none
    GAddr model;
    GAddr meshes;
    GAddr tex;
    GAddr extra[8];  // face expression chains, 0 when absent
};

struct ObjShadowXf {
    Vec4 pos;
    s32 zone;
    u32 pad[3];
};

struct BtlObjState {
    u32 flags;
    u32 viewFlags;  // union of this frame's per-view flags
    u32 pad[2];
    BtlObjView views[2];
    GAddr view;  // the entry of views for the view being drawn
    f32 box[6];  // min x, y, z, max x, y, z
    u32 pad2;
    Vec4 tint;  // colour mode C's colour: the preset's red, green, blue and its fifth value
    f32 preset[5];  // colour preset: red, green, blue (0..255), 40.0, 65.0
};

// Nodes an animation track can move (0..70).
constexpr int kBtlAnimNodes = 71;

// One animation layer: the motion, its length in frames, its number and a key cursor per node.
struct BtlObjLayer {
    GAddr data;
    f32 length;
    u16 id;
    u16 cursor[kBtlAnimNodes];
};

// The animation player (the sampling fields are the animation module's).
struct BtlObjAnim {
    s32 manual;  // non-zero: the frame pass does not sample
    u32 mode;    // 0 stopped, 1 once, 2 loop
    f32 frame;
    f32 prevFrame;
    f32 step;
    f32 blend;
    f32 blendStep;
    f32 mix;
    BtlObjLayer layer[2];  // 0 the motion played, 1 the one mixed in with weight mix
};

// The event and hit state of the current frame.
struct BtlObjHit {
    f32 x, y, z;  // the active window's shape offset
    u32 nodeMask;
    f32 r0, r1, r2;  // its sizes times scale
    s8 hitCount;     // complete windows in the motion
    s8 hitIndex;     // the active window, or -1 - the windows begun so far
    s8 eventCount;   // attribute sets collected this frame
    s8 pad;
    s32 sphere;
    s32 node;
    f32 scale;
    u64 event[8];
    u32 eventArg[8];
};

// Look rotations written by the fighter's look code: node 2 and the targets of nodes 46, 47.
struct BtlObjLook {
    Quat rot2;
    Quat target[2];
    f32 weight[2];
};

// Motions of a model: packed motions by number and the 8 expanded model motions.
constexpr int kBtlAnimCount = 414;
constexpr int kBtlAnimModelFirst = 414;
constexpr int kBtlAnimModelLast = 421;

// The model's bound tables beyond the drawing's files (entries of the slot's packages and of the
// character packs; 0 when absent).
struct BtlObjTables {
    GAddr mdl25, mdl51, mdl12;
    GAddr eyeTex;
    GAddr pack0;  // parameters and presentation table
    GAddr body;
    GAddr a1e5;
    GAddr mouthTexA[8];
    GAddr mouthTexB[8];
    GAddr a1[5];
    GAddr pack[3];  // pack tables 1..3: a file per technique class 2..4 holding its stage placements
    GAddr cmdList;
    GAddr anims[kBtlAnimCount];
    GAddr modelAnims[8];
    u32 modelAnimSize[8];  // bytes of each model motion's entry
    GAddr lip[100];
    GAddr mdl28[11];
    GAddr mdl39;
    GAddr refPose;
    GAddr params[9];  // the parameter block and its tables at 256, 8768, 9472, 10704, 11344, 11600, 12112, 9664
    GAddr chain;
    // Bytes of the texture, eye and mouth texture files' package entries (what binding and the
    // face may touch).
    u32 texFileSize;
    u32 eyeTexSize;
    u32 mouthTexBSize[8];
    u32 packSize[3];  // bytes of each pack table's package entry
};

// The transform's matrices: angles, root position, what the matrix was built from, the
// object-to-world matrix and its inverse.
struct BtlObjXfm {
    Vec4 rot;
    Vec4 rootPos;
    Vec4 mtxPos;
    Vec4 mtxRot;
    Mtx44 mtx;
    Mtx44 inv;
};

#include "maths/rigid.h"

// An oriented box: centre, axes, placement and its eight corners in its own and in world space.
struct BtlObjObb {
    Vec4 center;
    Vec4 unk10;
    Vec4 axis[3];
    Mtx44 mtx;
    Vec4 local[8];  // model data
    Vec4 world[8];
};

// Two body spheres that alternate each frame so stage collision can sweep from last frame's.
struct BtlObjBody {
    GAddr parts;  // first body part record (BtlBodyPart) in the model's body data
    RigidSphere sphere[2];
    GAddr cur, prev;
    s32 index;  // the sphere the next frame start makes current
    Vec4 push;
    f32 box[6];        // bounds of the part boxes' corners
    f32 centerBox[6];  // bounds of the part spheres
    f32 bodyScale;
    f32 size[4];
    f32 radius;
    f32 curRadius;
    s32 reset;  // 1 after init, reset or warp; the stage clears it
};

// One body part record of the model's body data (after its 16-byte head).
struct BtlBodyPart {
    u32 flags;  // bit 0: last record
    s32 node;
    GAddr bone;
    GAddr part;
    Vec4 offset;
    Vec4 center;
    f32 radius;
    u32 pad[3];
    BtlObjObb box;
};
static_assert(offsetof(BtlBodyPart, box) == 64);

// One hair or cloth link.
struct BObjLink {
    Quat rot;
    Vec4 offset;  // A: smoothed velocity; B: last frame's parent rotation
    s8 slot;      // parameter slot, -1 none
    s8 node;
    s8 depthA;  // A: depth; B: the node one hierarchy level above
    s8 depthB;  // B: depth
    GAddr parent;  // the link one depth above, 0 at the root
    f32 idle[3];   // gust phases
    f32 swing[3];  // flutter phases
};
static_assert(sizeof(BObjLink) == 64);
constexpr int kBObjChainALinks = 16;
constexpr int kBObjChainBLinks = 8;

// The model's chain parameter block (angles in degrees).
struct BObjChainParam {
    u8 nodeA[16];
    f32 axisX[16], axisY[16], axisZ[16];
    u8 hinge[16];
    s16 hingeOfs[16];
    u8 hingeLimit[16];
    f32 inertia[16], damping[16];
    s8 speed[16];
    s16 phase[16];
    u8 swingMax[16];
    f32 swing[16], follow[16];
    u8 limit[16];
    f32 rest[16], gravity[16];
    u8 stiff[16];
    u8 nodeB[8];
    s8 yaw[8];
    f32 gravityB[8], swingB[8];
    s8 yawMax[8], yawMin[8];
};
static_assert(sizeof(BObjChainParam) == 848 && offsetof(BObjChainParam, nodeB) == 752);

// Both chains and the inputs they swing with.
struct BtlObjChains {
    BObjLink linksA[kBObjChainALinks];
    s32 countA;
    u32 padA[3];
    BObjLink linksB[kBObjChainBLinks];
    s32 countB;
    u32 padB[3];
    Vec4 move;
    Vec4 push;
    f32 sway;
    f32 chaos;
    s32 pushed;
    u32 pad;
};

// Skeleton node numbers a model may use (the node table's size).
constexpr int kBtlObjNodes = 121;

struct BtlObj {
    s32 type;  // 0: fighter
    s32 ready;
    s32 chara;
    s32 id;
    GAddr res;
    ObjMdl mdl;
    GAddr param;
    ObjShadowXf xf;
    BtlObjState state;
    SList parts;
    GAddr nodes[kBtlObjNodes];
    f32 scale;
    GAddr shadow;
    GAddr charaWork;  // the per-character work (BobjWork), 0 when none
    // Fields below are the object system's own; the drawing reads none of them.
    s32 active;  // takes part in the frame's passes and in drawing
    u32 modeBits;
    BtlObjAnim anim;
    GAddr face;    // face record from the face pool
    GAddr bounds;  // the model's bound chain (BtlBound records), 0 when none
    BtlObjTables tbl;
    BtlObjHit hit;
    BtlObjLook look;
    BtlObjXfm xfm;
    BtlObjBody body;
    u8 alpha[16];  // this frame's slot alphas
    u8 alphaAdd;   // added to every model slot alpha
    s8 bodyHits;   // negative: the object takes part in no body hits
    u8 pad3[14];
    BtlObjChains chains;
};

// One record of a model's bound chain, in hierarchy order; the record's size is `next`.
struct BtlBound {
    s32 next;
    u16 pop;
    u16 last;
    u16 enabled;
    u16 node;
    s32 unkC;
    Vec4 origin;
    Vec4 unk20;
    Vec4 rest;
    Vec4 center;
    Vec4 extent;
};
static_assert(sizeof(BtlBound) == 96 && offsetof(BtlBound, center) == 64);

// Flash colour and time, and the object's fade.
struct BobjFlash {
    Vec4 color;
    f32 time;
    f32 fade;
    u32 pad[2];
};

constexpr int kBobjLayerBytes = 49152;

// The per-character work of a fighter object: decoded animation layers, flash, contacts.
struct alignas(64) BobjWork {
    u8 layer[2][kBobjLayerBytes];
    BobjFlash flash;
    u32 contact;  // stage contact bits: 0x20 pushed, 0x40 broke an object, 0x80/0x100/0x200 its kind
    u32 prevContact;
    s32 retarget;  // non-zero: motions played are retargeted to this model
    f32 atkBox[6];  // bounds of this frame's attack volumes
    RigidSphere atkSphere[19];
    BtlObjObb atkObb[19];
    s32 atkSphereCount;
    s32 atkObbCount;
    // The stage: the triangle last pushed against (a copy of its 32-byte record) and the floor
    // under the object (x, z the probe point, y its height; its normal and triangle flags).
    u32 stageContact[8];
    Vec4 ground;
    Vec4 groundNrm;
    s32 groundFlags;
};

struct alignas(16) BObjNode {
    SListNode link;
    u32 flags;
    s32 id;
    u8 active;
    u8 pad[3];
    Mtx44 world;
    Mtx44 parent;
    Vec4 unk90;  // local translation (pos)
    Vec4 rot;    // local rotation (a quaternion)
    Vec4 fromPos;  // the pose saved when a blend starts
    Vec4 fromRot;
    Vec4 prevPos;  // object-space position saved before the frame's animation
};

// Room for every object twice: flags may put one object in both later passes.
constexpr int kBtlObjDrawListMax = 24;
struct BtlObjDrawList {
    GAddr objs[kBtlObjDrawListMax];
    s32 count;
};

struct BtlObjVis {
    u32 flags;
    u32 allocBits;
    s32 viewCount;
    GAddr views[2];
    BtlObjDrawList lists[2];
};

struct BtlObjLight {
    Vec4 dir;
    Vec4 half;
    Vec4 color;
    GAddr res;  // address of the light texture file's address
};

constexpr int kBtlObjCount = 12;
constexpr int kBtlObjNodePool = 512;
constexpr int kBtlObjNodePoolTag = 2048;
constexpr int kBtlObjFacePool = 4;
constexpr int kBtlObjFacePoolTag = 12;
constexpr u32 kBtlObjFlagProjected = 1u << 28;

// A face record (the face module lays out what follows the link).
struct alignas(16) BtlFaceRec {
    SListNode link;
    u8 body[0x6C];
};
static_assert(sizeof(BtlFaceRec) == 0x70);

// The object system: its work lives from BtlObj_Init to BtlObj_Term (Init(1) pre-allocates the
// fighters' resource slots).
void BtlObj_Init(int prealloc);
void BtlObj_Term();
int BtlObj_IsInit();
void BtlObj_InitTable();
int BtlObj_AllocId();
int BtlObj_FreeId(int id);
// The object of an id as of the last rebuild (no range check beyond 0..11: others give null).
BtlObj *BtlObj_Get(int id);
int BtlObj_GetCount();
f32 BtlObj_GetUnk44FC4();
void BtlObj_SetUnk44FC4(f32 step);
GAddr BtlObj_GetCharaWork(int id);
// Creates an object on a new id from a resource slot; the id or -1 when all 12 are in use.
int BtlObj_Create(int type, GAddr slot, int active);
// BtlObj_Create(0, slot, 1) with the slot of this number; -1 when no slot has it.
int BtlObj_CreateChara(int number);
void BtlObj_Setup(BtlObj *obj, int type, GAddr slot, int id, int active);
int BtlObj_Destroy(int id);
// The per-frame pass: light from the stage, then pose, bounds and per-object state of every
// ready and active object.
void BtlObj_UpdateAll();
void BtlObj_UpdateBounds(BtlObj *obj, BtlObjState *state);
void BtlObj_RebuildTable();

void BtlObjPoolE0_Init();
int BtlObjPoolE0_GetFreeCount();
void BtlObjPool70_Init();
GAddr BtlObjPool70_Alloc();
void BtlObjPool70_Free(GAddr record);
int BtlObjPool70_GetFreeCount();
int BtlObjPool3_GetFreeCount();

void BtlObjLight_Init();
void BtlObjLight_SetDir(const Vec4 *dir);
void BtlObjLight_SetColor(const Vec4 *color);

// Per-frame steps of other object modules that the frame pass runs in order.
void BtlObj_SaveNodePositions(BtlObj *obj, int mode);
void BtlObjAnim_Step(BtlObj *obj);
void BtlObjAnim_SamplePose(BtlObj *obj);
void BtlObjAnim_UpdateEvents(BtlObj *obj);
void BtlObjPose_CalcMatrices(BtlObj *obj);
// The same two steps for some records of the bound chain only: `want` holds a byte per record in
// chain order (kBtlBoundsMax), 0 for one whose node is left as it was; later records are all done.
constexpr int kBtlBoundsMax = 1024;
void BtlObjAnim_SamplePoseOf(BtlObj *obj, const u8 *want);
void BtlObjPose_CalcMatricesOf(BtlObj *obj, const u8 *want);
// Which records of the bound chain the world matrices of the given node records come from:
// `matrix` the records whose matrices are needed (those on the nodes and every parent on the
// matrix stack), `sample` the records to pose first (every record on a node one of those reads).
// 0, with both all ones, when the walk cannot tell (more than kBtlBoundsMax records, a pop past
// the stack's start or a stack deeper than the vector unit's memory holds).
int BtlObjPose_NeededBounds(BtlObj *obj, const GAddr *records, int count, u8 *sample, u8 *matrix);
// The rotation matrix of a node's pose (zero translation).
void BtlObjPose_GetNodeMtx(BtlObj *obj, BObjNode *node, Mtx44 *out);
void BtlObj_UpdateChains(BtlObj *obj);
void BtlObj_InitChains(BtlObj *obj);
void BtlObj_UpdateFace(BtlObj *obj);
void BtlObjFlash_Step(BtlObj *obj);
void BtlObjFade_Step(BtlObj *obj);
void BtlObjFlash_Reset(BtlObj *obj);
void BtlObj_UpdateAlpha(BtlObj *obj);
int BtlObj_IsNodeShown(BtlObj *obj, int node);
int Krv_CharaFromModelFile(int fileId);
// The model file id a resource slot holds, -1 when none.
int BtlRes_GetModelFileId(GAddr slot);
void Krv_FreeCharaPacks();
void BtlRes_Init(int prealloc);
void BtlRes_Term();

void BtlObj_BindTables(BtlObj *obj);
void BtlObj_InitFlags(BtlObj *obj);
void BtlObjXf_Reset(BtlObj *obj);
// The object's placement (position, rotation) and its matrix rebuilt from them, or set whole.
void BtlObjXf_SetPos(BtlObj *obj, const Vec4 *pos);
void BtlObjXf_SetRot(BtlObj *obj, const Vec4 *rot);
void BtlObjXf_Update(BtlObj *obj);
void BtlObjXf_SetMtx(BtlObj *obj, const Mtx44 *m);
// Sets or clears the object's visible bit (0x2 of its flag word).
void BtlObj_SetShown(BtlObj *obj, int on);
void BtlObjBody_Init(BtlObj *obj);
void BtlObj_CreateFace(BtlObj *obj);
void BtlObjAnim_Init(BtlObj *obj);
void BtlObj_FreeFace(BtlObj *obj);
BObjNode *BtlObj_GetNode(BtlObj *obj, int node);
GAddr BtlObj_FindBound(BtlObj *obj, int node);
int BtlObj_GetSubState(BtlObj *obj);
GAddr BtlObj_GetFaceTexture(BtlObj *obj);
// The fighter's skill-list text (a 16-bit string in the game heap), 0 when it has none.
GAddr BtlObj_GetSkillText(const BtlObj *obj);
int BtlObjFade_Get(BtlObj *obj, f32 *f);
int BtlObjFlash_GetColor(BtlObj *obj, Vec4 *colour, f32 *a);
using BtlObjDrawFn = void (*)(BtlObj *obj);
void BtlObjEmote_Draw(BtlObj *obj, BtlObjDrawFn draw, int emote, int frame);
int KrvBodyChange_HideModel(int objId);
List *BtlObj_GetUsedList();
// A node of the used-object list; obj is the object record itself.
struct BtlObjNode {
    ListNode link;
    s32 id;
    u32 word;
    BtlObj obj;
};
void BtlObj_BeginDraw();

BtlObjVis *BtlObjVis_Get();
int BtlObjVis_TestFlags(u32 mask);
BtlObjDrawList *BtlObjVis_GetList(int view);
GAddr BtlObjVis_GetView(int view);
int BtlObjVis_AllocFreeBit();
int BtlObjVis_AllocBit(int bit);
void BtlObjVis_FreeBit(int bit);

BtlObjLight *BtlObjLight_Get();
void BtlObjLight_GetDir(Vec4 *out);
void BtlObjLight_GetHalf(Vec4 *out);
void BtlObjLight_GetColor(Vec4 *out);
void BtlObjLight_FindRes0();
void BtlObjLight_FindRes1(int block);

BObjNode *BtlObjPoolE0_Alloc();
void BtlObjPoolE0_FreeList(SList *list);
struct ObjShadowPool;
ObjShadowPool *BtlObjPool3_Get();
GAddr BtlObjPool3_Alloc();
void BtlObjPool3_Free(GAddr record);

int DemoCam_IsActive();

// ---- what the fighter stages use of the object modules ----
// Object flag bits the fighter code writes (state.flags).
constexpr u32 kBtlObjFlagVisible = 1u << 1;
constexpr u32 kBtlObjFlagVariant = 1u << 30;
// Address of the object's k-th character file (k 0..2, pack table k + 1), 0 when it has none;
// size (when given) receives the bytes it may be read over.
GAddr BtlObj_GetCharaFile(BtlObj *obj, int k, u32 *size = nullptr);
// The node a held body is held by, and the object-contact normal of the frame (1 when there is one).
int BtlObj_GetHoldNode(BtlObj *obj);
// A model change waits on the object (its pending model word pair is set); saving keeps the
// object's current pair so that the change can show the hit.
int BtlObj_HasPendingModel(BtlObj *obj);
void BtlObj_SaveModelPair(BtlObj *obj);
// The character's head-look limits in degrees: yaw, up and down (0..255), neck and head pitch
// (-128..127); 1 when the character has them.
struct BtlObjLookLimits {
    s32 yawMax, upMax, downMax, neckPitch, headPitch;
};
int BtlObj_GetLookLimits(BtlObj *obj, BtlObjLookLimits *out);
// The body lean the drawing applies to the object.
void BtlObj_SetLean(BtlObj *obj, const Quat *lean);
int BtlObj_GetContactNormal(BtlObj *obj, Vec4 *out);
// Moves the body volumes to the point at once (no sweep from the old place).
void BtlObjBody_Warp(BtlObj *obj, const Vec4 *pos);
// The movement the chains lag behind this frame.
void BtlObj_SetMoveVec(BtlObj *obj, const Vec4 *move);
void BtlObjHit_BuildVolumes(BtlObj *obj);
// Binds the common character tables (a common form's model).
void BtlObj_BindCommonTables(BtlObj *obj);
void BtlObj_SetColorPreset(BtlObj *obj, int row, int set);
// The face sub-state (the mouth of a voice line).
void BtlObj_SetSubState(BtlObj *obj, int state, int arg);
// Points the face and eye texture tables back at the model's own.
void BtlObj_ResetFaceTables(BtlObj *obj);
// Body exchange: reset, the per-frame step and the fighter's model-loaded hook (1 when it took
// the change).
struct BtlMgrChr;
void KrvBodyChange_Reset();
void KrvBodyChange_Update();
int KrvBodyChange_OnModelLoaded(BtlMgrChr *chr);
// Sets an object's sub-state (14: the face's scripted expression).

// ---- transforms, body volumes, attack volumes, flash and fade ----
constexpr int kBtlAtkCodes = 19;
// Node number of attack node code 0..18 (-1 outside).
int BtlObj_NodeOfCode(int code);
BObjNode *BtlObj_GetNodeByCode(BtlObj *obj, int code);
int BtlObj_IsJawActive(BtlObj *obj);
int BtlObjBody_Exists(BtlObj *obj);
void BtlObjBody_BeginFrame(BtlObj *obj);
void BtlObjBody_Update(BtlObj *obj, int parts);
void BtlObjBody_UpdateSphere(BtlObj *obj, BtlObjBody *body);
void BtlObjBody_UpdateParts(BtlObjBody *body);
void BtlObjBody_Reset(BtlObj *obj);
void BtlObjBody_Swap(BtlObjBody *body);
void BtlObjBody_SetCenter(Vec4 *dst, const Vec4 *src);
void BtlObjObb_SetMtx(BtlObjObb *box, const Mtx44 *m);
int BtlObj_HasWork(BtlObj *obj);
BobjFlash *BtlObjFlash_Get(BtlObj *obj);
void BtlObjFlash_Clear(BtlObj *obj);
int BtlObjFlash_Start(BtlObj *obj, int kind);
void BtlObj_SetUnkB30(BtlObj *obj, int value);

// ---- visibility, fades, draw lists and alpha rows ----
// The alpha row a model gets when all 15 are taken: no row, never freed, never filled.
constexpr int kBtlAlphaNoRow = -1;
constexpr int kBtlAlphaRows = 15;
constexpr u32 kBtlObjFlagFade = 1u << 3;
constexpr u32 kBtlObjFlagPass1 = 1u << 20;
constexpr u32 kBtlObjFlagPass2 = 1u << 21;
void BtlObjVis_Clear();
int BtlObjVis_GetViewCount();
void BtlObj_UpdateVisibility(int view);
void BtlObj_FinishVisibility(int split);
void BtlObj_BuildDrawList(BtlObjDrawList *list, int view);
void BtlObj_UpdateView(BtlObj *obj);
void BtlObj_UploadAlphaTable();
void BtlObj_FillAlphaRow(u8 *table, BtlObj *obj);
void BtlObj_CalcViewDist(BtlObjState *state, BtlObjView *view);
void BtlObj_CalcViewColor(BtlObjView *view);
int BtlObj_IsOffscreen(BtlObj *obj);
void BtlObjView_SetFade(BtlObjView *view, f32 nearDist, f32 farDist);
// The view the visibility pass reads in place of the battle camera's (null: the camera's).
void BtlObjVis_SetViewForTest(View *view);
// Start-up data word: the view distance's starting (squared) minimum.
extern f32 gBtlObjFarDist;

// ---- push, sway and chains ----
void BtlObj_AddPush(BtlObj *obj, const Vec4 *v, f32 max);
void BtlObj_AddSway(BtlObj *obj, f32 add, f32 max);
void BtlObj_DecayPush(BtlObj *obj);
f32 BtlObj_ChaosRand(BtlObj *obj);
f32 BObjChainA_WrapAngle(f32 a);
f32 BObjChainB_WrapAngle(f32 a);
void BObjChainA_Build(BtlObj *obj);
void BObjChainB_Build(BtlObj *obj);
void BObjChainA_StepAll(BtlObj *obj);
void BObjChainB_StepAll(BtlObj *obj);
// The velocity a link swings against: the root's node velocity (roots only) and the movement,
// scaled by c; zero when faster than the cut-off (lower with a double step).
void BObjChain_Velocity(BtlObj *obj, int root, const Vec4 *nodeVel, f32 c, int doubleStep, Vec4 *out);

// ---- camera data bound with the object's model ----
// Entry idx of the object's camera animation table, and cut-scene animation k (0..2) of its
// character; 0 when absent. size receives the bytes the record may span (its file's rest).
GAddr BtlObj_GetCamAnim(BtlObj *obj, int idx, u32 *size);
GAddr BtlObj_GetCharCamAnim(BtlObj *obj, int k, u32 *size);
// The fighter model's own cut table (ChrCamCutDef entries) and its entry count; 0 when none.
GAddr BtlObj_GetCutTable(BtlObj *obj, u32 *count);
