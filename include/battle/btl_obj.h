// The battle object table.
#pragma once

// Rebuilds the object lookup table when a battle is loaded.
void BtlObj_RebuildTable();
