// The scan and build passes of a Windows binary target: every resource of the source file goes
// to the folder of its type and the node of its name; a build rewrites each resource in the same
// pass and puts the localized resources into the output file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "core/debug_log.h"
#include "core/pictures.h"
#include "platform/pe_update.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_resource_writer.h"
#include "targets/windows/win_pe_checks.h"
#include "targets/windows/win_strings.h"
#include "targets/windows/win_target.h"
#include "targets/windows/vcl_target.h"

namespace ql {

// ---- nodes and folders ---------------------------------------------------------------------------

void TWinBinaryNode::TakeResource(TWinBinaryStream& Stream) {
  // The identity is copied before the virtual ProcessResource runs, so an override can already
  // rely on ResId, ResName and ResKind.
  ResId = Stream.ResId;
  ResName = Utf8ToWide(Stream.ResName);
  ResKind = ResourceKindOf(Stream.ResType);
  ProcessResource(Stream);
}

// A resource whose format has no texts to localize is written back as it stands.
void TWinBinaryNode::ProcessResource(TWinBinaryStream& Stream) {
  if (!Stream.IsLocalizing()) return;
  const std::string_view Data = Stream.Input->Data();
  // The copy starts at the current position, so an override that has already read part of the data
  // passes on the rest: 100 bytes read up to 40 give 60. The clamp keeps the subtraction below
  // from wrapping around when the position lies past the end.
  const auto Position = static_cast<size_t>(std::min<int64_t>(Stream.GetPosition(), static_cast<int64_t>(Data.size())));
  Stream.WriteBuffer(Data.data() + Position, static_cast<int64_t>(Data.size() - Position));
}

void TWinBinaryFolder::ProcessResource(TWinBinaryStream& Stream) {
  // The node is looked up by the resource's name, so a repeated scan finds the node of the earlier
  // one instead of making a second.
  auto* Node = dynamic_cast<TWinBinaryNode*>(FindOrCreateNode(Utf8ToWide(Stream.GetResNameText()), GetNodeClass()));
  if (Node) Node->TakeResource(Stream);
}

// ---- strings -------------------------------------------------------------------------------------


// Block N holds the strings (N - 1) * 16 to (N - 1) * 16 + 15, each a length word and its units.
void TWinBinaryStringFolder::ProcessResource(TWinBinaryStream& Stream) {
  const int Block = Stream.ResId;
  const WideString NodeName = Utf8ToWide(std::to_string(Block));
  // A block that ends early is accepted: the loop stops at the end of the data, and a build then
  // writes no more entries than were read.
  for (int I = 0; I < 16 && !Stream.Eof(); ++I) {
    // Blocks count from 1: entry 3 of block 7 has the id (7 - 1) * 16 + 3 = 99. Block 4096 ends at
    // 65535, the last id a 16-bit value can hold.
    const auto Id = static_cast<uint16_t>((Block - 1) * 16 + I);
    const uint16_t Length = Stream.ReadWord();
    WideString Text;
    // An empty entry gets no node or link, but its zero length is still written below. Leaving it
    // out would shift the ids of the strings after it.
    if (Length > 0) {
      Text = Stream.ReadFixedWide(Length);
      // A Delphi binary's map names the string after its unit and identifier.
      WideString OwnNodeName = NodeName, LinkName = Utf8ToWide(std::to_string(Id));
      AnsiString UnitName, StringName;
      int32_t Duplicate = 0;
      // The map is loaded between BeginResourceType and EndResourceType, so this lookup depends on
      // Scan's calls around the type. Without a map or an entry the names stay the block number
      // and the string id.
      if (auto* Delphi = dynamic_cast<TDelphiBinaryTarget*>(GetTarget());
          Delphi && Delphi->FindDrcString(Id, UnitName, StringName, Duplicate)) {
        OwnNodeName = Utf8ToWide(UnitName);
        LinkName = Utf8ToWide(StringName);
        if (Duplicate > 0) {
          if (TTask* T = ScanTaskOf(*this)) T->WriteWarningFmt(res::SDuplicateResourceString, {StringName, UnitName});
          // The suffix keeps strings of the same unit and name apart: a name SError with duplicate
          // index 2 becomes "SError[2]". Without it they would share one link.
          LinkName += u"[" + Utf8ToWide(std::to_string(Duplicate)) + u"]";
        }
      }
      auto* Node = dynamic_cast<TWinBinaryNode*>(FindOrCreateNode(OwnNodeName, &TWinBinaryStringNode::StaticClass()));
      if (!Node) continue;
      Node->ResKind = rkString;
      // A node named after a unit can collect strings from several blocks; it then keeps the
      // number of the last block processed.
      Node->ResId = Block;
      TStringLink* Link = Node->SetStringLink(LinkName, Text);
      // From here Text is the localized text, and a build takes both the length word and the units
      // from it.
      Text = Link->GetLocalizedText();
    }
    if (Stream.IsLocalizing()) {
      // A translation longer than a length word can hold is cut rather than corrupting the block.
      if (Text.size() > 0xFFFF) Text.resize(0xFFFF);
      Stream.WriteWord(static_cast<uint16_t>(Text.size()));
      Stream.WriteFixedWide(Text, static_cast<int64_t>(Text.size()));
    }
  }
}

// ---- accelerators --------------------------------------------------------------------------------

// Entries of 8 bytes until the data ends; an id met twice in one table is named "#<id>_<n>".
void TWinBinaryAcceleratorNode::ProcessResource(TWinBinaryStream& Stream) {
  // Holds the items met in this table during this pass. FAccelerators cannot serve for the
  // duplicate test, since it also holds items of earlier passes.
  std::vector<TWinAcceleratorItem*> Met;
  int Duplicates = 0;
  while (!Stream.Eof()) {
    uint16_t Flags = Stream.ReadWord();
    uint16_t Key = Stream.ReadWord();
    const uint16_t Id = Stream.ReadWord();
    const uint16_t Padding = Stream.ReadWord();
    WideString Name = Utf8ToWide(std::to_string(Id));
    for (const TWinAcceleratorItem* Item : Met)
      if (Item->GetNameField() == Name) {
        // The counter runs over the whole table, not per id: the ids 100, 100, 200, 200 become
        // "100", "#100_0", "200", "#200_1". The names therefore depend on the order of the
        // entries.
        Name = Format(u"#%s_%d", {Name, Duplicates++});
        break;
      }
    TWinAcceleratorItem* Item = FAccelerators->FindItem(Name);
    if (Item) {
      Item->MarkUsed();
    } else {
      auto Owned = QlCreate<TWinAcceleratorItem>();
      Owned->SetNode(this);
      Owned->SetName(Name);
      Item = Owned.get();
      // Ownership passes to FAccelerators; Item and Met keep plain pointers to it.
      FAccelerators->AddItem(Owned.release());
    }
    Met.push_back(Item);
    Item->Id = Id;
    Item->Padding = Padding;
    Item->SetNativeFlags(Flags);
    Item->SetNativeKey(Key);
    if (Stream.IsLocalizing()) {
      // Flags and key come back from the item, which may hold localized values, while id and
      // padding are written as read. The four words keep their order, so an entry stays 8 bytes
      // long.
      Flags = static_cast<uint16_t>(Item->GetFlags());
      Key = static_cast<uint16_t>(Item->GetKey());
      Stream.WriteWord(Flags);
      Stream.WriteWord(Key);
      Stream.WriteWord(Id);
      Stream.WriteWord(Padding);
    }
  }
}

// ---- pictures and custom resources ---------------------------------------------------------------

namespace {

// Copies from the first byte whatever the stream's position, unlike the default ProcessResource of
// a node, which starts where reading stopped.
void WriteInputUnchanged(TWinBinaryStream& Stream) {
  const std::string_view Data = Stream.Input->Data();
  Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

// Writes the translated picture through Save, or the resource as it stands when the picture is
// not translated (loading and saving again need not give the same bytes).
template <class TSave>
void WritePicture(TWinBinaryStream& Stream, const TPictureLink& Link, TSave Save) {
  if (!Stream.IsLocalizing()) return;
  const TQlPicture* Value = Link.IsTranslated() ? Link.GetValue() : nullptr;
  // A link that counts as translated but holds no graphic also falls back to the original bytes.
  if (Value && !HasNoGraphic(Value)) Save(*Value, *Stream.Output);
  else WriteInputUnchanged(Stream);
}

// The group of an icon or cursor: copied entry by entry, one picture link per image.
void ProcessPictureGroup(TWinBinaryNode& Node, TWinBinaryStream& Stream) {
  for (int I = 0; I < 2; ++I) {
    const uint16_t Word = Stream.ReadWord();
    if (Stream.IsLocalizing()) Stream.WriteWord(Word);
  }
  const uint16_t Count = Stream.ReadWord();
  if (Stream.IsLocalizing()) Stream.WriteWord(Count);
  // The count comes from the file, so the end of the data bounds the loop as well.
  for (int I = 0; I < Count && !Stream.Eof(); ++I) {
    const AnsiString Entry = Stream.ReadFixedAnsi(14);
    if (Stream.IsLocalizing()) Stream.WriteFixedAnsi(Entry, 14);
    // The image id is the last word of the 14-byte entry, low byte first: the bytes 05 01 give 5 +
    // 256 = 261. The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the
    // result.
    const uint16_t Id = static_cast<uint16_t>(static_cast<uint8_t>(Entry[12]) | static_cast<uint8_t>(Entry[13]) << 8);
    // The link is made here without a picture. The image is a separate resource, and its folder
    // fills the link later through ImageLink.
    if (TLink* Link = Node.FindOrCreateLink(Utf8ToWide(std::to_string(Id)), &TPictureLink::StaticClass()))
      Link->ApplyExclusion({});
  }
}

// The picture link of an image: the first child node with a link of the image's name.
TPictureLink* ImageLink(const TNode& Folder, const TWinBinaryStream& Stream) {
  const WideString Name = Utf8ToWide(Stream.GetResNameText());
  // An image shared by several groups goes to the first node that names it. A link exists once its
  // group has been processed, so on a first scan the groups must come before their images.
  for (int I = 0; I < Folder.GetNodeCount(); ++I)
    if (auto* Link = dynamic_cast<TPictureLink*>(Folder.GetNode(I)->FindLink(Name, &TPictureLink::StaticClass())))
      return Link;
  return nullptr;
}

}  // namespace

void TWinBinaryBitmapNode::ProcessResource(TWinBinaryStream& Stream) {
  auto* Link = dynamic_cast<TPictureLink*>(FindOrCreateLink(u"Bitmap", &TPictureLink::StaticClass()));
  if (!Link) return;
  TMemoryStream Input{AnsiString(Stream.Input->Data())};
  TQlPicture Picture;
  Picture.LoadBitmapResource(Input);
  // The native picture is set in a scan and in a build alike, before WritePicture asks the link
  // whether it is translated.
  Link->SetNative(Picture);
  WritePicture(Stream, *Link, [](const TQlPicture& P, TStream& Out) { P.SaveBitmapResource(Out); });
}

void TWinBinaryIconNode::ProcessResource(TWinBinaryStream& Stream) { ProcessPictureGroup(*this, Stream); }
void TWinBinaryCursorNode::ProcessResource(TWinBinaryStream& Stream) { ProcessPictureGroup(*this, Stream); }

void TWinBinaryIconFolder::ProcessResource(TWinBinaryStream& Stream) {
  // Type 3 is Windows' RT_ICON, a single image. Other types, such as the icon group, take the
  // usual path to a node of their own.
  if (Stream.ResType.Named || Stream.ResType.Id != 3) {
    TWinBinaryFolder::ProcessResource(Stream);
    return;
  }
  TPictureLink* Link = ImageLink(*this, Stream);
  if (!Link) {
    // An image no group names stays as it is.
    if (Stream.IsLocalizing()) WriteInputUnchanged(Stream);
    return;
  }
  TMemoryStream Input{AnsiString(Stream.Input->Data())};
  TQlPicture Picture;
  Picture.LoadIconResource(Input);
  Link->SetNative(Picture);
  WritePicture(Stream, *Link, [](const TQlPicture& P, TStream& Out) { P.SaveIconResource(Out); });
}

void TWinBinaryCursorFolder::ProcessResource(TWinBinaryStream& Stream) {
  // Type 1 is RT_CURSOR, the single image of a cursor, handled as the icon images are.
  if (Stream.ResType.Named || Stream.ResType.Id != 1) {
    TWinBinaryFolder::ProcessResource(Stream);
    return;
  }
  TPictureLink* Link = ImageLink(*this, Stream);
  if (!Link) {
    if (Stream.IsLocalizing()) WriteInputUnchanged(Stream);
    return;
  }
  TMemoryStream Input{AnsiString(Stream.Input->Data())};
  TQlPicture Picture;
  int HotSpotX = 0, HotSpotY = 0;
  Picture.LoadCursorResource(Input, HotSpotX, HotSpotY);
  Link->SetNative(Picture);
  // The hot spot is read from the original and captured by value, so a translated picture is saved
  // with the hot spot of the cursor it replaces.
  WritePicture(Stream, *Link, [HotSpotX, HotSpotY](const TQlPicture& P, TStream& Out) {
    P.SaveCursorResource(Out, HotSpotX, HotSpotY);
  });
}

void TWinBinaryCustomNode::ProcessResource(TWinBinaryStream& Stream) {
  auto* Link = dynamic_cast<TBinaryLink*>(FindOrCreateLink(u"Item", &TBinaryLink::StaticClass()));
  if (!Link) return;
  Link->SetNative(AnsiString(Stream.Input->Data()));
  if (!Stream.IsLocalizing()) return;
  // There is no separate path for untranslated data as there is for pictures: whatever value the
  // link gives is written.
  const AnsiString Value = Link->GetValue();
  Stream.WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
}

// Takes the language's own code page, then its default one, then 1252. No language, or a code page
// that is not positive, also ends at 1252.
uint32_t AnsiCodePageOf(const TQlProjectLanguage* Language) {
  int CodePage = Language ? Language->GetCodePage() : 0;
  if (CodePage == 0 && Language) CodePage = Language->GetDefaultCodePage();
  return CodePage > 0 ? static_cast<uint32_t>(CodePage) : 1252;
}

// ---- the target ----------------------------------------------------------------------------------

namespace {


// Newer Delphi versions than the last one known may lay out their binaries differently.
constexpr int LastKnownDelphiVersion = 180;

// Version 180 gives just the note, 190 the note and the warning. A missing map yields 0 and is
// passed over silently, and a failure to read the version is logged without stopping the scan.
void ReportDelphiVersion(const TWindowsBinaryTarget& Target) {
  const auto* Delphi = dynamic_cast<const TDelphiBinaryTarget*>(&Target);
  if (!Delphi) return;
  try {
    const int Version = Delphi->GetCompilerVersion();
    TTask* T = ScanTaskOf(Target);
    if (Version <= 0 || !T) return;
    T->WriteNoteFmt(res::SDelphiVersionDetected, {Version});
    if (Version > LastKnownDelphiVersion) {
      T->WriteWarning(res::SDelphiVersionUnknown);
      T->AddMessage(res::SDelphiVersionUnknown);
    }
  } catch (const std::exception&) {
    DebugLog(res::SDelphiVersionFailed, 3);
  }
}

}  // namespace

bool TWindowsBinaryTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  TWinResourceReader Reader;
  Reader.FileName = FileName;
  Reader.HasVclForms = HasVclForms();
  Reader.Disabled = &GetDisabledResources();
  if (!Reader.Open()) return false;
  // The total is the number of resource names over the types: types with 4, 1 and 10 names give 15
  // steps. The reader is set up as in Scan, so that the count fits the resources visited there.
  for (int I = 0; I < Reader.TypeCount(); ++I) StepCount += Reader.Types(I)->NameCount();
  return true;
}

bool TWindowsBinaryTarget::PrepareOutput(uint8_t BuildMode, const AnsiString& OutputFile) {
  switch (BuildMode) {
    case oiResourceFile: {
      // A resource DLL does not start as a copy of the source file but from a template stored as a
      // resource. The source's resources are added to it when FCopyAllResources is set.
      SaveResourceToFile(0, "RESOURCEDLL", "QUILLORY", ToSystemPath(OutputFile));
      if (FCopyAllResources) TWinResourceWriter::CopyResourcesOfFile(FileName, OutputFile, 0);
      return true;
    }
    case oiMultilingualFile: {
      const TDocument* Document = GetDocument();
      // Later languages are added to the file the first one made. Copying the source again would
      // discard the languages already in it.
      if (Document && Document->GetSelectedLanguageIndex() > 0) return true;
      return CopyFile(FileName, OutputFile);
    }
    default: return CopyFile(FileName, OutputFile);
  }
}

void TWindowsBinaryTarget::ProcessOneResource(const pe::TPeModule* Module, const TResourceValue& Type,
                                              const TWinResourceNameItem& Name, int Mode, TWinResourceWriter* Writer,
                                              uint16_t OutputLangId) {
  TTask* T = ScanTaskOf(*this);
  // The step is counted before the test for disabled types, since PrepareScan counted names
  // without that test.
  if (T) T->Step();
  if (GetDisabledResources().Contains(Type)) return;
  if (Name.Language != 0) {
    TOptions* Options = GlobalOptions();
    TLanguage* Native = GetNativeLanguage();
    // A native language that already has an id is left alone; the resource's language is used just
    // to fill an empty one.
    if (Options && Options->GetLanguages().DetectNative && Native && Native->GetId().empty())
      Native->SetLangId(Name.Language);
  }
  const TResourceValue NameValue = Name.AsValue();
  if (T)
    T->WriteFmt(res::SScanningResource, {Utf8ToWide(ResourceTypeText(Type, HasVclForms())),
                                         Utf8ToWide(ResourceNameText(NameValue))});
  // Exceptions are caught per resource, so one that cannot be read does not end the scan. It also
  // never reaches the writer, because AddResource follows ProcessResource.
  try {
    const TDocument* Document = GetDocument();
    TWinBinaryStream Stream(Module, Document ? Document->GetCurrentLanguage() : nullptr, static_cast<uint8_t>(Mode),
                            Name.Language, NameValue, Type);
    // The content decides together with the type, as forms are stored in ordinary RCDATA
    // resources. Peeking leaves the position alone, so the node still reads from the start.
    const bool FormStream = Stream.PeekBytes(4) == "TPF0";
    const TResourceFolder Folder = ResourceTypeFolder(*this, Type, FormStream);
    if (!Folder.Name.empty() && Folder.FolderClass) {
      auto* Node = dynamic_cast<TWinBinaryFolder*>(FindOrCreateNode(Folder.Name, Folder.FolderClass));
      if (auto* Custom = dynamic_cast<TWinBinaryCustomFolder*>(Node)) {
        // A type is either named or numbered, and the field that does not apply is cleared.
        Custom->ResourceId = Type.Named ? 0 : Type.Id;
        Custom->ResourceType = Type.Named ? Utf8ToWide(Type.Name) : WideString();
      }
      if (Node) {
        Node->ProcessResource(Stream);
        if (Writer) Writer->AddResource(Type, NameValue, *Stream.Output, OutputLangId);
      }
    }
    if (T) T->WriteOK();
  } catch (const std::exception& E) {
    if (T) T->WriteException(E);
  }
}

void TWindowsBinaryTarget::Scan(int Mode) {
  TTask* T = ScanTaskOf(*this);
  TDocument* Document = GetDocument();
  const bool Building = Mode == 1;
  const uint8_t BuildMode = Document ? Document->GetOutputItem() : uint8_t{oiLocalizedFile};
  const AnsiString OutputFile = Building ? GetOutputFileName() : AnsiString();

  // The source is opened before any output is made, so an unreadable file leaves no partial copy.
  TWinResourceReader Reader;
  Reader.FileName = FileName;
  Reader.HasVclForms = HasVclForms();
  Reader.Disabled = &GetDisabledResources();
  if (!Reader.Open()) {
    if (Building) EmbedResourceFile(OutputFile);
    return;
  }
  const bool FirstLanguage = !Document || Document->GetSelectedLanguageIndex() <= 0;
  // Tells whether this run creates the output file. For later languages of a multilingual file it
  // is false, and a failure then must not delete the languages built before.
  const bool NewOutput = Building && (BuildMode != oiMultilingualFile || FirstLanguage);
  std::unique_ptr<TWinResourceWriter> Writer;
  if (Building) {
    bool Prepared = false;
    try {
      Prepared = PrepareOutput(BuildMode, OutputFile);
    } catch (const std::exception& E) {
      if (T) T->WriteException(E);
    }
    if (!Prepared) {
      if (NewOutput) RemoveOutput(OutputFile);
      return;
    }
    Writer = std::make_unique<TWinResourceWriter>();
    Writer->FileName = OutputFile;
  }
  ReportDelphiVersion(*this);
  uint16_t OutputLangId = 0;
  if (Building && BuildMode == oiMultilingualFile)
    if (const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr)
      OutputLangId = static_cast<uint16_t>(Language->GetLangId());

  for (int I = 0; I < Reader.TypeCount(); ++I) {
    if (T && T->Cancel()) break;
    const TWinResourceTypeItem* Type = Reader.Types(I);
    const TResourceValue TypeValue = Type->AsValue();
    // Begin and end must stay paired, as a Delphi target holds its string map between them. A
    // cancel leaves just the inner loop, so EndResourceType still runs before the outer loop
    // stops.
    BeginResourceType();
    for (int N = 0; N < Type->NameCount(); ++N) {
      if (T && T->Cancel()) break;
      ProcessOneResource(Reader.Module(), TypeValue, *Type->Names(N), Mode, Writer.get(), OutputLangId);
    }
    EndResourceType();
  }
  // The source module is closed before the writer updates the output.
  Reader.Close();

  if (Writer) {
    if (T) T->WriteFmt(res::SUpdatingFile, {Utf8ToWide(OutputFile)});
    int ApplyMode = 1;
    // A resource DLL gives 0, or 1 when all resources were copied into it; a later language of a
    // multilingual file gives 2; the other builds give 1.
    if (BuildMode == oiResourceFile) ApplyMode = FCopyAllResources ? 1 : 0;
    else if (BuildMode == oiMultilingualFile && !FirstLanguage) ApplyMode = 2;
    bool Applied = false;
    try {
      // A false result and an exception are treated alike: both are reported as a failure, and a
      // newly made output is removed.
      Applied = Writer->Apply(ApplyMode);
    } catch (const std::exception&) {
      Applied = false;
    }
    if (T) {
      if (Applied) T->WriteOK();
      else T->WriteFailed();
    }
    // A copy without its localized resources would pass for a built file.
    if (!Applied && NewOutput) RemoveOutput(OutputFile);
  }
  if (Building) EmbedResourceFile(OutputFile);
}

void TWindowsBinaryTarget::RemoveOutput(const AnsiString& OutputFile) {
  std::error_code Ec;
  // The overload with an error code does not throw on a file system error, and a file that does
  // not exist is no error.
  std::filesystem::remove(ToSystemPath(OutputFile), Ec);
}

void TWindowsBinaryTarget::EmbedResourceFile(const AnsiString& OutputFile) {
  const TDocument* Document = GetDocument();
  if (!FWriteEmbeddedResourceFile || !Document || Document->GetOutputItem() != oiResourceFile) return;
  TTask* T = ScanTaskOf(*this);
  const AnsiString EmbFile = EmbeddedFileName();
  // The first language makes a fresh copy of the original; later ones add their DLL to that same
  // copy, so the first has to be built before them.
  if (Document->GetSelectedLanguageIndex() <= 0) {
    if (T) T->WriteLnFmt(res::SEmbedCopying, {Utf8ToWide(FileName), Utf8ToWide(EmbFile)});
    CopyFile(FileName, EmbFile);
  }
  AnsiString Ext = StoredFileExt(OutputFile);
  // The extension without its dot names the entry: a DLL ending in ".DEU" is stored under "DEU",
  // which keeps the languages apart.
  if (!Ext.empty()) Ext.erase(0, 1);
  if (T) T->WriteLnFmt(res::SEmbedEmbedding, {Utf8ToWide(OutputFile), Utf8ToWide(Ext)});
  try {
    ReplaceResourceFromFile(EmbFile, OutputFile, TResourceValue::Text("QUILLORY"), TResourceValue::Text(Ext));
  } catch (const std::exception&) {
    // A failed embedding is reported but not raised, so the resource DLL already built stays.
    if (T) T->WriteFailed(res::SEmbedFailed);
  }
}

}  // namespace ql
