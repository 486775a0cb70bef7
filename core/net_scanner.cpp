/*
 * Forwards each wrapper method to an export found by name at the moment of the call. The list-view
 * and tree methods work on data held by the library: a caller first hands over serialized data,
 * then reads or changes parts through calls that carry no data of their own, and finally fetches
 * the serialized result. The wrapper itself holds just the library handle and the failure bits.
 * Texts cross the border as UTF-16, so file names are converted from UTF-8 on the way.
 */
#include "core/net_scanner.h"

#include <system_error>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "platform/dynamic_library.h"

namespace ql {

namespace {

// The exports use the C calling convention; texts are zero-terminated UTF-16, Booleans 16 bits.
using TTextResult = const char16_t* (*)();
using TTextArg = void (*)(const char16_t*);
using TCount = int32_t (*)();
using TIndexArg = void (*)(int32_t);
using TIndexText = const char16_t* (*)(int32_t);
using TIndexTextArg = void (*)(int32_t, const char16_t*);
using TNoArg = void (*)();
using TExtract = int16_t (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*);
using TCompile = int16_t (*)(const char16_t*);

// Copies the text at once, so the result does not depend on how long the library keeps its buffer;
// null becomes an empty string.
WideString Copy(const char16_t* Text) { return Text ? WideString(Text) : WideString(); }

// The owner shared by NetScanner and ResetNetScanner. No lock protects it, so the two must not run
// at the same time.
std::unique_ptr<TQlNetScanner>& Instance() {
  static std::unique_ptr<TQlNetScanner> Scanner;
  return Scanner;
}

}  // namespace

TQlNetScanner::TQlNetScanner() = default;
// Defined here, where TDynamicLibrary is complete: the header only declares it, and destroying the
// handle needs the full type.
TQlNetScanner::~TQlNetScanner() = default;

void* TQlNetScanner::GetProc(const char* Name) {
  if (!FHandle) {
    std::string Error;
    FHandle = TDynamicLibrary::Load(LibraryName, ProgramFolder(), Error);
    if (!FHandle) throw Exception(Format(res::SNoNetScannerDll, {Utf8ToWide(LibraryName.string())}));
  }
  void* Proc = FHandle->Symbol(Name);
  if (!Proc) throw Exception(Format(res::SNetScannerNoFunction, {Utf8ToWide(Name)}));
  return Proc;
}

// The cast is unchecked: F must match the export's real signature, or the call has undefined
// behaviour.
template <class F>
static F Proc(TQlNetScanner& Scanner, const char* Name) {
  return reinterpret_cast<F>(Scanner.GetProc(Name));
}

WideString TQlNetScanner::GetLastError() { return Copy(Proc<TTextResult>(*this, "GetLastError")()); }
// Data the library cannot read leaves its message: raised here, so callers mark the feature
// failed instead of taking an empty item for a good one.
static void RaiseLastError(TQlNetScanner& Scanner) {
  const WideString Error = Scanner.GetLastError();
  if (!Error.empty()) throw Exception(Error);
}

void TQlNetScanner::SetListViewItemData(const WideString& Data) {
  Proc<TTextArg>(*this, "SetListViewItemData")(Data.c_str());
  // The check comes straight after the hand-over, before another call could change the library's
  // message.
  RaiseLastError(*this);
}
int32_t TQlNetScanner::GetListViewItemSubItemCount() { return Proc<TCount>(*this, "GetListViewItemSubItemCount")(); }
WideString TQlNetScanner::GetListViewItemSubItem(int32_t Index) {
  return Copy(Proc<TIndexText>(*this, "GetListViewItemSubItem")(Index));
}
void TQlNetScanner::SetListViewItemSubItem(int32_t Index, const WideString& Text) {
  Proc<TIndexTextArg>(*this, "SetListViewItemSubItem")(Index, Text.c_str());
}
WideString TQlNetScanner::GetListViewItemData() { return Copy(Proc<TTextResult>(*this, "GetListViewItemData")()); }
void TQlNetScanner::SetTreeNodeData(const WideString& Data) {
  Proc<TTextArg>(*this, "SetTreeNodeData")(Data.c_str());
  RaiseLastError(*this);
}
WideString TQlNetScanner::GetTreeNodeText() { return Copy(Proc<TTextResult>(*this, "GetTreeNodeText")()); }
void TQlNetScanner::SetTreeNodeText(const WideString& Text) { Proc<TTextArg>(*this, "SetTreeNodeText")(Text.c_str()); }
int32_t TQlNetScanner::GetTreeNodeCount() { return Proc<TCount>(*this, "GetTreeNodeCount")(); }
void TQlNetScanner::SetSubNode(int32_t Index) { Proc<TIndexArg>(*this, "SetSubNode")(Index); }
void TQlNetScanner::SetParentNode() { Proc<TNoArg>(*this, "SetParentNode")(); }
WideString TQlNetScanner::GetTreeNodeData() { return Copy(Proc<TTextResult>(*this, "GetTreeNodeData")()); }

bool TQlNetScanner::ExtractResourceFiles(const AnsiString& AssemblyFile, const AnsiString& OutputFolder,
                                         const AnsiString& AssembliesFolder) {
  // Resolved first, so a missing library or export raises before the configuration file is read.
  const auto Extract = Proc<TExtract>(*this, "ExtractResourceFiles");
  const AnsiString PrivatePath = ReadPrivatePath(AssemblyFile);
  // The converted strings are temporaries that live until the whole call ends, which keeps their
  // pointers valid for the library. Failure comes back as false, without consulting the library's
  // message.
  return Extract(Utf8ToWide(AssemblyFile).c_str(), Utf8ToWide(OutputFolder).c_str(),
                 Utf8ToWide(AssembliesFolder).c_str(), Utf8ToWide(PrivatePath).c_str()) != 0;
}

bool TQlNetScanner::CompileResxFile(const AnsiString& FileName) {
  return Proc<TCompile>(*this, "CompileResxFile")(Utf8ToWide(FileName).c_str()) != 0;
}

AnsiString TQlNetScanner::ReadPrivatePath(const AnsiString& AssemblyFile) {
  // The suffix is added to the full file name: "App.exe" gives "App.exe.config".
  const std::filesystem::path Config = ToSystemPath(AssemblyFile + ".config");
  std::error_code Ec;
  // The error-code form makes a path that cannot be examined count as missing instead of throwing.
  if (!std::filesystem::is_regular_file(Config, Ec)) return {};
  try {
    TQlXmlFile Xml;
    Xml.LoadFromFile(Config);
    const TQlXmlTag* Tag = Xml.Root();
    // Goes one level down per name, starting below the root, whose own name is not checked. A
    // missing level is caught on the next pass, and a missing last one after the loop.
    for (const char16_t* Name : {u"runtime", u"assemblyBinding", u"probing"}) {
      if (!Tag) return {};
      Tag = Tag->FindChild(Name);
    }
    if (!Tag || !Tag->Attributes().Find(u"privatePath")) return {};
    return WideToUtf8(Tag->Attributes().ReadString(u"privatePath"));
  } catch (const std::exception&) {
    return {};  // an unreadable configuration names no private path
  }
}

TQlNetScanner& NetScanner() {
  auto& Scanner = Instance();
  if (!Scanner) Scanner = std::make_unique<TQlNetScanner>();
  // The reference holds until ResetNetScanner, so callers should ask again rather than store it.
  return *Scanner;
}

// The failure bits go with the wrapper, so features marked as failed start unmarked in the next
// one.
void ResetNetScanner() { Instance().reset(); }

}  // namespace ql
