/*
 * Declares Low() and includes nothing, the bottom of the include chain.
 */
#pragma once
int Low();
