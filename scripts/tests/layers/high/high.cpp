/*
 * Returns one more than Low(), so High() yields 2.
 */
#include "high/high.h"

int High() { return Low() + 1; }
