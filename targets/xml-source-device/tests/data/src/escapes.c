/* Escapes the scanner keeps as written (GNU "\e", universal names above the basic plane, a
   line splice) beside literal backslashes. Prints each value's bytes as numbers. */
#include <stdio.h>

static void show(const char *s) {
  for (const unsigned char *p = (const unsigned char *)s; *p; ++p) printf(p == (const unsigned char *)s ? "%u" : " %u", *p);
  printf("\n");
}

int main(void) {
  show("Escape \e[1mbold\e[0m");
  show("Smile \U0001F600!");
  show("Regex \\e and \\U0001F600");
  show("Both \\e and \e");
  show("Line one \
continued");
  return 0;
}
