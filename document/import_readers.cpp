/*
 * Turns three kinds of import file into pairs of texts or language records. The CSV reader works a
 * line at a time and splits each line into a native text and a translation. The repository reader
 * hangs a handler on the XML parser: the head element fills the language list, and the string
 * elements then take their languages from that list by position. The dictionary reader holds the
 * whole file in memory and moves one position through it; its header must be read first, because
 * the version, byte order and text width found there steer the reads that follow.
 */
#include "document/import_readers.h"

#include "core/code_pages.h"
#include "core/format.h"
#include "core/project_language.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"

namespace ql {

// ---- TQlCsvFile -----------------------------------------------------------------------------

namespace {

// Takes the next field off Rest; Separator 0 means none.
AnsiString NextField(AnsiString& Rest, char Separator) {
  // An exhausted line gives empty fields, so a caller may ask for more fields than the line holds.
  if (Rest.empty()) return {};
  if (Rest[0] == '"') {
    Rest.erase(0, 1);
    AnsiString Field;
    // Moves the text before the next quote into Field and drops that quote; false means that no
    // quote was left and Rest is now empty.
    auto TakePiece = [&] {
      const size_t Quote = Rest.find('"');
      if (Quote == AnsiString::npos) {
        // No closing quote: the rest of the line is the field.
        Field += Rest;
        Rest.clear();
        return false;
      }
      Field += Rest.substr(0, Quote);
      Rest.erase(0, Quote + 1);
      return true;
    };
    if (TakePiece()) {
      // With a separator, a quote straight after a closing quote is an escaped one: "a""b",c gives
      // a"b and then c. Without a separator it opens the next field instead, so "a""b" gives a and
      // then b.
      while (Separator && !Rest.empty() && Rest[0] == '"') {
        Rest.erase(0, 1);
        Field += '"';
        if (!TakePiece()) break;
      }
      // The separator goes with the field, so the next call starts on the first character of the
      // next one.
      if (Separator && !Rest.empty()) Rest.erase(0, 1);
    }
    return Field;
  }
  const size_t Pos = Separator ? Rest.find(Separator) : AnsiString::npos;
  if (Pos == AnsiString::npos) {
    AnsiString Field = std::move(Rest);
    Rest.clear();
    return Field;
  }
  AnsiString Field = Rest.substr(0, Pos);
  Rest.erase(0, Pos + 1);
  return Field;
}

// Cuts spaces only, so tabs stay; a text of nothing but spaces becomes empty.
void TrimBlanks(AnsiString& S) {
  const size_t First = S.find_first_not_of(' ');
  if (First == AnsiString::npos) {
    S.clear();
    return;
  }
  S.erase(0, First);
  S.erase(S.find_last_not_of(' ') + 1);
}

}  // namespace

TQlCsvFile::TQlCsvFile(const std::filesystem::path& FileName) : FTextFile(std::make_unique<TQlTextFile>()) {
  if (!FileName.empty()) Open(FileName);
}

// Defined here because the header only forward-declares TQlTextFile, and unique_ptr needs the
// complete type to delete it.
TQlCsvFile::~TQlCsvFile() = default;

void TQlCsvFile::Open(const std::filesystem::path& FileName) {
  FTextFile->OpenRead(FileName);
  if (!FTextFile->Eof()) NextLine();  // the header
}

bool TQlCsvFile::ReadsUtf8() const { return FTextFile->GetByteOrderMarkFound(); }

// A file with a byte-order mark is read as the mark says (its bytes taken as the code pages would
// make every text beyond ASCII wrong, and a UTF-16 file unreadable); quotes and separators are
// ASCII, so the fields split alike in UTF-8.
AnsiString TQlCsvFile::NextLine() {
  return ReadsUtf8() ? WideToUtf8(FTextFile->ReadLine()) : FTextFile->ReadAnsiLine();
}

// True says only that a line was read: empty lines are passed over, but a line without a
// translation still counts and leaves Translation empty.
bool TQlCsvFile::ReadPair(AnsiString& Native, AnsiString& Translation, bool Trim) {
  Native.clear();
  Translation.clear();
  AnsiString Line;
  while (Line.empty()) {
    if (FTextFile->Eof()) return false;
    Line = NextLine();
  }
  if (ParseLine(Line, Native, Translation) && Trim) {
    TrimBlanks(Native);
    TrimBlanks(Translation);
  }
  return true;
}

bool TQlCsvFile::ParseLine(const AnsiString& Line, AnsiString& Native, AnsiString& Translation) const {
  char Separator = 0;
  switch (SeparatorMode) {
    case 1: Separator = 0; break;
    case 2: Separator = ','; break;
    case 3: Separator = ';'; break;
    default: {
      // The separator is guessed afresh for each line. Two adjacent quotes are taken as a sign of
      // fields that follow each other with nothing between them.
      size_t Commas = 0, Semicolons = 0, QuotePairs = 0;
      for (size_t I = 0; I < Line.size(); ++I) {
        if (Line[I] == ',') ++Commas;
        else if (Line[I] == ';') ++Semicolons;
        else if (Line[I] == '"' && I + 1 < Line.size() && Line[I + 1] == '"') ++QuotePairs;
      }
      // A tie goes to no separator, so "a""b" (one quote pair, no comma) splits at the quotes, and
      // a line with none of the three marks is a native text as a whole. Between equal numbers of
      // commas and semicolons the semicolon wins.
      if (QuotePairs >= Commas && QuotePairs >= Semicolons) Separator = 0;
      else Separator = Commas > Semicolons ? ',' : ';';
    }
  }
  AnsiString Rest = Line;
  Native = NextField(Rest, Separator);
  Translation = NextField(Rest, Separator);
  // Counted in bytes, so a character beyond ASCII (a translation of one CJK character) stays.
  if (Translation.size() <= 1) Translation = NextField(Rest, Separator);
  return true;
}

// Works from the first two characters of the name, put in lower case. The error_code form of the
// file test keeps a bad path from raising; it gives an empty id like a missing file.
AnsiString TQlCsvFile::LanguageFromFileName(const std::filesystem::path& FileName) {
  std::error_code Ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, Ec)) return {};
  AnsiString Prefix = FileName.filename().string().substr(0, 2);
  for (char& C : Prefix)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  static const struct {
    const char* Prefix;
    const char* Id;
  } Map[] = {{"br", "pt_BR"}, {"eu", "pt_PT"}, {"du", "nl"},    {"fn", "fi"},    {"ge", "de"}, {"gr", "el"},
             {"jp", "ja"},    {"sc", "zh_CN"}, {"tc", "zh_TW"}, {"sp", "es"},    {"sw", "sv"}, {"tu", "tr"}};
  // A prefix without a row is returned as it stands: "frtexts.csv" gives "fr", while "dutexts.csv"
  // is mapped to "nl".
  for (const auto& Row : Map)
    if (Prefix == Row.Prefix) return Row.Id;
  return Prefix;
}

// ---- TQlBtrFile -----------------------------------------------------------------------------

namespace {

}  // namespace

TQlBtrFile::TQlBtrFile() : FLanguages(std::make_unique<TQlProjectLanguages>()), FXmlFile(std::make_unique<TQlXmlFile>()) {
  FXmlFile->Options = 0;
  FXmlFile->NoExternalDtd = true;
  // The handler holds this. The unique_ptr members and the declared destructor leave the class
  // neither copyable nor movable, so the pointer stays valid as long as the parser does.
  FXmlFile->OnElement = [this](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) { HandleElement(Sender, Tag, Action); };
}

TQlBtrFile::~TQlBtrFile() = default;

// Index 0 is the source language and the target languages follow; an index out of range gives
// null.
TQlProjectLanguage* TQlBtrFile::GetLanguage(int Index) const {
  return Index >= 0 && Index < FLanguages->Count() ? FLanguages->GetItem(Index) : nullptr;
}

// The language list is added to, not cleared, so use a new object for each file. With
// ALanguagesOnly the parse is stopped on purpose after the head, and a false result is then no
// failure.
bool TQlBtrFile::Read(const std::filesystem::path& FileName, bool ALanguagesOnly) {
  LanguagesOnly = ALanguagesOnly;
  return FXmlFile->LoadFromFile(FileName, false);
}

// Takes off one layer of quotes at most, and a closing quote only if it matches the opening one.
WideString TQlBtrFile::Unquote(WideStringView Text) {
  WideString S(Text);
  for (WideChar Quote : {u'"', u'\''}) {
    if (!S.empty() && S.front() == Quote) {
      S.erase(0, 1);
      if (!S.empty() && S.back() == Quote) S.pop_back();
      return S;
    }
  }
  // A text that itself begins and ends with an apostrophe arrives as #39'abc'#39: four characters
  // go from the front, and the final 9 marks four more to drop from the end, which leaves abc.
  if (S.starts_with(u"#39'")) {
    S.erase(0, 4);
    if (!S.empty() && S.back() == u'9') S.resize(S.size() >= 4 ? S.size() - 4 : 0);
  }
  return S;
}

// Depends on the head coming before the strings, since a translation carries no language here and
// gets one from its place among the locales.
void TQlBtrFile::HandleElement(TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
  if (Tag.Name() == u"HEAD") {
    TQlXmlTag& Head = *Sender.GetCurrentTag();
    Action = xeaReadContent;
    auto AddLocale = [&](const WideString& Text) {
      WideString Rest = Text;
      const WideString Country = WideCutWord(Rest, true);
      const WideString Language = WideCutWord(Rest, true);
      auto L = TQlProjectLanguage::CreateFull(WideToUtf8(Language), 0, WideToUtf8(Country));
      if (FLanguages->IndexOfId(L->GetId(), true) < 0) FLanguages->Add(*L, false);
    };
    // The source language must be in the list before the targets, because index 0 is read as the
    // source; English fills that place when the file names no base locale.
    if (const TQlXmlTag* Base = Head.FindChild(u"BASE-LOCALE")) AddLocale(Base->ReadText());
    else if (FLanguages->IndexOfId("en", true) < 0) FLanguages->AddId("en");
    for (const TQlXmlTag* Child : Head.Children())
      if (IsElementNamed(*Child, u"TARGET-LOCALE")) AddLocale(Child->ReadText());
    if (OnLanguages) OnLanguages(*this, *FLanguages);
    if (LanguagesOnly) Action = xeaStop;
  } else if (Tag.Name() == u"STRING") {
    TQlXmlTag& Entry = *Sender.GetCurrentTag();
    Action = xeaReadContent;
    const TQlXmlTag* Original = Entry.FindChild(u"ORIGINAL");
    if (!Original) return;
    const WideString Native = Unquote(Original->ReadText());
    int Column = 0;
    for (const TQlXmlTag* Child : Entry.Children()) {
      if (!IsElementNamed(*Child, u"TRANSLATION")) continue;
      // Counting starts at 1 because 0 is the source. With a base and two target locales the list
      // has three items, so columns 1 and 2 are delivered and a third translation is skipped.
      ++Column;
      // A translation beyond the declared locales has no language to go to.
      if (Column >= FLanguages->Count() || !OnString) continue;
      bool Cancel = false;
      OnString(*this, Column, Cancel, FLanguages->GetItem(Column)->GetId(), Unquote(Child->ReadText()),
               FLanguages->GetItem(0)->GetId(), Native);
      if (Cancel) {
        Action = xeaStop;
        return;
      }
    }
  }
}

// ---- TQlQldFile -----------------------------------------------------------------------------

TQlQldFile::TQlQldFile() : FLanguage(std::make_unique<TQlProjectLanguage>()) {}

TQlQldFile::~TQlQldFile() { Close(); }

void TQlQldFile::Open(const std::filesystem::path& FileName) {
  TFileStream Stream(FileName, TFileMode::fmOpenRead);
  const int64_t Length = Stream.GetSize();
  // The header counts and offsets are 32-bit: a larger file cannot be a dictionary.
  if (Length > INT32_MAX) throw Exception(res::SNotQldStream);
  std::string Bytes(static_cast<size_t>(Length), '\0');
  if (Length > 0 && Stream.Read(Bytes.data(), Length) != Length) throw EReadError(res::SNotQldStream);
  OpenBytes(std::move(Bytes));
}

// The order matters: the language records can't be read before the header is known. GotoLanguage
// moves the position past the first record, so SeekLanguages sets it back and the caller starts at
// the first language.
void TQlQldFile::OpenBytes(std::string Bytes) {
  Close();
  FBytes = std::move(Bytes);
  Size = static_cast<int32_t>(FBytes.size());
  FOpen = true;
  FPos = 0;
  ReadHeader();
  FirstCodePage = GotoLanguage(0).GetCodePage();
  SeekLanguages();
}

void TQlQldFile::Close() {
  FBytes.clear();
  FOpen = false;
  FPos = 0;
}

// Must be called before bytes are taken, since Consume moves the position without a check of its
// own.
void TQlQldFile::Need(int64_t Count) const {
  if (Count < 0 || FPos + Count > static_cast<int64_t>(FBytes.size()))
    throw EReadError(Format(res::SQldCutShort, {Count, FPos}));
}

void TQlQldFile::Consume(int64_t Count) {
  FPos += Count;
  Remaining -= static_cast<int32_t>(Count);
}

uint16_t TQlQldFile::HeaderWord(int Offset) const {
  return static_cast<uint16_t>(Header[Offset] | Header[Offset + 1] << 8);
}

// The bytes are widened to unsigned before the shift, so a top byte of 128 or more gives no
// negative value.
uint32_t TQlQldFile::HeaderLong(int Offset) const {
  return static_cast<uint32_t>(Header[Offset]) | static_cast<uint32_t>(Header[Offset + 1]) << 8 |
         static_cast<uint32_t>(Header[Offset + 2]) << 16 | static_cast<uint32_t>(Header[Offset + 3]) << 24;
}

void TQlQldFile::ReadHeader() {
  FPos = 0;
  // Tested before the length, so that a short file of another kind is reported as no dictionary
  // and not as one cut short.
  if (FBytes.size() < 3 || FBytes.compare(0, 3, "QLD") != 0) throw Exception(res::SNotQldStream);
  Need(HeaderSize);
  std::copy_n(reinterpret_cast<const uint8_t*>(FBytes.data()), HeaderSize, Header.begin());
  FPos = HeaderSize;
  // Version 1 keeps the ANSI flag in byte 7; moving it to byte 5 lets IsAnsi serve all versions.
  if (Header[3] == 1) {
    Header[5] = Header[7];
    Header[7] = 0;
    std::fill_n(Header.begin() + 30, 6, 0);
  }
  // Numbers are kept in little-endian order whatever the file's order.
  if (Header[4] == 0) {
    // A big-endian count stored as 00 05 becomes 05 00, which HeaderWord reads as 5. Byte 4 itself
    // is left alone, because ReadWord still needs the order of the file for everything after the
    // header.
    for (int Offset : {12, 18, 24, 30}) std::swap(Header[Offset], Header[Offset + 1]);
    for (int Offset : {14, 20, 26, 32}) {
      std::swap(Header[Offset], Header[Offset + 3]);
      std::swap(Header[Offset + 1], Header[Offset + 2]);
    }
  }
}

void TQlQldFile::SeekLanguages() {
  const uint32_t Offset = GetLanguageOffset();
  if (Offset == 0) throw Exception(res::SInvalidLanguageOffset);
  if (Offset > FBytes.size()) throw EReadError(Format(res::SQldCutShort, {0, static_cast<int64_t>(Offset)}));
  FPos = Offset;
}

uint8_t TQlQldFile::ReadByte() {
  Need(1);
  const uint8_t Value = static_cast<uint8_t>(FBytes[static_cast<size_t>(FPos)]);
  Consume(1);
  return Value;
}

// Bytes 01 02 give 513 in a little-endian file and 258 in a big-endian one.
uint16_t TQlQldFile::ReadWord() {
  Need(2);
  const auto* P = reinterpret_cast<const uint8_t*>(FBytes.data()) + FPos;
  Consume(2);
  return IsLittleEndian() ? static_cast<uint16_t>(P[0] | P[1] << 8) : static_cast<uint16_t>(P[0] << 8 | P[1]);
}

void TQlQldFile::Skip(int64_t Count) {
  Need(Count);
  Consume(Count);
}

// The leading count is in bytes for an ANSI file and in 16-bit units otherwise. CodePage matters
// only in the ANSI case.
WideString TQlQldFile::ReadText(uint32_t CodePage) {
  const uint16_t Count = ReadWord();
  if (IsAnsi()) {
    Need(Count);
    const std::string_view Bytes(FBytes.data() + FPos, Count);
    Consume(Count);
    return AnsiToWide(Bytes, CodePage);
  }
  // Checked for the whole text before the string is allocated, although ReadWord checks each unit
  // again.
  Need(int64_t(Count) * 2);
  WideString Text(Count, u'\0');
  for (uint16_t I = 0; I < Count; ++I) Text[I] = static_cast<WideChar>(ReadWord());
  return Text;
}

// An ANSI file gives its bytes unconverted and CodePage is not used; only wide text is converted
// to it.
AnsiString TQlQldFile::ReadAnsiText(uint32_t CodePage) {
  if (!IsAnsi()) return WideToAnsi(ReadText(0), CodePage);
  const uint16_t Count = ReadWord();
  Need(Count);
  AnsiString Bytes = FBytes.substr(static_cast<size_t>(FPos), Count);
  Consume(Count);
  return Bytes;
}

// A code has no count in front: it is always two characters, thus two bytes or four. A leading
// zero means that there is no code.
AnsiString TQlQldFile::ReadFixedCode() {
  AnsiString Code;
  if (IsAnsi()) {
    Need(2);
    Code = FBytes.substr(static_cast<size_t>(FPos), 2);
    Consume(2);
  } else {
    WideString Units;
    Units += static_cast<WideChar>(ReadWord());
    Units += static_cast<WideChar>(ReadWord());
    Code = Units[0] == 0 ? AnsiString() : WideToAnsi(Units, 0);
  }
  if (Code.empty() || Code[0] == 0) return {};
  return Code;
}

// Fills the one language object that the reader owns, so the next call overwrites the result;
// clone it to keep it.
TQlProjectLanguage& TQlQldFile::ReadLanguage() {
  TQlProjectLanguage& L = *FLanguage;
  const int Version = GetVersion();
  const int64_t Start = FPos;
  int32_t RecordSize = 0;
  if (Version >= 3) {
    RecordSize = ReadWord();
    Remaining = RecordSize - 2;
  }
  L.Clear();
  L.SetPrimaryLanguage(ReadWord());
  if (Version >= 2) {
    L.SetLanguage(ReadFixedCode());
    // The code has to be read even when the number beside it is zero, or the later fields would be
    // read from the wrong place.
    if (L.GetPrimaryLanguage() == 0) L.SetLanguage("");
  } else {
    L.SetLanguage("");
  }
  L.SetSubLanguage(ReadWord());
  if (Version >= 2) {
    L.SetCountry(ReadFixedCode());
    if (L.GetSubLanguage() == 0) L.SetCountry("");
  } else {
    L.SetCountry("");
  }
  // Texts and numbers with no use here are still read, to bring the position to the next field.
  ReadText(0);
  if (Version >= 2) ReadText(0);
  if (Version >= 3) ReadWord();
  L.SetCodePage(ReadWord());
  ReadByte();
  L.LocalizedName = ReadText(0);
  // The native name is read in the language's own code page, so it keeps its letters.
  L.NativeName = ReadText(static_cast<uint32_t>(L.GetCodePage()));
  ReadText(0);
  ReadByte();
  if (Version >= 3) {
    // RecordSize includes its own two bytes, hence the count from Start. A record of 60 bytes of
    // which 52 were read has 8 skipped, so fields added at the end do no harm.
    Remaining = RecordSize - static_cast<int32_t>(FPos - Start);
    if (Remaining > 0) Skip(Remaining);
  }
  L.ApplyDefaults();
  return L;
}

// Records vary in length, so a language is reached only by reading all those before it. Index is
// not compared with the language count; that is up to the caller.
TQlProjectLanguage& TQlQldFile::GotoLanguage(int Index) {
  SeekLanguages();
  TQlProjectLanguage* L = &ReadLanguage();
  for (int I = 0; I < Index; ++I) L = &ReadLanguage();
  return *L;
}

}  // namespace ql
