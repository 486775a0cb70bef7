/* Paradox tables for the tests, made and read by pxlib alone:
 *   px_table create FILE.db PASSWORD   a keyed table PRODUCTS (ID long key, NAME, NAME_DE, NOTE
 *                                      alpha) of three rows in code page 1252; "-" for no password
 *   px_table memo FILE.db FILE.mb      a table NOTES (ID long key, BODY memo) of a short and a long
 *                                      memo, the memos in the blob file FILE.mb
 *   px_table dump FILE.db              the header's key count, code page and protection, then
 *                                      the rows as "a|b|c", nulls as "-", texts in UTF-8 */
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Error(pxdoc_t *p, int type, const char *msg, void *data) {
  (void)p; (void)data;
  fprintf(stderr, "pxlib %d: %s\n", type, msg);
  if (type != PX_Warning) exit(2);
}

static int Create(const char *File, const char *Password) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"ID", "NAME", "NAME_DE", "NOTE"};
  const char Types[] = {pxfLong, pxfAlpha, pxfAlpha, pxfAlpha};
  const int Lengths[] = {4, 20, 20, 40};
  pxfield_t *Fields = Doc->malloc(Doc, 4 * sizeof(pxfield_t), "fields");
  for (int I = 0; I < 4; ++I) {
    Fields[I].px_fname = Doc->malloc(Doc, strlen(Names[I]) + 1, "name");
    strcpy(Fields[I].px_fname, Names[I]);
    Fields[I].px_ftype = Types[I];
    Fields[I].px_flen = Lengths[I];
    Fields[I].px_fdc = 0;
  }
  if (PX_create_file(Doc, Fields, 4, File, pxfFileTypIndexDB) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "PRODUCTS");
  if (strcmp(Password, "-") != 0) PX_set_parameter(Doc, "password", Password);
  const char *Rows[][4] = {{"1", "Apple", NULL, "fruit"}, {"2", "P\xe9" "ar", NULL, NULL}, {"3", "Plum", "Pflaume", NULL}};
  char *Data = malloc(PX_get_recordsize(Doc));
  for (int R = 0; R < 3; ++R) {
    memset(Data, 0, PX_get_recordsize(Doc));
    int Offset = 0;
    for (int I = 0; I < 4; ++I) {
      if (Rows[R][I]) {
        if (Types[I] == pxfLong) PX_put_data_long(Doc, Data + Offset, 4, atoi(Rows[R][I]));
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

static int Memo(const char *File, const char *BlobFile) {
  pxdoc_t *Doc = PX_new2(Error, NULL, NULL, NULL);
  const char *Names[] = {"ID", "BODY"};
  const char Types[] = {pxfLong, pxfMemoBLOb};
  const int Lengths[] = {4, 10};
  pxfield_t *Fields = Doc->malloc(Doc, 2 * sizeof(pxfield_t), "fields");
  for (int I = 0; I < 2; ++I) {
    Fields[I].px_fname = Doc->malloc(Doc, strlen(Names[I]) + 1, "name");
    strcpy(Fields[I].px_fname, Names[I]);
    Fields[I].px_ftype = Types[I];
    Fields[I].px_flen = Lengths[I];
    Fields[I].px_fdc = 0;
  }
  if (PX_create_file(Doc, Fields, 2, File, pxfFileTypIndexDB) < 0) return 1;
  PX_set_value(Doc, "numprimkeys", 1);
  PX_set_value(Doc, "codepage", 1252);
  PX_set_tablename(Doc, "NOTES");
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

int main(int argc, char **argv) {
  PX_boot();
  int Rc = 3;
  if (argc == 4 && strcmp(argv[1], "create") == 0) Rc = Create(argv[2], argv[3]);
  else if (argc == 4 && strcmp(argv[1], "memo") == 0) Rc = Memo(argv[2], argv[3]);
  else if (argc == 3 && strcmp(argv[1], "dump") == 0) Rc = Dump(argv[2]);
  else fprintf(stderr, "usage: px_table create FILE PASSWORD | memo FILE BLOBFILE | dump FILE\n");
  PX_shutdown();
  return Rc;
}
