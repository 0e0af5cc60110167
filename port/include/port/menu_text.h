// Menu text: label sheets, fonts and translations, and the paths of their files.
#pragma once

// Joins the program's base folder and a relative path into `out` (capacity bytes).
// Returns 1, or 0 when the result does not fit.
int Port_KaelenCostumePath(const char *rel, char *out, int capacity);
