/*
 * Declares Connect(), which both Scan() and Remember() call.
 */
#pragma once
int Connect();
