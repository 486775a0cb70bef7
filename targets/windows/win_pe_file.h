// The class type information a Delphi or C++Builder compiler stores in the first section of a
// 32-bit PE file: which class is the parent of a given class. Every offset read from the file is
// checked against the mapping and the section's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

namespace pe {
class TMappedFile;
}

// A read-only mapping of one file with a current position.
class TPeStream {
 public:
  // A file that cannot be opened or mapped leaves the stream unmapped (empty).
  explicit TPeStream(const AnsiString& FileName);
  ~TPeStream();

  bool Mapped() const { return FFile != nullptr; }
  int64_t Size() const;
  // Origin 0: from the start; 1: from the current position.
  void Seek(int64_t Offset, int Origin);
  // False, reading nothing, when the bytes do not all lie in the file.
  bool Read(void* Buffer, int64_t Count);
  bool ReadByte(uint8_t& Value) { return Read(&Value, 1); }
  bool ReadLong(uint32_t& Value);

 private:
  std::unique_ptr<pe::TMappedFile> FFile;
  int64_t FPosition = 0;
};

struct TPeClassInfo {
  AnsiString ClassName;
  AnsiString ParentName;  // empty when unknown
};

class TPeFile {
 public:
  TPeFile();
  ~TPeFile();

  // Maps the file and takes the raw bytes of its first section; a file that is no "MZ" image or
  // cannot be mapped has no section data, and every query answers empty.
  void Open(const AnsiString& FileName);
  const TPeClassInfo* FindClassInfo(const AnsiString& ClassName) const;
  // The parent class of ClassName as the type information in the first section says; empty when
  // unknown. Answers come from Classes once a class has been read.
  AnsiString GetParentClassName(const AnsiString& ClassName);

  AnsiString FileName;
  uint8_t DosHeader[64] = {};
  uint32_t Signature = 0;
  uint8_t FileHeader[20] = {};
  uint8_t OptionalHeader[224] = {};
  uint32_t SectionBase = 0;
  uint8_t FirstSection[40] = {};
  std::string SectionData;

 private:
  struct TLessFolded {
    bool operator()(const AnsiString& A, const AnsiString& B) const;
  };

  const TPeClassInfo* ReadClassInfo(int64_t Offset, int Depth);

  std::unique_ptr<TPeStream> FStream;
  std::map<AnsiString, TPeClassInfo, TLessFolded> FClasses;
};

}  // namespace ql
