// Tests and fuzz targets: who answers BtlCharApi_IsRushConnected (null: the fighters' flag). Kept
// apart from btl_capi.h's hooks so a change here rebuilds only its users.
#pragma once

void BtlCharApi_SetRushConnectedForTest(int (*isConnected)(int objId));
