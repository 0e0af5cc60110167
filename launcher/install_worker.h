// The install worker: one thread that runs an install and reports its progress as lines of the
// progress-line protocol ("@step 1 4 Disc image", "@ok ...", "@progress ...", "@done <program>",
// "@fail" + "@stopped <message>"), which the caller (headless loop or window) polls.
#pragma once
#include <string>

// Starts an install into `root` (ending with a slash) from `discImage` ("" = none: only packs or
// an existing installation). `mask`: 1 Spanish, 2 English, 3 both, 0 the disc's own language (other
// values count as 1). The second disc image is accepted and not used. `textures`/`portuguese`: a
// pack source ("" none). Waits for a previous worker first; the line queue is not emptied.
void Native_Start(const std::string &root, const std::string &discImage, const std::string &discImageEu, int mask,
                  const std::string &textures, const std::string &portuguese);
// The packs a run may ask for besides a disc's own data. The other language of "both" is
// installed already or comes from its language pack (LanguagePack_Available, language_pack.h).
enum class SetupPack { Portuguese, Textures };
// This build can install the pack: the window offers only such packs, and the worker refuses any
// other before it reads the disc.
bool Native_PackInstallable(SetupPack pack);
// Starts texture maintenance in `root`: installs the HD texture pack; empties the line queue first.
void Native_StartTextures(const std::string &root);
// Moves the oldest queued line into `line`; false when none is queued.
bool Native_Poll(std::string *line);
// A worker is running; turns false only after its last line was queued.
bool Native_Running();
// Asks the worker to stop at its next check ("@stopped INSTALL_CANCELLED").
void Native_Cancel();
// Cancels and waits for the worker (at the program's end).
void Native_Join();
