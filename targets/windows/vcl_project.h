// The ancestors of inherited VCL.NET forms worked out from the sources: the Delphi project and its
// units first, then the units along the project's search path, then along the development tool's
// library path kept in the registry for the tool version the project was made with.
#pragma once

#include <memory>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TVclProjectForm : public TQlObject {
  QL_CLASS(TVclProjectForm, TQlObject)

 public:
  TVclProjectForm* GetAncestor() const { return FAncestor; }
  // Leaves the old ancestor's descendants and joins the new one's.
  void SetAncestor(TVclProjectForm* Form);
  const std::vector<TVclProjectForm*>& GetDescendants() const { return FDescendants; }

  AnsiString Name;  // the class name as registered
  bool Inherited = false;

 private:
  TVclProjectForm* FAncestor = nullptr;          // not owned
  std::vector<TVclProjectForm*> FDescendants;  // not owned
};

// Project kinds.
inline constexpr uint8_t vpkUnknown = 0;
inline constexpr uint8_t vpkCBuilder5 = 1;
inline constexpr uint8_t vpkCBuilder6 = 2;
inline constexpr uint8_t vpkDelphi6 = 3;
inline constexpr uint8_t vpkDelphi7 = 4;
inline constexpr uint8_t vpkBds = 5;

class TVclProject {
 public:
  TVclProject();
  ~TVclProject();
  TVclProject(const TVclProject&) = delete;
  TVclProject& operator=(const TVclProject&) = delete;

  // Stores the name and works out the kind from the extension and the version the project's own
  // files name. A version that is no number raises the conversion error; a ".bpr" that is no
  // XML the reader's error.
  void SetFileName(const AnsiString& Value);
  const AnsiString& GetFileName() const { return FFileName; }
  uint8_t GetKind() const { return FKind; }
  // The ".dpr" of the same name for a ".bdsproj", else the file name.
  AnsiString GetProjectFileName() const;

  void AddForm(const AnsiString& Name, bool Inherited);
  // The forms not linked to an ancestor yet.
  int GetFormCount() const { return static_cast<int>(FForms.size()); }
  TVclProjectForm* GetForm(int Index) const;
  // Every top-level form and, depth first, its descendants: the last of that name, case ignored.
  TVclProjectForm* FindForm(std::string_view Name) const;
  // Links the forms from the project, its search path and the tool's library path, one task step
  // per form and source. The project file must exist (the file error otherwise).
  void ResolveAncestors();

 private:
  // Links the inherited top-level forms, last to first, to the forms found under the ancestor
  // names that Lookup gives.
  template <class TLookup>
  void LinkForms(TLookup Lookup);
  void LinkSearchPath(const AnsiString& SearchPath);

  AnsiString FFileName;
  uint8_t FKind = vpkUnknown;
  std::vector<TVclProjectForm*> FForms;                   // top level, not owned
  std::vector<std::unique_ptr<TVclProjectForm>> FOwned;  // every registered form
};

class TVclPathFile : public TQlObject {
  QL_CLASS(TVclPathFile, TQlObject)

 public:
  AnsiString FileName;  // a ".dfm" found along the path
};

class TVclPathItem : public TQlObject {
  QL_CLASS(TVclPathItem, TQlObject)

 public:
  AnsiString UnitFile;
  AnsiString ClassName;
  AnsiString AncestorClassName;
};

class TVclSearchPath : public TQlObject {
  QL_CLASS(TVclSearchPath, TQlObject)

 public:
  // The project file: relative entries of a search path are taken relative to its folder (the
  // process's current folder is never changed).
  AnsiString FileName;

  // Collects the forms of the folders of SearchPath (";" separated) and the classes their units
  // declare. A folder that exists but cannot be listed raises the file-system error.
  void Load(const AnsiString& SearchPath);
  // The first class of that name, case ignored; nullptr when none.
  TVclPathItem* FindClass(std::string_view ClassName) const;
  int GetFormFileCount() const { return FFormFiles.Count(); }
  TVclPathFile* GetFormFile(int Index) const { return FFormFiles.ItemAs<TVclPathFile>(Index); }
  int GetClassCount() const { return FClasses.Count(); }
  TVclPathItem* GetClass(int Index) const { return FClasses.ItemAs<TVclPathItem>(Index); }

 private:
  void ReadUnit(const AnsiString& UnitFile);

  TMyList FFormFiles;
  TMyList FClasses;
};

// The class declarations "Name = class(Ancestor)" of a unit's text, in order.
struct TPascalClass {
  AnsiString Name;
  AnsiString Ancestor;
};
std::vector<TPascalClass> FindPascalClasses(std::string_view Text);

}  // namespace ql
