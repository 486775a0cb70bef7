/* Wide constants written with escapes, and a text to translate. Prints every value as a number,
   so that two builds can be compared whatever the console's encoding. */
#include <stdio.h>
#include <wchar.h>

static const wchar_t kSmile = L'\x263A';
static const wchar_t kMax = L'\xFFFF';
static const wchar_t *kJoined = L"\u263A" L"\u00e9";
static const wchar_t *kGreeting = L"Hello";

static void units(const wchar_t *s) {
  for (const wchar_t *p = s; *p; ++p) printf(p == s ? "%ld" : " %ld", (long)*p);
  printf("\n");
}

int main(void) {
  printf("%ld %ld\n", (long)kSmile, (long)kMax);
  units(kJoined);
  units(kGreeting);
  return 0;
}
