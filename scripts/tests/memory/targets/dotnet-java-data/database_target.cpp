/*
 * Passes on the result of Connect() unchanged, so Scan() returns 1.
 */
#include "tm/database/ql_database.h"

int Scan() { return Connect(); }
