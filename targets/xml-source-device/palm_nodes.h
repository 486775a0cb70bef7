// The project tree below a Palm target: one folder per resource type, one node per resource,
// named by the resource id. Alerts, forms and menus hold their element; the other nodes hold
// string or picture links.
#pragma once

#include <memory>

#include "document/nodes.h"
#include "forms/rad_menus.h"
#include "targets/xml-source-device/palm_forms.h"

namespace ql {

class TPRC;
class TQlXmlTag;
struct TPRCResource;

class TPalmNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TPalmNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return {}; }
  // Binds one unit of the node's resource to a link or component and, when that has a
  // translation, puts the translation into the unit. Prc holds the unit's pictures.
  void ProcessUnit(TPRC& Prc, TPRCResource& Unit);
  // Reads the node's texts from its resource element of an XML resource description (".xrd");
  // translated texts are written back into the element, quoted.
  virtual void ReadXrd(TQlXmlTag& Tag);
  // The string link LinkName takes the tag's text, unquoted; a translation goes back quoted.
  void ReadXrdText(TQlXmlTag& Tag, const WideString& LinkName);
  // The same for the first child element ElementName, when there is one.
  void ReadXrdChild(TQlXmlTag& Tag, WideStringView ElementName, const WideString& LinkName);

 private:
  void ProcessMenuUnit(TPRCResource& Unit);
  void ReadXrdMenus(TQlXmlTag& Tag);
  void ReadXrdBitmap(TQlXmlTag& Tag);
};

class TPalmFolder : public TFolder {
  QL_ABSTRACT_CLASS(TPalmFolder, TFolder)
};

// Nodes that own the element they show.
class TPalmAlertNode : public TPalmNode {
  QL_CLASS(TPalmAlertNode, TPalmNode)

 public:
  ~TPalmAlertNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;
  TPalmAlert& GetAlert() const { return *FAlert; }

 private:
  std::unique_ptr<TPalmAlert> FAlert;
};

class TPalmFormNode : public TPalmNode {
  QL_CLASS(TPalmFormNode, TPalmNode)

 public:
  ~TPalmFormNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;
  TPalmForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TPalmForm> FForm;
};

class TPalmMenuNode : public TPalmNode {
  QL_CLASS(TPalmMenuNode, TPalmNode)

 public:
  ~TPalmMenuNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Menu"; }
  TElement* GetRootElement() const override;
  TRadMenu& GetMenu() const { return *FMenu; }

 private:
  std::unique_ptr<TRadMenu> FMenu;
};

#define QL_PALM_NODE(Name, Base, Image)                       \
  class Name : public Base {                                  \
    QL_CLASS(Name, Base)                                      \
                                                              \
   public:                                                    \
    AnsiString GetImage() const override { return Image; }   \
  };

// Picture links named by the depth; strings named "Text" or by their index.
QL_PALM_NODE(TPalmIconBitmapNode, TPalmNode, "Icon")
QL_PALM_NODE(TPalmAppIconBitmapNode, TPalmIconBitmapNode, "Icon")
QL_PALM_NODE(TPalmIconNameNode, TPalmNode, "Version1")
QL_PALM_NODE(TPalmAppDefCatNode, TPalmNode, "String")
QL_PALM_NODE(TPalmAppInfoStringsNode, TPalmNode, "String")
QL_PALM_NODE(TPalmStringNode, TPalmNode, "String")
QL_PALM_NODE(TPalmStringListNode, TPalmNode, "String")
QL_PALM_NODE(TPalmVersionNode, TPalmNode, "Version1")

#undef QL_PALM_NODE

#define QL_PALM_FOLDER(Name, Base, Caption)                                 \
  class Name : public Base {                                                \
    QL_CLASS(Name, Base)                                                    \
                                                                            \
   public:                                                                  \
    WideString GetFolderCaption() const override { return Caption; }        \
  };

QL_PALM_FOLDER(TPalmAlertFolder, TPalmFolder, u"Alerts")
QL_PALM_FOLDER(TPalmFormFolder, TPalmFolder, u"Forms")
QL_PALM_FOLDER(TPalmMenuFolder, TPalmFolder, u"Menus")
QL_PALM_FOLDER(TPalmIconBitmapFolder, TPalmFolder, u"Bitmaps")
QL_PALM_FOLDER(TPalmAppIconBitmapFolder, TPalmIconBitmapFolder, u"App Icon Bitmaps")
QL_PALM_FOLDER(TPalmIconNameFolder, TPalmFolder, u"Icon names")
QL_PALM_FOLDER(TPalmAppDefCatFolder, TPalmFolder, u"App Default Category String")
QL_PALM_FOLDER(TPalmAppInfoStringsFolder, TPalmFolder, u"App Info Strings")
QL_PALM_FOLDER(TPalmStringFolder, TPalmFolder, u"Strings")
QL_PALM_FOLDER(TPalmStringListFolder, TPalmFolder, u"String lists")
QL_PALM_FOLDER(TPalmVersionFolder, TPalmFolder, u"Versions")

#undef QL_PALM_FOLDER

// The Palm escape of a line break: a backslash followed by "n" becomes a carriage return; with
// Quoted (texts of an XML resource description) only what stands between double quotes is kept.
WideString UnquoteXrdText(WideStringView Text, bool Quoted);
WideString QuoteXrdText(WideStringView Text, bool Quoted);

}  // namespace ql
