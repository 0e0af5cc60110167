// First-in first-out queue of 32-bit values over a fixed pool of nodes from the game heap.
// A queue holds at most capacity - 1 items: the pool's last node is never handed out.
#pragma once
#include "port/core/types.h"

struct QueueNode {
    GAddr next;
    GAddr value;
};
struct Queue {
    s32 capacity;
    GAddr nodes;     // the pool: capacity nodes of 8 bytes
    GAddr freeList;  // recycled nodes, linked through next
    GAddr head;      // first queued node
    s32 used;        // pool nodes handed out so far
};
static_assert(sizeof(QueueNode) == 8 && sizeof(Queue) == 20);

void Queue_Init(Queue *queue, int capacity);
void Queue_Destroy(Queue *queue);
void Queue_Clear(Queue *queue);  // every node free again; stale values stay in the pool
QueueNode *Queue_AllocNode(Queue *queue);
// The node's value, or 0 when no node is left. A value of 0 leaves the node's old value.
GAddr Queue_Push(Queue *queue, GAddr value);
GAddr Queue_Peek(const Queue *queue);
GAddr Queue_Pop(Queue *queue);
int Queue_Count(const Queue *queue);
QueueNode *Queue_GetTail(const Queue *queue);
