/*
 * Supplies the constant 1 that High() adds to.
 */
#include "low/low.h"

int Low() { return 1; }
