// The nodes of a MobileVB project: one node per binary form stream (".rpp"), the menu of a form
// (the one MobileVB node that stores its content), the strings file (".rsp") and the folder
// that holds the form nodes.
#pragma once

#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "document/nodes.h"

namespace ql {

class TRadComponent;
class TRadForm;
class TRadMainMenu;
class TRadMenuItem;
class TMobileVbReader;
class TMobileVbMenuNode;
class TQlPicture;

// One row of the table of control kinds ("ignots"): name, class identifier, form-model class.
struct TMobileVbMap {
  const char* Name;
  const char* Clsid;
  const char* ComponentClass;
};
inline constexpr int MobileVbMapCount = 40;
extern const TMobileVbMap MobileVbMaps[MobileVbMapCount];

class TMobileVbNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TMobileVbNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return "mobilevb"; }
  // Reads one file of the node's kind; while the document builds, writes its localized copy.
  virtual void Scan(const AnsiString& FileName) = 0;
  // The localized name of FileName for the current language; with Log the task starts the line
  // of a created file.
  AnsiString GetLocalizedFile(const AnsiString& FileName, bool Log) const;
};

// One form stream. Its form is made by each scan and is not stored in the project.
class TMobileVbFormNode : public TMobileVbNode {
  QL_CLASS(TMobileVbFormNode, TMobileVbNode)

 public:
  TMobileVbFormNode();
  ~TMobileVbFormNode() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;  // nullptr before the first scan
  // "Invalid .RPP file", "Unknown ignot: CLSID=%s" and "Ignot scanning not implemented for %s!"
  // end the pass.
  void Scan(const AnsiString& FileName) override;

  TRadForm* GetForm() const { return FForm.get(); }

 private:
  void ReadForm(TMobileVbReader& R);
  void ReadControl(TMobileVbReader& R);
  void ReadMenuItem(TMobileVbReader& R, TMobileVbMenuNode& MenuNode);
  // Strings that become rows: the translation takes the string's place while building.
  void NativeText(TMobileVbReader& R, TRadComponent& Component);
  void StringLink(TMobileVbReader& R, TRadComponent& Component, const char16_t* Name);
  void FontA(TMobileVbReader& R);
  void FontB(TMobileVbReader& R);
  void SetFont(const WideString& Name, int Size, int Style);
  void Picture(TMobileVbReader& R);

  std::unique_ptr<TRadForm> FForm;
  TRadComponent* FCurrent = nullptr;
  std::vector<TRadMenuItem*> FMenuItems;  // read by this pass
  std::unique_ptr<TQlPicture> FPicture;
  AnsiString FFileName;
};

// The menu of a form: its items are kept in the project as the child element "menu".
class TMobileVbMenuNode : public TMobileVbNode {
  QL_CLASS(TMobileVbMenuNode, TMobileVbNode)

 public:
  TMobileVbMenuNode();
  ~TMobileVbMenuNode() override;
  void Initialize() override;
  WideString GetDefaultName() const override { return u"Menu"; }
  AnsiString GetImage() const override { return "Menu"; }
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // The menu held before is freed; a "menu" element makes a new one.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void Scan(const AnsiString&) override {}

  TRadMainMenu* GetMenu() const { return FMenu.get(); }

 private:
  void NewMenu();
  std::unique_ptr<TRadMainMenu> FMenu;
};

// The strings file: string links named by the string's index ("0", "1"...).
class TMobileVbStringNode : public TMobileVbNode {
  QL_CLASS(TMobileVbStringNode, TMobileVbNode)

 public:
  WideString GetDefaultName() const override;  // "Strings"
  AnsiString GetImage() const override { return "String"; }
  void Scan(const AnsiString& FileName) override;
};

class TMobileVbFolder : public TFolder {
  QL_CLASS(TMobileVbFolder, TFolder)

 public:
  WideString GetDefaultName() const override;  // "Forms"
  WideString GetFolderCaption() const override;  // "Forms"
};

}  // namespace ql
