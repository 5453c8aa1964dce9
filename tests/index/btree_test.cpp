#include "index_fixture.h"
