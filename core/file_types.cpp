/*
 * Serves a fixed table of file types by row number and composes the filter string of file dialogs.
 * The table is joined from two parallel lists on first use. For a filter, AddFilter stores the
 * items and gathers their extensions into one list without repeats; GetFilter then writes the
 * combined entry from that list, followed by the items and the all-files entry.
 */
#include "core/file_types.h"

#include <algorithm>
#include <array>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/tokenizers.h"

namespace ql {

namespace {

constexpr const char16_t* Extensions[FileTypeCount] = {
    u"qpr",
    u"qlp",
    u"qld",
    u"qtm",
    u"exe",
    u"dll",
    u"ocx",
    u"dpr",
    u"dpk",
    u"dfm",
    u"xfm",
    u"pas",
    u"inc",
    u"rtm",
    u"bpl",
    u"bpr",
    u"cpp",
    u"c",
    u"hpp",
    u"h",
    u"vbp",
    u"bas",
    u"frm",
    u"cls",
    u"ctl",
    u"pag",
    u"dsr",
    u"dob",
    u"vbs",
    u"ebp",
    u"ebf",
    u"rc;rc2",
    u"dsp",
    u"vcp",
    u"xrd",
    u"prc",
    u"oprc",
    u"rss",
    u"rpp",
    u"mmp",
    u"wml",
    u"asp",
    u"jsp",
    u"jpx;jpr",
    u"vjp",
    u"java",
    u"properties",
    u"jar",
    u"js",
    u"pl",
    u"gdb",
    u"mdb",
    u"db",
    u"dbf",
    u"dat",
    u"ini",
    u"shl",
    u"xml",
    u"tmx",
    u"xlf",
    u"tbx",
    u"txt",
    u"xhtml",
    u"xsl",
    u"csv",
    u"cs",
    u"vb",
    u"resx",
    u"resources",
    u"sln",
    u"csproj;csdproj",
    u"vjsproj",
    u"vbproj;vbdproj",
    u"bdsproj",
    u"bdsgroup",
    u"fmb",
    u"mmb",
    u"sls",
};

// Extensions has a fixed size, so a row left out there still compiles and leaves a null pointer at
// the end; count both lists when adding a type.
static_assert(std::size(res::SFileTypeDescriptions) == FileTypeCount);

const std::array<TFileData, FileTypeCount>& Table() {
  static const std::array<TFileData, FileTypeCount> Rows = [] {
    std::array<TFileData, FileTypeCount> Result;
    for (int I = 0; I < FileTypeCount; ++I) Result[I] = {res::SFileTypeDescriptions[I], Extensions[I]};
    return Result;
  }();
  return Rows;
}

std::vector<WideString> SplitExtensions(const WideString& Extensions) {
  std::vector<WideString> Result;
  TQlWideParser Parser(Extensions, qtNone, u';');
  while (!Parser.Eof()) Result.push_back(Parser.ReadToken());
  return Result;
}

WideString JoinPatterns(const std::vector<WideString>& Extensions) {
  WideString Result;
  for (const WideString& Extension : Extensions) {
    if (!Result.empty()) Result += u';';
    Result += u"*." + Extension;
  }
  return Result;
}

}  // namespace

const TFileData& GetFileType(int Row) {
  // Checked before the cast: -1 would become a huge index, and operator[] does not check.
  if (Row < 0 || Row >= FileTypeCount) throw EListError(res::SListIndexError);
  return Table()[static_cast<size_t>(Row)];
}

WideString FilterPatternList(const WideString& Extensions) { return JoinPatterns(SplitExtensions(Extensions)); }

TQlFilterFormater::TQlFilterFormater(WideString Caption) : AllCaption(std::move(Caption)) {}

void TQlFilterFormater::AddFilter(const WideString& Description, const WideString& Extensions, int32_t Tag) {
  if (TQlFilterItem* Existing = FindFilter(Description)) {
    // Tag 0 means not set yet, so the first other value stays: adding 0, 5, then 7 leaves 5.
    if (Existing->Tag == 0) Existing->Tag = Tag;
    return;
  }
  for (const WideString& Extension : SplitExtensions(Extensions)) {
    // After "rc;rc2", adding "RC;res" appends just "res".
    const bool Known = std::any_of(FAllExtensions.begin(), FAllExtensions.end(),
                                   [&](const WideString& Held) { return SameTextAscii(Held, Extension); });
    if (!Known) FAllExtensions.push_back(Extension);
  }
  // Items are held by pointer, so what FindFilter and GetItem hand out stays valid while the list
  // grows, until Clear.
  FItems.push_back(std::make_unique<TQlFilterItem>(TQlFilterItem{Description, Extensions, Tag}));
}

TQlFilterItem* TQlFilterFormater::FindFilter(WideStringView Description) const {
  for (const auto& Item : FItems)
    if (Item->Description == Description) return Item.get();
  return nullptr;
}

TQlFilterItem& TQlFilterFormater::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return *FItems[static_cast<size_t>(Index)];
}

WideString TQlFilterFormater::GetFilter() const {
  WideString Result;
  if (IncludeAll) {
    const WideString Patterns = JoinPatterns(FAllExtensions);
    Result += AllCaption + u" (" + Patterns + u")|" + Patterns + u"|";
  }
  for (const auto& Item : FItems) {
    const WideString Patterns = FilterPatternList(Item->Extensions);
    // An item without extensions stays in the list but gets no entry, so a dialog's entry number
    // need not match the GetItem index; the combined entry shifts it as well.
    if (!Patterns.empty()) Result += Format(res::SFilterEntry, {Item->Description, Patterns});
  }
  if (IncludeAllFiles) Result += res::SAllFilesFilter;
  return Result;
}

void TQlFilterFormater::Clear() {
  FItems.clear();
  // Emptied together with the items, or the combined entry would still offer their extensions.
  FAllExtensions.clear();
}

}  // namespace ql
