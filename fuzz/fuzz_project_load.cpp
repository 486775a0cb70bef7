// libFuzzer target: arbitrary bytes loaded as a project file into the document model, through
// TDocument::LoadFromFile as the converter calls it, after the program's own start-up: the real
// target kinds, forms, typed links and fields are what a project names (the hand-written projects
// of the tests and examples seed the corpus). A loaded project is walked as the converter walks it, saved, loaded again and saved
// again: the saved file must load, and the two saves must be the same bytes (after one more
// round when the project held two links of one name). It must load into the same document with
// the reader's one-step texts as without them.
// Only the system's exceptions may leave a load; anything else, a crash or a hang is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/project_targets.h"
#include "document/rows.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

using fuzz::ReadBytes;

// What the converter reads: every language selected in turn, every row of every target.
void Walk(TDocument& Document) {
  size_t Sum = 0;
  std::function<void(TNode&)> Visit = [&](TNode& Node) {
    Sum += Node.GetPath(nullptr).size();
    for (int I = 0; I < Node.GetNodeCount(); ++I) Visit(*Node.GetNode(I));
    for (int I = 0; I < Node.GetRowCount(); ++I) {
      const TRow* Row = Node.GetRow(I);
      Sum += Row->GetContextPath().size() + Row->IsStringRow();
      if (const TField* Native = Row->GetNative()) Sum += Native->GetText().size();
      if (const TTranslation* Translation = Row->GetCurrentTranslation()) {
        Sum += Translation->GetStatus() + Translation->GetComment().size();
        if (const TField* Value = Translation->GetValue(); Value && !Value->IsNull()) Sum += Value->GetText().size();
      }
    }
  };
  for (int L = 0; L < Document.GetLanguageCount(); ++L) {
    Document.SelectLanguage(L);
    Sum += Document.GetLanguageCode().size();
    for (int T = 0; T < Document.GetNodeCount(); ++T) Visit(*Document.GetTarget(T));
  }
  if (Document.GetLanguageCount() == 0)
    for (int T = 0; T < Document.GetNodeCount(); ++T) Visit(*Document.GetTarget(T));
  Sum += Document.CountNodes(true) + Document.CountRows();
  Sum += Document.IsExcludedText(u"x");
  volatile size_t Sink = Sum;
  (void)Sink;
}

// Two links of one name in one item: the model allows them (and logs that they may corrupt the
// project); the next load merges a classless one into the other, so such a file changes once.
// So does a field renamed by the load (a "field" element naming an existing link in other case):
// it keeps its old name as its id, which is written, but a "field" element's "id" is not read.
bool HasDuplicateLinks(const TNode& Node) {
  for (int I = 0; I < Node.GetLinkCount(); ++I) {
    const TLink& Link = *Node.GetLink(I);
    if (Link.GetElementName() == u"field" && Link.GetId() != Link.GetName()) return true;
    if (I > 0 && Node.CompareNames(Node.GetLink(I - 1)->GetName(), Link.GetName()) == 0) return true;
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (HasDuplicateLinks(*Node.GetNode(I))) return true;
  return false;
}

void Fail(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "fuzz_project_load: %s\n%s\n", What, Detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& WorkFolder = fuzz::StartOnce("fuzz_project_load");
  if (Size > (1u << 20)) return 0;

  const fs::path Input = WorkFolder / "input.qpr";
  {
    std::ofstream Out(Input, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  // With the start-up's task the load reports by percent, and the reader takes an element of one
  // plain text in one step: the document must be the one the steps one by one build (it saves to
  // the same bytes), or the load fail with the same message.
  const auto LoadSave = [&](bool LeafTextStep) {
    const bool Saved = GXmlLeafTextStep;
    GXmlLeafTextStep = LeafTextStep;
    std::string Got;
    auto Loaded = QlCreate<TDocument>();
    try {
      Loaded->LoadFromFile(Input.string());
      Walk(*Loaded);
      const fs::path Out = WorkFolder / "alike.qpr";
      std::error_code Ec;
      fs::remove(Out, Ec);
      Loaded->SaveToFile(Out.string());
      Got = ReadBytes(Out);
    } catch (const Exception& E) {
      Got = "error " + WideToUtf8(E.Message());
    }
    Loaded.reset();
    GXmlLeafTextStep = Saved;
    return Got;
  };
  if (const std::string Step = LoadSave(true), Steps = LoadSave(false); Step != Steps)
    Fail("the leaf text step loads another document", Steps + "\n----\n" + Step);

  auto Document = QlCreate<TDocument>();
  try {
    Document->LoadFromFile(Input.string());
  } catch (const Exception&) {
    return 0;  // the caller frees a document that failed to load
  }
  Walk(*Document);

  // What was loaded saves, loads again, and saves to the same bytes.
  const fs::path First = WorkFolder / "first.qpr";
  const fs::path Second = WorkFolder / "second.qpr";
  std::error_code Ec;
  fs::remove(First, Ec);
  fs::remove(Second, Ec);
  try {
    Document->SaveToFile(First.string());
  } catch (const Exception&) {
    // Saving renames targets after their files; names a hand-edited file gave them may collide.
    // The save is refused with the system's message and nothing is written.
    return 0;
  }
  const bool Duplicates = HasDuplicateLinks(*Document);
  Document.reset();
  // Loads what Source holds and saves it to Target; answers the bytes written.
  const auto Resave = [](const fs::path& Source, const fs::path& Target) {
    const std::string Bytes = ReadBytes(Source);
    auto Again = QlCreate<TDocument>();
    try {
      Again->LoadFromFile(Source.string());
    } catch (const Exception& E) {
      Fail("a saved project does not load again", std::string(E.what()) + "\n" + Bytes);
    }
    Walk(*Again);
    try {
      Again->SaveToFile(Target.string());
    } catch (const Exception& E) {
      Fail("a project as saved does not save again", std::string(E.what()) + "\n" + Bytes);
    }
    return ReadBytes(Target);
  };
  const std::string FirstBytes = ReadBytes(First);
  const std::string SecondBytes = Resave(First, Second);
  if (SecondBytes == FirstBytes) return 0;
  if (!Duplicates) Fail("the second save differs from the first", FirstBytes + "\n----\n" + SecondBytes);
  const std::string ThirdBytes = Resave(Second, First);
  if (ThirdBytes != SecondBytes) Fail("the third save differs from the second", SecondBytes + "\n----\n" + ThirdBytes);
  return 0;
}
