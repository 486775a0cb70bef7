// The nodes of a MobileVB project: one node per binary form stream (".rpp"), the menu of a form
// (the one MobileVB node that stores its content), the strings file (".rsp") and the folder
// that holds the form nodes.
#pragma once

#include <memory>

#include "core/ql_string.h"
#include "document/nodes.h"

namespace ql {

class TRadForm;
class TRadMainMenu;

class TMobileVbNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TMobileVbNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return "mobilevb"; }
  // Reads one file of the node's kind; the stream readers come with scanning.
  virtual void Scan(const AnsiString& FileName) = 0;
};

// One form stream. Its form is made by each scan and is not stored in the project.
class TMobileVbFormNode : public TMobileVbNode {
  QL_CLASS(TMobileVbFormNode, TMobileVbNode)

 public:
  TMobileVbFormNode();
  ~TMobileVbFormNode() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;  // nullptr before the first scan
  void Scan(const AnsiString& FileName) override;

 private:
  std::unique_ptr<TRadForm> FForm;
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
