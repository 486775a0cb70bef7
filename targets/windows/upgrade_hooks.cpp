#include "targets/windows/upgrade_hooks.h"

#include <filesystem>

#include "core/file_utils.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/upgrade.h"
#include "targets/windows/vcl_project_files.h"
#include "targets/windows/vcl_target.h"

namespace ql {

namespace {

bool Exists(const AnsiString& Name) {
  std::error_code Ec;
  return !Name.empty() && std::filesystem::is_regular_file(ToSystemPath(Name), Ec);
}

}  // namespace

void RegisterWindowsUpgradeHooks() {
  SetUpgradeSettingsHook("TDelphiBinaryTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument& Document) {
    auto* Delphi = dynamic_cast<TDelphiBinaryTarget*>(&Target);
    if (!Delphi) return;
    if (Element.Name() == u"DELPHI_PROJECT") {
      // The map beside the binary the project builds, when there is one.
      AnsiString Drc = Delphi->FileName;
      const size_t Dot = Drc.rfind('.');
      const size_t Slash = Drc.find_last_of("\\/");
      if (Dot != AnsiString::npos && (Slash == AnsiString::npos || Dot > Slash)) Drc.erase(Dot);
      Drc += ".drc";
      Delphi->SetDrcFileName(Exists(Drc) ? Utf8ToWide(Drc) : WideString());
      return;
    }
    const WideString Drc = UpgradeChildText(Element, u"DRCFILENAME");
    if (!Drc.empty()) Delphi->SetDrcFileName(Utf8ToWide(Document.AbsolutePath(WideToUtf8(Drc))));
  });
  UpgradeHooks().ProjectBinary = [](const AnsiString& ProjectFile, bool CBuilder) -> AnsiString {
    std::unique_ptr<TVclProjectFile> Project;
    if (CBuilder) Project = std::make_unique<TCBuilderProjectFile>();
    else Project = std::make_unique<TDelphiProjectFile>();
    try {
      Project->SetFileName(ProjectFile);
    } catch (const Exception&) {
      return {};  // an unreadable project builds no binary we can find
    }
    return Project->OutputFile;
  };
}

}  // namespace ql
