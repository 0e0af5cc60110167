// The data center's shared widgets: the password window and checks, the item help window and
// the save on leaving.
#pragma once
#include "menu/collection/item_help.h"
#include "menu/collection/password_check.h"
#include "menu/collection/password_window.h"
#include "menu/collection/save_on_leave.h"
