/* Paradox tables for the tests, made and read by pxlib alone:
 *   px_table create FILE.db PASSWORD   a keyed table PRODUCTS (ID long key, NAME, NAME_DE, NOTE
 *                                      alpha) of three rows in code page 1252; "-" for no password
 *   px_table bytes FILE.db             the same table with a fifth field RAW of 4 bytes
 *   px_table memo FILE.db FILE.mb [PASSWORD]
 *                                      a table NOTES (ID long key, BODY memo) of a short and a long
 *                                      memo, the memos in the blob file FILE.mb; protected by PASSWORD
 *   px_table texts FILE.db FILE.mb TEXTS
 *                                      a table TEXTS (ID long key, BODY and BODY_DE memos) of a record
 *                                      per line of the file TEXTS (bytes in code page 1252) in BODY,
 *                                      numbered from 1; BODY_DE is null
 *   px_table dump FILE.db              the header's key count, code page and protection, then
 *                                      the rows as "a|b|c", nulls as "-", texts in UTF-8
 *   px_table alltypes FILE.db FILE.mb  a keyed table ITEMS of every field type pxlib writes, in
 *                                      three rows: values, nulls, and values of zero bytes' look
 *   px_table bcd FILE.db FILE.mb       a table PRICES keyed by a BCD field CODE (2 decimals), with NAME,
 *                                      NAME_DE, a BCD AMOUNT of 4 decimals and 18 digits, RAW bytes,
 *                                      a graphic PIC and an OLE field OBJ (in FILE.mb); its third
 *                                      record has no key (a null CODE)
 *   px_table byteskey FILE.db          a table KEYS keyed by a bytes field K of 4 bytes, with NAME and
 *                                      NAME_DE, of three rows whose keys differ in a byte past 0x7F
 *   px_table values FILE.db            the rows as pxlib reads them: BCD fields as PX_get_data_bcd
 *                                      gives them, bytes in hex, texts, nulls as "-"
 *   px_table raw FILE.db FILE.mb       every field of every row as NAME=bytes in hex ("-" for
 *                                      all zero); memos and blobs as their content in hex, read
 *                                      from the blob file here (pxlib's blob reader overruns its
 *                                      stack on blocks of small blobs)
 *   px_table primindex FILE.db FILE.px the table's primary index, made by pxlib as pxview makes it
 *   px_table index FILE.db FILE.px     the primary index read by pxlib: "key|records" a line (a
 *                                      data block each, its first key), then "records=N", the sum
 *                                      of the records it counts, and "table=N", those of the table
 *   px_table sweep FOLDER              the sweep's tables SWEEP4, SWEEP5 and SWEEP7 (.DB and .MB),
 *                                      one of each version, each of every field type that version
 *                                      has, keyed by ID, stored under a name of their own, in the
 *                                      code pages 437, 1252 and 1251; four records: values with
 *                                      texts of the code page, nulls, zeros, long memos. SWEEP4W,
 *                                      SWEEP5W and SWEEP7W: the same without the types that are
 *                                      read but not written (BCD, bytes, formatted memos, graphic, OLE).
 *                                      pxlib writes the header of 7.x only: the tool lays out those
 *                                      of 4.x and 5.x as those versions have it (the version byte 9
 *                                      or 11, the version words 0x0109 or 0x010B, a table name area
 *                                      of 79 bytes, not 261, with the field names after it)
 *   px_table rewrite FILE.db OUT.db PASSWORD
 *                                      the records of FILE.db (no blob fields) put one by one by
 *                                      pxlib into a new table OUT.db of the same fields, key, code
 *                                      page and stored name, protected by PASSWORD ("-" for none)
 *   px_table head FILE.db              "version=N name=NAME codepage=N keys=N records=N" as the
 *                                      header has them (the version byte, the stored name)
 *   px_table cells FILE.db FILE.mb     every field of every record as pxlib reads it, a line each:
 *                                      "record|NAME=value", value "-" for null, else n: a number,
 *                                      t: a text in UTF-8 (memos and formatted memos through
 *                                      iconv from the table's code page), n: numbers as their
 *                                      shortest text that reads back the same, d: a date, h: a time, s: a timestamp (ms when
 *                                      not 0), l: a logical 0 or 1, x: bytes in hex (bytes fields,
 *                                      blobs, pictures, OLE objects; blobs from the blob file by
 *                                      its block heads) */
#include <iconv.h>
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Error(pxdoc_t *p, int type, const char *msg, void *data) {
  (void)p; (void)data;
  fprintf(stderr, "pxlib %d: %s\n", type, msg);
  if (type != PX_Warning) exit(2);
}

/* Makes File a keyed table of Count fields (Decimals may be NULL: none). */
static int CreateTable(pxdoc_t *Doc, const char *File, int Count, const char *const *Names, const char *Types,
                       const int *Lengths, const int *Decimals) {
  pxfield_t *Fields = Doc->malloc(Doc, Count * sizeof(pxfield_t), "fields");
  for (int I = 0; I < Count; ++I) {
    Fields[I].px_fname = Doc->malloc(Doc, strlen(Names[I]) + 1, "name");
    strcpy(Fields[I].px_fname, Names[I]);
    Fields[I].px_ftype = Types[I];
    Fields[I].px_flen = Lengths[I];
    Fields[I].px_fdc = Decimals ? Decimals[I] : 0;
  }
  return PX_create_file(Doc, Fields, Count, File, pxfFileTypIndexDB);
}

static int Create(const char *File, const char *Password, int WithBytes) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"ID", "NAME", "NAME_DE", "NOTE", "RAW"};
  const char Types[] = {pxfLong, pxfAlpha, pxfAlpha, pxfAlpha, pxfBytes};
  const int Lengths[] = {4, 20, 20, 40, 4};
  const int Count = WithBytes ? 5 : 4;
  if (CreateTable(Doc, File, Count, Names, Types, Lengths, NULL) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "PRODUCTS");
  if (strcmp(Password, "-") != 0) PX_set_parameter(Doc, "password", Password);
  const char *Rows[][5] = {{"1", "Apple", NULL, "fruit", "\x01\x02\x03\x04"},
                           {"2", "P\xe9" "ar", NULL, NULL, NULL},
                           {"3", "Plum", "Pflaume", NULL, NULL}};
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < 3; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      if (Rows[R][I]) {
        if (Types[I] == pxfLong) PX_put_data_long(Doc, Data + Offset, 4, atoi(Rows[R][I]));
        else if (Types[I] == pxfBytes) memcpy(Data + Offset, Rows[R][I], 4);
        else PX_put_data_alpha(Doc, Data + Offset, Lengths[I], (char *)Rows[R][I]);
      }
      Offset += Lengths[I];
    }
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int Memo(const char *File, const char *BlobFile, const char *Password) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"ID", "BODY"};
  const char Types[] = {pxfLong, pxfMemoBLOb};
  const int Lengths[] = {4, 10};
  if (CreateTable(Doc, File, 2, Names, Types, Lengths, NULL) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "NOTES");
  if (Password) PX_set_parameter(Doc, "password", Password);
  if (PX_set_blob_file(Doc, BlobFile) < 0) return 1;
  char Long[600];
  memset(Long, 'm', sizeof Long);
  char *Bodies[] = {"kurz \xe4", Long};
  const int Sizes[] = {6, (int)sizeof Long};
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < 2; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    PX_put_data_long(Doc, Data, 4, R + 1);
    PX_put_data_blob(Doc, Data + 4, 10, Bodies[R], Sizes[R]);
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int Texts(const char *File, const char *BlobFile, const char *TextsFile) {
  FILE *In = fopen(TextsFile, "rb");
  if (!In) return 1;
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"ID", "BODY", "BODY_DE"};
  const char Types[] = {pxfLong, pxfMemoBLOb, pxfMemoBLOb};
  const int Lengths[] = {4, 10, 10};
  if (CreateTable(Doc, File, 3, Names, Types, Lengths, NULL) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "TEXTS");
  if (PX_set_blob_file(Doc, BlobFile) < 0) return 1;
  char *Data = malloc(PX_get_recordsize(Doc));
  char *Line = NULL;
  size_t Room = 0;
  ssize_t Size;
  for (int R = 1; (Size = getline(&Line, &Room, In)) >= 0; ++R) {
    if (Size > 0 && Line[Size - 1] == '\n') Line[--Size] = 0;
    memset(Data, 0, PX_get_recordsize(Doc));
    PX_put_data_long(Doc, Data, 4, R);
    if (Size > 0) PX_put_data_blob(Doc, Data + 4, 10, Line, (int)Size);
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Line);
  free(Data);
  fclose(In);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int Dump(const char *File) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  PX_set_targetencoding(Doc, "UTF-8");
  pxhead_t *Head = Doc->px_head;
  printf("keys=%d codepage=%d protected=%d\n", Head->px_primarykeyfields, Head->px_doscodepage,
         Head->px_encryption != 0);
  const int Count = PX_get_num_fields(Doc);
  pxfield_t *Fields = PX_get_fields(Doc);
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < PX_get_num_records(Doc); ++R) {
    if (!PX_get_record(Doc, R, Data)) return 1;
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      if (I) putchar('|');
      char *Text = NULL;
      long Long;
      short Short;
      double Double;
      switch (Fields[I].px_ftype) {
        case pxfAlpha:
          if (PX_get_data_alpha(Doc, Data + Offset, Fields[I].px_flen, &Text) > 0) {
            fputs(Text, stdout);
            Doc->free(Doc, Text);
          } else fputs("-", stdout);
          break;
        case pxfLong:
        case pxfAutoInc:
          if (PX_get_data_long(Doc, Data + Offset, Fields[I].px_flen, &Long) > 0) printf("%ld", Long);
          else fputs("-", stdout);
          break;
        case pxfShort:
          if (PX_get_data_short(Doc, Data + Offset, Fields[I].px_flen, &Short) > 0) printf("%d", Short);
          else fputs("-", stdout);
          break;
        case pxfNumber:
          if (PX_get_data_double(Doc, Data + Offset, Fields[I].px_flen, &Double) > 0) printf("%g", Double);
          else fputs("-", stdout);
          break;
        default: fputs("?", stdout);
      }
      Offset += Fields[I].px_flen;
    }
    putchar('\n');
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

/* Days from 1 January 1 (day 1), as Paradox counts dates. */
static long Days(int Y, int M, int D) {
  static const int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int Leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  const long Y1 = Y - 1;
  return Y1 * 365 + Y1 / 4 - Y1 / 100 + Y1 / 400 + Before[M - 1] + (M > 2 && Leap) + D;
}

#define ALL_FIELDS 14
static const char *AllNames[ALL_FIELDS] = {"ID", "NAME", "NAME_DE", "SHORTV", "LONGV", "NUM", "CUR",
                                           "DAT", "TIM", "TS", "LOG", "AUTO", "BODY", "DATA"};
static const char AllTypes[ALL_FIELDS] = {pxfLong, pxfAlpha, pxfAlpha, pxfShort, pxfLong, pxfNumber, pxfCurrency,
                                          pxfDate, pxfTime, pxfTimestamp, pxfLogical, pxfAutoInc, pxfMemoBLOb, pxfBLOb};
static const int AllLengths[ALL_FIELDS] = {4, 20, 20, 2, 4, 8, 8, 4, 4, 8, 1, 4, 15, 10};

static int AllTypesTable(const char *File, const char *BlobFile) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (CreateTable(Doc, File, ALL_FIELDS, AllNames, AllTypes, AllLengths, NULL) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "ITEMS");
  if (PX_set_blob_file(Doc, BlobFile) < 0) return 1;
  char *Data = malloc(PX_get_recordsize(Doc));
  char Long[600], Bytes[300];
  memset(Long, 'm', sizeof Long);
  for (int I = 0; I < (int)sizeof Bytes; ++I) Bytes[I] = (char)(I * 7);
  for (int R = 1; R <= 3; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    char *At[ALL_FIELDS];
    int Offset = 0;
    for (int I = 0; I < ALL_FIELDS; ++I) {
      At[I] = Data + Offset;
      Offset += AllLengths[I];
    }
    PX_put_data_long(Doc, At[0], 4, R);
    PX_put_data_alpha(Doc, At[1], 20, R == 1 ? "Apple" : R == 2 ? "Pear" : "Plum");
    if (R == 1) {
      /* Values of every kind, a time and a timestamp with milliseconds. */
      PX_put_data_short(Doc, At[3], 2, -5);
      PX_put_data_long(Doc, At[4], 4, 123456);
      PX_put_data_double(Doc, At[5], 8, 3.25);
      PX_put_data_double(Doc, At[6], 8, 9.99);
      PX_put_data_long(Doc, At[7], 4, Days(2024, 2, 29));
      PX_put_data_long(Doc, At[8], 4, 49530250);
      PX_put_data_double(Doc, At[9], 8, Days(1999, 12, 31) * 86400000.0 + 86399999.0);
      PX_put_data_byte(Doc, At[10], 1, 1);
      PX_put_data_long(Doc, At[11], 4, 1);
      PX_put_data_blob(Doc, At[12], 15, "kurz \xe4", 6);
      PX_put_data_blob(Doc, At[13], 10, Bytes, 40);
    } else if (R == 3) {
      /* Zero, false and midnight are values, not nulls. */
      PX_put_data_short(Doc, At[3], 2, 0);
      PX_put_data_long(Doc, At[4], 4, 0);
      PX_put_data_double(Doc, At[5], 8, 0);
      PX_put_data_double(Doc, At[6], 8, 0);
      PX_put_data_long(Doc, At[7], 4, Days(1, 1, 1));
      PX_put_data_long(Doc, At[8], 4, 0);
      PX_put_data_double(Doc, At[9], 8, Days(1, 1, 1) * 86400000.0);
      PX_put_data_byte(Doc, At[10], 1, 0);
      PX_put_data_long(Doc, At[11], 4, 3);
      PX_put_data_blob(Doc, At[12], 15, Long, (int)sizeof Long);
      PX_put_data_blob(Doc, At[13], 10, Bytes, (int)sizeof Bytes);
    }
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

/* A blob's content by the blob file's own block heads: a block of one blob (type 2: its number of
 * 4 KB blocks at bytes 1-2, its length at bytes 3-6, the blob after 9 bytes), or of up to 64 small ones (type 3: after 12 bytes, 5 bytes a
 * slot: offset in 16-byte units, length in 16-byte units rounded up, modification number, and the
 * length's remainder). NULL when the pointer leads nowhere. */
static const unsigned char *BlobAt(const unsigned char *Mb, long MbSize, const unsigned char *Field, int Length,
                                   long *Size) {
  const unsigned char *P = Field + Length - 10;
  const unsigned long Place = P[0] | P[1] << 8 | P[2] << 16 | (unsigned long)P[3] << 24;
  const unsigned long Stated = P[4] | P[5] << 8 | P[6] << 16 | (unsigned long)P[7] << 24;
  const unsigned long Block = Place & ~0xFFUL, Slot = Place & 0xFF;
  if (Place == 0 && Stated <= (unsigned long)(Length - 10)) {
    *Size = (long)Stated;
    return Field;
  }
  if ((long)Block + 12 + 64 * 5 > MbSize) return NULL;
  const unsigned char *B = Mb + Block;
  if (B[0] == 2 && Slot == 0xFF) {
    *Size = (long)(B[3] | B[4] << 8 | B[5] << 16 | (unsigned long)B[6] << 24);
    if ((long)Block + 9 + *Size > MbSize) return NULL;
    return B + 9;
  }
  if (B[0] == 3 && Slot < 64) {
    const unsigned char *E = B + 12 + Slot * 5;
    *Size = (E[1] - 1) * 16L + E[4];
    if (*Size < 0 || (long)Block + E[0] * 16L + *Size > MbSize) return NULL;
    return B + E[0] * 16;
  }
  return NULL;
}

/* The blob file whole (NULL with Size 0 when there is none); exits when it cannot be read. */
static unsigned char *ReadBlobFile(const char *BlobFile, long *Size) {
  unsigned char *Mb = NULL;
  *Size = 0;
  FILE *In = fopen(BlobFile, "rb");
  if (!In) return NULL;
  fseek(In, 0, SEEK_END);
  *Size = ftell(In);
  fseek(In, 0, SEEK_SET);
  Mb = malloc(*Size > 0 ? *Size : 1);
  if (fread(Mb, 1, *Size, In) != (size_t)*Size) exit(1);
  fclose(In);
  return Mb;
}

static int Raw(const char *File, const char *BlobFile) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  long MbSize = 0;
  unsigned char *Mb = ReadBlobFile(BlobFile, &MbSize);
  const int Count = PX_get_num_fields(Doc);
  pxfield_t *Fields = PX_get_fields(Doc);
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < PX_get_num_records(Doc); ++R) {
    if (!PX_get_record(Doc, R, Data)) return 1;
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      const pxfield_t *F = &Fields[I];
      const unsigned char *Field = (const unsigned char *)Data + Offset;
      int Zero = 1;
      for (int K = 0; K < F->px_flen; ++K) Zero = Zero && Field[K] == 0;
      printf("%s%s=", I ? "|" : "", F->px_fname);
      if (Zero) {
        fputs("-", stdout);
      } else if (F->px_ftype == pxfMemoBLOb || F->px_ftype == pxfBLOb || F->px_ftype == pxfGraphic ||
                 F->px_ftype == pxfOLE) {
        long Size = 0;
        const unsigned char *Blob = BlobAt(Mb, MbSize, Field, F->px_flen, &Size);
        if (Blob) {
          for (long K = 0; K < Size; ++K) printf("%02x", Blob[K]);
        } else {
          fputs("unreadable", stdout);
        }
      } else {
        for (int K = 0; K < F->px_flen; ++K) printf("%02x", Field[K]);
      }
      Offset += F->px_flen;
    }
    putchar('\n');
  }
  free(Data);
  free(Mb);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int Bcd(const char *File, const char *BlobFile) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"CODE", "NAME", "NAME_DE", "AMOUNT", "RAW", "PIC", "OBJ"};
  const char Types[] = {pxfBCD, pxfAlpha, pxfAlpha, pxfBCD, pxfBytes, pxfGraphic, pxfOLE};
  const int Lengths[] = {17, 20, 20, 17, 4, 10, 10}, Decimals[] = {2, 0, 0, 4, 0, 0, 0};
  if (CreateTable(Doc, File, 7, Names, Types, Lengths, Decimals) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "PRICES");
  if (PX_set_blob_file(Doc, BlobFile) < 0) return 1;
  char *Data = malloc(PX_get_recordsize(Doc));
  const char *Codes[] = {"1234.56", "-7.50", NULL}, *Texts[] = {"Apple", "Pear", "Plum"};
  for (int R = 0; R < 3; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    if (Codes[R]) PX_put_data_bcd(Doc, Data, 2, (char *)Codes[R]);
    PX_put_data_alpha(Doc, Data + 17, 20, (char *)Texts[R]);
    if (R == 0) {
      PX_put_data_bcd(Doc, Data + 57, 4, "98765432109876.5432");
      memcpy(Data + 74, "\x01\x02\x03\x04", 4);
      PX_put_data_blob(Doc, Data + 78, 10, "GIF89a picture", 14);
      PX_put_data_blob(Doc, Data + 88, 10, "\x00OLE\xff", 5);
    }
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int BytesKey(const char *File) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"K", "NAME", "NAME_DE"};
  const char Types[] = {pxfBytes, pxfAlpha, pxfAlpha};
  const int Lengths[] = {4, 20, 20};
  if (CreateTable(Doc, File, 3, Names, Types, Lengths, NULL) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "KEYS");
  const char *Texts[] = {"Apple", "Pear", "Plum"};
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < 3; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    const char Key[4] = {'A', '\x01', (char)(0x80 + R), 'C'};
    memcpy(Data, Key, 4);
    PX_put_data_alpha(Doc, Data + 4, 20, (char *)Texts[R]);
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int Values(const char *File) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  const int Count = PX_get_num_fields(Doc);
  pxfield_t *Fields = PX_get_fields(Doc);
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < PX_get_num_records(Doc); ++R) {
    if (!PX_get_record(Doc, R, Data)) return 1;
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      const pxfield_t *F = &Fields[I];
      char *Value = NULL;
      fputs(I ? "|" : "", stdout);
      if (F->px_ftype == pxfBCD && PX_get_data_bcd(Doc, (unsigned char *)Data + Offset, F->px_fdc, &Value) > 0) {
        fputs(Value, stdout);
      } else if (F->px_ftype == pxfBytes && PX_get_data_bytes(Doc, Data + Offset, F->px_flen, &Value) > 0) {
        for (int K = 0; K < F->px_flen; ++K) printf("%02x", (unsigned char)Value[K]);
      } else if (F->px_ftype == pxfAlpha && PX_get_data_alpha(Doc, Data + Offset, F->px_flen, &Value) > 0) {
        fputs(Value, stdout);
      } else if (F->px_ftype == pxfBCD || F->px_ftype == pxfBytes || F->px_ftype == pxfAlpha) {
        fputs("-", stdout);
      } else {
        fputs("?", stdout);
      }
      if (Value) Doc->free(Doc, Value);
      Offset += F->px_flen;
    }
    putchar('\n');
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int PrimaryIndex(const char *File, const char *Index) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  const int Keys = Doc->px_head->px_primarykeyfields;
  pxdoc_t *Out = PX_new2(Error, NULL, NULL, NULL);
  pxfield_t *Fields = Out->malloc(Out, Keys * sizeof(pxfield_t), "fields");
  for (int I = 0; I < Keys; ++I) {
    pxfield_t *F = PX_get_field(Doc, I);
    Fields[I].px_fname = Out->malloc(Out, strlen(F->px_fname) + 1, "name");
    strcpy(Fields[I].px_fname, F->px_fname);
    Fields[I].px_ftype = F->px_ftype;
    Fields[I].px_flen = F->px_flen;
    Fields[I].px_fdc = F->px_fdc;
  }
  if (PX_create_file(Out, Fields, Keys, Index, pxfFileTypPrimIndex) < 0) return 1;
  if (PX_write_primary_index(Doc, Out) < 0) return 1;
  PX_close(Out);
  PX_delete(Out);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static int ReadIndex(const char *File, const char *Index) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, Index) < 0) return 1;
  if (Doc->px_head->px_filetype != pxfFileTypPrimIndex) return 1;
  const int Count = PX_get_num_fields(Doc);
  pxfield_t *Fields = PX_get_fields(Doc);
  char *Data = malloc(PX_get_recordsize(Doc));
  long Sum = 0;
  for (int R = 0; R < PX_get_num_records(Doc); ++R) {
    if (!PX_get_record(Doc, R, Data)) return 1;
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      long Long;
      char *Text = NULL;
      if (Fields[I].px_ftype == pxfLong && PX_get_data_long(Doc, Data + Offset, Fields[I].px_flen, &Long) > 0) {
        printf("%ld|", Long);
      } else if (Fields[I].px_ftype == pxfAlpha && PX_get_data_alpha(Doc, Data + Offset, Fields[I].px_flen, &Text) > 0) {
        printf("%s|", Text);
        Doc->free(Doc, Text);
      } else {
        fputs("?|", stdout);
      }
      Offset += Fields[I].px_flen;
    }
    short Block = 0, Records = 0;
    PX_get_data_short(Doc, Data + Offset, 2, &Block);
    PX_get_data_short(Doc, Data + Offset + 2, 2, &Records);
    printf("%d\n", Records);
    Sum += Records;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  pxdoc_t *Table = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Table, File) < 0) return 1;
  printf("records=%ld table=%d\n", Sum, PX_get_num_records(Table));
  PX_close(Table);
  PX_delete(Table);
  return 0;
}

/* Text in the code page CodePage from UTF-8 (Out holds Size bytes); its length. */
static int FromUtf8(int CodePage, const char *Text, char *Out, size_t Size) {
  char Name[16];
  snprintf(Name, sizeof Name, "CP%d", CodePage);
  iconv_t Cd = iconv_open(Name, "UTF-8");
  if (Cd == (iconv_t)-1) exit(4);
  char *In = (char *)Text, *To = Out;
  size_t Left = strlen(Text), Room = Size;
  if (iconv(Cd, &In, &Left, &To, &Room) == (size_t)-1) exit(4);
  iconv_close(Cd);
  return (int)(Size - Room);
}

/* The header pxlib wrote (of 7.x) laid out as that of the version byte Version (4.x or 5.x). */
static int LayOutAs(const char *File, int Version) {
  FILE *F = fopen(File, "r+b");
  if (!F) return 1;
  unsigned char B[0x10000];
  const size_t Size = fread(B, 1, sizeof B, F);
  const size_t Fields = B[0x21] | B[0x22] << 8, HeaderSize = B[2] | B[3] << 8;
  const size_t Name = 0x78 + Fields * 6 + 4, Long = 261, Short = 79;
  if (Size < HeaderSize || Name + Long > HeaderSize || B[0x39] != 12) return 1;
  memmove(B + Name + Short, B + Name + Long, HeaderSize - Name - Long);
  memset(B + HeaderSize - (Long - Short), 0, Long - Short);
  B[Name + Short - 1] = 0;
  for (size_t At = 0x51; At <= 0x6E; At += At == 0x51 ? 0x66 - 0x51 : 0x6E - 0x66) {
    const size_t V = (B[At] | B[At + 1] << 8) - (Long - Short);
    B[At] = V & 0xFF, B[At + 1] = V >> 8 & 0xFF;
  }
  B[0x39] = (unsigned char)Version;
  B[0x58] = B[0x5A] = (unsigned char)Version, B[0x59] = B[0x5B] = 1;
  if (fseek(F, 0, SEEK_SET) != 0 || fwrite(B, 1, HeaderSize, F) != HeaderSize) return 1;
  return fclose(F) != 0;
}

/* The sweep's tables: every field type of the version, keyed by ID. */
struct TSweepField {
  const char *Name;
  char Type;
  int Length, Decimals, MinVersion;
};
static const struct TSweepField SweepFields[] = {
    {"ID", pxfShort, 2, 0, 4},          {"IDL", pxfLong, 4, 0, 5},       {"NAME", pxfAlpha, 24, 0, 4},
    {"NAME_DE", pxfAlpha, 24, 0, 4},    {"NUM", pxfNumber, 8, 0, 4},     {"CUR", pxfCurrency, 8, 0, 4},
    {"DAT", pxfDate, 4, 0, 4},          {"TIM", pxfTime, 4, 0, 5},       {"TS", pxfTimestamp, 8, 0, 5},
    {"LOG", pxfLogical, 1, 0, 5},       {"AUTO", pxfAutoInc, 4, 0, 5},   {"AMOUNT", pxfBCD, 17, 2, 5},
    {"RAW", pxfBytes, 6, 0, 5},         {"NOTE", pxfMemoBLOb, 11, 0, 4}, {"NOTE_DE", pxfMemoBLOb, 11, 0, 4},
    {"FMT", pxfFmtMemoBLOb, 11, 0, 4},  {"PIC", pxfGraphic, 10, 0, 4},   {"OBJ", pxfOLE, 10, 0, 4},
    {"DATA", pxfBLOb, 10, 0, 4},
};
#define SWEEP_FIELDS ((int)(sizeof SweepFields / sizeof SweepFields[0]))

static int SweepTable(const char *Folder, int Version, int CodePage, const char *Text, const char *Stored, int Written) {
  char File[4096], BlobFile[4096];
  snprintf(File, sizeof File, "%s/SWEEP%d%s.DB", Folder, Version, Written ? "W" : "");
  snprintf(BlobFile, sizeof BlobFile, "%s/SWEEP%d%s.MB", Folder, Version, Written ? "W" : "");
  const char *Names[SWEEP_FIELDS];
  char Types[SWEEP_FIELDS];
  int Lengths[SWEEP_FIELDS], Decimals[SWEEP_FIELDS], Count = 0;
  const struct TSweepField *Used[SWEEP_FIELDS];
  for (int I = 0; I < SWEEP_FIELDS; ++I) {
    if (SweepFields[I].MinVersion > Version) continue;
    const char T = SweepFields[I].Type;
    if (Written && (T == pxfBCD || T == pxfBytes || T == pxfGraphic || T == pxfOLE || T == pxfFmtMemoBLOb)) continue;
    Used[Count] = &SweepFields[I];
    Names[Count] = SweepFields[I].Name;
    Types[Count] = SweepFields[I].Type;
    Lengths[Count] = SweepFields[I].Length;
    Decimals[Count] = SweepFields[I].Decimals;
    ++Count;
  }
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (CreateTable(Doc, File, Count, Names, Types, Lengths, Decimals) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", CodePage);
  PX_set_tablename(Doc, (char *)Stored);
  if (PX_set_blob_file(Doc, BlobFile) < 0) return 1;
  char Alpha[64], Memo[256], Long[3000];
  const int AlphaLength = FromUtf8(CodePage, Text, Alpha, sizeof Alpha - 1);
  Alpha[AlphaLength] = 0;
  char Sentence[512];
  snprintf(Sentence, sizeof Sentence, "%s, %s.", Text, Text);
  const int MemoLength = FromUtf8(CodePage, Sentence, Memo, sizeof Memo);
  for (int I = 0; I < (int)sizeof Long; ++I) Long[I] = Memo[I % MemoLength];
  char Bytes[400];
  for (int I = 0; I < (int)sizeof Bytes; ++I) Bytes[I] = (char)(I * 7 + 1);
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 1; R <= 4; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      char *At = Data + Offset;
      const int L = Used[I]->Length;
      Offset += L;
      if (strcmp(Used[I]->Name, "ID") == 0) {
        PX_put_data_short(Doc, At, L, (short)R);
        continue;
      }
      if (R == 2) continue; /* nulls: all zero bytes */
      const int Zero = R == 3;
      switch (Used[I]->Type) {
        case pxfShort: PX_put_data_short(Doc, At, L, Zero ? 0 : -5); break;
        case pxfLong: PX_put_data_long(Doc, At, L, Zero ? 0 : -123456789); break;
        case pxfAutoInc: PX_put_data_long(Doc, At, L, R); break;
        case pxfAlpha:
          if (strcmp(Used[I]->Name, "NAME_DE") != 0) PX_put_data_alpha(Doc, At, L, Zero ? "0" : Alpha);
          break;
        case pxfNumber: PX_put_data_double(Doc, At, L, Zero ? 0 : -1234.0625); break;
        case pxfCurrency: PX_put_data_double(Doc, At, L, Zero ? 0 : 19.99); break;
        case pxfDate: PX_put_data_long(Doc, At, L, Zero ? Days(1, 1, 1) : Days(2024, 2, 29)); break;
        case pxfTime: PX_put_data_long(Doc, At, L, Zero ? 0 : 49530250); break;
        case pxfTimestamp:
          PX_put_data_double(Doc, At, L, Zero ? Days(1, 1, 1) * 86400000.0 : Days(1999, 12, 31) * 86400000.0 + 86399999.0);
          break;
        case pxfLogical: PX_put_data_byte(Doc, At, L, Zero ? 0 : 1); break;
        case pxfBCD: PX_put_data_bcd(Doc, At, Used[I]->Decimals, Zero ? "0" : "-98765432.10"); break;
        case pxfBytes: memcpy(At, Zero ? "\0\0\0\0\0\1" : "\x01\x80\xff\0AB", 6); break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
          if (strcmp(Used[I]->Name, "NOTE_DE") != 0) {
            if (R == 4) PX_put_data_blob(Doc, At, L, Long, (int)sizeof Long);
            else PX_put_data_blob(Doc, At, L, Zero ? "0" : Memo, Zero ? 1 : MemoLength);
          }
          break;
        case pxfGraphic:
        case pxfOLE:
        case pxfBLOb: PX_put_data_blob(Doc, At, L, Bytes, R == 4 ? (int)sizeof Bytes : Zero ? 1 : 40); break;
      }
    }
    if (PX_put_record(Doc, Data) < 0) return 1;
  }
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  return Version == 7 ? 0 : LayOutAs(File, Version == 4 ? 9 : 11);
}

static int Sweep(const char *Folder) {
  for (int Written = 0; Written <= 1; ++Written) {
    if (SweepTable(Folder, 4, 437, "Gr\u00fc\u00dfe \u00c7a \u00bd \u2591", "Sweep of Paradox 4", Written) != 0) return 1;
    if (SweepTable(Folder, 5, 1252, "Caf\u00e9 Gr\u00fc\u00dfe \u20ac", "Sweep of Paradox 5", Written) != 0) return 1;
    if (SweepTable(Folder, 7, 1251, "\u042f\u0431\u043b\u043e\u043a\u043e \u0413\u0440\u0443\u0448\u0430",
                   "Sweep of Paradox 7, its name longer than the 79 bytes that the versions before it keep for one",
                   Written) != 0)
      return 1;
  }
  return 0;
}

/* A double as its shortest text that reads back the same. */
static void PrintDouble(double Value) {
  char Text[64];
  for (int Digits = 1; Digits <= 17; ++Digits) {
    snprintf(Text, sizeof Text, "%.*g", Digits, Value);
    if (strtod(Text, NULL) == Value) break;
  }
  printf("n:%s", Text);
}

static int Rewrite(const char *File, const char *Out, const char *Password) {
  pxdoc_t *In = PX_new2(Error, NULL, NULL, NULL), *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(In, File) < 0) return 1;
  pxhead_t *H = In->px_head;
  const int Count = PX_get_num_fields(In);
  pxfield_t *From = PX_get_fields(In), *Fields = Doc->malloc(Doc, Count * sizeof(pxfield_t), "fields");
  for (int I = 0; I < Count; ++I) {
    Fields[I] = From[I];
    Fields[I].px_fname = Doc->malloc(Doc, strlen(From[I].px_fname) + 1, "name");
    strcpy(Fields[I].px_fname, From[I].px_fname);
  }
  if (PX_create_file(Doc, Fields, Count, Out, H->px_filetype) < 0) return 1;
  if (H->px_primarykeyfields > 0) PX_set_value(Doc, "numprimkeys", H->px_primarykeyfields);
  PX_set_value(Doc, "codepage", H->px_doscodepage);
  PX_set_tablename(Doc, H->px_tablename);
  if (strcmp(Password, "-") != 0) PX_set_parameter(Doc, "password", Password);
  char *Data = malloc(PX_get_recordsize(In));
  for (int R = 0; R < PX_get_num_records(In); ++R)
    if (!PX_get_record(In, R, Data) || PX_put_record(Doc, Data) < 0) return 1;
  free(Data);
  PX_close(Doc);
  PX_delete(Doc);
  PX_close(In);
  PX_delete(In);
  return 0;
}

static int Head(const char *File) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  pxhead_t *H = Doc->px_head;
  FILE *F = fopen(File, "rb");
  int Byte = -1;
  if (F && fseek(F, 0x39, SEEK_SET) == 0) Byte = fgetc(F);
  if (F) fclose(F);
  printf("version=%d name=%s codepage=%d keys=%d records=%d\n", Byte, H->px_tablename ? H->px_tablename : "",
         H->px_doscodepage, H->px_primarykeyfields, H->px_numrecords);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

static void PrintUtf8(int CodePage, const unsigned char *Bytes, long Size) {
  char Name[16];
  snprintf(Name, sizeof Name, "CP%d", CodePage);
  iconv_t Cd = iconv_open("UTF-8", Name);
  if (Cd == (iconv_t)-1) exit(4);
  char *Out = malloc(Size * 4 + 4), *To = Out, *In = (char *)Bytes;
  size_t Left = (size_t)Size, Room = (size_t)Size * 4 + 4;
  if (iconv(Cd, &In, &Left, &To, &Room) == (size_t)-1) exit(4);
  fwrite(Out, 1, To - Out, stdout);
  free(Out);
  iconv_close(Cd);
}

static int Cells(const char *File, const char *BlobFile) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  if (PX_open_file(Doc, File) < 0) return 1;
  PX_set_targetencoding(Doc, "UTF-8");
  const int CodePage = Doc->px_head->px_doscodepage;
  long MbSize = 0;
  unsigned char *Mb = ReadBlobFile(BlobFile, &MbSize);
  const int Count = PX_get_num_fields(Doc);
  pxfield_t *Fields = PX_get_fields(Doc);
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < PX_get_num_records(Doc); ++R) {
    if (!PX_get_record(Doc, R, Data)) return 1;
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      const pxfield_t *F = &Fields[I];
      char *Field = Data + Offset;
      Offset += F->px_flen;
      int Zero = 1;
      for (int K = 0; K < F->px_flen; ++K) Zero = Zero && Field[K] == 0;
      printf("%d|%s=", R + 1, F->px_fname);
      char *Text = NULL;
      long Long;
      short Short;
      double Double;
      char Byte;
      if (Zero) {
        fputs("-", stdout);
      } else switch (F->px_ftype) {
        case pxfAlpha:
          if (PX_get_data_alpha(Doc, Field, F->px_flen, &Text) > 0) printf("t:%s", Text);
          else fputs("-", stdout);
          break;
        case pxfShort:
          if (PX_get_data_short(Doc, Field, F->px_flen, &Short) > 0) printf("n:%d", Short);
          else fputs("-", stdout);
          break;
        case pxfLong:
        case pxfAutoInc:
          if (PX_get_data_long(Doc, Field, F->px_flen, &Long) > 0) printf("n:%ld", Long);
          else fputs("-", stdout);
          break;
        case pxfNumber:
        case pxfCurrency:
          if (PX_get_data_double(Doc, Field, F->px_flen, &Double) > 0) PrintDouble(Double);
          else fputs("-", stdout);
          break;
        case pxfLogical:
          if (PX_get_data_byte(Doc, Field, F->px_flen, &Byte) > 0) printf("l:%d", Byte ? 1 : 0);
          else fputs("-", stdout);
          break;
        case pxfDate:
          if (PX_get_data_long(Doc, Field, F->px_flen, &Long) > 0) {
            Text = PX_date2string(Doc, Long, "Y-m-d");
            printf("d:%s", Text);
          } else fputs("-", stdout);
          break;
        case pxfTime:
          if (PX_get_data_long(Doc, Field, F->px_flen, &Long) > 0) {
            Text = PX_time2string(Doc, Long, "H:i:s");
            printf("h:%s", Text);
            if (Long % 1000) printf(".%03ld", Long % 1000);
          } else fputs("-", stdout);
          break;
        case pxfTimestamp:
          if (PX_get_data_double(Doc, Field, F->px_flen, &Double) > 0) {
            Text = PX_timestamp2string(Doc, Double, "Y-m-d H:i:s");
            printf("s:%s", Text);
            const long Millis = (long)((long long)Double % 1000);
            if (Millis) printf(".%03ld", Millis);
          } else fputs("-", stdout);
          break;
        case pxfBCD:
          if (PX_get_data_bcd(Doc, (unsigned char *)Field, F->px_fdc, &Text) > 0) printf("n:%s", Text);
          else fputs("-", stdout);
          break;
        case pxfBytes:
          fputs("x:", stdout);
          for (int K = 0; K < F->px_flen; ++K) printf("%02x", (unsigned char)Field[K]);
          break;
        default: {
          long Size = 0;
          const unsigned char *Blob = BlobAt(Mb, MbSize, (const unsigned char *)Field, F->px_flen, &Size);
          if (!Blob) {
            fputs("unreadable", stdout);
          } else if (Size == 0) {
            fputs("-", stdout);
          } else if (F->px_ftype == pxfMemoBLOb || F->px_ftype == pxfFmtMemoBLOb) {
            fputs("t:", stdout);
            PrintUtf8(CodePage, Blob, Size);
          } else {
            fputs("x:", stdout);
            for (long K = 0; K < Size; ++K) printf("%02x", Blob[K]);
          }
        }
      }
      if (Text) Doc->free(Doc, Text);
      putchar('\n');
    }
  }
  free(Data);
  free(Mb);
  PX_close(Doc);
  PX_delete(Doc);
  return 0;
}

int main(int argc, char **argv) {
  PX_boot();
  int Rc = 3;
  if (argc == 4 && strcmp(argv[1], "create") == 0) Rc = Create(argv[2], argv[3], 0);
  else if (argc == 3 && strcmp(argv[1], "bytes") == 0) Rc = Create(argv[2], "-", 1);
  else if (argc == 4 && strcmp(argv[1], "memo") == 0) Rc = Memo(argv[2], argv[3], NULL);
  else if (argc == 5 && strcmp(argv[1], "memo") == 0) Rc = Memo(argv[2], argv[3], argv[4]);
  else if (argc == 5 && strcmp(argv[1], "texts") == 0) Rc = Texts(argv[2], argv[3], argv[4]);
  else if (argc == 3 && strcmp(argv[1], "dump") == 0) Rc = Dump(argv[2]);
  else if (argc == 4 && strcmp(argv[1], "alltypes") == 0) Rc = AllTypesTable(argv[2], argv[3]);
  else if (argc == 4 && strcmp(argv[1], "raw") == 0) Rc = Raw(argv[2], argv[3]);
  else if (argc == 4 && strcmp(argv[1], "bcd") == 0) Rc = Bcd(argv[2], argv[3]);
  else if (argc == 3 && strcmp(argv[1], "values") == 0) Rc = Values(argv[2]);
  else if (argc == 3 && strcmp(argv[1], "byteskey") == 0) Rc = BytesKey(argv[2]);
  else if (argc == 4 && strcmp(argv[1], "primindex") == 0) Rc = PrimaryIndex(argv[2], argv[3]);
  else if (argc == 4 && strcmp(argv[1], "index") == 0) Rc = ReadIndex(argv[2], argv[3]);
  else if (argc == 3 && strcmp(argv[1], "sweep") == 0) Rc = Sweep(argv[2]);
  else if (argc == 3 && strcmp(argv[1], "head") == 0) Rc = Head(argv[2]);
  else if (argc == 5 && strcmp(argv[1], "rewrite") == 0) Rc = Rewrite(argv[2], argv[3], argv[4]);
  else if (argc == 4 && strcmp(argv[1], "cells") == 0) Rc = Cells(argv[2], argv[3]);
  else fprintf(stderr, "usage: px_table create FILE PASSWORD | bytes FILE | memo FILE BLOBFILE | texts FILE BLOBFILE TEXTS | dump FILE | alltypes FILE BLOBFILE | raw FILE BLOBFILE | primindex FILE INDEX | index FILE INDEX | sweep FOLDER | head FILE | cells FILE BLOBFILE\n");
  PX_shutdown();
  return Rc;
}
