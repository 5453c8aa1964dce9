// The dispatch table every driver object points at (dispatch_table.cpp).
#pragma once
#include "abi/dispatch_table.h"

extern const DispatchTable kDispatchTable;
