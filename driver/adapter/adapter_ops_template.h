// The adapter's operation table as every adapter starts it, and the patches that switch its
// order-dependent slots between natural order and an index order.
#pragma once
#include "abi/adapter_ops.h"

// The natural-order table every adapter copies when it is made.
extern const AdapterOps kAdapterOpsTemplate;

// Puts the order variants of the order-dependent slots into an adapter's table, or the
// natural-order ones back.
void ApplyOrderSlots(AdapterOps* ops);
void ApplyNaturalSlots(AdapterOps* ops);
