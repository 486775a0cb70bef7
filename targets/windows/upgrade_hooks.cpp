#include "targets/windows/upgrade_hooks.h"

#include <filesystem>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/upgrade.h"
#include "targets/windows/vcl_project_files.h"
#include "targets/windows/vcl_vb_strings.h"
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
    // The map beside the binary, unless the project names another.
    AnsiString Drc = Delphi->FileName;
    const size_t Dot = Drc.rfind('.');
    const size_t Slash = Drc.find_last_of("\\/");
    if (Dot != AnsiString::npos && (Slash == AnsiString::npos || Dot > Slash)) Drc.erase(Dot);
    Drc += ".drc";
    if (Element.Name() == u"DELPHI_PROJECT") {
      Delphi->SetDrcFileName(Exists(Drc) ? Utf8ToWide(Drc) : WideString());
    } else if (const WideString Named = UpgradeChildText(Element, u"DRCFILENAME"); !Named.empty()) {
      Drc = Document.AbsolutePath(WideToUtf8(Named));
      Delphi->SetDrcFileName(Utf8ToWide(Drc));
    }
    // Without its map the binary still scans, but its resource strings are named by number: the
    // old translations, stored by unit and name, then find them by their texts only. A missing
    // binary is told of as a missing target file.
    if (Exists(Delphi->FileName) && !Exists(WideToUtf8(Delphi->GetDrcFileName())))
      if (TTask* Task = GlobalTask())
        Task->WriteError(Format(res::SUpgradeDrcMissing, {Utf8ToWide(Drc), Utf8ToWide(Delphi->FileName)}));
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
