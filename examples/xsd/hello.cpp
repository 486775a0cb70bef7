/*
 * Writes two fixed lines to standard output and returns 0.
 */
#include <stdio.h>

int main() {
  puts("Hello");
  puts("Goodbye");
  return 0;
}
