/*
 * Declares Remember() and brings in Connect() through the database header.
 */
#pragma once
#include "tm/database/ql_database.h"
int Remember();
