// Game files by id: each id names an entry of one of the four partition archives. Files load
// synchronously or through a queue of up to 32 requests that loading loops advance one step a
// frame. Also the file layer's start-up and the disc identification.
#pragma once
#include "port/console/disc.h"
#include "port/core/types.h"
#include "sys/list.h"
#include "sys/stream.h"

enum {
    kFileReqOwnsBuf = 0x1,  // the request took its buffer from the game heap
    kFileReqDone = 0x10,
    kFileReqCount = 32,
    kFilePartitionCount = 4,
};

// Queue states: idle, open the head request, read, wait for the read, finish the request.
enum { kFileIdle, kFileOpen, kFileRead, kFileWait, kFileFinish };

struct FileReq {
    ListNode node;
    s32 flags;
    s32 id;
    s32 sectors;  // length in 2,048-byte sectors
    GAddr buf;    // destination
};
static_assert(sizeof(FileReq) == 24);

struct FileReqQueue {
    s32 state;
    GamePtr<PortFile> adxf;  // the file being read, or 0
    List free;
    List pending;  // in order of arrival
    FileReq entries[kFileReqCount];
};

extern FileReqQueue gFileReq;

// Start-up data texts (filled by the start-up data list): the disc root folder, the file-cache
// directory and the three names of the disc programs that identify the disc.
extern char gFileRootDir[32];
extern char gFileCacheDir[32];
extern char gDiscExeNameTbl[3][32];

// The partition and entry of a file id.
void File_IdToEntry(int id, int *partition, int *entry);

void File_InitAdx();
void File_LoadPartition1();
void File_LoadPartitionNw(int partition);
int File_IsPartitionLoaded(int partition);
int File_WaitPartition(int partition);
void File_WaitPartitionTimeout(int partition);
ADXF File_OpenById(int id);

// Loads a file whole into `buf` of `bufSize` bytes, or into a new game-heap block (alignment 64)
// of the file's size when `buf` is 0 (`bufSize` is then not read); returns the buffer. Reads
// write whole 2,048-byte sectors: a file whose sectors do not fit its buffer is refused with one
// "qor:" line naming it, nothing is read and 0 is returned.
// A file that cannot be opened stops the program with a message (status 2).
GAddr File_LoadSync(int id, GAddr buf, int bufSize);
GAddr File_LoadSyncByName(const char *name, GAddr buf, int bufSize);
GAddr File_LoadSyncEx(int id, const char *name, GAddr buf, int bufSize);
int File_GetSize(int id);  // sectors x 2,048

// Queues a read and returns its buffer (a new game-heap block when `buf` is 0, else `buf` of
// `bufSize` bytes). Nothing is read until File_UpdateRequests runs. A file larger than its
// buffer is refused as by File_LoadSync: nothing is queued and 0 is returned. A 33rd
// outstanding request stops the program (status 4).
GAddr File_Request(int id, GAddr buf, int bufSize);
int File_UpdateRequests();  // one step; 1 when nothing is pending
void File_CancelRequests();
int File_IsBusy();
int File_GetPendingCount();
FileReqQueue *File_GetRequestQueue();
void File_InitRequests();

void File_StartAdxById(ADXT adxt, int id);
void File_AdxErrorCallback(void *obj, char *message);
void File_Stub264D90();
int File_Stub264A50();
int File_Stub264F70();

// Which disc program is present: 0 to 2, -1 none, -2 the drive is still detecting, -3 no
// console DVD.
int Disc_Identify();
// The drive's state in the game's terms, and the mapping it uses.
int Disc_GetDriveState();
int Disc_MapDriveState(int status, int diskType);
