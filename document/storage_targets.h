// Targets that are files on disk: the component-mapping base, the storage target bound to one
// file name (stored relative to the project file) with its scan date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/time_stamp.h"
#include "document/targets.h"

namespace ql {

class TMapComponent;
class TMapComponents;
class TRadOptions;
class TRadTarget;

// The user interface's editor of one component mapping: it shows Mapping (a working copy) and
// answers whether the user accepted it. Unset (no display), mappings are not edited one by one.
using TComponentMappingEditor = std::function<bool(TRadTarget& Target, TMapComponent& Mapping)>;
void SetComponentMappingEditor(TComponentMappingEditor Editor);
bool HasComponentMappingEditor();

// The base of targets whose forms map control classes to component classes: the mappings of the
// classes met in the target's files, kept when the target's platform has a mapping section in
// the application options.
class TRadTarget : public TTarget {
  QL_ABSTRACT_CLASS(TRadTarget, TTarget)

 public:
  TRadTarget();
  ~TRadTarget() override;
  // The list exists when the platform (a virtual query) has a section.
  void Initialize() override;
  void BeginScan() override;
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Its reader looks at elements of its own before the rows: they must all be there.
  bool ReadsRowsInTurn() const override { return false; }

  // The options' mapping section of the target's platform; nullptr without options or section.
  TRadOptions* GetRadOptions() const;
  TMapComponents* GetComponents() const { return FComponents.get(); }
  // The component class for ClassName found below Parent; a new entry marks the target changed.
  // Without a list: the default control class, not excluded.
  const TQlClass* MapComponentClass(const TQlObject* Parent, std::string_view ClassName, bool& Excluded,
                                    const TQlClass* ForcedClass = nullptr);
  const TQlClass* MapControlClass(const TQlObject* Parent, std::string_view ClassName, bool& Excluded);
  bool AcceptsProperty(std::string_view ClassName, std::string_view PropertyName) const;
  bool IsPropertyIncluded(std::string_view ClassName, std::string_view PropertyName) const;
  void NoteComponentType(std::string_view) {}
  // Whether the mapping of a class can be edited here: the target keeps mappings and the user
  // interface offers its editor.
  bool CanEditComponentMapping() const;
  // The mapping of TypeName through the editor, which starts from the mapping in use: the
  // target's entry, else the platform's, else one to InUse (the class a component of that type
  // has; the default control when not given). A changed mapping marks the target changed and the
  // target is rescanned when the user agrees, so that its forms show the class; OK without a
  // change changes nothing. Answers whether the mapping changed.
  bool EditComponentMapping(const AnsiString& TypeName, const TQlClass* InUse = nullptr);
  // "Components...": the target's whole list offered beside the platform's mappings
  // (TMapComponents::Edit); an accepted change marks the target changed and asks for a rescan.
  void EditComponentMappings();

  // Form settings the component model consults while reading form files; targets whose forms
  // keep none answer the defaults (Windows, VCL, .NET binary and ReportBuilder targets override).
  // The font set that localized forms take their fonts from; nullptr: none.
  virtual TChangeFonts* GetFormFonts() const { return nullptr; }
  // Bit 0 scan images, bit 1 set bidirectional mode, bit 2 mirror forms.
  virtual uint8_t GetFormOptions() const { return 3; }
  // The form-scaling option as a TVclScaling value (0: set Scaled false).
  virtual uint8_t GetFormScaling() const { return 0; }
  // Fonts whose character set a localized form keeps.
  virtual bool IsFixedCharsetFont(const WideString&) const { return false; }

 private:
  // After the user changed a mapping: the main window takes the rescan command, or, without
  // one, the target is rescanned when the user agrees.
  void AskRescanAfterMappingChange();

  std::unique_ptr<TMapComponents> FComponents;
};

class TStorageTarget : public TRadTarget {
  QL_ABSTRACT_CLASS(TStorageTarget, TRadTarget)

 public:
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void EndScan() override;
  WideString GetCaption() const override;  // the file name relative to the project's folder
  bool IsCompatible(const TNode& Other) const override;
  WideString GetDefaultProjectFileName() const override;
  void DocumentRenamed() override;

  // New virtual operations, in slot order.
  virtual AnsiString GetDefaultOutputDir() const;
  virtual void FileNameChanged();
  // A new target of the same class on FileName.
  virtual std::unique_ptr<TStorageTarget> CreateCopy(const AnsiString& AFileName) const;

  AnsiString GetFileDir() const;
  // Stores a different name (case-sensitive) and calls FileNameChanged.
  void SetFileName(const AnsiString& Value);
  void SetFileName(AnsiString&& Value);  // the same, taking Value's text over
  const AnsiString& GetFileNameText() const { return FileName; }
  AnsiString MakeRelativePath(const AnsiString& AFileName) const;
  AnsiString MakeAbsolutePath(const AnsiString& AFileName) const;

  AnsiString FileName;    // absolute; a files target: a folder and a wildcard pattern
  TDateTime ScanDate = 0;  // last-write time at the last scan; 0: never scanned

 private:
  // The caption last made, for FileName against the document's folder (its serial): the
  // target's name and the path of its every row ask for it, made once.
  mutable uint64_t FCaptionFolder = UINT64_MAX;
  // FileName when FCaption was made; or, with FCaptionJoined, none: FileName was then the folder
  // joined with FCaption, all ASCII (a name as a project stores it).
  mutable AnsiString FCaptionFile;
  mutable bool FCaptionJoined = false;
  mutable WideString FCaption;
  // FCaption, made again first if the file name or the document's folder changed.
  const WideString& CurrentCaption(const TDocument& Document) const;
  // FileName is Folder joined with FCaption.
  bool IsCaptionJoined(std::string_view Folder) const;
};

}  // namespace ql
