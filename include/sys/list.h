// Intrusive lists of game records: doubly linked (List) and singly linked (SList). Nodes are
// embedded in the records they link and hold 32-bit game addresses. The lists never check
// that a node belongs to them; that is the caller's business.
#pragma once
#include "port/core/types.h"

struct ListNode {
    GAddr prev;
    GAddr next;
};
struct List {
    GAddr head;
    GAddr tail;
    s32 count;
};
struct SListNode {
    GAddr next;
};
struct SList {
    GAddr head;
    GAddr tail;
    s32 count;
};
static_assert(sizeof(ListNode) == 8 && sizeof(List) == 12 && sizeof(SList) == 12);

void List_Init(List *list);
void List_Copy(List *dst, const List *src);  // shares the nodes
ListNode *List_GetHead(const List *list);    // getters give 0 for a null list or node
ListNode *List_GetTail(const List *list);
int List_GetCount(const List *list);
ListNode *List_GetNext(const ListNode *node);
ListNode *List_GetPrev(const ListNode *node);
void List_PushFront(List *list, ListNode *node);
void List_PushBack(List *list, ListNode *node);
void List_InsertBefore(List *list, ListNode *pos, ListNode *node);  // nothing when pos is 0
void List_InsertAfter(List *list, ListNode *pos, ListNode *node);
ListNode *List_Remove(List *list, ListNode *node);
ListNode *List_PopFront(List *list);
ListNode *List_PopBack(List *list);
void List_PrependList(List *list, List *other);  // moves other's nodes; other ends empty
void List_AppendList(List *list, List *other);
int List_Contains(const List *list, const ListNode *node);

void SList_Init(SList *list);
void SList_Copy(SList *dst, const SList *src);
SListNode *SList_GetHead(const SList *list);
SListNode *SList_GetTail(const SList *list);
int SList_GetCount(const SList *list);
SListNode *SList_GetNext(const SListNode *node);
void SList_PushFront(SList *list, SListNode *node);
void SList_PushBack(SList *list, SListNode *node);
SListNode *SList_PopFront(SList *list);
void SList_PrependList(SList *list, SList *other);
void SList_AppendList(SList *list, SList *other);
int SList_Contains(const SList *list, const SListNode *node);
