/*
 * Gives Connect() its fixed result of 1; no connection is opened.
 */
#include "tm/database/ql_database.h"

int Connect() { return 1; }
