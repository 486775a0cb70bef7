// Windows targets: the base of every target whose source is a Windows file with resources (font
// changes, disabled resource types, excluded data types), the PE binary target with its output
// settings, the resource node and folder bases, and the two registered platform binary kinds.
#pragma once

#include <cstdint>
#include <memory>

#include "document/file_targets.h"
#include "document/nodes.h"
#include "targets/windows/win_resources.h"

namespace ql {

class TChangeFonts;
class TDataTypes;
class TQlCulture;
class TWinBinaryStream;
class TWinResourceNameItem;
class TWinResourceWriter;
namespace pe {
class TPeModule;
}

class TWindowsTarget : public TFileTarget {
  QL_ABSTRACT_CLASS(TWindowsTarget, TFileTarget)

 public:
  TWindowsTarget();
  ~TWindowsTarget() override;
  // The font list comes from CreateFonts, a virtual call: made here.
  void Initialize() override;

  void Assign(const TQlObject& Source) override;
  // "resources" (disabled types), "excludeddatatypes", "fonts", then the file target's children.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Its reader looks at elements of its own before the rows: they must all be there.
  bool ReadsRowsInTurn() const override { return false; }
  bool IsCompatible(const TNode& Other) const override;
  int GetMappingPlatform() const override { return 4; }
  bool ExcludesDataType(TFieldClass FieldClass) const override;

  // New virtual operations, in slot order.
  virtual bool HasVclForms() const { return false; }
  // A new font-change list for the caller to own.
  virtual std::unique_ptr<TChangeFonts> CreateFonts() const;
  // Adds one item per resource type present in the target's file.
  virtual void ListResourceTypes(TWinResourceItems& Types) = 0;

  TChangeFonts& GetFonts() const { return *FFonts; }
  TChangeFonts* GetFormFonts() const override { return FFonts.get(); }
  TWinResourceItems& GetDisabledResources() const { return *FDisabledResources; }
  TDataTypes& GetExcludedDataTypes() const { return *FExcludedDataTypes; }

 private:
  std::unique_ptr<TChangeFonts> FFonts;
  std::unique_ptr<TWinResourceItems> FDisabledResources;
  std::unique_ptr<TDataTypes> FExcludedDataTypes;
};

// One resource of a PE file.
class TWinBinaryNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TWinBinaryNode, TCustomNode)

 public:
  void Assign(const TQlObject& Source) override;
  // "reskind" (default rkCustom), "resid" (default 0), "resname" (default empty).
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetXliffDataType() const override { return "winres"; }

  // Parses the resource and, while the stream writes, writes the localized resource in the same
  // pass. The resource formats fill it in; a node that has none writes the resource unchanged.
  virtual void ProcessResource(TWinBinaryStream& Stream);

  TWindowsTarget* GetWindowsTarget() const;
  // Takes the stream's type and name, then ProcessResource.
  void TakeResource(TWinBinaryStream& Stream);

  TWinResourceKind ResKind = rkCustom;
  int32_t ResId = 0;
  WideString ResName;
};

// The folder of one resource type.
class TWinBinaryFolder : public TFolder {
  QL_ABSTRACT_CLASS(TWinBinaryFolder, TFolder)

 public:
  // New virtual operations, in slot order.
  virtual TNodeClass GetNodeClass() const = 0;
  // One node per resource, named by the resource's name or decimal ordinal.
  virtual void ProcessResource(TWinBinaryStream& Stream);
};

class TWindowsBinaryTarget : public TWindowsTarget {
  QL_ABSTRACT_CLASS(TWindowsBinaryTarget, TWindowsTarget)

 public:
  // The copy-all default is a virtual query: set here.
  void Initialize() override;

  void Assign(const TQlObject& Source) override;
  // "copyallresources", "rootresources", "writeembeddedresourcefile", each at its default omitted.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCompatible(const TNode& Other) const override;
  int GetFileDataCount() const override { return 4; }
  TTargetFileData GetFileData(int Index) const override;
  TOutputItems GetOutputItems() const override { return FOutputItems; }
  void SetOutputItems(TOutputItems Value) override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  // OutputFileName for the document's build mode and current language.
  AnsiString GetOutputFileName() const override;
  void ListResourceTypes(TWinResourceItems& Types) override;

  // New virtual operations, in slot order.
  virtual bool GetDefaultCopyAllResources() const { return true; }
  virtual void BeginResourceType() {}
  virtual void EndResourceType() {}

  // The file a build writes: the localized copy (oiLocalizedFile), the resource DLL named with the
  // language's Windows abbreviation next to the source file or its localized copy
  // (oiResourceFile), or the multilingual file (oiMultilingualFile).
  AnsiString OutputFileName(uint8_t BuildMode, const TQlCulture* Language) const;
  // The "emb" copy that carries every resource DLL: a file of the source's name in the folder
  // "emb" of the output folder.
  AnsiString EmbeddedFileName() const;

  bool GetCopyAllResources() const { return FCopyAllResources; }
  void SetCopyAllResources(bool Value);
  bool GetRootResources() const { return FRootResources; }
  void SetRootResources(bool Value);
  bool GetWriteEmbeddedResourceFile() const { return FWriteEmbeddedResourceFile; }
  void SetWriteEmbeddedResourceFile(bool Value);

 private:
  // Makes the file a build writes its resources into; false stops the build.
  bool PrepareOutput(uint8_t BuildMode, const AnsiString& OutputFile);
  void ProcessOneResource(const pe::TPeModule* Module, const TResourceValue& Type, const TWinResourceNameItem& Name,
                          int Mode, TWinResourceWriter* Writer, uint16_t OutputLangId);
  void EmbedResourceFile(const AnsiString& OutputFile);
  static void RemoveOutput(const AnsiString& OutputFile);

  bool FCopyAllResources = true;
  bool FRootResources = true;
  bool FWriteEmbeddedResourceFile = false;
  TOutputItems FOutputItems{oiLocalizedFile};
};

// A PE binary built for Win32 (0, "32") or Windows CE (1, "CE").
class TPlatformBinaryTarget : public TWindowsBinaryTarget {
  QL_ABSTRACT_CLASS(TPlatformBinaryTarget, TWindowsBinaryTarget)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "platform", default "32"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCompatible(const TNode& Other) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;  // UTF-16 only

  uint8_t GetPlatformKind() const { return FPlatform; }
  void SetPlatform(uint8_t Value);

 private:
  uint8_t FPlatform = 0;
};

// A binary written in C or C++.
class TWindowsResourceBinaryTarget : public TPlatformBinaryTarget {
  QL_CLASS(TWindowsResourceBinaryTarget, TPlatformBinaryTarget)

 public:
  AnsiString GetImage() const override { return "VisualCpp"; }
  AnsiString GetKindName() const override;  // "Windows binary file" / "Windows CE binary file"
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  std::unique_ptr<TChangeFonts> CreateFonts() const override;  // the Windows options' fonts
};

// A binary compiled by Visual Basic 6.
class TVisualBasicBinaryTarget : public TPlatformBinaryTarget {
  QL_CLASS(TVisualBasicBinaryTarget, TPlatformBinaryTarget)

 public:
  AnsiString GetImage() const override { return "VisualBasic"; }
  AnsiString GetKindName() const override { return "Visual Basic binary file"; }
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  int CountFormatItems(const WideString&) const override { return 0; }
  void GetFormatItems(const WideString&, std::vector<WideString>&) const override {}
};

}  // namespace ql
