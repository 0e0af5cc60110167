/*
 * Exercises a doubly and a singly linked list whose links sit inside the nodes themselves. The
 * tests work on global lists and node arrays; the fixture empties the lists before each test, and
 * Order() turns a list into the array indices of its nodes while checking its links, ends and
 * count. A comparison with an expected index sequence therefore also verifies that the list is
 * sound.
 */
#include "sys/list.h"

#include <vector>

#include <gtest/gtest.h>

namespace {
// Game records live below 4 GB: test nodes are globals.
ListNode gNodes[8];
List gList, gOther;
SListNode gSNodes[8];
SList gSList, gSOther;

// The subtraction is valid only for nodes that are elements of the global array.
int IndexOf(const ListNode *n) { return static_cast<int>(n - gNodes); }
int IndexOf(const SListNode *n) { return static_cast<int>(n - gSNodes); }

// The node order read forwards, checked against the backward links, the ends and the count.
std::vector<int> Order(const List &list) {
    std::vector<int> fwd, back;
    for (ListNode *n = List_GetHead(&list); n; n = List_GetNext(n)) fwd.push_back(IndexOf(n));
    // Walks from the tail and inserts at the front, so a sound list gives the same sequence as the
    // forward walk.
    for (ListNode *n = List_GetTail(&list); n; n = List_GetPrev(n)) back.insert(back.begin(), IndexOf(n));
    EXPECT_EQ(fwd, back) << "forward and backward links disagree";
    EXPECT_EQ(static_cast<int>(fwd.size()), list.count);
    if (list.head) {
        EXPECT_EQ(Port_Ptr<ListNode>(list.head)->prev, 0u);
    }
    if (list.tail) {
        EXPECT_EQ(Port_Ptr<ListNode>(list.tail)->next, 0u);
    }
    return fwd;
}

// There are no backward links to compare here, so the stored tail is checked against the last node
// the walk reached. For an empty list both are null.
std::vector<int> Order(const SList &list) {
    std::vector<int> fwd;
    const SListNode *last = nullptr;
    for (SListNode *n = SList_GetHead(&list); n; n = SList_GetNext(n)) {
        fwd.push_back(IndexOf(n));
        last = n;
    }
    EXPECT_EQ(SList_GetTail(&list), last);
    EXPECT_EQ(static_cast<int>(fwd.size()), list.count);
    return fwd;
}

using V = std::vector<int>;

class ListTest : public ::testing::Test {
protected:
    // Only the lists are reset. The nodes keep whatever links an earlier test left in them, so an
    // insertion has to set the new node's links itself.
    void SetUp() override {
        List_Init(&gList);
        List_Init(&gOther);
        SList_Init(&gSList);
        SList_Init(&gSOther);
    }
};

TEST_F(ListTest, PushInsertAndRemoveKeepBothDirectionsInStep) {
    List_PushBack(&gList, &gNodes[1]);
    List_PushFront(&gList, &gNodes[0]);
    List_PushBack(&gList, &gNodes[3]);
    EXPECT_EQ(Order(gList), (V{0, 1, 3}));
    List_InsertAfter(&gList, &gNodes[1], &gNodes[2]);
    EXPECT_EQ(Order(gList), (V{0, 1, 2, 3}));
    List_InsertBefore(&gList, &gNodes[1], &gNodes[4]);
    EXPECT_EQ(Order(gList), (V{0, 4, 1, 2, 3}));
    List_InsertAfter(&gList, &gNodes[3], &gNodes[5]);  // after the tail: a push to the back
    EXPECT_EQ(Order(gList), (V{0, 4, 1, 2, 3, 5}));

    // Removal returns the node and clears both its links, so it no longer points into the list it
    // has left.
    EXPECT_EQ(List_Remove(&gList, &gNodes[1]), &gNodes[1]);
    EXPECT_EQ(gNodes[1].prev, 0u);
    EXPECT_EQ(gNodes[1].next, 0u);
    EXPECT_EQ(Order(gList), (V{0, 4, 2, 3, 5}));
    EXPECT_EQ(List_PopFront(&gList), &gNodes[0]);
    EXPECT_EQ(List_PopBack(&gList), &gNodes[5]);
    EXPECT_EQ(Order(gList), (V{4, 2, 3}));
    EXPECT_TRUE(List_Contains(&gList, &gNodes[2]));
    EXPECT_FALSE(List_Contains(&gList, &gNodes[0]));
    EXPECT_EQ(List_Remove(&gList, nullptr), nullptr);
    EXPECT_EQ(gList.count, 3);

    while (List_PopFront(&gList)) {
    }
    EXPECT_EQ(gList.head, 0u);
    EXPECT_EQ(gList.tail, 0u);
    EXPECT_EQ(gList.count, 0);
    EXPECT_EQ(List_PopBack(&gList), nullptr);
}

// Inserting before the first node has to move the head as well. With a null position there is no
// place to insert, so node 2 is dropped and the list keeps its two nodes.
TEST_F(ListTest, InsertBeforeTheHeadIsAPushAndBeforeNothingChangesNothing) {
    List_PushBack(&gList, &gNodes[1]);
    List_InsertBefore(&gList, &gNodes[1], &gNodes[0]);
    EXPECT_EQ(Order(gList), (V{0, 1}));
    List_InsertBefore(&gList, nullptr, &gNodes[2]);
    List_InsertAfter(&gList, nullptr, &gNodes[2]);
    EXPECT_EQ(Order(gList), (V{0, 1}));
}

TEST_F(ListTest, MovingWholeListsJoinsThemAndEmptiesTheOther) {
    List_PushBack(&gOther, &gNodes[0]);
    List_PushBack(&gOther, &gNodes[1]);
    List_AppendList(&gList, &gOther);  // onto an empty list: a copy
    EXPECT_EQ(Order(gList), (V{0, 1}));
    EXPECT_EQ(gOther.head, 0u);
    EXPECT_EQ(gOther.tail, 0u);
    EXPECT_EQ(gOther.count, 0);

    // The emptied list is filled again at once, which works only if its head, tail and count were
    // all cleared by the move.
    List_PushBack(&gOther, &gNodes[2]);
    List_PushBack(&gOther, &gNodes[3]);
    List_AppendList(&gList, &gOther);
    EXPECT_EQ(Order(gList), (V{0, 1, 2, 3}));
    List_PushBack(&gOther, &gNodes[4]);
    List_PushBack(&gOther, &gNodes[5]);
    // The moved nodes keep their own order: 4, 5 go in front of 0 to 3, not 5, 4.
    List_PrependList(&gList, &gOther);
    EXPECT_EQ(Order(gList), (V{4, 5, 0, 1, 2, 3}));
    EXPECT_EQ(gOther.count, 0);
    List_PrependList(&gList, &gOther);  // an empty other changes nothing
    List_AppendList(&gList, &gOther);
    EXPECT_EQ(Order(gList), (V{4, 5, 0, 1, 2, 3}));

    // Copies the two ends and the count but no nodes, so both lists now run through the same six
    // nodes. A change made through one would leave the other's ends and count out of date.
    List_Copy(&gOther, &gList);
    EXPECT_EQ(gOther.head, gList.head);
    EXPECT_EQ(gOther.tail, gList.tail);
    EXPECT_EQ(gOther.count, 6);
}

TEST_F(ListTest, NullListsAndNodesReadAsZero) {
    EXPECT_EQ(List_GetHead(nullptr), nullptr);
    EXPECT_EQ(List_GetTail(nullptr), nullptr);
    EXPECT_EQ(List_GetCount(nullptr), 0);
    EXPECT_EQ(List_GetNext(nullptr), nullptr);
    EXPECT_EQ(List_GetPrev(nullptr), nullptr);
    EXPECT_EQ(SList_GetHead(nullptr), nullptr);
    EXPECT_EQ(SList_GetTail(nullptr), nullptr);
    EXPECT_EQ(SList_GetCount(nullptr), 0);
    EXPECT_EQ(SList_GetNext(nullptr), nullptr);
}

// The tail is the part that can go stale in a list linked one way, so each step that may change it
// is followed by a check: pushes onto an empty list, joins, and popping down to nothing.
TEST_F(ListTest, SinglyLinkedListKeepsItsTail) {
    SList_PushBack(&gSList, &gSNodes[1]);  // on an empty list: head and tail
    SList_PushFront(&gSList, &gSNodes[0]);
    SList_PushBack(&gSList, &gSNodes[2]);
    EXPECT_EQ(Order(gSList), (V{0, 1, 2}));
    EXPECT_EQ(SList_PopFront(&gSList), &gSNodes[0]);
    EXPECT_EQ(gSNodes[0].next, 0u);
    EXPECT_TRUE(SList_Contains(&gSList, &gSNodes[2]));
    EXPECT_FALSE(SList_Contains(&gSList, &gSNodes[0]));

    SList_PushBack(&gSOther, &gSNodes[3]);
    SList_AppendList(&gSList, &gSOther);
    EXPECT_EQ(Order(gSList), (V{1, 2, 3}));
    SList_PushBack(&gSOther, &gSNodes[4]);
    SList_PrependList(&gSList, &gSOther);
    EXPECT_EQ(Order(gSList), (V{4, 1, 2, 3}));
    EXPECT_EQ(gSOther.count, 0);
    EXPECT_EQ(gSOther.tail, 0u);

    while (SList_PopFront(&gSList)) {
    }
    // Popping the last node must clear the tail too; otherwise a later push to the back would link
    // onto a node that is no longer in the list.
    EXPECT_EQ(gSList.tail, 0u);
    EXPECT_EQ(gSList.count, 0);
    SList_PushFront(&gSList, &gSNodes[5]);  // on an empty list the node is also the tail
    EXPECT_EQ(Order(gSList), (V{5}));
    SList_Copy(&gSOther, &gSList);
    SList_Init(&gSList);
    // Prepending onto an empty list must take over the tail of the other list as well, because
    // there is no old last node to keep.
    SList_PrependList(&gSList, &gSOther);
    EXPECT_EQ(Order(gSList), (V{5}));
}
}  // namespace
