// The .NET support library "libQlNetScanner.so", loaded on first use: extraction of an assembly's
// resources into ".resx" files, compiling of ".resx" files, and the serialized list-view items
// and tree nodes of .NET forms. A missing library or export raises the system's message on every
// call that needs it; nothing about the failure is cached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/ql_string.h"

namespace ql {

class TDynamicLibrary;

enum TNetScannerFeature : uint8_t { nsfTreeNodes, nsfListViewItems, nsfLibrary };

class TQlNetScanner {
 public:
  TQlNetScanner();
  ~TQlNetScanner();

  void SetFailed(TNetScannerFeature Feature) { Failures |= uint8_t(1u << Feature); }
  bool HasFailed(TNetScannerFeature Feature) const { return Failures & (1u << Feature); }
  // The export's address; loads the library first when needed.
  void* GetProc(const char* Name);

  WideString GetLastError();
  void SetListViewItemData(const WideString& Data);
  int32_t GetListViewItemSubItemCount();
  WideString GetListViewItemSubItem(int32_t Index);
  void SetListViewItemSubItem(int32_t Index, const WideString& Text);
  WideString GetListViewItemData();
  void SetTreeNodeData(const WideString& Data);
  WideString GetTreeNodeText();
  void SetTreeNodeText(const WideString& Text);
  int32_t GetTreeNodeCount();
  void SetSubNode(int32_t Index);
  void SetParentNode();
  WideString GetTreeNodeData();
  bool ExtractResourceFiles(const AnsiString& AssemblyFile, const AnsiString& OutputFolder,
                            const AnsiString& AssembliesFolder);
  bool CompileResxFile(const AnsiString& FileName);

  // The "privatePath" of the probing element of the assembly's ".config" file; '' when any part
  // of it is missing.
  static AnsiString ReadPrivatePath(const AnsiString& AssemblyFile);

  uint8_t Failures = 0;
  // The library's file name, looked for in the program's folder first.
  std::filesystem::path LibraryName = "libQlNetScanner.so";

 private:
  std::unique_ptr<TDynamicLibrary> FHandle;
};

// The one process-wide wrapper.
TQlNetScanner& NetScanner();
// Drops the wrapper (and unloads the library); the next NetScanner() makes a fresh one.
void ResetNetScanner();

}  // namespace ql
