// What every validation shares: the validation base (the check and, once a fault is found, the
// result the user sees), the per-class switch of a project, the results the user excluded, the
// validator with the project's validation settings and the results of the last run, and the
// registry of validation classes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"

namespace ql {

class IValidateView;
class TEnumNames;
class TFixTranslationsEvent;

using TValidationClass = const TQlClass*;

// A report file name that would write outside the places the user chose.
QL_EXCEPTION_CLASS(EReportPath, Exception);

class TValidation : public TQlObject {
  QL_ABSTRACT_CLASS(TValidation, TQlObject)

 public:
  void Assign(const TQlObject& Source) override;  // the fixed flag and the validator

  // New virtual operations, in slot order.
  virtual TTarget* GetTarget() const = 0;
  virtual AnsiString GetName() const = 0;
  virtual TRow* GetRow() const = 0;
  virtual WideString GetMessage() const = 0;
  virtual bool IsEnabledByDefault() const;
  virtual bool CanFix() const;
  // 0 missing translation, 1 other row checks and duplicate hotkeys, 2 component checks.
  virtual uint8_t GetKind() const = 0;
  virtual void ValidateRow(TRow& Row);
  virtual void ValidateNode(TNode& Node);
  virtual void Fix();
  virtual void Revert();
  virtual void Show();
  virtual void FillPopupMenu(TQlPopupMenu& Menu);

  TDocument* GetDocument() const;
  void MarkFixed() { Fixed = true; }
  void InvalidateView() const;
  // The commands of the result's menu.
  void FixCommand() { Fix(); }
  void FixAllCommand();
  // Excludes results of this class on rows of this context; the result leaves the list.
  void ExcludeCommand();

  bool Fixed = false;
  TValidator* Validator = nullptr;  // not owned
};

// Whether the validations of one class run in the project.
class TValidationType : public TQlXmlObject {
  QL_CLASS(TValidationType, TQlXmlObject)

 public:
  int GetElementKind() const override;  // attributes only
  bool IsDefault() const override;      // enabled as a fresh validation of the class says
  bool Equals(const TQlObject& Obj) const override;
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void SetEnabled(bool Value);
  AnsiString GetName() const;

  bool Enabled = false;
  TValidationClass ValidationClass = nullptr;
  AnsiString ClassName;  // as read, for a class that is not registered here
  TValidator* Validator = nullptr;  // not owned
};

// A result the user chose to exclude: its class and the row's context within its node.
class TExcludedValidation : public TQlXmlObject {
  QL_CLASS(TExcludedValidation, TQlXmlObject)

 public:
  int GetElementKind() const override;  // attributes only
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TValidationClass ValidationClass = nullptr;  // nullptr for a class this program does not know
  // The stored class name, kept so that an unknown class survives a save.
  AnsiString ClassName;
  WideString Context;
  WideString Native;
};

class TExcludedValidationList : public TQlXmlObject {
  QL_CLASS(TExcludedValidationList, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;  // appends one entry per "item"

  int GetCount() const { return FItems.Count(); }
  TExcludedValidation* GetItem(int Index) const { return FItems.ItemAs<TExcludedValidation>(Index); }
  // The first entry of that class with exactly that context (the native text is not compared).
  TExcludedValidation* Find(TValidationClass ValidationClass, const WideString& Context) const;
  TExcludedValidation* Add(TValidationClass ValidationClass, const WideString& Context, const WideString& Native);
  void Clear() override { FItems.Clear(); }

 private:
  TMyList FItems;  // owning
};

enum TValidationReportFormat : uint8_t { vrfCompact, vrfDetailed };
const TEnumNames& ValidationReportFormatNames();

class TValidator : public TQlXmlObject {
  QL_CLASS(TValidator, TQlXmlObject)

 public:
  TValidator();
  ~TValidator() override;
  // Types follow the registered validation classes.
  void Initialize() override;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TDocument* GetDocument() const { return FDocument; }
  void SetDocument(TDocument* Document) { FDocument = Document; }
  IValidateView* View = nullptr;  // not owned; set by the view

  void InitTypes();
  int GetTypeCount() const { return FTypes.Count(); }
  TValidationType* GetType(int Index) const { return FTypes.ItemAs<TValidationType>(Index); }
  TValidationType* FindType(TValidationClass ValidationClass) const;
  // Stored types whose class is not registered here: kept as read and written back.
  int GetUnknownTypeCount() const { return FUnknownTypes.Count(); }
  TValidationType* GetUnknownType(int Index) const { return FUnknownTypes.ItemAs<TValidationType>(Index); }

  int GetResultCount() const { return FResults.Count(); }
  TValidation* GetResult(int Index) const { return FResults.ItemAs<TValidation>(Index); }
  // How many results each check gave: its display name and count, in the order of the types,
  // checks without a result left out.
  std::vector<std::pair<AnsiString, int>> CountResultsByCheck() const;
  // Keeps a clone of Validation unless the user excluded results of its class on its row's
  // context; the caller keeps its own instance.
  void AddResult(const TValidation& Validation);
  // Takes the result out of the list; it is freed with the next ClearResults.
  void RemoveResult(TValidation* Validation);
  void ClearResults();
  void ResultsChanged();
  // Fixes every result in list order; the fixes undo together as one step.
  void FixAll();
  void RevertAll();
  // A fix's change of a row's current translation from Old to New, made through the document's
  // undo stack (joined to the running FixAll).
  void WriteTranslation(TRow& Row, const WideString& Old, const WideString& New, const WideString& Caption);
  void OpenReport();
  // The report file to write: FileName, unless it came from the project file and lies outside
  // the project's folder, its folder cannot be written, or it or its style files would replace
  // the project file or a target's file; then EReportPath with the reason. Boundary receives the
  // folder the report must land in: the project's for a name from the project file.
  std::filesystem::path GetReportPath(std::filesystem::path* Boundary = nullptr) const;
  // A type was switched on or off: the document is modified.
  void Changed();

  bool Generate = false;
  bool Legend = false;
  bool ViewReport = true;
  AnsiString FileName;  // absolute; stored relative to the project's folder
  TValidationReportFormat Format = vrfCompact;

 private:
  void RepaintView() const;

  TDocument* FDocument = nullptr;  // not owned
  TMyList FTypes;                  // owning TValidationType
  TMyList FUnknownTypes;           // owning TValidationType without class
  TMyList FResults;                // owning TValidation
  TMyList FRemoved;                // results taken out of the list, freed later
  AnsiString FStoredFileName;  // FileName as the project file gave it (absolute), "" if none
  TFixTranslationsEvent* FFixBatch = nullptr;  // while FixAll runs; owned by FixAll
};

// The registry of validation classes, in registration order.
class TValidationFactory {
 public:
  // Raises "Validation %s has allready been registered" for a class listed already; also enters
  // the class in the class-by-name registry.
  void Register(TValidationClass ValidationClass);
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  TValidationClass GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }
  static AnsiString GetName(TValidationClass ValidationClass);

 private:
  std::vector<TValidationClass> FClasses;
};

TValidationFactory& ValidationFactory();
void ResetValidationFactory();

}  // namespace ql
