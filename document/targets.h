// Targets: the localizable files and projects directly below the document, with their native
// language, encodings, output items and scan hooks. The target factory and the registration of
// target and node classes by name are in target_factory.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/code_pages.h"
#include "core/time_stamp.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/target_factory.h"

namespace ql {

class TQlWideStringList;

// One file type of a target kind: what a file dialog shows and the extension without dot.
struct TTargetFileData {
  WideString Description;
  WideString Extension;
};

class TTarget : public TNode {
  QL_ABSTRACT_CLASS(TTarget, TNode)

 public:
  TTarget();
  ~TTarget() override;
  // The encoding and the output items come from virtual queries of the concrete class.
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
  virtual TTargetFileData GetFileData(int Index) const = 0;
  virtual bool IsSingleFileResourceKind() const;  // true for bundle, .NET resource, key and XLIFF kinds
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
  // Adds the localized files that exist, each with its language's index as its value.
  virtual void FindLocalizedFiles(TQlWideStringList& List);
  virtual bool IsLocalizedFileName(const WideString& FileName) const;
  virtual void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const;
  virtual void AddCurrentFiles(std::vector<WideString>& List);
  virtual void CheckMappings();
  virtual void DocumentRenamed();

  // One name per slot, so that an override always lands in it. The Windows, Java and XML
  // targets' descriptions call some of them otherwise: GetPlatform is GetMappingPlatform,
  // GetPreferredEncodingFamily and GetDefaultEncodingFamily are GetEncodingFamily,
  // GetNativeEncodings is GetEncodingFamilies, GetProjectFileName is GetDefaultProjectFileName,
  // BuildsMultilingualFile is BuildsWholeMultilingualFile, FindFile is GetLocalizedFileName (it
  // locates the target's own file in a folder) and UpdateFromFile is InitDefaults. Their
  // GetTypeName of a target is GetKindName: TItem::GetTypeName is the element type name.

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
  AnsiString GetDefaultEncoding(std::string_view LanguageId) const;
  AnsiString GetDefaultNativeEncoding() const;
  uint32_t GetNativeCodePage() const;
  // The bytes of the native or the current encoding: its code page, GBK for "gbk".
  TQlNamedCodePage GetNativeBytes() const;
  TEncodingItem* FindEncodingItem(const AnsiString& LanguageId) const;
  int GetEncodingItemCount() const { return FEncodings.Count(); }
  TEncodingItem* GetEncodingItem(int Index) const;
  AnsiString GetLanguageEncoding(const AnsiString& LanguageId) const;
  void SetLanguageEncoding(const AnsiString& LanguageId, const AnsiString& Encoding);
  AnsiString GetCurrentLanguageId() const;
  AnsiString GetCurrentEncoding() const;
  uint32_t GetCurrentCodePage() const;
  TQlNamedCodePage GetCurrentBytes() const;

  // Files.
  WideString GetFileExtensions() const;
  // Extensions and CompanionExtensions are ";"-separated, without dots. The result is absolute
  // (against Dir), or empty.
  WideString LocateFile(const WideString& Dir, const WideString& Extensions, const WideString& CompanionExtensions,
                        const WideString& Name) const;

  // Document membership, commands.
  void SetDocument(TDocument* Document);
  void ScanCommand();
  void BuildCommand();

 private:
  // The first file of the first extension with matches in Dir that is no localized copy.
  WideString FindFirstSourceFile(const WideString& Dir, const WideString& Extensions) const;

  AnsiString FDefaultLanguage;
  int32_t FDefaultLanguageIndex = -1;
  // Every target has one: held in place, not a block of its own made and freed with each target.
  // Changed through a const target as through the pointer it was (GetNativeLanguage).
  mutable TInPlacePart<TLanguage> FNativeLanguage;
  AnsiString FEncoding;
  TMyList FEncodings;  // owning list of TEncodingItem
};

}  // namespace ql

namespace ql {

// Stored (Windows-style) paths, as text: "\" and "/" both separate folders.
// The folder part without its trailing separator ("C:\" keeps it for a drive root).
AnsiString StoredFileDir(std::string_view Path);
// The name after the last separator (or drive).
AnsiString StoredFileName(std::string_view Path);
// The extension with its dot, or empty.
AnsiString StoredFileExt(std::string_view Path);
// Path with its extension replaced by Ext (given with its dot; empty removes it).
AnsiString ChangeStoredFileExt(std::string_view Path, std::string_view Ext);
// FileName relative to BaseFolder as the project file stores it: a relative result takes the
// Windows separator "\" whatever folder the project sits in; an absolute one stays as it is.
AnsiString StoredRelativePath(std::string_view FileName, std::string_view BaseFolder);
// FileName made absolute against BaseFolder as text, whether the folder exists on this machine
// or not ("." and ".." resolved); an absolute name stays as it is. An empty BaseFolder means
// the current folder.
AnsiString StoredAbsolutePath(std::string_view FileName, std::string_view BaseFolder);
// Whether Name, made absolute against BaseFolder and relative again, certainly comes back as it
// stands: a plain file name in a folder of this system with no ".", ".." or empty part. False
// only means the round trip has to be made to know.
bool StoredNameComesBack(std::string_view Name, std::string_view BaseFolder);
// Its two halves: Name a plain file name, BaseFolder a folder of this system with no ".", ".."
// or empty part.
bool StoredNameIsPlain(std::string_view Name);
bool StoredFolderIsPlain(std::string_view BaseFolder);
// The named file exists (looked up through ToSystemPath, case-insensitively).
bool StoredFileExists(std::string_view Path);
// Comparison of the case-folded texts, locale-independent (negative, 0, positive).
int CompareFolded(WideStringView S1, WideStringView S2);

}  // namespace ql
