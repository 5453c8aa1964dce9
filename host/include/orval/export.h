// Marks the classes and functions of the public API that the engine module exports.
#pragma once

#define ORVAL_PUBLIC [[gnu::visibility("default")]]
