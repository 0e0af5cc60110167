// The console memory-card library, answered from one host folder that stands for the card in
// port 0, slot 0: "card1" under the saves folder ("QOR_SAVES", else "saves"). Each command
// completes at once and leaves its code and result for the poll.
#pragma once
#include "port/core/types.h"

enum {
    kMcCmdInfo = 1,
    kMcCmdOpen = 2,
    kMcCmdClose = 3,
    kMcCmdSeek = 4,
    kMcCmdRead = 5,
    kMcCmdWrite = 6,
    kMcCmdMkdir = 11,
    kMcCmdGetDir = 13,
    kMcCmdFormat = 16,
};
enum {
    kMcResultOk = 0,
    kMcResultNewCard = -1,  // card info: the first look at the card this process
    kMcResultFailed = -4,   // the file can't be opened, made or written, or not an open handle
    kMcResultNoHandle = -7,
    kMcResultNoCard = -10,  // no card in that port or slot, or a bad name
};
enum {
    kMcModeWrite = 0x2,
    kMcModeCreate = 0x200,
    kMcHandles = 8,
};

extern "C" {
// Library set-up; leaves nothing pending.
int func_002A1A48();
// Card info: type 2, 8,000 free clusters, formatted for port 0, slot 0. Outputs may be null.
int func_002A25B8(int port, int slot, int *type, int *freeClusters, int *formatted);
int func_002A1E58(int port, int slot, const char *name, int mode);  // open
int func_002A1FB8(int handle);                                      // close
int func_002A2078(int handle, int offset, int origin);              // seek (0 start, 1 current, else end)
int func_002A2208(int handle, void *buf, int size);                 // read
int func_002A2320(int handle, const void *buf, int size);           // write
int func_002A1F80(int port, int slot, const char *name);            // make folder
// List folder: for "*" the number of card entries not beginning with a dot, else 1 when the
// name exists and 0 when not. No entries are filled in.
int func_002A27A8(int port, int slot, const char *name, unsigned mode, int maxEntries, void *table);
int func_002A2AC8(int port);  // format: changes nothing
// The poll: -1 without a pending command; else stores its code and result (outputs may be
// null), clears it and returns 1.
int func_002A2498(int mode, int *cmd, int *result);
}

// Puts another card in the slot: from the next command on the card is "card1" under `folder`
// (an online session's throw-away card), and its first card-info reports a newly inserted card.
// Null or empty: the player's own card again ("QOR_SAVES", else "saves"), with the first-look
// report as it stood before the switch. Handles already open stay on their files. The switch is
// explicit because the saves switch is read once and cached: changing the environment alone
// would leave the game on the player's own card.
void Port_McSetRoot(const char *folder);

// Closes every handle (an unfinished write is dropped) and forgets the pending result and
// the first card-info report.
void Port_McResetForTest();
// The card's finished command and its result, which the game's next poll takes: game state for
// memory snapshots (a restore before the poll must find it again). Fills (pointer, bytes) pairs;
// returns their count (at most `max`).
int Port_McStateParts(void **ptrs, size_t *sizes, int max);
// The free clusters card info reports (8,000 until the next reset).
void Port_McSetFreeForTest(int clusters);
// Makes the step-th host step that changes the card from now on fail (making a file or folder,
// starting a write's copy, each block of that copy, a write, the flush and the rename at close);
// 0 turns it off. Armed reads 1 while that step has not come yet.
void Port_McFailForTest(int step);
int Port_McFaultArmedForTest();
