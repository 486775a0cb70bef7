// libFuzzer target: Palm XML resource descriptions (".xrd") from untrusted bytes: each resource
// element is read by a node below a Palm target (the first byte picks one class for all, or the
// class of each element's kind), every row is translated longer and the description is read
// again, writing the translations back. Only the system's exceptions may leave.
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "fuzz_support.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const char* const NodeClasses[] = {"TPalmFormNode",       "TPalmAlertNode",          "TPalmMenuNode",
                                   "TPalmIconBitmapNode", "TPalmAppIconBitmapNode",  "TPalmIconNameNode",
                                   "TPalmAppDefCatNode",  "TPalmAppInfoStringsNode", "TPalmStringNode",
                                   "TPalmStringListNode", "TPalmVersionNode"};

// The node class of a resource element, as a target reading descriptions would pick it.
const char* ClassOfElement(const WideString& Name) {
  static const std::pair<const char16_t*, const char*> Kinds[] = {
      {u"FORM_RESOURCE", "TPalmFormNode"},
      {u"ALERT_RESOURCE", "TPalmAlertNode"},
      {u"MENU_BAR_RESOURCE", "TPalmMenuNode"},
      {u"BITMAP_RESOURCE", "TPalmIconBitmapNode"},
      {u"APP_ICON_BITMAP_RESOURCE", "TPalmAppIconBitmapNode"},
      {u"APP_ICON_NAME_RESOURCE", "TPalmIconNameNode"},
      {u"APP_DEFAULT_CATEGORY_RESOURCE", "TPalmAppDefCatNode"},
      {u"APP_INFO_STRINGS_RESOURCE", "TPalmAppInfoStringsNode"},
      {u"STRING_LIST_RESOURCE", "TPalmStringListNode"},
      {u"APP_VERSION_RESOURCE", "TPalmVersionNode"}};
  for (const auto& [Element, Class] : Kinds)
    if (Name == Element) return Class;
  return "TPalmStringNode";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_palm_xrd");
  if (Size == 0 || Size > (1u << 18)) return 0;
  GlobalTask()->ClearLog();
  // The first byte picks the node class of every element.
  const size_t Pick = Data[0] % (std::size(NodeClasses) + 1);
  TQlXmlFile Xrd;
  Xrd.Entities().ExpansionLimit = 1u << 20;
  TMemoryStream Input(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  try {
    Xrd.LoadFromStream(Input, false);
  } catch (const Exception&) {
    return 0;
  }
  if (!Xrd.Root()) return 0;

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "project.qpr").string());
  Document->AddLanguageById("de_DE");
  auto* Target = fuzz::AddTarget<TPalmPRCTarget>(*Document, Folder / "app.prc");
  std::vector<std::pair<TPalmNode*, TQlXmlTag*>> Read;
  int Number = 0;
  for (TQlXmlTag* Element : Xrd.Root()->Children()) {
    if (!IsElementTag(*Element) || Number > 64) continue;
    const char* Class = Pick < std::size(NodeClasses) ? NodeClasses[Pick] : ClassOfElement(Element->Name());
    auto Made = TQlObject::CreateByClassName(Class);
    auto* Node = dynamic_cast<TPalmNode*>(Made.get());
    if (!Node) __builtin_trap();
    Node->SetName(Utf8ToWide(std::to_string(++Number)));
    Node->SetParent(Target);
    Made.release();  // the target owns it now
    Read.emplace_back(Node, Element);
  }
  try {
    for (auto& [Node, Element] : Read) Node->ReadXrd(*Element);
    fuzz::TranslateTree(*Target, 0, u"\u00e9\u00df longer");
    Document->SelectLanguage(0);
    for (auto& [Node, Element] : Read) Node->ReadXrd(*Element);
  } catch (const Exception&) {
  }
  TDocument::Close(std::move(Document));
  return 0;
}
