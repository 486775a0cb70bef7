/* Reads and writes code pages as the system's own conversion functions do, for a test that runs
   it under Wine. Arguments: the output file, then the code pages. Prints, per page:
     N CP                      the page is not installed (nothing more for it)
     P CP MAXCHARSIZE DEFAULT LEADS   DEFAULT: the page's default character (hex bytes);
                               LEADS: its lead-byte ranges as hex pairs ("-" for none)
     R BYTES UNITS V           every byte, and for a page of several bytes every pair whose
                               first byte is 80 hex or more, read with flags 0 (UNITS hex, "-"
                               when nothing comes); V is "v", or "i" when MB_ERR_INVALID_CHARS
                               refuses the bytes
     W UNITS BYTES0 U0 BYTESN UN   UTF-16 units written with flags 0 and with WC_NO_BEST_FIT_CHARS
                               (BYTES hex, "-" when nothing comes), U the used-default flag (0, 1,
                               or "x" where the page takes no such flag); each unit 0001..FFFF
                               and a few sequences with surrogates, left out where both ways
                               give the default character with the flag set
   Everything is hex, lower case. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static FILE* Out;

static void Hex(const unsigned char* P, int N) {
  static const char Digits[] = "0123456789abcdef";
  if (N <= 0) {
    fputc('-', Out);
    return;
  }
  for (int I = 0; I < N; ++I) {
    fputc(Digits[P[I] >> 4], Out);
    fputc(Digits[P[I] & 15], Out);
  }
}

static void Units(const WCHAR* P, int N) {
  if (N <= 0) {
    fputc('-', Out);
    return;
  }
  for (int I = 0; I < N; ++I) fprintf(Out, "%04x", (unsigned)P[I]);
}

static void Read(UINT Cp, const unsigned char* Bytes, int N) {
  WCHAR Buf[16];
  const int Got = MultiByteToWideChar(Cp, 0, (const char*)Bytes, N, Buf, 16);
  WCHAR Strict[16];
  const int Valid = MultiByteToWideChar(Cp, MB_ERR_INVALID_CHARS, (const char*)Bytes, N, Strict, 16);
  fputs("R ", Out);
  Hex(Bytes, N);
  fputc(' ', Out);
  Units(Buf, Got);
  fputs(Valid > 0 ? " v\n" : " i\n", Out);
}

/* Writes Text in both ways; Always: print even a line of default characters. */
static void Write(UINT Cp, const WCHAR* Text, int N, const unsigned char* Default, int DefaultSize, int Always) {
  const int NoFlag = Cp == CP_UTF8 || Cp == CP_UTF7 || Cp == 50220 || Cp == 50221 || Cp == 50222 ||
                     Cp == 50225 || Cp == 50227 || Cp == 50229 || Cp == 52936 || Cp == 54936 ||
                     (Cp >= 57002 && Cp <= 57011) || Cp == 42;
  unsigned char B0[64], BN[64];
  BOOL U0 = FALSE, UN = FALSE;
  const int N0 = WideCharToMultiByte(Cp, 0, Text, N, (char*)B0, sizeof B0, NULL, NoFlag ? NULL : &U0);
  const int NN = WideCharToMultiByte(Cp, NoFlag ? 0 : WC_NO_BEST_FIT_CHARS, Text, N, (char*)BN, sizeof BN, NULL,
                                     NoFlag ? NULL : &UN);
  if (!Always && !NoFlag && U0 && UN && N0 == DefaultSize && NN == DefaultSize && !memcmp(B0, Default, DefaultSize) &&
      !memcmp(BN, Default, DefaultSize))
    return;
  fputs("W ", Out);
  Units(Text, N);
  fputc(' ', Out);
  Hex(B0, N0);
  fputs(NoFlag ? " x " : U0 ? " 1 " : " 0 ", Out);
  Hex(BN, NN);
  fputs(NoFlag ? " x\n" : UN ? " 1\n" : " 0\n", Out);
}

static void Page(UINT Cp) {
  CPINFOEXW Info;
  if (!IsValidCodePage(Cp) || !GetCPInfoExW(Cp, 0, &Info)) {
    fprintf(Out, "N %u\n", Cp);
    return;
  }
  unsigned char Default[MAX_DEFAULTCHAR];
  int DefaultSize = 0;
  while (DefaultSize < MAX_DEFAULTCHAR && Info.DefaultChar[DefaultSize]) {
    Default[DefaultSize] = Info.DefaultChar[DefaultSize];
    ++DefaultSize;
  }
  fprintf(Out, "P %u %u ", Cp, Info.MaxCharSize);
  Hex(Default, DefaultSize);
  fputc(' ', Out);
  if (!Info.LeadByte[0]) fputc('-', Out);
  for (int I = 0; I < MAX_LEADBYTES && Info.LeadByte[I]; I += 2) fprintf(Out, "%02x%02x", Info.LeadByte[I], Info.LeadByte[I + 1]);
  fputc('\n', Out);

  unsigned char Bytes[2];
  for (int B = 0; B < 256; ++B) {
    Bytes[0] = (unsigned char)B;
    Read(Cp, Bytes, 1);
  }
  if (Info.MaxCharSize > 1)
    for (int Lead = 0x80; Lead < 0x100; ++Lead)
      for (int Trail = 0; Trail < 0x100; ++Trail) {
        Bytes[0] = (unsigned char)Lead;
        Bytes[1] = (unsigned char)Trail;
        Read(Cp, Bytes, 2);
      }

  WCHAR Text[4];
  for (unsigned U = 1; U < 0x10000; ++U) {
    Text[0] = (WCHAR)U;
    Write(Cp, Text, 1, Default, DefaultSize, 0);
  }
  /* a surrogate pair, unpaired surrogates, each beside a letter */
  static const WCHAR Sequences[][3] = {{0xD83D, 0xDE00, 0}, {0xD840, 0xDC0B, 0}, {0xD800, 0x0041, 0}, {0x0041, 0xDC00, 0},
                                       {0xDBFF, 0xDFFF, 0}, {0xDC00, 0xD800, 0}};
  for (size_t I = 0; I < sizeof Sequences / sizeof Sequences[0]; ++I) Write(Cp, Sequences[I], 2, Default, DefaultSize, 1);
}

int wmain(int argc, WCHAR** argv) {
  if (argc < 2) return 2;
  Out = _wfopen(argv[1], L"wb");
  if (!Out) return 3;
  for (int I = 2; I < argc; ++I) Page((UINT)wcstoul(argv[I], NULL, 10));
  return fclose(Out) == 0 ? 0 : 4;
}
