#include "core/xml_file.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <unordered_map>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/text_primitives.h"
#include "core/xml_reader.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

// The lowest address of the calling thread's stack; 0 when the system does not say.
uintptr_t StackLimitOfThread() {
  thread_local uintptr_t Limit = [] {
    uintptr_t Low = 0;
    pthread_attr_t Attributes;
    if (pthread_getattr_np(pthread_self(), &Attributes) == 0) {
      void* Address = nullptr;
      size_t Size = 0;
      if (pthread_attr_getstack(&Attributes, &Address, &Size) == 0) Low = reinterpret_cast<uintptr_t>(Address);
      pthread_attr_destroy(&Attributes);
    }
    return Low;
  }();
  return Limit;
}

// What one level of a tree costs the readers that walk it one call per level (a project's nodes
// being read, converted, shown and freed), with room to spare; sanitizers make frames larger.
#if defined(__SANITIZE_ADDRESS__)
// Measured near 7 KB a level with the address checker (its redzones, the error path at the
// deepest level): 6 KB let a refused project overflow the stack before the refusal.
constexpr size_t StackPerLevel = 8192;
#else
constexpr size_t StackPerLevel = 1536;
#endif
// What the caller of a parse keeps for itself below the deepest level.
constexpr size_t StackReserve = 256 << 10;

}  // namespace

WideString MessagePiece(WideStringView Text) {
  constexpr size_t Most = 40;
  while (!Text.empty() && IsXmlSpace(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsXmlSpace(Text.back())) Text.remove_suffix(1);
  WideString Piece(Text.substr(0, Most));
  for (WideChar& C : Piece)
    if (C == u'\r' || C == u'\n' || C == u'\t') C = u' ';
  if (Text.size() > Most) Piece += u"...";
  return Piece;
}

int XmlDepthLimit() {
  const uintptr_t Low = StackLimitOfThread();
  const auto Here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (Low == 0 || Here <= Low) return XmlMaxDepth;
  const size_t Room = Here - Low;
  if (Room <= StackReserve + StackPerLevel) return 1;
  return static_cast<int>(std::min<size_t>(XmlMaxDepth, (Room - StackReserve) / StackPerLevel));
}

// ---- TQlXmlFile ----

TQlXmlFile::TQlXmlFile(WideStringView ARootName)
    : RootName(ARootName), FTextFile(std::make_unique<TQlTextFile>()), FEntities(std::make_unique<TQlXmlEntities>()) {
  FTextFile->SetFormat(tffUtf8);
  FTextFile->KeepLineBreaks = true;
}

TQlXmlFile::~TQlXmlFile() {
  // An unfinished write by name never replaces its target.
  if (FWritingByName) FTextFile->Discard();
  FReader.reset();
  FNodes.clear();
}

TQlXmlTag* TQlXmlFile::GetNode(int Index) const {
  if (Index < 0 || Index >= NodeCount())
    throw EListError(Format(u"%s (%d)", {WideStringView(res::SListIndexError), Index}));
  return FNodes[static_cast<size_t>(Index)].get();
}

TQlXmlTag* TQlXmlFile::AddNode(std::unique_ptr<TQlXmlTag> Node) {
  FNodes.push_back(std::move(Node));
  return FNodes.back().get();
}

void TQlXmlFile::ClearNodes() {
  FRoot = nullptr;
  FTagsNumbered = -1;
  FNodes.clear();
}

int TQlXmlFile::NumberTags() {
  if (!FRoot) return 0;
  int Count = 0;
  std::vector<std::pair<TQlXmlTag*, size_t>> Stack{{FRoot, 0}};
  while (!Stack.empty()) {
    TQlXmlTag* T = Stack.back().first;
    const size_t I = Stack.back().second;
    T->MakeChildren();
    if (I < T->FChildren.size()) {
      Stack.back().second = I + 1;
      Stack.push_back({T->FChildren[I], 0});
    } else {
      T->Ordinal = Count++;
      Stack.pop_back();
    }
  }
  return Count;
}

std::string TQlXmlFile::GetEncoding() const { return FTextFile->GetEncoding(); }
void TQlXmlFile::SetEncoding(std::string_view Name) { FTextFile->SetEncoding(Name); }

bool TQlXmlFile::IsXmlFile(const std::filesystem::path& FileName) {
  try {
    TQlTextFile File(FileName);
    // The text up to the second "<" tells as much as the first line: does it begin with "<"?
    const WideString Start = File.ReadLine(u'<');
    return !Start.empty() && Start[0] == u'<';
  } catch (const std::exception&) {
    return false;
  }
}

// ---- reading ----


// ---- TQlXmlFileObject ----

TQlXmlFileObject::TQlXmlFileObject() : FXmlFile(std::make_unique<TQlXmlFile>(u"")) {}
TQlXmlFileObject::~TQlXmlFileObject() = default;

}  // namespace ql
