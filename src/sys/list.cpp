// Intrusive doubly and singly linked lists over 32-bit game addresses.
#include "sys/list.h"

namespace {
// Links nodes that the callers own into doubly and singly linked lists; nothing is allocated or
// freed here. A link holds a game address and 0 marks an end, so an empty list has head, tail and
// count all 0. The push, remove and pop functions keep those three fields in step. Inserting
// beside an end node is handed to the push functions, and the doubly linked pops go through
// List_Remove, so the changes to head and tail stay in few places. Prepending or appending a whole
// list joins two chains without walking them and leaves the source empty.
ListNode *Node(GAddr a) { return Port_Ptr<ListNode>(a); }
SListNode *SNode(GAddr a) { return Port_Ptr<SListNode>(a); }
}  // namespace

void List_Init(List *list) { list->head = list->tail = 0, list->count = 0; }
// Copies only the record, so both lists name the same nodes. A later push or removal through one
// leaves the other's head, tail and count out of date.
void List_Copy(List *dst, const List *src) { *dst = *src; }
ListNode *List_GetHead(const List *list) { return list ? Node(list->head) : nullptr; }
ListNode *List_GetTail(const List *list) { return list ? Node(list->tail) : nullptr; }
int List_GetCount(const List *list) { return list ? list->count : 0; }
ListNode *List_GetNext(const ListNode *node) { return node ? Node(node->next) : nullptr; }
ListNode *List_GetPrev(const ListNode *node) { return node ? Node(node->prev) : nullptr; }

// Overwrites both links of the node, so it must not be in a list at the time: its old neighbours
// would still point at it.
void List_PushFront(List *list, ListNode *node) {
    GAddr a = Port_Addr(node);
    if (list->head) {
        Node(list->head)->prev = a;
        node->prev = 0;
        node->next = list->head;
        list->head = a;
    } else {
        list->head = list->tail = a;
        node->prev = node->next = 0;
    }
    list->count++;
}

void List_PushBack(List *list, ListNode *node) {
    GAddr a = Port_Addr(node);
    if (list->tail) {
        Node(list->tail)->next = a;
        node->next = 0;
        node->prev = list->tail;
        list->tail = a;
    } else {
        list->head = list->tail = a;
        node->prev = node->next = 0;
    }
    list->count++;
}

void List_InsertBefore(List *list, ListNode *pos, ListNode *node) {
    if (!pos) return;
    // The head has to move when the new node goes before it, which List_PushFront does. Past this
    // test only the links around pos change.
    if (Port_Addr(pos) == list->head) {
        List_PushFront(list, node);
        return;
    }
    GAddr a = Port_Addr(node);
    node->prev = pos->prev;
    node->next = Port_Addr(pos);
    if (node->prev) Node(node->prev)->next = a;
    pos->prev = a;
    list->count++;
}

void List_InsertAfter(List *list, ListNode *pos, ListNode *node) {
    if (!pos) return;
    if (Port_Addr(pos) == list->tail) {
        List_PushBack(list, node);
        return;
    }
    GAddr a = Port_Addr(node);
    node->next = pos->next;
    node->prev = Port_Addr(pos);
    if (node->next) Node(node->next)->prev = a;
    pos->next = a;
    list->count++;
}

// Does not check that the node is in this list. A node whose links are both 0 is taken for the
// sole element, so head and tail both become 0.
ListNode *List_Remove(List *list, ListNode *node) {
    if (!node) return nullptr;
    if (node->prev) Node(node->prev)->next = node->next;
    else list->head = node->next;
    if (node->next) Node(node->next)->prev = node->prev;
    else list->tail = node->prev;
    // A loop that removes nodes as it walks must fetch the next node first, because the links are
    // cleared here.
    node->prev = node->next = 0;
    list->count--;
    return node;
}

ListNode *List_PopFront(List *list) { return list->head ? List_Remove(list, Node(list->head)) : nullptr; }
ListNode *List_PopBack(List *list) { return list->tail ? List_Remove(list, Node(list->tail)) : nullptr; }

// The two lists must be different records. With 2 nodes here and 3 in the other, the count becomes
// 5 and the other's head leads.
void List_PrependList(List *list, List *other) {
    if (!other->head) return;
    if (list->head) {
        Node(other->tail)->next = list->head;
        Node(list->head)->prev = other->tail;
        list->head = other->head;
        list->count += other->count;
    } else {
        *list = *other;
    }
    List_Init(other);
}

void List_AppendList(List *list, List *other) {
    if (!other->head) return;
    if (list->head) {
        Node(list->tail)->next = other->head;
        Node(other->head)->prev = list->tail;
        list->tail = other->tail;
        list->count += other->count;
    } else {
        *list = *other;
    }
    List_Init(other);
}

// Compares addresses, not contents, and walks from the head, so the cost grows with the length.
int List_Contains(const List *list, const ListNode *node) {
    GAddr want = Port_Addr(node);
    for (GAddr a = list->head; a; a = Node(a)->next)
        if (a == want) return 1;
    return 0;
}

void SList_Init(SList *list) { list->head = list->tail = 0, list->count = 0; }
void SList_Copy(SList *dst, const SList *src) { *dst = *src; }
SListNode *SList_GetHead(const SList *list) { return list ? SNode(list->head) : nullptr; }
SListNode *SList_GetTail(const SList *list) { return list ? SNode(list->tail) : nullptr; }
int SList_GetCount(const SList *list) { return list ? list->count : 0; }
SListNode *SList_GetNext(const SListNode *node) { return node ? SNode(node->next) : nullptr; }

void SList_PushFront(SList *list, SListNode *node) {
    GAddr a = Port_Addr(node);
    node->next = list->head;
    list->head = a;
    if (!list->tail) list->tail = a;
    list->count++;
}

void SList_PushBack(SList *list, SListNode *node) {
    GAddr a = Port_Addr(node);
    node->next = 0;
    if (list->tail) SNode(list->tail)->next = a;
    else list->head = a;
    list->tail = a;
    list->count++;
}

SListNode *SList_PopFront(SList *list) {
    SListNode *node = SNode(list->head);
    if (!node) return nullptr;
    list->head = node->next;
    // Without this a later SList_PushBack would link through the removed node and leave head at 0.
    if (!list->head) list->tail = 0;
    node->next = 0;
    list->count--;
    return node;
}

void SList_PrependList(SList *list, SList *other) {
    if (!other->head) return;
    if (list->head) {
        SNode(other->tail)->next = list->head;
        list->head = other->head;
        list->count += other->count;
    } else {
        *list = *other;
    }
    SList_Init(other);
}

void SList_AppendList(SList *list, SList *other) {
    if (!other->head) return;
    if (list->head) {
        SNode(list->tail)->next = other->head;
        list->tail = other->tail;
        list->count += other->count;
    } else {
        *list = *other;
    }
    SList_Init(other);
}

int SList_Contains(const SList *list, const SListNode *node) {
    GAddr want = Port_Addr(node);
    for (GAddr a = list->head; a; a = SNode(a)->next)
        if (a == want) return 1;
    return 0;
}
