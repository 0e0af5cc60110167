// The online text table: English texts of the port's own screens in the running profile's
// language (PortOnline_Text is declared with the menu text calls, port/menutext/menu_text.h).
#pragma once

// Turns translation off while the count is above 0 (on: +1; off: -1 unless 0); the new count.
int PortOnline_Raw(int on);
// Tests: the table's rows from this TSV text instead of the compiled one (null: the compiled one).
void PortOnline_RowsForTest(const char *tsv);
// Tests: a cell of row i (column 0 English, 1 Spanish, 2 Portuguese), or null past the last row.
const char *PortOnline_RowForTest(int row, int column);
