// Delphi (".dpr" with its ".dof" options) and C++Builder (".bpr") project files: the binary a
// project builds and its forms with their classes and ancestor classes.
#pragma once

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TVclProjectItem : public TQlObject {
  QL_CLASS(TVclProjectItem, TQlObject)

 public:
  AnsiString FormFile;  // absolute
  AnsiString ClassName;
  AnsiString AncestorClassName;
};

class TVclProjectFile : public TQlObject {
  QL_ABSTRACT_CLASS(TVclProjectFile, TQlObject)

 public:
  // Stores the name; a name that is not empty clears the items and parses the file. A file that
  // cannot be opened raises the file error.
  void SetFileName(const AnsiString& Value);
  const AnsiString& GetFileName() const { return FFileName; }
  int GetCount() const { return FItems.Count(); }
  TVclProjectItem* GetItem(int Index) const { return FItems.ItemAs<TVclProjectItem>(Index); }
  // The first item of that class, case ignored; nullptr when none.
  TVclProjectItem* FindByClass(std::string_view ClassName) const;
  void AddItem(const AnsiString& FormFile, const AnsiString& ClassName, const AnsiString& Ancestor);

  AnsiString OutputFile;  // absolute; empty when the project does not say

 protected:
  virtual void Parse() = 0;

  AnsiString FFileName;
  TMyList FItems;
};

class TDelphiProjectFile : public TVclProjectFile {
  QL_CLASS(TDelphiProjectFile, TVclProjectFile)

 public:
  // "SearchPath" of the section "Directories" of the ".dof" file; empty without.
  AnsiString GetSearchPath() const;

 protected:
  void Parse() override;
};

class TCBuilderProjectFile : public TVclProjectFile {
  QL_CLASS(TCBuilderProjectFile, TVclProjectFile)

 protected:
  void Parse() override;
};

// The ancestor of ClassName declared in a Pascal unit / of the first class of a C++ header;
// empty when none is declared. A file that cannot be opened raises the file error.
AnsiString ReadPascalAncestor(const AnsiString& ClassName, const AnsiString& UnitFile);
AnsiString ReadCppAncestor(const AnsiString& HeaderFile);

}  // namespace ql
