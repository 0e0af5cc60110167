// The entries of the frame's hook table (sys/dev_hooks.h) that live in this folder's files, for
// the table that hooks.cpp fills. Private to src/devtest.
#pragma once
#include "port/core/types.h"
#include "sys/dev_hooks.h"

// heap_check.cpp: the tag battles' heap walk after update step `phase` (status 12 on damage).
void HeapCheck_Phase(int phase);
// menu_fixtures.cpp: the test runs' set-ups at the menu-phase wrapper's points.
int MenuFixtures_Point(DevMenuPoint point, int arg);
// blank_trace.cpp: the traces, the trace's fixtures and the self-tests of one blank.
void BlankTrace_Blank(u32 blanks);
