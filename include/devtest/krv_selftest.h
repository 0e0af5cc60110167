// Self-tests run inside a live battle that end the process afterwards: the rules regression and
// the balance audit line. They change fighter state freely for that reason.
#pragma once
#include "common/exit_status.h"
#include "port/core/types.h"

// Drives fighters 0 and 1 through the fixed rule checks, printing one "krv-rule:" line each on
// standard output; returns the number of failed checks.
int Krv_RunRulesRegression();
// Prints fighter 0's derived balance values in one "balance audit:" line; the run's status (Ok).
ExitStatus Krv_RunBalanceAudit();

// 32-bit FNV-1a over `size` bytes, continuing from `hash` (0x811C9DC5 to start).
u32 Krv_Fnv1a(const u8 *data, u32 size, u32 hash = 0x811C9DC5u);
// The audit's hash of a packed animation entry (its 8-byte head and packed bytes): at most its
// first 128 bytes, never past the entry; the bare basis for a missing entry.
u32 Krv_AnimHash(GAddr entry);
