// Targets: the localizable files and projects directly below the document, with their native
// language, encodings, output items and scan hooks; the target factory and the registration of
// target and node classes by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/code_pages.h"
#include "core/time_stamp.h"
#include "document/nodes.h"

namespace ql {

class TTarget : public TNode {
  QL_ABSTRACT_CLASS(TTarget, TNode)

 public:
  TTarget();
  ~TTarget() override;
  void Initialize() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;
  WideString GetElementName() const override;  // "target"
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  TDocument* GetDocument() const override;
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  void WriteXliff(TXliffFile& Xliff) const override;
  AnsiString GetXliffDataType() const override;  // "folder"
  bool IsCompatible(const TNode& Other) const override;

  // New virtual operations, in slot order.
  virtual WideString GetScanCaption() const;
  virtual int GetMappingPlatform() const;
  virtual WideString GetFilesLabel() const;
  virtual int GetFileDataCount() const = 0;
  virtual int GetFileData(int Index) const = 0;  // a row of the file-type table
  virtual bool IsSingleFileResourceKind() const;  // true for bundle, .NET resource, key and XLIFF kinds
  virtual bool ReservedQuery() const;             // overridden by no class
  virtual bool CanBuildLocalizedCopy() const;     // false for the XML target
  virtual bool BuildsWholeMultilingualFile() const;
  virtual bool CanOpenOriginal() const;
  virtual bool CanRun() const;
  virtual TDateTime GetBuildTime() const;
  virtual AnsiString GetKindName() const = 0;
  virtual TOutputItems GetOutputItems() const;
  virtual TOutputItems GetDefaultOutputItems() const;
  virtual TQlEncodingFamily GetEncodingFamily() const;
  virtual TQlEncodingFamilies GetEncodingFamilies() const;
  virtual WideString GetFileName() const = 0;
  virtual int GetFileCountKind() const;           // 1 in the base, 0 for project targets
  virtual WideString GetDefaultProjectFileName() const;
  virtual int GetLocalizedFileKindCount() const;  // 3 in the base, 1 for some kinds
  virtual bool LocalizesPictures() const;
  virtual void SetOutputItems(TOutputItems Value);
  virtual void DocumentChanged();
  virtual void StartScanTask();
  virtual bool PrepareScan(int Mode, int& StepCount) = 0;
  virtual void Scan(int Mode) = 0;
  virtual WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const;
  virtual void OpenOriginal();
  virtual void Run();
  virtual bool ExcludesDataType(TFieldClass FieldClass) const;
  virtual int CountFormatItems(const WideString& Text) const;
  virtual void InitDefaults();
  virtual void FindLanguages(std::vector<AnsiString>& List);
  virtual void FindLocalizedFiles(std::vector<WideString>& List);
  virtual bool IsLocalizedFileName(const WideString& FileName) const;
  virtual void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const;
  virtual void ReservedHook();  // overridden by no class
  virtual void AddCurrentFiles(std::vector<WideString>& List);
  virtual void CheckMappings();
  virtual void DocumentRenamed();

  // Names used by the neighbouring subsystems for the same operations. (Their "GetTypeName" of a
  // target is GetKindName: TItem::GetTypeName is the element type name and keeps that meaning.)
  int GetPlatform() const { return GetMappingPlatform(); }
  TQlEncodingFamily GetPreferredEncodingFamily() const { return GetEncodingFamily(); }
  TQlEncodingFamily GetDefaultEncodingFamily() const { return GetEncodingFamily(); }
  TQlEncodingFamilies GetNativeEncodings() const { return GetEncodingFamilies(); }
  WideString GetProjectFileName() const { return GetDefaultProjectFileName(); }
  bool BuildsMultilingualFile() const { return BuildsWholeMultilingualFile(); }
  WideString FindFile(const WideString& Dir, const WideString& Name, bool Skip) const {
    return GetLocalizedFileName(Dir, Name, Skip);
  }
  void UpdateFromFile() { InitDefaults(); }

  // Languages and encodings.
  const AnsiString& GetDefaultLanguage() const { return FDefaultLanguage; }
  void SetDefaultLanguage(const AnsiString& Id);
  int GetDefaultLanguageIndex() const { return FDefaultLanguageIndex; }
  void UpdateDefaultLanguageIndex();
  TLanguage* GetNativeLanguage() const { return FNativeLanguage.get(); }
  void SetNativeLanguage(const TLanguage& Language);
  void NativeLanguageChanged();
  const AnsiString& GetEncoding() const { return FEncoding; }
  void SetEncoding(const AnsiString& Value);
  AnsiString GetDefaultEncoding(const AnsiString& LanguageId) const;
  AnsiString GetDefaultNativeEncoding() const;
  uint32_t GetNativeCodePage() const;
  TEncodingItem* FindEncodingItem(const AnsiString& LanguageId) const;
  int GetEncodingItemCount() const { return FEncodings.Count(); }
  TEncodingItem* GetEncodingItem(int Index) const;
  AnsiString GetLanguageEncoding(const AnsiString& LanguageId) const;
  void SetLanguageEncoding(const AnsiString& LanguageId, const AnsiString& Encoding);
  AnsiString GetCurrentLanguageId() const;
  AnsiString GetCurrentEncoding() const;
  uint32_t GetCurrentCodePage() const;

  // Files.
  WideString GetFileExtensions() const;
  WideString LocateFile(const WideString& Dir, const WideString& Extensions, const WideString& CompanionExtensions,
                        const WideString& Name) const;

  // Document membership, commands.
  void SetDocument(TDocument* Document);
  void ScanCommand();
  void BuildCommand();

 private:
  AnsiString FDefaultLanguage;
  int32_t FDefaultLanguageIndex = -1;
  std::unique_ptr<TLanguage> FNativeLanguage;
  AnsiString FEncoding;
  TMyList FEncodings;  // owning list of TEncodingItem
};

// The registry of target classes, in registration order.
class TTargetFactory {
 public:
  // Raises "Target %s has allready been registered" for a class listed already.
  void Add(TTargetClass TargetClass);
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  TTargetClass GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TTargetClass> FClasses;
};

// The process-wide factory; created by the first RegisterTarget.
TTargetFactory& TargetFactory();
void ResetTargetFactory();
// Enters the class in the factory and in the class-by-name registry.
void RegisterTarget(TTargetClass TargetClass);
// Enters a node or folder class in the class-by-name registry.
void RegisterNode(TNodeClass NodeClass);

}  // namespace ql
