// The desktop of a project: the editor's state around it (selected language, tree and grid
// position, the grid's row filter, the language and field columns with their widths), kept apart
// from the project file in a file named after it with the extension ".qds".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

// What the desktop needs of the editor views. The views install it at start-up; without it the
// desktop has no default field columns and no filter.
struct TDesktopViewServices {
  // A new row filter of the grid, at its defaults.
  std::function<std::unique_ptr<TQlXmlObject>()> CreateFilter;
  // The class names of the registered grid columns shown by default, in registration order.
  std::function<std::vector<AnsiString>()> DefaultColumnClasses;
};
TDesktopViewServices& DesktopViewServices();
void ResetDesktopViewServices();

class TDesktopCol : public TQlXmlObject {
  QL_CLASS(TDesktopCol, TQlXmlObject)

 public:
  int GetElementKind() const override;  // start and end tag, no children
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int32_t Width = 0;
};

class TDesktopField : public TDesktopCol {
  QL_CLASS(TDesktopField, TDesktopCol)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  AnsiString ColumnClass;  // the class name of a grid column
};

class TDesktopLanguage : public TDesktopCol {
  QL_CLASS(TDesktopLanguage, TDesktopCol)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  AnsiString Language;  // culture id
};

class TDesktop : public TQlXmlObject {
  QL_CLASS(TDesktop, TQlXmlObject)

 public:
  TDesktop();
  ~TDesktop() override;

  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void AddField(const AnsiString& ColumnClass, int32_t Width);
  int GetFieldCount() const { return FFields.Count(); }
  TDesktopField* GetField(int Index) const { return FFields.ItemAs<TDesktopField>(Index); }
  int GetLanguageCount() const { return FLanguages.Count(); }
  TDesktopLanguage* GetLanguage(int Index) const { return FLanguages.ItemAs<TDesktopLanguage>(Index); }
  void AddLanguage(const AnsiString& ALanguage, int32_t Width);
  // Empties both column lists (the views fill them anew from the columns shown).
  void ClearColumns();
  // The desktop file: read from its root element (EFOpenError, EXmlError or the like when it is no
  // desktop file), written as the element "desktop".
  void LoadFromFile(const std::filesystem::path& File);
  void SaveToFile(const std::filesystem::path& File) const;
  // The desktop as its file holds it.
  std::string WrittenText() const;
  // The grid's row filter; nullptr until the views provide it.
  TQlXmlObject* GetFilter() const { return FFilter.get(); }

  AnsiString FileName;  // the desktop file's own path
  AnsiString Language;
  std::vector<WideString> Path;
  int32_t Col = 0;
  AnsiString Row;

 private:
  TMyList FFields;     // owning TDesktopField
  TMyList FLanguages;  // owning TDesktopLanguage
  std::unique_ptr<TQlXmlObject> FFilter;
};

}  // namespace ql
