/*
 * Implements the shared behaviour of localizable targets below a document, and the text-based
 * handling of the paths they store. A target is set up by Initialize or ReadFromTag, which query
 * virtual methods of the concrete class for defaults; setters then report real changes through
 * Changed. Encodings are kept as exceptions: a language has an entry only while its encoding
 * differs from the computed default, and lookups fall back to that default. File searches turn
 * extension lists and stored names into absolute paths, using the path helpers at the top.
 */
#include "document/targets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <typeinfo>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/popup_menu.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xliff_types.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/languages.h"
#include "document/scan_build.h"

namespace ql {

namespace fs = std::filesystem;

// ---- Stored paths ---------------------------------------------------------------------------

namespace {

inline bool IsPathSep(char C) { return C == '\\' || C == '/'; }

// Index just past the folder part: after the last separator, or after a drive's ":".
size_t FileNameStart(std::string_view P) {
  for (size_t I = P.size(); I > 0; --I)
    if (IsPathSep(P[I - 1])) return I;
  if (P.size() >= 2 && P[1] == ':') return 2;
  return 0;
}

// Splits a ";"-separated list of extensions, dropping empty parts and leading dots.
std::vector<WideString> SplitExtensions(const WideString& Extensions) {
  std::vector<WideString> Result;
  size_t Start = 0;
  // The bound includes size() so that the part after the last ";" is handled; Start then becomes
  // size() + 1 and the loop ends. ".txt;;ini" gives "txt" and "ini".
  while (Start <= Extensions.size()) {
    size_t End = Extensions.find(u';', Start);
    if (End == WideString::npos) End = Extensions.size();
    WideString Part = Extensions.substr(Start, End - Start);
    while (!Part.empty() && Part.front() == u'.') Part.erase(0, 1);
    if (!Part.empty()) Result.push_back(Part);
    Start = End + 1;
  }
  return Result;
}

}  // namespace

int CompareFolded(WideStringView S1, WideStringView S2) {
  UErrorCode Status = U_ZERO_ERROR;
  const int R = u_strCaseCompare(reinterpret_cast<const UChar*>(S1.data()), static_cast<int32_t>(S1.size()),
                                 reinterpret_cast<const UChar*>(S2.data()), static_cast<int32_t>(S2.size()),
                                 U_FOLD_CASE_DEFAULT, &Status);
  return R < 0 ? -1 : (R > 0 ? 1 : 0);
}

AnsiString StoredFileDir(std::string_view Path) {
  size_t Start = FileNameStart(Path);
  if (Start == 0) return {};
  // Keep the separator of a root ("\", "C:\", "/").
  if (Start == 1 || (Start == 3 && Path[1] == ':')) return AnsiString(Path.substr(0, Start));
  // A bare drive keeps its colon: "C:a.txt" gives "C:", while "C:\a.txt" was answered above with
  // "C:\". The last line drops the separator, so "dir\a.txt" gives "dir".
  if (Start == 2 && Path[1] == ':') return AnsiString(Path.substr(0, 2));
  return AnsiString(Path.substr(0, Start - 1));
}

AnsiString StoredFileName(std::string_view Path) { return AnsiString(Path.substr(FileNameStart(Path))); }

AnsiString StoredFileExt(std::string_view Path) {
  const size_t Start = FileNameStart(Path);
  const size_t Dot = Path.rfind('.');
  // A dot before the file name belongs to a folder. In "v1.2\readme" the name starts at 5 and the
  // last dot is at 2, so the extension is empty. A name that begins with its one dot counts wholly
  // as extension.
  if (Dot == std::string_view::npos || Dot < Start) return {};
  return AnsiString(Path.substr(Dot));
}

AnsiString ChangeStoredFileExt(std::string_view Path, std::string_view Ext) {
  return RemoveFileExt(Path) + AnsiString(Ext);
}

namespace {

// An absolute path with its "." and ".." parts resolved as text, in the separator style of the
// path.
// Whether Joined is an absolute name of this system with no empty, "." or ".." part: one that
// ResolveDots gives back as it stands.
bool ResolvesToItself(const AnsiString& Joined) {
  if (Joined.size() < 2 || Joined[0] != '/' || Joined.find('\\') != AnsiString::npos) return false;
  // Start may equal size(), so a trailing "/" produces an empty last part and the answer is false.
  // ResolveDots then rebuilds such a path without that separator.
  for (size_t Start = 1; Start <= Joined.size();) {
    size_t End = Joined.find('/', Start);
    if (End == AnsiString::npos) End = Joined.size();
    const std::string_view Part(Joined.data() + Start, End - Start);
    if (Part.empty() || Part == "." || Part == "..") return false;
    Start = End + 1;
  }
  return true;
}

AnsiString ResolveDots(const AnsiString& Joined) {
  if (ResolvesToItself(Joined)) return Joined;
  // A leading "/" or a path with no "\" at all selects "/"; mixed paths take "\". "C:\a/b"
  // therefore comes back as "C:\a\b".
  const char Sep = Joined[0] == '/' || (Joined.find('/') != AnsiString::npos && Joined.find('\\') == AnsiString::npos)
                       ? '/'
                       : '\\';
  size_t Start = 0;
  AnsiString Root;
  // The root is set aside before the parts are collected, so that ".." can't remove it. Two
  // leading separators are kept as a pair, and a drive takes its separator along only if it has
  // one: "C:x" stays "C:x".
  if (Joined.size() >= 2 && IsPathSep(Joined[0]) && IsPathSep(Joined[1])) {
    Root = Joined.substr(0, 2);
    Start = 2;
  } else if (Joined.size() >= 2 && Joined[1] == ':') {
    Root = Joined.substr(0, 2);
    Start = 2;
    if (Start < Joined.size() && IsPathSep(Joined[Start])) Root += Joined[Start++];
  } else if (IsPathSep(Joined[0])) {
    Root = AnsiString(1, Joined[0]);
    Start = 1;
  }
  std::vector<AnsiString> Parts;
  AnsiString Part;
  // Ends one part. A ".." takes back the part before it; with nothing left to take back it is
  // dropped under a root but kept in a relative path. "C:\a\..\..\b" becomes "C:\b", whereas
  // "a\..\..\b" becomes "..\b". The check for a previous ".." stops two kept ones from cancelling
  // each other.
  const auto Flush = [&] {
    if (Part.empty() || Part == ".") {
    } else if (Part == ".." && !Parts.empty() && Parts.back() != "..") {
      Parts.pop_back();
    } else if (Part != ".." || Root.empty()) {
      Parts.push_back(Part);
    }
    Part.clear();
  };
  for (size_t I = Start; I < Joined.size(); ++I) {
    if (IsPathSep(Joined[I]))
      Flush();
    else
      Part += Joined[I];
  }
  // The last part has no separator after it to trigger the flush.
  Flush();
  AnsiString Result = Root;
  for (size_t I = 0; I < Parts.size(); ++I) {
    if (I) Result += Sep;
    Result += Parts[I];
  }
  return Result;
}

}  // namespace

AnsiString StoredRelativePath(std::string_view FileName, std::string_view BaseFolder) {
  // "." and ".." inside an absolute name would pass into the relative one, and the name would
  // change again once it is read back and resolved.
  const bool Absolute = !FileName.empty() && !IsRelativePath(FileName);
  AnsiString Result = MakeRelativePath(Absolute ? ResolveDots(AnsiString(FileName)) : AnsiString(FileName), BaseFolder);
  if (IsRelativePath(Result)) std::replace(Result.begin(), Result.end(), '/', '\\');
  return Result;
}

AnsiString StoredAbsolutePath(std::string_view FileName, std::string_view BaseFolder) {
  // This test comes before the one for an empty name, so with no base folder ExpandPath also
  // decides what an empty name yields.
  if (BaseFolder.empty()) return ExpandPath(FileName, BaseFolder, false);
  if (FileName.empty()) return {};
  if (FileNameStart(FileName) == 0) return JoinToFolder(BaseFolder, FileName);
  if (!IsRelativePath(FileName)) return AnsiString(FileName);
  // Joined and resolved as text in the folder's style.
  return ResolveDots(JoinToFolder(BaseFolder, FileName));
}

bool StoredNameComesBack(std::string_view Name, std::string_view BaseFolder) {
  return StoredNameIsPlain(Name) && StoredFolderIsPlain(BaseFolder);
}

bool StoredNameIsPlain(std::string_view Name) {
  // Joined, it is a name ResolveDots leaves alone.
  return !Name.empty() && FileNameStart(Name) == 0 && Name != "." && Name != "..";
}

bool StoredFolderIsPlain(std::string_view BaseFolder) {
  // Its own prefix is cut off a plain name joined to it again.
  if (BaseFolder.size() < 2 || BaseFolder[0] != '/' || BaseFolder.find('\\') != std::string_view::npos) return false;
  // One trailing "/" is allowed and must go before the loop, which would take it for an empty
  // part. "/home/x/" passes as "/home/x"; "/home//x" fails, and so does "/" by the length test
  // above.
  if (BaseFolder.back() == '/') BaseFolder.remove_suffix(1);
  for (size_t Start = 1; Start <= BaseFolder.size();) {
    size_t End = BaseFolder.find('/', Start);
    if (End == std::string_view::npos) End = BaseFolder.size();
    const std::string_view Part = BaseFolder.substr(Start, End - Start);
    if (Part.empty() || Part == "." || Part == "..") return false;
    Start = End + 1;
  }
  return true;
}

bool StoredFileExists(std::string_view Path) {
  if (Path.empty()) return false;
  // With an error code the lookup reports a failure as false instead of throwing. A folder of that
  // name also gives false.
  std::error_code Ec;
  return fs::is_regular_file(ToSystemPath(Path), Ec);
}

// ---- TTarget --------------------------------------------------------------------------------

TTarget::TTarget() {
  // Edits made directly on the language object, which GetNativeLanguage hands out, reach the
  // target through this handler. It captures this, so the destructor takes it off again.
  FNativeLanguage->OnChange = [this](TQlCulture*) { NativeLanguageChanged(); };
}

TTarget::~TTarget() {
  // A target leaves its document first (the removing event fires), unless the document closes.
  if (TDocument* Document = GetDocument(); Document && Document->GetState() != dsClosing) {
    if (Document->OnTargetRemoving) Document->TargetRemoving(this);
  }
  // The language is a member and outlives this body, so its handler is removed before it could
  // call into a target that is being destroyed.
  if (FNativeLanguage) FNativeLanguage->OnChange = nullptr;
}

void TTarget::Initialize() {
  TNode::Initialize();
  // These queries are virtual and would reach only the base versions from the constructor, hence
  // the separate step. The field is set directly, so filling in the default encoding doesn't go
  // through Changed.
  FEncoding = GetDefaultNativeEncoding();
  SetOutputItems(GetDefaultOutputItems());
}

void TTarget::Assign(const TQlObject& Source) {
  TNode::Assign(Source);
  const auto* Target = dynamic_cast<const TTarget*>(&Source);
  // A source that is another kind of node still has its TNode part copied; the target settings
  // then stay as they are.
  if (!Target) return;
  // The language must come before the encoding, because SetNativeLanguage resets the encoding to
  // the default of the new language and would overwrite a copied one.
  SetNativeLanguage(*Target->FNativeLanguage);
  SetEncoding(Target->FEncoding);
  // Equal lists are left alone so that they cause no Changed. Otherwise new items are made, since
  // each list owns its items and sharing them would free them twice.
  if (!FEncodings.Equals(Target->FEncodings)) {
    FEncodings.Clear();
    for (int I = 0; I < Target->FEncodings.Count(); ++I) {
      const auto* Item = Target->FEncodings.ItemAs<TEncodingItem>(I);
      FEncodings.Add(new TEncodingItem(Item->LanguageId, Item->Encoding));
    }
    Changed();
  }
  SetOutputItems(Target->GetOutputItems());
}

WideString TTarget::GetElementName() const { return u"target"; }

void TTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNode::WriteAttributes(Attributes);
  Attributes.WriteString(u"native", Utf8ToWide(FNativeLanguage->GetId()), true, {});
  Attributes.WriteString(u"encoding", Utf8ToWide(FEncoding), true, Utf8ToWide(GetDefaultNativeEncoding()));
  Attributes.WriteString(u"defaultlanguage", Utf8ToWide(FDefaultLanguage), true, {});
  const TOutputItems Items = GetOutputItems();
  // A set that is empty or equals the default is not written; without the attribute ReadFromTag
  // takes the default of the concrete class.
  if (!(Items == GetDefaultOutputItems()) && Items.Bits() != 0)
    Attributes.WriteInteger(u"outputitems", Items.Bits(), false, 0);
}

void TTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  // The element appears only when some language departs from its default encoding; the other
  // languages need no entry, as their encoding is computed again after reading.
  if (FEncodings.Count() > 0) {
    XmlFile.WriteStartTag(u"encodings");
    for (int I = 0; I < FEncodings.Count(); ++I) {
      const auto* Item = FEncodings.ItemAs<TEncodingItem>(I);
      TQlXmlAttributes Attributes;
      Attributes.WriteString(u"language", Utf8ToWide(Item->LanguageId), false, {});
      Attributes.WriteString(u"encoding", Utf8ToWide(Item->Encoding), false, {});
      XmlFile.WriteEmptyElement(u"item", &Attributes);
    }
    XmlFile.WriteEndTag(true);
  }
  TNode::WriteChildren(XmlFile);
}

void TTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TNode::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The defaults are looked up only for a target that stores none.
  const auto NativeSetting = [this] {
    // While a document is being read its own reading settings supply the native language; a target
    // without a document falls back to the global settings.
    const TDocument* Document = GetDocument();
    return Document ? Document->ReadingSettings().NativeLanguage : GetDocumentSettings().NativeLanguage;
  };
  // Mostly absent: found in one pass. The settings' texts are taken as they are, not through a
  // wide copy.
  static constexpr WideStringView Names[] = {u"native", u"encoding", u"defaultlanguage", u"outputitems"};
  // Found runs parallel to Names, and the fixed indexes below depend on that order. An absent
  // attribute is a null entry.
  const TQlXmlAttribute* Found[std::size(Names)];
  A.FindEach(Names, Found);
  const TQlXmlAttribute* Native = Found[0];
  const TQlXmlAttribute* Encoding = Found[1];
  // SetId would make the current id to compare first: it is made once here, for the default
  // encoding too, and again only after a change.
  const AnsiString Wanted = Native ? WideToUtf8(Native->GetValueView()) : NativeSetting();
  AnsiString Id = FNativeLanguage->GetId();
  if (Id != Wanted) {
    FNativeLanguage->SetId(Wanted);
    if (!Encoding) Id = FNativeLanguage->GetId();
  }
  // The encoding depends on the language, so it is settled after the id. It is assigned directly
  // rather than through SetEncoding, which would call Changed.
  FEncoding = Encoding ? WideToUtf8(Encoding->GetValueView()) : GetDefaultEncoding(Id);
  SetDefaultLanguage(Found[2] ? WideToUtf8(Found[2]->GetValueView()) : AnsiString());
  // Start from the defaults, so that items outside the three tested below keep their default
  // state.
  SetOutputItems(GetDefaultOutputItems());
  if (Found[3]) {
    const int64_t Bits = Found[3]->GetAsInt64();
    // The numeric value of each item is its bit position in the stored number, so renumbering the
    // enumeration would change the meaning of existing files. The set is fetched anew each time
    // because SetOutputItems is virtual: a class may adjust what it is given, and the base ignores
    // it.
    for (TOutputItem Item : {oiLocalizedFile, oiResourceFile, oiMultilingualFile}) {
      TOutputItems Items = GetOutputItems();
      Items.Set(Item, (Bits >> static_cast<int>(Item)) & 1);
      SetOutputItems(Items);
    }
  }
  if (const TQlXmlTag* Encodings = Tag.FindChild(u"encodings")) {
    for (const auto& Child : Encodings->Children()) {
      if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
      // Going through the setter keeps the table to real exceptions: a pair that equals the
      // default adds nothing, and for a language listed twice the last entry wins.
      SetLanguageEncoding(WideToUtf8(Child->Attributes().ReadString(u"language")),
                          WideToUtf8(Child->Attributes().ReadString(u"encoding")));
    }
  }
}

TDocument* TTarget::GetDocument() const {
  TNode* Parent = GetParent();
  // Nearly always a document itself, known by its type without a cast's search.
  if (Parent && typeid(*Parent) == typeid(TDocument)) return static_cast<TDocument*>(Parent);
  // Covers classes derived from TDocument, which the exact type test misses, and gives null for no
  // parent or a parent of another kind.
  return dynamic_cast<TDocument*>(Parent);
}

void TTarget::FillPopupMenu(TQlPopupMenu& Menu) {
  TNode::FillPopupMenu(Menu);
  Menu.AddSeparator();
  Menu.AddItem(res::SScan, "ProjectScanMenu", [this](TQlMenuItem&) { ScanCommand(); });
  Menu.AddItem(res::SMenuBuildLocalizedItem, "ProjectBuildLocalizedItemMenu", [this](TQlMenuItem&) { BuildCommand(); });
}

void TTarget::WriteXliff(TXliffFile& Xliff) const {
  // Stays empty if the target has no document or the document has no current language; the file
  // section is written all the same.
  AnsiString TargetLanguage;
  if (const TDocument* Document = GetDocument())
    if (const TLanguage* Language = Document->GetCurrentLanguage()) TargetLanguage = Language->GetName();
  Xliff.BeginFile(GetFileName(), Utf8ToWide(GetXliffDataType()), Utf8ToWide(TargetLanguage),
                  Utf8ToWide(FNativeLanguage->GetId()));
  Xliff.BeginBody();
  WriteXliffUnits(Xliff);
  Xliff.EndBody();
  Xliff.EndFile();
}

AnsiString TTarget::GetXliffDataType() const { return "folder"; }

// Two targets match when language, encoding, encoding exceptions and output items all agree. The
// output items are compared through the virtual query, so each side answers for its own class. The
// default language is not considered.
bool TTarget::IsCompatible(const TNode& Other) const {
  const auto* Target = dynamic_cast<const TTarget*>(&Other);
  if (!Target) return false;
  if (FNativeLanguage->GetId() != Target->FNativeLanguage->GetId()) return false;
  if (FEncoding != Target->FEncoding) return false;
  if (!FEncodings.Equals(Target->FEncodings)) return false;
  return GetOutputItems() == Target->GetOutputItems();
}

WideString TTarget::GetScanCaption() const {
  const TDocument* Document = GetDocument();
  const bool Building = Document && Document->GetProcessMode() == pmBuild;
  return Format(Building ? res::SBuildingTarget : res::SScanningTarget, {GetNameField()});
}

int TTarget::GetMappingPlatform() const { return 0; }
WideString TTarget::GetFilesLabel() const { return res::SFilesLabel; }
bool TTarget::IsSingleFileResourceKind() const { return false; }
bool TTarget::CanBuildLocalizedCopy() const { return true; }
bool TTarget::BuildsWholeMultilingualFile() const { return false; }
bool TTarget::CanOpenOriginal() const { return false; }
bool TTarget::CanRun() const { return false; }
TDateTime TTarget::GetBuildTime() const { return CurrentDateTime(false); }
// The base stores no output items: this answer is fixed and SetOutputItems below discards its
// value. A class with selectable items has to override both.
TOutputItems TTarget::GetOutputItems() const { return TOutputItems{oiLocalizedFile}; }
TOutputItems TTarget::GetDefaultOutputItems() const { return TOutputItems{oiLocalizedFile}; }

TQlEncodingFamily TTarget::GetEncodingFamily() const {
  const TQlEncodingFamilies Families = GetEncodingFamilies();
  // Returns the supported family with the lowest number, so the order of the enumeration decides
  // the preference. The bound of 10 has to cover the enumeration; a family numbered higher would
  // not be found.
  for (int F = 0; F < 10; ++F)
    if (InFamilies(static_cast<TQlEncodingFamily>(F), Families)) return static_cast<TQlEncodingFamily>(F);
  return efAnsi;
}

TQlEncodingFamilies TTarget::GetEncodingFamilies() const { return EncodingFamilies({efAnsi}); }
int TTarget::GetFileCountKind() const { return 1; }
WideString TTarget::GetDefaultProjectFileName() const { return {}; }
int TTarget::GetLocalizedFileKindCount() const { return 3; }
bool TTarget::LocalizesPictures() const { return true; }
void TTarget::SetOutputItems(TOutputItems) {}
void TTarget::DocumentChanged() {}

void TTarget::StartScanTask() {
  TTask* Task = ScanTaskOf(*this);
  if (!Task) return;
  // Puts an empty line between the targets' output, hence none before the first target. Without a
  // task there is nowhere to write and the method has already returned.
  if (GetIndex() > 0) Task->WriteLn({});
  Task->WriteLn(GetScanCaption());
}

WideString TTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  // A class without file types has no extensions, and LocateFile would then accept a name with any
  // extension, so it is not asked.
  if (Skip || GetFileDataCount() == 0) return {};
  return LocateFile(Dir, GetFileExtensions(), {}, Name);
}

void TTarget::OpenOriginal() {}
void TTarget::Run() {}
bool TTarget::ExcludesDataType(TFieldClass) const { return false; }
int TTarget::CountFormatItems(const WideString&) const { return 0; }
void TTarget::InitDefaults() {}
void TTarget::FindLanguages(std::vector<AnsiString>&) {}
void TTarget::FindLocalizedFiles(TQlWideStringList&) {}
bool TTarget::IsLocalizedFileName(const WideString&) const { return false; }
void TTarget::GetFormatItems(const WideString&, std::vector<WideString>&) const {}
void TTarget::AddCurrentFiles(std::vector<WideString>&) {}
void TTarget::CheckMappings() {}
void TTarget::DocumentRenamed() {}

// ---- Languages and encodings ----------------------------------------------------------------

void TTarget::SetDefaultLanguage(const AnsiString& Id) {
  if (Id == FDefaultLanguage) return;
  FDefaultLanguage = Id;
  // The index is brought up to date before Changed, so whoever reacts to the change sees an id and
  // an index that agree.
  UpdateDefaultLanguageIndex();
  Changed();
}

void TTarget::UpdateDefaultLanguageIndex() {
  const TDocument* Document = GetDocument();
  // The index is a copy of a position in the document's language list, or -1 without a document.
  // After that list changes this has to be called again; setting the same id once more does not
  // refresh it.
  FDefaultLanguageIndex = Document ? Document->IndexOfLanguage(FDefaultLanguage) : -1;
}

void TTarget::SetNativeLanguage(const TLanguage& Language) {
  // Compared before the copy, after which the two ids would be equal.
  const bool Differs = Language.GetId() != FNativeLanguage->GetId();
  // Passing the target's own language object skips the copy, but the encoding is still reset
  // below.
  if (&Language != FNativeLanguage.get()) {
    // The change event would mark the document once per part; one Changed is enough.
    auto Event = std::move(FNativeLanguage->OnChange);
    // A moved-from handler is not guaranteed to be empty, so it is cleared explicitly.
    FNativeLanguage->OnChange = nullptr;
    FNativeLanguage->Assign(Language);
    FNativeLanguage->OnChange = std::move(Event);
  }
  if (Differs) Changed();
  // Runs even when the language is the same, so an encoding chosen by hand is lost here. Callers
  // that want a particular encoding set it afterwards, as Assign does.
  SetEncoding(GetDefaultNativeEncoding());
}

void TTarget::NativeLanguageChanged() { Changed(); }

void TTarget::SetEncoding(const AnsiString& Value) {
  if (Value == FEncoding) return;
  FEncoding = Value;
  Changed();
}

AnsiString TTarget::GetDefaultEncoding(std::string_view LanguageId) const {
  // Asked twice for every target read: the id is looked at in place and the result moved out.
  AnsiString Encoding = GetCultureEncoding(LanguageId.empty() ? std::string_view("en") : LanguageId,
                                           EncodingFamilies({GetEncodingFamily()}));
  // Last step of the fallback: an empty language id is looked up as "en", and a language for which
  // no encoding of the family is found gets "utf-8". The result is therefore never empty.
  if (Encoding.empty()) Encoding = "utf-8";
  return Encoding;
}

AnsiString TTarget::GetDefaultNativeEncoding() const { return GetDefaultEncoding(FNativeLanguage->GetId()); }

uint32_t TTarget::GetNativeCodePage() const {
  return CodePageOfName(FEncoding.empty() ? GetDefaultNativeEncoding() : FEncoding);
}

TQlNamedCodePage TTarget::GetNativeBytes() const {
  return NamedCodePage(FEncoding.empty() ? GetDefaultNativeEncoding() : FEncoding);
}

// Null means that the language uses its default encoding. The item belongs to the list, and
// SetLanguageEncoding may delete it, so the pointer should not be kept across a change.
TEncodingItem* TTarget::FindEncodingItem(const AnsiString& LanguageId) const {
  for (int I = 0; I < FEncodings.Count(); ++I) {
    auto* Item = FEncodings.ItemAs<TEncodingItem>(I);
    if (Item->LanguageId == LanguageId) return Item;
  }
  return nullptr;
}

TEncodingItem* TTarget::GetEncodingItem(int Index) const { return FEncodings.ItemAs<TEncodingItem>(Index); }

AnsiString TTarget::GetLanguageEncoding(const AnsiString& LanguageId) const {
  if (const TEncodingItem* Item = FindEncodingItem(LanguageId)) return Item->Encoding;
  return GetDefaultEncoding(LanguageId);
}

// Keeps the rule that the table holds no default values. If the default of a language were
// "windows-1252", setting "utf-8" would add an item, and setting "windows-1252" again would remove
// it. A value already in effect returns early without Changed.
void TTarget::SetLanguageEncoding(const AnsiString& LanguageId, const AnsiString& Encoding) {
  if (Encoding == GetLanguageEncoding(LanguageId)) return;
  const bool IsDefault = Encoding == GetDefaultEncoding(LanguageId);
  if (TEncodingItem* Item = FindEncodingItem(LanguageId)) {
    if (IsDefault) {
      FEncodings.Remove(Item);
      // Remove only takes the item off the list, so it is freed here.
      delete Item;
    } else {
      Item->Encoding = Encoding;
    }
  } else if (!IsDefault) {
    FEncodings.Add(new TEncodingItem(LanguageId, Encoding));
  }
  Changed();
}

AnsiString TTarget::GetCurrentLanguageId() const {
  const TDocument* Document = GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  // The empty id given without a current language still works in GetCurrentEncoding: unless an
  // item is stored under it, the default encoding for "en" results.
  return Language ? Language->GetId() : AnsiString();
}

AnsiString TTarget::GetCurrentEncoding() const { return GetLanguageEncoding(GetCurrentLanguageId()); }

uint32_t TTarget::GetCurrentCodePage() const { return CodePageOfName(GetCurrentEncoding()); }

TQlNamedCodePage TTarget::GetCurrentBytes() const { return NamedCodePage(GetCurrentEncoding()); }

// ---- Files ----------------------------------------------------------------------------------

WideString TTarget::GetFileExtensions() const {
  WideString Result;
  // The order of the file types carries over into the list, and the search below prefers earlier
  // extensions.
  for (int I = 0; I < GetFileDataCount(); ++I) Result = AppendWithSeparator(Result, GetFileData(I).Extension, u";");
  return Result;
}

WideString TTarget::FindFirstSourceFile(const WideString& Dir, const WideString& Extensions) const {
  const AnsiString Folder = WideToUtf8(Dir);
  const fs::path SystemFolder = ToSystemPath(Folder);
  for (const WideString& Extension : SplitExtensions(Extensions)) {
    const WideString Pattern = u"*." + Extension;
    std::vector<AnsiString> Matches;
    std::error_code Ec;
    // The error-code forms don't throw: a folder that can't be opened leaves the iterator at its
    // end, so there are simply no matches.
    for (fs::directory_iterator It(SystemFolder, Ec), End; !Ec && It != End; It.increment(Ec)) {
      std::error_code Ec2;
      if (!It->is_regular_file(Ec2)) continue;
      const AnsiString Name = It->path().filename().string();
      if (WideWildcardMatch(Pattern, Utf8ToWide(Name), true)) Matches.push_back(Name);
    }
    if (Matches.empty()) continue;
    // The listing order of the file system is not stable here: take the names in order.
    std::sort(Matches.begin(), Matches.end());
    for (const AnsiString& Name : Matches) {
      const WideString FileName = Utf8ToWide(ExpandPath(Name, Folder, false));
      if (!IsLocalizedFileName(FileName)) return FileName;
    }
    // The first extension with matches decides, even if all of them are localized copies. For
    // "a;b" with only localized ".a" files, a plain ".b" file in the same folder is not
    // considered.
    return {};
  }
  return {};
}

WideString TTarget::LocateFile(const WideString& Dir, const WideString& Extensions,
                               const WideString& CompanionExtensions, const WideString& Name) const {
  WideString FileName;
  const AnsiString Folder = WideToUtf8(Dir);
  // There are three cases. Without a name the folder is searched; with a name and extensions the
  // name has to carry one of them, but the file need not exist; with a name alone the file has to
  // exist.
  if (Name.empty()) {
    FileName = FindFirstSourceFile(Dir, Extensions);
  } else if (!Extensions.empty()) {
    WideString Ext = Utf8ToWide(StoredFileExt(WideToUtf8(Name)));
    // The candidates have no dot, so it is removed here. The comparison ignores case: "Main.TXT"
    // matches "txt".
    if (!Ext.empty()) Ext.erase(0, 1);
    for (const WideString& Candidate : SplitExtensions(Extensions)) {
      if (CompareFolded(Candidate, Ext) == 0) {
        FileName = Utf8ToWide(StoredAbsolutePath(WideToUtf8(Name), Folder));
        break;
      }
    }
  } else {
    FileName = Utf8ToWide(StoredAbsolutePath(WideToUtf8(Name), Folder));
    if (!StoredFileExists(WideToUtf8(FileName))) FileName.clear();
  }
  // A companion file is a condition, not part of the result: if Dir holds none that passes the
  // same search, the file found is given up. The companion's base name is not compared with it.
  if (!FileName.empty() && !CompanionExtensions.empty() && FindFirstSourceFile(Dir, CompanionExtensions).empty())
    FileName.clear();
  return FileName;
}

// ---- Document membership and commands -------------------------------------------------------

void TTarget::SetDocument(TDocument* Document) {
  TDocument* Current = GetDocument();
  // Both tests are needed. GetDocument is null under a parent that is no document, so detaching
  // such a target with null must not stop here.
  if (Document == Current && GetParent() == Document) return;
  // The old document is told while the target is still its child. The parent is then switched, so
  // DocumentChanged already sees the new document, and the new document is told last.
  if (Current) Current->TargetRemoving(this);
  SetParent(Document);
  DocumentChanged();
  if (Document) Document->TargetAdded(this);
}

void TTarget::ScanCommand() { ScanTargetCommand(*this); }
void TTarget::BuildCommand() { BuildTargetCommand(*this); }

}  // namespace ql
