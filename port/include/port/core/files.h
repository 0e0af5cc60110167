// Host files behind the game's disc file calls: a console name or a partition file becomes a
// relative path, which resolves through aliases and mod folders to a host file under the data
// root. Reads go through a cache of up to 32 open files. No relative path reaches outside the
// folder it is joined to: absolute paths and ".." parts are refused as not found.
#pragma once
#include <cstdio>

#include "port/core/types.h"

enum {
    kPortRelMax = 255,        // characters of a relative path
    kPortHostPathMax = 4096,  // bytes of a host path, terminator included
    kPortPartitionSlots = 8,
    kPortPartitionNameMax = 63,
    kPortFileCacheSlots = 32,
    kPortSectorSize = 2048,
    kPortMoviePathSize = 512,
};

// The host path of the last movie file opened by name (read by the movie decoder); empty
// when that file was not found.
extern char gPortMoviePath[kPortMoviePathSize];

// The data root: QOR_DATA when set and not empty, else "gamedata".
const char *Port_FileRoot();
// "disc/DATA/" + the console name with backslashes as slashes and upper case, up to the first
// ';'. Returns 0 (and builds nothing) when the result would pass kPortRelMax characters.
int Port_FileDiscRel(const char *name, char *out, int size);
// "<folder>/<file:05d>.bin" in the partition's folder (slot id & 7); 0 when it does not fit.
int Port_FilePartitionRel(int partition, int file, char *out, int size);
// 1 when a relative path is not absolute and has no ".." part.
int Port_FileRelSafe(const char *rel);

// The partition folder names: slots 0-3 start as "phnvus0" ... "phnvus3", 4-7 empty.
const char *Port_FilePartitionFolder(int partition);
void Port_FileSetPartitionFolder(int partition, const char *folder);

// An open host file (binary read) for a relative path, or null; `out` holds the last path tried.
FILE *Port_FileOpenHost(const char *rel, char *out, int size);
// 1 with the host path in `out` when the file exists. With a console name it resolves a named
// disc file, without one the partition file. Honours QOR_FILE_ALIAS.
int Port_FilePath(int partition, int file, const char *name, char *out, int size);
// Through the open-file cache: the size in bytes or -1 (after "qor: file not found: %s").
long Port_FileSize(const char *rel);
// Through the cache: the bytes read at `offset` (0 when the file is missing or the seek fails).
long Port_FileReadAt(const char *rel, long offset, void *dst, long count);

// 1 when all 92 costume files "mko/kaelen-costumes/NN.bin" exist (looked up once).
int Port_KaelenCostumesReady();

// Closes every cached file and restores the partition folders and the costume answer.
void Port_FileResetForTest();
