// Placeholder of the battle object table until it is built: there is no table to rebuild.
#include "battle/btl_obj.h"
#include "port/pending.h"

PENDING void BtlObj_RebuildTable() {}
