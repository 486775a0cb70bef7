/* Prints what the Windows loader and user32 read of each module named on the command line:
   "== N" (the argument's number, from 1), whether LoadLibraryExW maps it as data and as an image
   resource (and, for an argument that starts with "+", whether a plain LoadLibraryW loads it),
   every resource EnumResourceTypesW/NamesW/LanguagesW list as "res type name language", and then
   per resource, what the API gives of it:
     string <block> <lang> <id> text=...        FindResourceExW, and LoadStringW for the neutral language
     menu <name> <lang> <path> ...              LoadMenuIndirectW + GetMenuItemInfoW, popups recursed
     accel <name> <index> ...                   LoadAcceleratorsW + CopyAcceleratorTableW
     message <name> <lang> <id> text=...        FormatMessageW from the module
     version ...                                GetFileVersionInfoW + VerQueryValueW
     dialog / control <name> <lang> ...         the template's fields (no display: the bytes)
   A text is the last field of its line.
   Types and names are decimal ordinals or 'text'. Texts are printed as printable ASCII; a
   backslash and every other UTF-16 unit as \uXXXX. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

/* The module of the current argument. wmain sets it before the enumeration starts, and the
   functions that read resources rely on it. */
static HMODULE Module;
/* 1 when the argument starts with "+", otherwise 0. wmain also adds it to the argument to step
   over that sign. */
static int Plain;

static void Put(const WCHAR* Text, int Length) {
  for (int I = 0; I < Length; ++I) {
    const unsigned C = Text[I];
    if (C < 32 || C > 126 || C == '\\') printf("\\u%04X", C);
    else putchar((int)C);
  }
}

/* An identifier is either a small number stored in the pointer itself or a real string pointer,
   and only the latter may be read. The quotes keep the text '12' apart from the ordinal 12. */
static void PutId(LPCWSTR Id) {
  if (IS_INTRESOURCE(Id)) {
    printf("%u", (unsigned)(ULONG_PTR)Id);
  } else {
    putchar('\'');
    Put(Id, (int)wcslen(Id));
    putchar('\'');
  }
}

/* Returns NULL and leaves Size alone when the resource is not found. Otherwise the pointer leads
   into the mapped module: it is not freed, and it is valid until wmain calls FreeLibrary. */
static const BYTE* Data(LPCWSTR Type, LPCWSTR Name, WORD Lang, DWORD* Size) {
  HRSRC Found = FindResourceExW(Module, Type, Name, Lang);
  if (!Found) return NULL;
  *Size = SizeofResource(Module, Found);
  return (const BYTE*)LockResource(LoadResource(Module, Found));
}

/* A string block holds 16 counted texts without terminators. Block 7 covers the identifiers (7 -
   1) * 16 = 96 to 111. */
static void Strings(LPCWSTR Name, WORD Lang) {
  DWORD Size = 0;
  const WCHAR* At = (const WCHAR*)Data(RT_STRING, Name, Lang, &Size);
  /* The size is in bytes and At moves in 2-byte units, hence the division. */
  const WCHAR* End = At ? At + Size / 2 : NULL;
  const UINT Block = (UINT)(ULONG_PTR)Name;
  for (UINT I = 0; At && I < 16 && At < End; ++I) {
    const UINT Length = *At++;
    const UINT Id = (Block - 1) * 16 + I;
    /* A length of zero marks an unused identifier. It prints nothing but still counts in I, so the
       identifiers after it stay right. */
    if (Length) {
      printf("string %u %u %u text=", Block, Lang, Id);
      Put(At, (int)Length);
      printf("\n");
      /* LoadStringW takes no language, so its answer is compared for the neutral entry only. */
      if (Lang == 0 && IS_INTRESOURCE(Name)) {
        const WCHAR* Read = NULL;
        /* With a buffer size of 0, LoadStringW stores a pointer to the resource's own text in Read
           and returns its length. That text is not terminated, so it is compared by length, and
           only after the lengths have matched. */
        const int Got = LoadStringW(Module, Id, (LPWSTR)&Read, 0);
        if (Got != (int)Length || wmemcmp(Read, At, Length) != 0) printf("string %u %u %u LoadStringW differs\n", Block, Lang, Id);
      }
    }
    At += Length;
  }
}

/* Path holds the positions from the top menu down: "2.0" is the first item in the popup of the
   third top-level item. A failed count of -1 runs no loop. */
static void MenuItems(HMENU Menu, LPCWSTR Name, WORD Lang, const char* Path) {
  const int Count = GetMenuItemCount(Menu);
  for (int I = 0; I < Count; ++I) {
    /* Shared by all levels of the recursion, which keeps 128 KB per level off the stack. The text
       must therefore be printed before the call for the popup overwrites it. */
    static WCHAR Text[65536];
    MENUITEMINFOW Info = {sizeof Info};
    Info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    Info.dwTypeData = Text;
    /* Holds the room in the buffer on the way in and the length of the text on the way out, so it
       is set anew for each item. */
    Info.cch = 65535;
    Text[0] = 0;
    char Here[256];
    snprintf(Here, sizeof Here, "%s%s%d", Path, *Path ? "." : "", I);
    printf("menu ");
    PutId(Name);
    if (!GetMenuItemInfoW(Menu, I, TRUE, &Info)) {
      printf(" %u %s error %lu\n", Lang, Here, GetLastError());
      continue;
    }
    printf(" %u %s type=0x%x state=0x%x", Lang, Here, Info.fType, Info.fState);
    if (Info.hSubMenu) printf(" popup help=%lu", GetMenuContextHelpId(Info.hSubMenu));
    else printf(" id=%u", Info.wID);
    printf(" text=");
    Put(Text, (int)Info.cch);
    printf("\n");
    if (Info.hSubMenu) MenuItems(Info.hSubMenu, Name, Lang, Here);
  }
}

static void Menu(LPCWSTR Name, WORD Lang) {
  DWORD Size = 0;
  const BYTE* Template = Data(RT_MENU, Name, Lang, &Size);
  /* Built from the template because LoadMenuW has no language parameter, and each language is to
     be printed. */
  HMENU Menu = Template ? LoadMenuIndirectW(Template) : NULL;
  if (!Menu) {
    printf("menu ");
    PutId(Name);
    printf(" %u error %lu\n", Lang, GetLastError());
    return;
  }
  MenuItems(Menu, Name, Lang, "");
  /* Destroys the popups along with the menu, so MenuItems frees none of them. */
  DestroyMenu(Menu);
}

static void Accelerators(LPCWSTR Name) {
  HACCEL Table = LoadAcceleratorsW(Module, Name);
  ACCEL Items[4096];
  /* At most 4096 entries are copied; the rest of a longer table is not printed. */
  const int Count = Table ? CopyAcceleratorTableW(Table, Items, 4096) : 0;
  if (!Table) {
    printf("accel ");
    PutId(Name);
    printf(" error %lu\n", GetLastError());
  }
  for (int I = 0; I < Count; ++I) {
    printf("accel ");
    PutId(Name);
    printf(" %d flags=0x%x key=%u id=%u\n", I, Items[I].fVirt, Items[I].key, Items[I].cmd);
  }
  if (Table) DestroyAcceleratorTable(Table);
}

/* The table starts with a DWORD count of blocks, followed by 12 bytes for each block: first
   identifier, last identifier and an offset. The offset is not used here, since FormatMessageW
   finds the text. */
static void Messages(LPCWSTR Name, WORD Lang) {
  DWORD Size = 0;
  const BYTE* Table = Data(RT_MESSAGETABLE, Name, Lang, &Size);
  if (!Table || Size < 4) return;
  const DWORD Blocks = *(const DWORD*)Table;
  /* The entry must lie wholly inside the resource. Block 1 starts at byte 16 and needs a size of
     at least 28. */
  for (DWORD B = 0; B < Blocks && 4 + (B + 1) * 12 <= Size; ++B) {
    const DWORD* Block = (const DWORD*)(Table + 4 + B * 12);
    /* At most 65536 identifiers are tried per block, so that a damaged range cannot keep the loop
       going for billions of steps. */
    for (DWORD Id = Block[0]; Id <= Block[1] && Id - Block[0] < 65536; ++Id) {
      WCHAR* Text = NULL;
      printf("message ");
      PutId(Name);
      /* Inserts such as %1 stay as written, because no arguments are passed. The function
         allocates the buffer itself, and it is released with LocalFree below. */
      const DWORD Length = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                          Module, Id, Lang, (LPWSTR)&Text, 0, NULL);
      if (Length || GetLastError() == 0) {
        printf(" %u %lu text=", Lang, Id);
        Put(Text, (int)Length);
        printf("\n");
      } else {
        printf(" %u %lu error %lu\n", Lang, Id, GetLastError());
      }
      LocalFree(Text);
      /* The next increment would wrap to 0, which still passes the loop's test against Block[1]. */
      if (Id == 0xFFFFFFFF) break;
    }
  }
}

/* A version block: length, value length, type, key, then value and children at 4-byte bounds. */
static const BYTE* VersionKey(const BYTE* Block, const WCHAR** Key) {
  *Key = (const WCHAR*)(Block + 6);
  /* The header takes 6 bytes and the key is counted with its terminator. "VS_VERSION_INFO" has 15
     characters: 6 + 32 = 38, rounded up to 40. */
  return Block + ((6 + (wcslen(*Key) + 1) * 2 + 3) & ~(size_t)3);
}

/* Works from the file's path, not from Module. The pointers VerQueryValueW returns lead into Info,
   so Info is freed last. */
static void Version(const WCHAR* File) {
  DWORD Handle = 0;
  const DWORD Size = GetFileVersionInfoSizeW(File, &Handle);
  if (!Size) {
    printf("version none %lu\n", GetLastError());
    return;
  }
  BYTE* Info = (BYTE*)malloc(Size);
  if (!GetFileVersionInfoW(File, 0, Size, Info)) {
    printf("version error %lu\n", GetLastError());
    free(Info);
    return;
  }
  VS_FIXEDFILEINFO* Fixed = NULL;
  UINT Length = 0;
  if (VerQueryValueW(Info, L"\\", (void**)&Fixed, &Length) && Length >= sizeof *Fixed)
    printf("version fixed file=%lx.%lx product=%lx.%lx mask=%lx flags=%lx os=%lx type=%lx sub=%lx\n", Fixed->dwFileVersionMS,
           Fixed->dwFileVersionLS, Fixed->dwProductVersionMS, Fixed->dwProductVersionLS, Fixed->dwFileFlagsMask,
           Fixed->dwFileFlags, Fixed->dwFileOS, Fixed->dwFileType, Fixed->dwFileSubtype);
  WORD* Pairs = NULL;
  if (VerQueryValueW(Info, L"\\VarFileInfo\\Translation", (void**)&Pairs, &Length)) {
    printf("version var Translation=");
    for (UINT I = 0; I + 1 < Length / 2; I += 2) printf("%s0x%04x,0x%04x", I ? "," : "", Pairs[I], Pairs[I + 1]);
    printf("\n");
  }
  /* The string tables and their keys are walked in the bytes; each value is VerQueryValueW's. */
  const WCHAR* Key;
  const BYTE* End = Info + *(const WORD*)Info;
  /* The children follow the root's value, whose length is the WORD at offset 2. A child of length
     0 ends the walk, as the step would otherwise be 0 and the loop would never move on. */
  for (const BYTE* Child = VersionKey(Info, &Key) + *(const WORD*)(Info + 2); Child + 6 < End && *(const WORD*)Child;
       Child += (*(const WORD*)Child + 3) & ~3) {
    const WCHAR* Name;
    const BYTE* ChildEnd = Child + *(const WORD*)Child;
    /* VarFileInfo is passed over here; its translations were printed above. */
    if (wcscmp((const WCHAR*)(Child + 6), L"StringFileInfo") != 0) continue;
    for (const BYTE* Table = VersionKey(Child, &Name); Table + 6 < ChildEnd && *(const WORD*)Table;
         Table += (*(const WORD*)Table + 3) & ~3) {
      const WCHAR* TableKey;
      const BYTE* TableEnd = Table + *(const WORD*)Table;
      for (const BYTE* Value = VersionKey(Table, &TableKey); Value + 6 < TableEnd && *(const WORD*)Value;
           Value += (*(const WORD*)Value + 3) & ~3) {
        const WCHAR* ValueKey;
        VersionKey(Value, &ValueKey);
        WCHAR Path[1024];
        /* Gives a path such as \StringFileInfo\040904B0\ProductName, with both keys taken from the
           bytes. */
        swprintf(Path, 1024, L"\\StringFileInfo\\%ls\\%ls", TableKey, ValueKey);
        WCHAR* Text = NULL;
        printf("version table ");
        Put(TableKey, (int)wcslen(TableKey));
        printf(" ");
        Put(ValueKey, (int)wcslen(ValueKey));
        if (VerQueryValueW(Info, Path, (void**)&Text, &Length)) {
          printf(" text=");
          /* For a string value Length counts characters including the terminator, so the text is
             measured up to the terminator. */
          Put(Text, (int)wcsnlen(Text, Length));
          printf("\n");
        } else {
          printf(" error\n");
        }
      }
    }
  }
  free(Info);
}

/* A template's ordinal-or-text field: 0xFFFF and an ordinal, or a terminated text. */
static const WORD* Field(const WORD* At, const char* Label) {
  printf(" %s=", Label);
  /* The words 0xFFFF 0x0080 print as #128 and take two words. An absent field is a single 0 word,
     which prints as an empty text and takes one. */
  if (*At == 0xFFFF) {
    printf("#%u", At[1]);
    return At + 2;
  }
  const int Length = (int)wcslen((const WCHAR*)At);
  Put((const WCHAR*)At, Length);
  return At + Length + 1;
}

/* -1 until the first dialog has been tried, then 1 or 0 for whether a window could be made. The
   attempt and its note thus happen once per run. */
static int Display = -1;

/* FALSE leaves each message to the default dialog handling. */
static INT_PTR CALLBACK Quiet(HWND Window, UINT Message, WPARAM W, LPARAM L) { return FALSE; }

static void Dialog(LPCWSTR Name, WORD Lang) {
  DWORD Size = 0;
  const WORD* At = (const WORD*)Data(RT_DIALOG, Name, Lang, &Size);
  if (!At) return;
  if (Display < 0) {
    HWND Window = CreateDialogIndirectParamW(Module, (LPCDLGTEMPLATEW)At, NULL, Quiet, 0);
    Display = Window != NULL;
    if (Window) DestroyWindow(Window);
    else printf("note CreateDialogIndirectParamW made no window (%lu): dialogs are read from their templates\n", GetLastError());
  }
  /* An extended template starts with the words 1 and 0xFFFF, where a plain one has the two halves
     of its style. */
  const int Ex = At[0] == 1 && At[1] == 0xFFFF;
  DWORD Style, ExStyle, Help = 0;
  int Count;
  /* Signed, so that a position stored as 0xFFFF prints as -1. */
  short X, Y, Cx, Cy;
  if (Ex) {
    /* The extended header is 13 words long and has the extended style before the style. The plain
       one is 9 words long, has them the other way round and carries no help identifier. */
    Help = *(const DWORD*)(At + 2);
    ExStyle = *(const DWORD*)(At + 4);
    Style = *(const DWORD*)(At + 6);
    Count = At[8];
    X = At[9], Y = At[10], Cx = At[11], Cy = At[12];
    At += 13;
  } else {
    Style = *(const DWORD*)At;
    ExStyle = *(const DWORD*)(At + 2);
    Count = At[4];
    X = At[5], Y = At[6], Cx = At[7], Cy = At[8];
    At += 9;
  }
  printf("dialog ");
  PutId(Name);
  printf(" %u ex=%d help=%lu style=0x%lx exstyle=0x%lx count=%d rect=%d,%d,%d,%d", Lang, Ex, Help, Style, ExStyle, Count, X,
         Y, Cx, Cy);
  At = Field(At, "menu");
  At = Field(At, "class");
  /* Kept for later, because the text has to be the last field of the line while the font follows
     it in the template. */
  const WCHAR* Caption = (const WCHAR*)At;
  At += wcslen(Caption) + 1;
  if (Style & (DS_SETFONT | DS_SHELLFONT)) {
    printf(" font=%u", *At++);
    if (Ex) {
      /* An extended template adds the weight as a word, then italic and character set as one byte
         each, two words together. */
      printf(",%u,%u,%u", At[0], ((const BYTE*)At)[2], ((const BYTE*)At)[3]);
      At += 2;
    }
    printf(" face=");
    const int Face = (int)wcslen((const WCHAR*)At);
    Put((const WCHAR*)At, Face);
    At += Face + 1;
  }
  printf(" text=");
  Put(Caption, (int)wcslen(Caption));
  printf("\n");
  for (int I = 0; I < Count; ++I) {
    /* Each control starts at a 4-byte boundary, so an address ending in 0x1E moves on to 0x20.
       This must come before any field of the control is read. */
    At = (const WORD*)(((ULONG_PTR)At + 3) & ~(ULONG_PTR)3);
    DWORD Id;
    printf("control ");
    PutId(Name);
    if (Ex) {
      Help = *(const DWORD*)At;
      ExStyle = *(const DWORD*)(At + 2);
      Style = *(const DWORD*)(At + 4);
      X = At[6], Y = At[7], Cx = At[8], Cy = At[9];
      /* The identifier is a DWORD here and a WORD in the plain form, so -1 prints as 4294967295
         here and as 65535 there. */
      Id = *(const DWORD*)(At + 10);
      At += 12;
    } else {
      Style = *(const DWORD*)At;
      ExStyle = *(const DWORD*)(At + 2);
      X = At[4], Y = At[5], Cx = At[6], Cy = At[7];
      Id = At[8];
      At += 9;
    }
    printf(" %u %d help=%lu id=%lu style=0x%lx exstyle=0x%lx rect=%d,%d,%d,%d", Lang, I, Help, Id, Style, ExStyle, X, Y,
           Cx, Cy);
    At = Field(At, "class");
    const WCHAR* Text = NULL;
    /* The title is an ordinal or a text. Field is not used, since a text has to wait until the
       extra count is printed. */
    if (*At == 0xFFFF) {
      printf(" ordinal=%u", At[1]);
      At += 2;
    } else {
      Text = (const WCHAR*)At;
      At += wcslen(Text) + 1;
    }
    const WORD Extra = *At++;
    printf(" extra=%u", Extra);
    if (Text) {
      printf(" text=");
      Put(Text, (int)wcslen(Text));
    }
    printf("\n");
    /* Extra counts bytes while At moves in words, hence the cast. The rounding at the top of the
       loop then finds the next control. */
    At = (const WORD*)((const BYTE*)At + Extra);
  }
}


/* First points to the flag in OnName, which is cleared after the first language of a name. */
static BOOL CALLBACK OnLanguage(HMODULE M, LPCWSTR Type, LPCWSTR Name, WORD Lang, LONG_PTR First) {
  printf("res ");
  PutId(Type);
  printf(" ");
  PutId(Name);
  printf(" %u\n", Lang);
  /* A type named by text is listed but not examined further, as the switch needs a number. */
  if (!IS_INTRESOURCE(Type)) return TRUE;
  switch ((ULONG_PTR)Type) {
    case 4: Menu(Name, Lang); break;
    case 5: Dialog(Name, Lang); break;
    case 6: Strings(Name, Lang); break;
    case 11: Messages(Name, Lang); break;
    case 9:
      /* LoadAcceleratorsW takes no language, so further languages would only print the same table
         again. */
      if (*(int*)First) Accelerators(Name);
      break;
  }
  *(int*)First = 0;
  return TRUE;
}

static BOOL CALLBACK OnName(HMODULE M, LPCWSTR Type, LPWSTR Name, LONG_PTR Unused) {
  /* Lives on this stack frame, which is enough because EnumResourceLanguagesW makes its callbacks
     before it returns. */
  int First = 1;
  EnumResourceLanguagesW(M, Type, Name, OnLanguage, (LONG_PTR)&First);
  return TRUE;
}

static BOOL CALLBACK OnType(HMODULE M, LPWSTR Type, LONG_PTR Unused) {
  EnumResourceNamesW(M, Type, OnName, 0);
  return TRUE;
}

int wmain(int Count, WCHAR** Arguments) {
  for (int A = 1; A < Count; ++A) {
    Plain = Arguments[A][0] == L'+';
    const WCHAR* File = Arguments[A] + Plain;
    printf("== %d\n", A);
    if (Plain) {
      /* A plain load maps the file as a program module and can run its entry point, so it is done
         only on request and released before the data mapping. */
      HMODULE Loaded = LoadLibraryW(File);
      if (Loaded) printf("load plain ok\n");
      else printf("load plain error %lu\n", GetLastError());
      if (Loaded) FreeLibrary(Loaded);
    }
    /* Both flags map the file for its resources without running code from it. */
    Module = LoadLibraryExW(File, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!Module) {
      printf("load data error %lu\n", GetLastError());
      /* The failure is a line of the output, and the next argument still gets its turn. */
      continue;
    }
    printf("load data ok\n");
    /* Runs the whole dump of resources: types call OnType, names OnName and languages OnLanguage,
       which prints. */
    EnumResourceTypesW(Module, OnType, 0);
    Version(File);
    FreeLibrary(Module);
    /* Lines of finished modules are handed over now, so they are kept if a later one ends the
       process. */
    fflush(stdout);
  }
  return 0;
}
