// Menu text: label sheets, fonts and translations, and the paths of their files.
#pragma once

// Joins the program's base folder and a relative path into `out` (capacity bytes).
// Returns 1, or 0 when the result does not fit.
int Port_KaelenCostumePath(const char *rel, char *out, int capacity);

// A value that changes whenever the text engine would re-render this texture differently
// (catalogue, font choices, shared-sheet generation, raster scale); 0 when it never would.
unsigned MenuText_TexKey(unsigned w, unsigned h, int indexed, unsigned tbp0, unsigned cbp, int rasterScale);
// The scale replacement text is rasterised at: the internal scale clamped to 2..4.
int MenuText_RasterScale(int scale);
// The menu texts' per-frame step (pending label-art jobs, the catalogue worker's results).
void MenuText_Poll();
// 0x41525431 once the high-definition menu art index is ready, else 0.
unsigned MenuLabels_ArtKey();
// The text to print for line `index` of a game text table (UTF-16): the active translation
// catalogue's when one matches, else `text`.
const unsigned short *UiText_TranslateLine(const void *table, int index, const unsigned short *text);
