// Palm OS resource databases (".prc"): reading them resource type by resource type, cut into
// units (a string, a form object, a menu item, a bitmap depth), writing translated units back,
// and rewriting the database. Every number in the file is big-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/pictures.h"
#include "core/ql_string.h"

namespace ql {

class TTask;

// A database or resource whose bytes contradict its own offsets and counts.
QL_EXCEPTION_CLASS(EPalmDatabase, Exception);

inline constexpr int PalmHeaderSize = 78;
inline constexpr int PalmEntrySize = 10;

struct TPalmResName {
  const char* ElementName;  // of the XML resource description
  const char* Code;
};
// The twelve localized types in processing order.
extern const TPalmResName PalmResNames[12];
bool IsOverlayType(std::string_view Code);
extern const char* const PalmControlStyleNames[8];
extern const char* const PalmFormObjectNames[14];

// One unit of a resource as the owner sees it.
struct TPRCResource {
  WideString Text;
  uint16_t Number = 0;
  WideString ResType;
  WideString ResName;
  WideString ParentText;
  WideString Group;
  WideString Kind;
  WideString Index;
  uint8_t Shortcut = 0;
  uint8_t BoundsKind = 0;  // 0: left, top, width, height; 1: left, top
  int16_t Bounds[4] = {0, 0, 0, 0};
  uint32_t Value = 0;
};

// The 78-byte database header and one resource entry, as read.
struct TPalmHeader {
  AnsiString Bytes;  // all 78 bytes
  AnsiString Name() const;  // up to the zero byte
  uint32_t Field32(int Offset) const;
  uint16_t ResourceCount() const;
};

struct TPalmEntry {
  AnsiString Type;  // four characters
  uint16_t Id = 0;
  uint32_t Offset = 0;
};

// A parsed database: header, entries in file order, each resource's bytes. Offsets must lie
// inside the file and not run backwards; otherwise EPalmDatabase.
struct TPalmDatabase {
  TPalmHeader Header;
  std::vector<TPalmEntry> Entries;
  std::vector<std::string_view> Resources;  // views into the bytes given to Parse

  void Parse(std::string_view Bytes);
};

// The key that orders resources: the type as an unsigned big-endian number in decimal, then the
// id in decimal, compared as text.
AnsiString PalmBlockKey(std::string_view Type, uint16_t Id);

// Reads and writes strings on a byte buffer in three layouts: 0 a length byte, 1 a 16-bit length,
// 2 zero-terminated.
AnsiString ReadStreamString(std::string_view Data, size_t& Position, int Layout, bool LittleEndian);
void WriteStreamString(std::string_view S, AnsiString& Data, int Layout, bool LittleEndian);

class TPRC {
 public:
  using TResourceEvent = std::function<bool(TPRC& Sender, TPRCResource& Unit)>;
  using TResourceItemEvent = std::function<bool(TPRC& Sender, TPRCResource& Unit, bool Localize)>;
  // Width in pixels of text in the target code page; Font 0 standard, 1 bold.
  using TMeasureEvent = std::function<int32_t(std::string_view Text, int Font)>;

  TPRC(TQlNamedCodePage ANativeCodePage, TQlNamedCodePage ATargetCodePage);

  void StartBlocks();
  bool ProcessResourceType(std::string_view TypeCode, std::string_view Database, bool Localize);
  // With Output, the database rewritten from the blocks (header from Database); always ends
  // the pass.
  void FinishBlocks(std::string_view Database, AnsiString* Output);

  // Bitmaps handed to the owner are referred to by number in the unit's Text.
  int32_t AddPicture(TRgbaImage Image);
  const TRgbaImage* FindPicture(int32_t Reference) const;

  int32_t MeasureText(std::string_view Text, int Font) const;

  TPRCResource Current;
  int32_t SizeDelta = 0;
  TQlNamedCodePage NativeCodePage;
  TQlNamedCodePage TargetCodePage;
  double Scale = 1.0;
  TResourceEvent OnResource;
  TResourceItemEvent OnResourceItem;
  TMeasureEvent OnMeasureText;  // empty: an estimate from average Palm character widths
  TTask* Task = nullptr;        // stepped once a resource; none: no progress

  // Bitmap families (Tbmp, tAIB): one unit per depth.
  bool ProcessBitmapFamily(TPRCResource& Unit, AnsiString& Data, bool Localize);

 private:
  struct TRscBlock {
    AnsiString Type;
    uint16_t Id = 0;
    uint32_t Offset = 0;
    AnsiString Data;
  };
  // Ordered by the text key; type and id tell apart keys that happen to read alike.
  using TBlockKey = std::pair<AnsiString, std::pair<AnsiString, uint16_t>>;

  bool ProcessResource(const TPalmEntry& Entry, std::string_view TypeCode, bool Localize, AnsiString& Data);
  bool Report(TPRCResource& Unit, bool Localize);
  // Reports the string at Position as Unit and replaces it when translated; Position moves
  // behind the string. Result: the owner's answer.
  bool ProcessString(AnsiString& Data, size_t& Position, TPRCResource& Unit, bool Localize, bool FormPad);
  void ReplaceString(AnsiString& Data, size_t Position, const TPRCResource& Unit, bool FormPad);
  bool ProcessStrings(AnsiString& Data, TPRCResource& Unit, bool Localize, int Kind);
  bool ProcessAlert(AnsiString& Data, TPRCResource& Unit, bool Localize);
  bool ProcessStringList(AnsiString& Data, TPRCResource& Unit, bool Localize);
  bool ProcessMenuBar(AnsiString& Data, TPRCResource& Unit, bool Localize);
  bool ProcessForm(AnsiString& Data, TPRCResource& Unit, bool Localize);
  void WriteBitmap(AnsiString& Data, size_t Position, std::string_view Header, const TRgbaImage& Picture);

  std::map<TBlockKey, TRscBlock> FBlocks;
  bool FBlocksStarted = false;
  std::map<int32_t, TRgbaImage> FPictures;
  int32_t FNextPicture = 1;
};

}  // namespace ql
