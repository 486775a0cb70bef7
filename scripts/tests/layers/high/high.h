/*
 * Declares High() and brings in Low(), so includers see both.
 */
#pragma once
#include "low/low.h"
int High();
