// Readers of the import sources: two-column CSV translation files, the XML translation
// repository exchange file, and the binary dictionary file ("qld").
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/ql_string.h"

namespace ql {

class TQlProjectLanguage;
class TQlProjectLanguages;
class TQlTextFile;
class TQlXmlFile;
class TQlXmlTag;

class TQlCsvFile {
 public:
  explicit TQlCsvFile(const std::filesystem::path& FileName = {});
  ~TQlCsvFile();

  uint8_t SeparatorMode = 0;  // 0 detect per line, 1 none, 2 comma, 3 semicolon
  TQlTextFile& TextFile() { return *FTextFile; }

  // Opens the file (encoding by byte-order mark) and drops its header line.
  void Open(const std::filesystem::path& FileName);
  // The next pair; false at the end of the file. The fields are UTF-8 when ReadsUtf8, else bytes
  // of the file.
  bool ReadPair(AnsiString& Native, AnsiString& Translation, bool Trim);
  // The file has a byte-order mark: its lines are decoded by it, and the fields come as UTF-8.
  bool ReadsUtf8() const;
  bool ParseLine(const AnsiString& Line, AnsiString& Native, AnsiString& Translation) const;
  // The culture id a file's name stands for ("brstrings.csv" gives "pt_BR"); empty when the file
  // does not exist.
  static AnsiString LanguageFromFileName(const std::filesystem::path& FileName);

 private:
  AnsiString NextLine();
  std::unique_ptr<TQlTextFile> FTextFile;
};

class TQlBtrFile {
 public:
  using TLanguagesEvent = std::function<void(TQlBtrFile& Sender, TQlProjectLanguages& Languages)>;
  using TStringEvent = std::function<void(TQlBtrFile& Sender, int Column, bool& Cancel, const AnsiString& TargetLanguage,
                                          const WideString& Translation, const AnsiString& SourceLanguage,
                                          const WideString& Native)>;
  TQlBtrFile();
  ~TQlBtrFile();

  bool LanguagesOnly = false;
  TLanguagesEvent OnLanguages;
  TStringEvent OnString;
  TQlProjectLanguages& Languages() { return *FLanguages; }
  TQlXmlFile& XmlFile() { return *FXmlFile; }
  TQlProjectLanguage* GetLanguage(int Index) const;

  // The XML reader's answer: false when the parse was stopped. Raises XMLException.
  bool Read(const std::filesystem::path& FileName, bool ALanguagesOnly);
  static WideString Unquote(WideStringView Text);

 private:
  void HandleElement(TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action);
  std::unique_ptr<TQlProjectLanguages> FLanguages;
  std::unique_ptr<TQlXmlFile> FXmlFile;
};

// The dictionary file: header, language records, then the entries read in sequence. Every count
// and size from the file is checked against the bytes that remain before it is used.
class TQlQldFile {
 public:
  static constexpr int HeaderSize = 42;

  TQlQldFile();
  ~TQlQldFile();

  void Open(const std::filesystem::path& FileName);
  // The same from bytes in memory.
  void OpenBytes(std::string Bytes);
  void Close();
  void SeekLanguages();

  int GetVersion() const { return Header[3]; }
  bool IsLittleEndian() const { return Header[4] != 0; }
  bool IsAnsi() const { return Header[5] != 0; }
  bool HasFirstOptional() const { return Header[6] == 1 || Header[6] == 3; }
  bool HasSecondOptional() const { return Header[6] == 1 || Header[6] == 2; }
  int GetLanguageCount() const { return HeaderWord(12); }
  int GetEntryCount() const { return HeaderWord(18); }
  uint32_t GetLanguageOffset() const { return HeaderLong(14); }

  // The reader's own language object, filled from the record at the current position.
  TQlProjectLanguage& ReadLanguage();
  TQlProjectLanguage& GotoLanguage(int Index);
  WideString ReadText(uint32_t CodePage);
  AnsiString ReadAnsiText(uint32_t CodePage);
  uint8_t ReadByte();
  uint16_t ReadWord();
  AnsiString ReadFixedCode();
  void Skip(int64_t Count);
  int64_t Position() const { return FPos; }

  std::array<uint8_t, HeaderSize> Header{};
  int32_t Size = 0;
  int32_t Remaining = 0;
  int32_t FirstCodePage = 0;

 private:
  void ReadHeader();
  void Need(int64_t Count) const;
  uint16_t HeaderWord(int Offset) const;
  uint32_t HeaderLong(int Offset) const;
  void Consume(int64_t Count);

  std::string FBytes;
  bool FOpen = false;
  int64_t FPos = 0;
  std::unique_ptr<TQlProjectLanguage> FLanguage;
};

}  // namespace ql
