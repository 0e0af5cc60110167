// Whether the installed base data is the supported release: identity, fingerprint, summary.
#pragma once
#include "common/base_data.h"
#include "port/core/types.h"

// The 64-bit data fingerprint of every compatible copy (the base data family identity).
constexpr u64 kPortReleaseFingerprint = 0x4B52564231345232ull;

// 1 when the three base programs match the supported release (checked once per process),
// else -1. On 1 with `out` given, stores the family's 64-bit data fingerprint.
int Port_BuildIdentity(u64 *out);
// Why the data is not compatible, or "" when it is.
const char *Port_BuildIdentitySummary();

int Port_DataState();  // 1 compatible, 2 missing or unsupported
const char *Port_DataSummary();
void Port_VerifyStart();
int Port_DataFingerprint(u64 *out);
int Port_DataFingerprintNeed();
int Port_DataFingerprintOriginal();
int Port_DataFingerprintPart();
const char *Port_DataFingerprintText();
void PortFp_Pending();
int PortFp_Run();

// The release the identity check accepts, one column per game language (0 Spanish, 1 English):
// the table the setup program checks the installed programs with (common/base_data.h).
using KrvBaseFile = BaseProgram;
// Replaces the expected base files and forgets the last check (tests only).
void Port_BuildIdentityResetForTest(const KrvBaseFile *files);
inline u32 Port_Crc32(u32 crc, const void *data, size_t size) { return Crc32(crc, data, size); }

// Installs the crash handler for the fatal signals.
void Port_CrashInit();
// The data summary line the crash report carries; set whenever the data check runs, so the
// handler need not read files.
void Port_CrashSetSummary(const char *summary);
// The report's signal name ("SIGSEGV (bad memory access)", ...).
const char *Port_CrashSignalName(int sig);
// A fatal stop's report in qor_crash.txt only (its line is already on its stream): the line,
// the data summary when the data check has run, the exit status and the backtrace.
void Port_CrashWriteFatal(const char *line, int status);
// Where the report file goes instead of "qor_crash.txt" in the working folder (null: back to
// that). Test programs send in-process stops' reports to /dev/null: the folder they run in is
// the build's, and death tests would leave reports there.
void Port_CrashSetReportPathForTest(const char *path);
