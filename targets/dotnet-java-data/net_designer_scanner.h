// Designer-source scanners of Windows Forms forms: the C#/J#, Visual Basic and Delphi for .NET
// designer sources read line by line (no real parser) into a tree of named, typed components,
// the few property values only the source holds (colours, list-view styles, border styles) and
// the source's namespace; and a scanner of the same interface that reads the same facts from a
// ".resx" file's meta entries when a form has no designer source.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/colors.h"
#include "core/ql_lists.h"
#include "core/ql_string.h"
#include "forms/net_property.h"

namespace ql {

class TQlXmlTag;

// One scanned component; its items are its child components.
class TNetComponent : public TQlItems {
  QL_CLASS(TNetComponent, TQlItems)

 public:
  AnsiString Name;
  AnsiString TypeName;
  TNetComponent* Parent = nullptr;  // none for a root

  void AddChild(std::unique_ptr<TNetComponent> Child);
  TNetComponent* GetChild(int Index) const { return ItemAs<TNetComponent>(Index); }
};

// A property value read from the source; ComponentName '' is the form.
class TNetSourceProperty : public TNetProperty {
  QL_CLASS(TNetSourceProperty, TNetProperty)

 public:
  WideString ComponentName;
};

class TNetScanner : public TQlObject {
  QL_ABSTRACT_CLASS(TNetScanner, TQlObject)

 public:
  // ResxTag is the root of the form's ".resx" document (some scanners look meta entries up in it).
  virtual void Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) = 0;

  bool NamesEqual(std::string_view A, std::string_view B) const;
  // Depth first, each component before its children; nullptr when not found.
  TNetComponent* FindComponent(std::string_view Name) const;
  TNetComponent* AddComponent(const AnsiString& Name, const AnsiString& TypeName);
  // Moves the first root named Name below Parent; children of other components are not found.
  void SetComponentParent(std::string_view Name, TNetComponent* Parent);

  int GetComponentCount() const { return Components.Count(); }
  TNetComponent* GetComponent(int Index) const;  // nullptr beyond the count
  int GetPropertyCount() const { return Properties.Count(); }
  TNetSourceProperty* GetProperty(int Index) const;  // nullptr beyond the count

  static bool IsAddLine(std::string_view Text);

  bool CaseSensitive = true;
  TNetComponent* Current = nullptr;  // the component added last
  WideString Namespace;
  bool StopAfterNamespace = false;

 protected:
  // The Controls.Add / AddRange rule: SelfWord is "this", "Me" or "Self" (case-insensitive unless
  // "this"); the AddRange list stands between Open and Close (Open searched from after "AddRange(").
  void AddRule(std::string_view Line, std::string_view SelfWord, bool SelfCaseInsensitive, char Open, char Close);
  void AddProperty(std::unique_ptr<TNetSourceProperty> Property);

  TQlItems Components;  // the roots
  TQlItems Properties;

 private:
  // Containers named by add lines that are not in the tree.
  TQlItems FDetached;
};

// No designer source: the ">>name.Type" and ">>name.Parent" meta entries of the ".resx" file.
class TResxNetScanner : public TNetScanner {
  QL_CLASS(TResxNetScanner, TNetScanner)

 public:
  void Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) override;
};

class TCSharpAndJavaScanner : public TNetScanner {
  QL_CLASS(TCSharpAndJavaScanner, TNetScanner)

 public:
  void Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) override;
};

class TVisualBasicNetScanner : public TNetScanner {
  QL_CLASS(TVisualBasicNetScanner, TNetScanner)

 public:
  void Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) override;
};

class TDelphiNetScanner : public TNetScanner {
  QL_CLASS(TDelphiNetScanner, TNetScanner)

 public:
  TDelphiNetScanner() { CaseSensitive = false; }
  void Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) override;
};

// The scanner of a form: by designer language (1 and 3 C#/J#, 2 Visual Basic, 4 Delphi) when the
// designer source exists, else the resource scanner. Another language raises an exception.
std::unique_ptr<TNetScanner> CreateNetScanner(int SourceLanguage, bool SourceExists);

// The web colours of System.Drawing.Color by their exact names, as Windows colour values.
std::optional<TColor> NetNamedColor(std::string_view Name);
// System.Drawing.SystemColors names as system-colour values.
std::optional<TColor> NetSystemColor(std::string_view Name);

}  // namespace ql
