// Character and energy effects: what the effect hit code tells ki bombs.
#pragma once
#include "battle/eft_hit_types.h"

struct BtlTask;
// Gives a ki bomb task the contact frame of its hit.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *mtx);

void EftCharRoot_Update(BtlTask *task);
void EftCharRoot_Init(BtlTask *task, u32 arg);
void EftCharRoot_Term(BtlTask *task);
void EftChar_Create(int chr);
void EftChar_Kill(int chr);
// The task list of effect kind `kind` of fighter chr from its effect root, 0 when none.
struct BtlTaskList;
BtlTaskList *EftChar_GetList(int chr, int kind);
// Registers a manager's child list as the fighter's list of that kind.
void EftChar_SetList(int chr, int kind, BtlTaskList *list);
