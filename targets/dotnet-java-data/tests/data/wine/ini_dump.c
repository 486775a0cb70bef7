/* Prints what the Windows profile functions read from each ini file named on the command line:
   "== N" (the argument's number, from 1), then per section of GetPrivateProfileSectionNames "[name]",
   the lines GetPrivateProfileSection gives as "| line", and per line that names a key,
   "key=value" with the value GetPrivateProfileString gives for that key.
   Texts are printed as printable ASCII; a backslash, "=", "[", "]", "|" and every other character
   as \uXXXX, so the first "=" of a line separates key and value. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

#define SIZE 262144
static WCHAR Names[SIZE], Keys[SIZE], Section[SIZE], Value[SIZE];

static void Put(const WCHAR* Text, int Length) {
  for (int I = 0; I < Length; ++I) {
    const unsigned C = Text[I];
    if (C < 32 || C > 126 || C == '\\' || C == '=' || C == '[' || C == ']' || C == '|')
      printf("\\u%04x", C);
    else
      putchar((int)C);
  }
}

int wmain(int Count, WCHAR** Arguments) {
  for (int A = 1; A < Count; ++A) {
    const WCHAR* File = Arguments[A];
    printf("== %d\n", A);
    DWORD Got = GetPrivateProfileSectionNamesW(Names, SIZE, File);
    for (const WCHAR* Name = Names; Name < Names + Got && *Name; Name += wcslen(Name) + 1) {
      printf("[");
      Put(Name, (int)wcslen(Name));
      printf("]\n");
      DWORD Length = GetPrivateProfileSectionW(Name, Section, SIZE, File);
      for (const WCHAR* Line = Section; Line < Section + Length && *Line; Line += wcslen(Line) + 1) {
        printf("| ");
        Put(Line, (int)wcslen(Line));
        printf("\n");
      }
      /* The keys as the section's lines name them: the list GetPrivateProfileString gives for no
         key ends at a key without a name. */
      for (const WCHAR* Line = Section; Line < Section + Length && *Line; Line += wcslen(Line) + 1) {
        const WCHAR* Equal = wcschr(Line, L'=');
        if (!Equal || Equal == Line || (size_t)(Equal - Line) >= SIZE) continue;
        wmemcpy(Keys, Line, Equal - Line);
        Keys[Equal - Line] = 0;
        DWORD ValueLength = GetPrivateProfileStringW(Name, Keys, L"(none)", Value, SIZE, File);
        Put(Keys, (int)wcslen(Keys));
        printf("=");
        Put(Value, (int)ValueLength);
        printf("\n");
      }
    }
  }
  fflush(stdout);
  return 0;
}
