/* The Windows side of the dialog layout peer: creates each dialog named on the command line from
 * the program's own resources, or from those of the module given with -m (every dialog of it
 * with -a), as the dialog manager lays it out, and prints the base units of its font and, for
 * every control in template order, the template's rectangle in dialog units and the control's
 * window rectangle in pixels relative to the dialog's client area:
 *   dialog NAME
 *   base BX BY
 *   control ID X Y CX CY  LEFT TOP WIDTH HEIGHT [ink FIRST LAST LENGTH ENABLED TOP BOTTOM] style S E
 *   absent ID X Y CX CY   (an item of which the dialog has no child window)
 * (the ink: the first and last pixel column a static text control draws its text in, the length
 * of its text, whether it is enabled, and the first and last pixel row of its text)
 * A dialog of several languages is taken in the one the converter's reader takes: neutral, else
 * English (United States), else English, else the first. With -p FOLDER each dialog's client area
 * as its controls draw it goes to FOLDER\NAME.bmp, for a reader to set beside the editor's.
 * Built with MinGW-w64 and run under Wine by scripts/dialog-peer.sh.
 * Usage: dialog_rects.exe [-m MODULE] [-p FOLDER] (-a | DIALOG...) */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static INT_PTR CALLBACK Proc(HWND Dialog, UINT Message, WPARAM W, LPARAM L) {
  (void)Dialog, (void)W, (void)L;
  /* No control takes the focus: it would be drawn focused (an edit with its text selected). */
  (void)Message;
  return FALSE;
}

/* A string or ordinal field of a template: skipped. */
static const WORD* SkipSzOrOrd(const WORD* P) {
  if (*P == 0) return P + 1;
  if (*P == 0xFFFF) return P + 2;
  while (*P) ++P;
  return P + 1;
}

static const WORD* Align4(const WORD* P, const BYTE* Base) {
  size_t Offset = (size_t)((const BYTE*)P - Base);
  return (const WORD*)(Base + ((Offset + 3) & ~(size_t)3));
}

/* A window class the system does not have stands in as a plain window, so that the dialog is
 * still made; global, so that a dialog of another module finds it too. */
static void StandIn(const wchar_t* Name) {
  WNDCLASSW C;
  if (GetClassInfoW(NULL, Name, &C)) return;
  ZeroMemory(&C, sizeof C);
  C.style = CS_GLOBALCLASS;
  C.lpfnWndProc = DefWindowProcW;
  C.hInstance = GetModuleHandleW(NULL);
  C.lpszClassName = Name;
  RegisterClassW(&C);
}

typedef struct {
  int Id, X, Y, CX, CY;
  DWORD Style, ExStyle;
} TItem;

/* The items of a DIALOG or DIALOGEX template in template order; the count is returned. A class
 * given by name that no one registered (one the program registers itself) stands in. */
static int ReadItems(const BYTE* Data, TItem* Items, int Max) {
  const WORD* P = (const WORD*)Data;
  int Extended = P[0] == 1 && P[1] == 0xFFFF, Count, I;
  DWORD Style;
  if (Extended) {
    Style = *(const DWORD*)(Data + 12);
    Count = *(const WORD*)(Data + 16);
    P = (const WORD*)(Data + 26);
  } else {
    Style = *(const DWORD*)Data;
    Count = *(const WORD*)(Data + 8);
    P = (const WORD*)(Data + 18);
  }
  P = SkipSzOrOrd(P); /* menu */
  P = SkipSzOrOrd(P); /* class */
  P = SkipSzOrOrd(P); /* title */
  if (Style & DS_SETFONT) {
    P += Extended ? 3 : 1; /* point size (and weight, italic, charset) */
    P = SkipSzOrOrd(P);
  }
  for (I = 0; I < Count && I < Max; ++I) {
    const BYTE* Item;
    P = Align4(P, Data);
    Item = (const BYTE*)P;
    if (Extended) {
      Items[I].X = *(const short*)(Item + 12), Items[I].Y = *(const short*)(Item + 14);
      Items[I].CX = *(const short*)(Item + 16), Items[I].CY = *(const short*)(Item + 18);
      Items[I].Id = *(const int*)(Item + 20);
      Items[I].ExStyle = *(const DWORD*)(Item + 4), Items[I].Style = *(const DWORD*)(Item + 8);
      P = (const WORD*)(Item + 24);
    } else {
      Items[I].X = *(const short*)(Item + 8), Items[I].Y = *(const short*)(Item + 10);
      Items[I].CX = *(const short*)(Item + 12), Items[I].CY = *(const short*)(Item + 14);
      Items[I].Id = *(const short*)(Item + 16);
      Items[I].Style = *(const DWORD*)Item, Items[I].ExStyle = *(const DWORD*)(Item + 4);
      P = (const WORD*)(Item + 18);
    }
    if (*P != 0 && *P != 0xFFFF) StandIn((const wchar_t*)P);
    P = SkipSzOrOrd(P); /* class */
    P = SkipSzOrOrd(P); /* title */
    P = (const WORD*)((const BYTE*)(P + 1) + *P); /* creation data */
  }
  return I;
}

/* A colour the frames and backgrounds of buttons and edits are drawn in. */
static int IsFrame(const DWORD* Frame, DWORD Pixel) {
  int F;
  for (F = 0; F < 8; ++F)
    if (Frame[F] == Pixel) return 1;
  return 0;
}

/* The screen position of a window's client area's top-left corner as the screen shows it (a
 * mirrored window's client origin is its right edge). */
static POINT PhysicalOrigin(HWND Window) {
  RECT Client;
  POINT A = {0, 0}, B;
  GetClientRect(Window, &Client);
  B.x = Client.right, B.y = 0;
  ClientToScreen(Window, &A);
  ClientToScreen(Window, &B);
  if (B.x < A.x) A.x = B.x;
  return A;
}

/* Where a control draws its text: the first and last pixel column and row (relative to the
 * control's window) that its own painting, asked for with WM_PRINTCLIENT into a bitmap filled with
 * the dialog's face colour, leaves in another colour (a static text), or in a colour that no frame
 * or background takes (a button, check box, radio button, group box or edit); 0 for any other
 * control or one that draws nothing. */
static int InkBox(HWND Child, int* First, int* Last, int* Top, int* Bottom) {
  wchar_t Class[32];
  LONG Style = GetWindowLongW(Child, GWL_STYLE), Type = Style & SS_TYPEMASK;
  int Text = 0; /* the ink is the text's colour, not any but the face's */
  RECT Client;
  BITMAPINFO Info;
  void* Bits;
  HDC Dc;
  HBITMAP Bitmap, Old;
  HBRUSH Face;
  POINT Origin = {0, 0};
  RECT Window;
  int X, Y, Found = 0;
  if (!GetClassNameW(Child, Class, 32)) return 0;
  if (lstrcmpiW(Class, L"Button") == 0) {
    Type = Style & BS_TYPEMASK;
    if (Type == BS_OWNERDRAW || Type == BS_USERBUTTON || (Style & (BS_ICON | BS_BITMAP))) return 0;
    Text = 1;
  } else if (lstrcmpiW(Class, L"Edit") == 0) {
    Text = 1;
  } else if (lstrcmpiW(Class, L"Static") != 0 || (Type != SS_LEFT && Type != SS_CENTER && Type != SS_RIGHT &&
                                                   Type != SS_LEFTNOWORDWRAP && Type != SS_SIMPLE)) {
    return 0;
  }
  if (GetWindowTextLengthW(Child) == 0) return 0;
  GetClientRect(Child, &Client);
  if (Client.right <= 0 || Client.bottom <= 0) return 0;
  ZeroMemory(&Info, sizeof Info);
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Client.right;
  Info.bmiHeader.biHeight = -Client.bottom;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Dc = CreateCompatibleDC(NULL);
  Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, NULL, 0);
  if (!Bitmap) {
    DeleteDC(Dc);
    return 0;
  }
  Old = SelectObject(Dc, Bitmap);
  Face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(Dc, &Client, Face);
  SendMessageW(Child, WM_PRINTCLIENT, (WPARAM)Dc, PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  {
    const DWORD* Pixels = (const DWORD*)Bits;
    const COLORREF C = GetSysColor(COLOR_BTNFACE);
    const DWORD Background = (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C);
    static const int Frames[] = {COLOR_BTNFACE,    COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW,
                                 COLOR_3DLIGHT,    COLOR_WINDOW,    COLOR_WINDOWFRAME,  COLOR_SCROLLBAR};
    DWORD Frame[8];
    int F;
    for (F = 0; F < 8; ++F) {
      const COLORREF G = GetSysColor(Frames[F]);
      Frame[F] = (GetRValue(G) << 16) | (GetGValue(G) << 8) | GetBValue(G);
    }
#define IS_INK(P) (Text ? !IsFrame(Frame, (P) & 0xFFFFFF) : ((P) & 0xFFFFFF) != Background)
    for (X = 0; X < Client.right; ++X)
      for (Y = 0; Y < Client.bottom; ++Y)
        if (IS_INK(Pixels[Y * Client.right + X])) {
          if (!Found) *First = X;
          *Last = X;
          Found = 1;
          break;
        }
    for (Y = 0; Found && Y < Client.bottom; ++Y)
      for (X = 0; X < Client.right; ++X)
        if (IS_INK(Pixels[Y * Client.right + X])) {
          if (*Top < 0) *Top = Y;
          *Bottom = Y;
          break;
        }
  }
  SelectObject(Dc, Old);
  DeleteObject(Bitmap);
  DeleteDC(Dc);
  /* Columns and rows of the window: the client area starts inside the control's edges. A
   * mirrored control drew into the bitmap unmirrored: its columns are turned round, as the
   * screen shows them. */
  if (GetWindowLongW(Child, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) {
    int Turned = Client.right - 1 - *First;
    *First = Client.right - 1 - *Last;
    *Last = Turned;
  }
  GetWindowRect(Child, &Window);
  Origin = PhysicalOrigin(Child);
  *First += Origin.x - Window.left;
  *Last += Origin.x - Window.left;
  *Top += Origin.y - Window.top;
  *Bottom += Origin.y - Window.top;
  return Found;
}

/* The dialog's client area as the dialog and its controls draw themselves on the screen, written
 * as a 24-bit bitmap file. */
static void SavePicture(HWND Window, const char* Folder, const char* Name) {
  RECT Client;
  BITMAPINFO Info;
  void* Bits;
  HDC Dc, Screen;
  HBITMAP Bitmap, Old;
  char Path[MAX_PATH];
  FILE* Out;
  int Row, Stride;
  GetClientRect(Window, &Client);
  if (Client.right <= 0 || Client.bottom <= 0) return;
  ZeroMemory(&Info, sizeof Info);
  Info.bmiHeader.biSize = sizeof Info.bmiHeader;
  Info.bmiHeader.biWidth = Client.right;
  Info.bmiHeader.biHeight = Client.bottom;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 24;
  Dc = CreateCompatibleDC(NULL);
  Bitmap = CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, NULL, 0);
  if (!Bitmap) {
    DeleteDC(Dc);
    return;
  }
  Old = SelectObject(Dc, Bitmap);
  /* A child dialog shows in its parent. */
  if (GetWindowLongW(Window, GWL_STYLE) & WS_CHILD) ShowWindow(GetParent(Window), SW_SHOWNOACTIVATE);
  SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RedrawWindow(Window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Screen = GetDC(Window);
  /* A mirrored dialog is copied as the screen shows it, not turned round again. */
  SetLayout(Screen, 0);
  BitBlt(Dc, 0, 0, Client.right, Client.bottom, Screen, 0, 0, SRCCOPY);
  ReleaseDC(Window, Screen);
  GdiFlush();
  snprintf(Path, sizeof Path, "%s\\%s.bmp", Folder, Name);
  Out = fopen(Path, "wb");
  if (Out) {
    BITMAPFILEHEADER File;
    Stride = (Client.right * 3 + 3) & ~3;
    ZeroMemory(&File, sizeof File);
    File.bfType = 0x4D42;
    File.bfOffBits = sizeof File + sizeof Info.bmiHeader;
    File.bfSize = File.bfOffBits + Stride * Client.bottom;
    Info.bmiHeader.biSizeImage = Stride * Client.bottom;
    fwrite(&File, sizeof File, 1, Out);
    fwrite(&Info.bmiHeader, sizeof Info.bmiHeader, 1, Out);
    for (Row = 0; Row < Client.bottom; ++Row) fwrite((const BYTE*)Bits + Row * Stride, 1, Stride, Out);
    fclose(Out);
  }
  SelectObject(Dc, Old);
  DeleteObject(Bitmap);
  DeleteDC(Dc);
}

static BOOL CALLBACK AddLanguage(HMODULE Module, LPCWSTR Type, LPCWSTR Name, WORD Language, LONG_PTR Param) {
  WORD* Languages = (WORD*)Param;
  (void)Module, (void)Type, (void)Name;
  if (Languages[0] < 63) Languages[1 + Languages[0]++] = Language;
  return TRUE;
}

/* The language of Name's copy the converter reads. */
static WORD PickLanguage(HMODULE Module, LPCWSTR Name) {
  static const WORD Wanted[] = {0, 0x0409, 0x0009};
  WORD Languages[64] = {0};
  int W, L;
  EnumResourceLanguagesW(Module, (LPCWSTR)RT_DIALOG, Name, AddLanguage, (LONG_PTR)Languages);
  for (W = 0; W < 3; ++W)
    for (L = 0; L < Languages[0]; ++L)
      if (Languages[1 + L] == Wanted[W]) return Wanted[W];
  return Languages[0] ? Languages[1] : 0;
}

typedef struct {
  int Count;
  wchar_t* Names[512];
} TNames;

static BOOL CALLBACK AddName(HMODULE Module, LPCWSTR Type, LPWSTR Name, LONG_PTR Param) {
  TNames* Names = (TNames*)Param;
  (void)Module, (void)Type;
  if (Names->Count >= 512) return FALSE;
  Names->Names[Names->Count++] = IS_INTRESOURCE(Name) ? Name : _wcsdup(Name);
  return TRUE;
}

int main(int Argc, char** Argv) {
  INITCOMMONCONTROLSEX Controls = {sizeof Controls, 0xFFFF};
  WNDCLASSW Dialog;
  HWND Owner;
  HMODULE Module = GetModuleHandleW(NULL);
  TNames Names = {0};
  int A, Failed = 0;
  const char* Pictures = NULL;
  InitCommonControlsEx(&Controls);
  LoadLibraryA("riched20.dll");
  StandIn(L"SysLink");
  /* A dialog naming a window class of its own gets one that behaves as a dialog. */
  GetClassInfoW(NULL, L"#32770", &Dialog);
  Dialog.style |= CS_GLOBALCLASS;
  Dialog.hInstance = GetModuleHandleW(NULL);
  Dialog.lpszClassName = L"QuilloryDialog";
  RegisterClassW(&Dialog);
  /* A child dialog (WS_CHILD) needs a parent window. */
  Owner = CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, NULL, NULL, NULL, NULL);
  for (A = 1; A < Argc; ++A) {
    if (strcmp(Argv[A], "-m") == 0 && A + 1 < Argc) {
      Module = LoadLibraryExA(Argv[++A], NULL, LOAD_LIBRARY_AS_DATAFILE);
      if (!Module) {
        printf("module %s not loaded: error %lu\n", Argv[A], GetLastError());
        return 1;
      }
    } else if (strcmp(Argv[A], "-p") == 0 && A + 1 < Argc) {
      Pictures = Argv[++A];
    } else if (strcmp(Argv[A], "-a") == 0) {
      EnumResourceNamesW(Module, (LPCWSTR)RT_DIALOG, AddName, (LONG_PTR)&Names);
    } else if (Names.Count < 512) {
      Names.Names[Names.Count++] = MAKEINTRESOURCEW(atoi(Argv[A]));
    }
  }
  for (A = 0; A < Names.Count; ++A) {
    LPCWSTR Name = Names.Names[A];
    HRSRC Resource = FindResourceExW(Module, (LPCWSTR)RT_DIALOG, Name, PickLanguage(Module, Name));
    const BYTE* Template;
    TItem Items[256];
    int Count, I = 0;
    RECT Units = {0, 0, 4, 8};
    HWND Window, Child;
    POINT Origin = {0, 0};
    char Text[256];
    if (IS_INTRESOURCE(Name))
      snprintf(Text, sizeof Text, "%u", (unsigned)(ULONG_PTR)Name);
    else
      WideCharToMultiByte(CP_UTF8, 0, Name, -1, Text, sizeof Text, NULL, NULL);
    if (!Resource) {
      printf("dialog %s missing\n", Text);
      Failed = 1;
      continue;
    }
    Template = (const BYTE*)LockResource(LoadResource(Module, Resource));
    Count = ReadItems(Template, Items, 256);
    Window = CreateDialogIndirectParamW(Module, (LPCDLGTEMPLATEW)Template, Owner, Proc, 0);
    if (!Window) {
      printf("dialog %s not made: error %lu\n", Text, GetLastError());
      Failed = 1;
      continue;
    }
    MapDialogRect(Window, &Units);
    Origin = PhysicalOrigin(Window);
    printf("dialog %s\nbase %ld %ld\n", Text, Units.right, Units.bottom);
    {
      /* The face the dialog's font came out as, for the reader of the output. */
      HDC Dc = GetDC(Window);
      HGDIOBJ Old = SelectObject(Dc, (HFONT)SendMessageW(Window, WM_GETFONT, 0, 0));
      wchar_t Face[64] = L"";
      char Utf8[256];
      TEXTMETRICW Metrics;
      GetTextFaceW(Dc, 64, Face);
      GetTextMetricsW(Dc, &Metrics);
      WideCharToMultiByte(CP_UTF8, 0, Face, -1, Utf8, sizeof Utf8, NULL, NULL);
      printf("face %s %ld\n", Utf8, Metrics.tmHeight);
      SelectObject(Dc, Old);
      ReleaseDC(Window, Dc);
    }
    {
      /* Each item's window: the first child of its id not taken yet, in the order the children
       * stand (the order they were made in); an item the dialog manager made no child window of
       * (a popup window, a control that refused to be made) is told apart. */
      HWND Children[512];
      int Taken[512] = {0}, Made = 0, C;
      for (Child = GetWindow(Window, GW_CHILD); Child && Made < 512; Child = GetWindow(Child, GW_HWNDNEXT))
        Children[Made++] = Child;
      for (I = 0; I < Count; ++I) {
        RECT R;
        int First = 0, Last = 0, Top = -1, Bottom = -1;
        for (C = 0; C < Made && (Taken[C] || (WORD)GetDlgCtrlID(Children[C]) != (WORD)Items[I].Id); ++C) {
        }
        if (C == Made) {
          printf("absent %d %d %d %d %d\n", Items[I].Id, Items[I].X, Items[I].Y, Items[I].CX, Items[I].CY);
          continue;
        }
        Taken[C] = 1;
        Child = Children[C];
        GetWindowRect(Child, &R);
        printf("control %d %d %d %d %d  %ld %ld %ld %ld", Items[I].Id, Items[I].X, Items[I].Y, Items[I].CX,
               Items[I].CY, R.left - Origin.x, R.top - Origin.y, R.right - R.left, R.bottom - R.top);
        if (InkBox(Child, &First, &Last, &Top, &Bottom))
          printf("  ink %d %d %d %d %d %d", First, Last, GetWindowTextLengthW(Child), IsWindowEnabled(Child) ? 1 : 0,
                 Top, Bottom);
        printf("  style %lx %lx\n", (unsigned long)Items[I].Style, (unsigned long)Items[I].ExStyle);
      }
    }
    if (Pictures) SavePicture(Window, Pictures, Text);
    DestroyWindow(Window);
  }
  return Failed;
}
