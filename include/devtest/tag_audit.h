// Self-tests of the tag-team fighter rules, run inside a real battle: the combat audit with its
// warp, camera, rush and default-cut variants, and the tag health audit. They drive the fighter
// records directly; the process ends right after them.
#pragma once

// The audit the switches choose; the number of failures, or 1 when the battle lacks the shape
// the audit needs.
int TagBattle_RunCombatAudit();
// The target-selection audit of a ten-actor battle; non-zero when it failed.
int TagBattle_RunTargetAudit();
int TagAudit_DefaultCuts();
// Counts and prints one check ("tag combat audit: <name> PASS|FAIL").
void TagAudit_Check(const char *name, int ok);
// Clears flags 0..316 and the freeze words of every fighter and holds flags 3 and 5.
void TagAudit_Clear();
// Prints one health line per tag actor and the spectator line on standard error.
void TagHealth_TestAudit();
