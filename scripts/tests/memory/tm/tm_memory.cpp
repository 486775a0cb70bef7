/*
 * Adds 1 to the result of Connect(), so Remember() returns 2.
 */
#include "tm/tm_memory.h"

int Remember() { return Connect() + 1; }
