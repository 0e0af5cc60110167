// Queue over a node pool taken from the game heap.
#include "sys/queue.h"

#include <cstring>

#include "sys/heap.h"

namespace {
QueueNode *Node(GAddr a) { return Port_Ptr<QueueNode>(a); }
}  // namespace

// If the pool cannot be allocated, nodes stays 0 and the queue remains usable but empty: pushes
// return 0.
void Queue_Init(Queue *queue, int capacity) {
    memset(queue, 0, sizeof *queue);
    queue->capacity = capacity;
    queue->nodes = Heap_Alloc(capacity * static_cast<int>(sizeof(QueueNode)), 32, 0, kHeapAny);
    if (queue->nodes) memset(Port_Ptr(queue->nodes), 0, static_cast<size_t>(capacity) * sizeof(QueueNode));
}

// Frees the pool alone. The list addresses still point into it, so Queue_Init must run before the
// queue is used again.
void Queue_Destroy(Queue *queue) {
    if (queue->nodes) Heap_Free(queue->nodes);
    queue->nodes = 0;
}

void Queue_Clear(Queue *queue) {
    queue->freeList = 0;
    queue->head = 0;
    queue->used = 0;
}

// Reuses popped nodes first, then takes fresh ones from the pool. At most capacity - 1 nodes are
// handed out: 3 for a capacity of 4.
QueueNode *Queue_AllocNode(Queue *queue) {
    if (queue->freeList) {
        QueueNode *node = Node(queue->freeList);
        queue->freeList = node->next;
        return node;
    }
    // Differs from the console: a queue whose pool could not be taken hands out no nodes
    // instead of nodes at address 0.
    if (!queue->nodes || queue->used >= queue->capacity - 1) return nullptr;
    return Node(queue->nodes + static_cast<u32>(queue->used++) * sizeof(QueueNode));
}

GAddr Queue_Push(Queue *queue, GAddr value) {
    QueueNode *node = Queue_AllocNode(queue);
    if (!node) return 0;
    // A value of 0 leaves the node's earlier value in place, and that is what gets returned and
    // queued.
    if (value) node->value = value;
    GAddr a = Port_Addr(node);
    if (queue->head) Queue_GetTail(queue)->next = a;
    else queue->head = a;
    // A reused node still carries its free-list link, which must be cut to end the queue here.
    node->next = 0;
    return node->value;
}

GAddr Queue_Peek(const Queue *queue) { return queue->head ? Node(queue->head)->value : 0; }

GAddr Queue_Pop(Queue *queue) {
    if (!queue->head) return 0;
    QueueNode *node = Node(queue->head);
    queue->head = node->next;
    // The node goes to the front of the free list with its value intact, so the value can still be
    // read below.
    node->next = queue->freeList;
    queue->freeList = Port_Addr(node);
    return node->value;
}

int Queue_Count(const Queue *queue) {
    int n = 0;
    for (GAddr a = queue->head; a; a = Node(a)->next) n++;
    return n;
}

QueueNode *Queue_GetTail(const Queue *queue) {
    GAddr a = queue->head;
    if (!a) return nullptr;
    while (Node(a)->next) a = Node(a)->next;
    return Node(a);
}
