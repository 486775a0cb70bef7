// The project file of the old format: loading, saving and the document's own element.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/class_aliases.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/language_index.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/pool_batch.h"
#include "document/project_stream.h"
#include "document/targets.h"
#include "document/undo.h"
#include "document/upgrade.h"
#include "document/validation.h"
#include "document/view_coupling.h"
#include "document/xml_report.h"

namespace ql {

namespace {

// The product version written as the project file's "version".
constexpr char16_t ProductVersion[] = u"6.2.21";

TDateTime NowForFile() {
  const TTask* Task = GlobalTask();
  return Task && Task->OnNow ? Task->OnNow() : CurrentDateTime(false);
}

// Restores the state and stops the task whatever way the guarded steps end.
class TStateGuard {
 public:
  TStateGuard(TDocument& Document, TTask* Task) : FDocument(Document), FTask(Task) {}
  ~TStateGuard() {
    try {
      FDocument.SetState(dsIdle);
    } catch (...) {
    }
    if (TTask* Task = FTask) {
      try {
        Task->Stop();
      } catch (...) {
      }
    }
  }

 private:
  TDocument& FDocument;
  TTask* FTask;
};

}  // namespace

// ---- Loading --------------------------------------------------------------------------------

void TDocument::LoadFromFile(const AnsiString& FileName) { LoadFromFile(FileName, TLoadLog(GlobalTask())); }

void TDocument::LoadFromFile(const AnsiString& FileName, TLoadLog Log) {
  TTask* const Task = Log.Task();
  // What is read replaces every node: undo events and validation results pointing at the old
  // rows go first.
  FUndoStack->Clear();
  if (FValidator) FValidator->ClearResults();
  FRowPlaces.clear();
  SetFileName(FileName);
  SetState(dsLoading);
  if (Task) Task->Start(res::SLoad, 3, true);
  const WideString NotValid = Format(res::SNotValidProject, {FileName});
  {
    TStateGuard Guard(*this, Task);
    try {
      LoadTree(FileName, Log);
    } catch (const EClassNotFound&) {
      throw;
    } catch (const EUnsupportedProject&) {
      throw;
    } catch (const ENotAProject&) {
      throw;
    } catch (const ECancelException&) {
      throw;
    } catch (const XMLException& E) {
      throw Exception(NotValid + u"\r" + E.Message());
    } catch (const Exception& E) {
      // Which target or node failed, where, and why: "corrupted" alone leaves the user to search.
      throw Exception(E.Message().empty() ? NotValid : NotValid + u"\r" + E.Message());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      throw Exception(NotValid);
    }
  }
  if (GetDocumentSettings().AutoLoadStatus) AskLoadStatus(tsNotReady);
  if (FView) CurrentNativeIndex();
}

namespace {

// A project read element by element gives the document what the whole tree gives it; not so a
// document type, whose entities may stand for markup.
bool IsStreamable(const TQlXmlFile& XmlFile, const TQlXmlTag& Root) {
  if (Root.Kind != xkElement) return false;
  for (int I = 0; I < XmlFile.NodeCount(); ++I)
    if (XmlFile.GetNode(I)->Kind == xkDocType) return false;
  return true;
}

bool IsXmlWhiteSpaceOnly(WideStringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](WideChar C) { return IsXmlSpace(C); });
}

// What follows the root element is read, as the whole file is in tree mode, for its errors.
void ReadRest(TQlXmlFile& XmlFile) {
  while (std::unique_ptr<TQlXmlTag> Element = XmlFile.PullElement()) XmlFile.PullContent(*Element);
}

}  // namespace

void TDocument::LoadTree(const AnsiString& FileName, TLoadLog Log) {
  TTask* const Task = Log.Task();
  // What the readers of this load meet; the document holds it until the load ends.
  TLanguageIndex Languages;
  TProjectRead Read{Log};
  Read.Languages = &Languages;
  TNodeClasses NodeClasses;
  Read.NodeClasses = &NodeClasses;
  struct TReading {
    TDocument& Document;
    ~TReading() {
      Document.FReading = nullptr;
      Document.FReadingSettings.reset();
    }
  } Reading{*this};
  FReading = &Read;
  // What the readers tell, read element by element, goes out once the project is read: a load
  // that starts over with the whole tree has its readers tell it again. (What the file's reader
  // passes over it tells as it goes, and the whole tree does not tell it again.)
  TWarningHold Attempt;
  TQlXmlFile XmlFile;
  XmlFile.Entities().Log = Log;
  if (Task) {
    Task->BeginSubSteps(100);
    // The task's cancel comes only from what showing a new percentage brings.
    XmlFile.ProgressByPercent = true;
    XmlFile.OnProgress = [Task](TQlXmlFile&, int Percent, bool& Cancel) {
      // A confirmed Escape raises from the task; the reader is told to stop instead, so the load
      // ends as cancelled rather than as an error in the file.
      try {
        Task->SetSubStep(Percent);
      } catch (const ECancelException&) {
      }
      Cancel = Task->Cancel();
    };
  } else {
    XmlFile.OnProgress = [](TQlXmlFile&, int, bool&) {};
  }
  XmlFile.Options = 0;
  // A fault read past would lose what follows it without a word: the load fails instead and says
  // where. What the readers pass over on purpose is told with its line.
  XmlFile.WellFormed = true;
  // Valid XML that other tools write into a project (a CDATA section, a comment inside a text)
  // reads as the text XML defines, not as an empty one.
  XmlFile.TextAsXml = true;
  std::multiset<std::pair<WideString, WideString>> ToldTexts;
  Read.ToldTexts = &ToldTexts;
  XmlFile.OnDroppedText = [Log, &ToldTexts](WideStringView Text, int Line, WideStringView Parent) {
    if (!Log || IsXmlWhiteSpaceOnly(Text)) return;
    ToldTexts.emplace(WideString(Parent), WideString(XmlSpaceTrimmed(Text)));
    Log.Warning(Format(res::SSkippedText, {Format(res::SNearLine, {Line}), WideString(Parent), MessagePiece(Text)}));
  };
  std::unique_ptr<TQlXmlTag> Root = XmlFile.BeginPull(ToSystemPath(FileName), false);
  bool Streamed = false;
  if (Root && Root->Name() == u"document" && IsStreamable(XmlFile, *Root)) {
    // Nothing of a project that failed to load stays behind.
    const auto Forget = [this] {
      FLanguages.Clear();
      SetLanguageIndex(-1);
      ClearNodes();
    };
    Attempt.Hold();
    try {
      // Element by element: the document reads each target as it comes, and each node of a
      // target as it comes, freeing each once read.
      const TPoolAllocateBatch Objects;
      // The stream gives the elements it hands out their lines (the rows go without).
      TProjectStream Stream(XmlFile, Log.Task(), &Attempt);
      Read.Stream = &Stream;
      // What the readers tell of a head read in turn waits for the head's end (the reader's own
      // warnings, told while it reads, go as they come).
      Read.Log = TLoadLog(Log.Task(), &Stream.Held());
      const struct TStreamEnds {
        TProjectRead& Read;
        TLoadLog Log;
        ~TStreamEnds() {
          Read.Stream = nullptr;
          Read.Log = Log;
        }
      } StreamEnds{Read, Log};
      Stream.ReadHead(*Root, u"target");
      LoadFromTag(Root.get());
      Stream.Close(*Root);
      ReadRest(XmlFile);
      if (XmlFile.Cancelled || (Task && Task->Cancel())) throw ECancelException();
      if (XmlFile.Truncated) throw XMLException(ProjectCutOffMessage(XmlFile, Root->Name()));
      Streamed = true;
      Attempt.Release(Task);
    } catch (const ETreeNeeded&) {
      // Elements stand where only the whole tree gives each reader what it looks for.
      Attempt.Release(nullptr);
      Forget();
      if (Task) Task->SetSubStep(0);
      Root = XmlFile.BeginPull(ToSystemPath(FileName), false);
    } catch (...) {
      Attempt.Release(Task);
      Forget();
      throw;
    }
  }
  if (Streamed) {
    if (Task) Task->EndSubSteps();
  } else {
    // A version 5 project's elements keep their places (in place of the numbers, which only the
    // nodes of a version 6 project report their progress by): the upgrade names lines.
    const bool Old = Root && Root->Name() == u"PROJECT";
    if (Old)
      PullOldProject(XmlFile, *Root);
    else if (Root)
      XmlFile.PullContent(*Root);
    ReadRest(XmlFile);
    if (XmlFile.Cancelled || (Task && Task->Cancel())) throw ECancelException();
    if (Task) Task->EndSubSteps();
    // The numbers serve the progress only (nodes report theirs as they are read).
    XmlFile.SetRoot(Root.get());
    if (Task) Task->BeginSubSteps(Old ? 1 : XmlFile.NumberTags());
    // The reader takes what is there when the input ends inside an element; a project cut off
    // that way would silently lose its tail.
    if (XmlFile.Truncated && Root) throw XMLException(ProjectCutOffMessage(XmlFile, Root->Name()));
    if (Root && Root->Name() == u"document") {
      // The project's objects, by the hundred thousand, cut from runs of slabs this thread holds.
      const TPoolAllocateBatch Objects;
      // The rows are read once: each one's element is freed as soon as it is read.
      Read.Tree = Root.get();
      LoadFromTag(Root.get());
      Read.Tree = nullptr;
    } else if (Root && Root->Name() == u"PROJECT") {
      const WideString Stored = Root->ReadChildText(u"VERSION");
      const WideString Version = Stored.empty() ? WideString(u"5") : Stored;
      if (Task) Task->WriteLnFmt(res::SProjectUpgrade, {Version});
      UpgradeOldProject(*this, *Root, &XmlFile);
    } else if (Root && Root->Name() == u"xml") {
      // Most often the converter's own output, named instead of the project it came from.
      throw ENotAProject(Format(res::SNewFormatProject, {FileName}));
    } else if (Root) {
      throw ENotAProject(Format(res::SNotValidProject, {FileName}) + u"\r" + Format(res::SWrongRootElement, {Root->Name()}));
    } else {
      // A declaration, comments or white space alone.
      throw ENotAProject(Format(res::SNotValidProject, {FileName}) + u"\r" + res::SNoElement);
    }
    XmlFile.SetRoot(nullptr);
  }
  // Bytes that are not UTF-8 in a file read as UTF-8 were read in the code page: a guess at
  // the file's own encoding, which the user should check.
  if (Log)
    if (const WideString Note = XmlFile.NotUtf8Note(); !Note.empty()) Log.Warning(Note);
  // The reverse: UTF-8 read in the code page a declaration names turns each of its characters of
  // several bytes into as many others.
  if (Log)
    if (const WideString Note = XmlFile.Utf8InCodePageNote(); !Note.empty()) Log.Warning(Note);
  if (Task) {
    Task->EndSubSteps();
    Task->BeginSubSteps(CountNodes(false));
  }
  Loaded();
  if (Task) Task->EndSubSteps();
  FReadOnly = IsReadOnlyFile(ToSystemPath(FileName).string());
}

void RaiseElementNotRead(const TProjectRead& Read, const WideString& What, const TQlXmlTag& Tag) {
  try {
    throw;
  } catch (const EClassNotFound&) {
    throw;  // says which target already
  } catch (const ECancelException&) {
    throw;
  } catch (const XMLException&) {
    throw;  // the file's own fault, with its line
  } catch (const EUnplacedElementNotRead& E) {
    // A row says where it stands through the element that holds it.
    const WideString Line = Read.NearLine(Tag);
    if (Line.empty()) throw;
    throw EElementNotRead(Format(res::SElementNotReadWithin, {E.What, Tag.Name(), Line, E.Reason}));
  } catch (const EElementNotRead&) {
    throw;
  } catch (const Exception& E) {
    const WideString Line = Read.NearLine(Tag);
    if (Line.empty()) throw EUnplacedElementNotRead(What, E.Message());
    throw EElementNotRead(Format(res::SElementNotRead, {What, Line, E.Message()}));
  }
}

EUnplacedElementNotRead::EUnplacedElementNotRead(WideString AWhat, WideString AReason)
    : EElementNotRead(Format(res::SElementNotRead, {AWhat, WideString(), AReason})),
      What(std::move(AWhat)),
      Reason(std::move(AReason)) {}

namespace {

// A child of the document element that none of its readers looks for is told of as passed over.
void PassOverUnknown(const TProjectRead& Read, const TQlXmlTag& Child) {
  static constexpr WideStringView Known[] = {u"summary",  u"lang",     u"target",          u"excludedcontexts",
                                             u"excludes", u"excludednatives", u"excludedvalidations", u"validator",
                                             u"exchangefiles"};
  if (std::find(std::begin(Known), std::end(Known), WideStringView(Child.Name())) != std::end(Known)) return;
  Read.Log.Warning(Format(res::SSkippedElement, {Child.Name(), Read.NearLine(Child), WideString(u"document")}));
}

}  // namespace

void TDocument::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  FVersion = WideToUtf8(A.ReadString(u"version"));
  UseExcludedChars = A.ReadBoolean(u"useexcludechars", true);
  ExcludedChars = A.ReadString(u"excludechars", DefaultExcludedChars());
  ExcludeControlChars = A.ReadBoolean(u"excludecontrolchars", true);
  ExcludeWhiteSpaces = A.ReadBoolean(u"excludewhitespaces", true);
  SymbolChars = A.ReadString(u"symbolchars", u"\u00a9\u00ae");
  FExchanged = A.ReadBoolean(u"exchanged", false);

  FSummary->LoadFromXml(&Tag, u"summary");

  FExcludedContexts.clear();
  FLanguages.Clear();
  SetLanguageIndex(-1);
  ClearNodes();

  const TProjectRead Read = ReadOf(*this);
  Read.TellTexts(Tag);
  TProjectStream* const Stream = Read.StreamOf(Tag);
  // A second target of a name says where the first began.
  TChildReading Targets{Read, Stream, res::SSecondTarget, true};
  // Targets mostly share a class: the last class text and the class it named (through its
  // alias) are kept from one target to the next.
  WideString LastClassText;
  AnsiString LastClassName;
  const TQlClass* LastClass = nullptr;
  // Pulled: the child's start tag just taken from the stream, its content not yet read.
  const auto ReadChild = [&](const TQlXmlTag& Child, TQlXmlTag* Pulled) {
    if (NameIs(Child.Name(), u"lang")) {
      if (Pulled) Stream->Whole(*Pulled);
      const auto PassOver = [&] {
        Read.Log.Warning(Format(res::SLanguageWithoutId, {Read.NearLine(Child)}));
      };
      // A language holds no text: text in its element is passed over, with a word.
      if (Read.Log) {
        const auto TellText = [&](WideStringView Text) {
          if (!IsXmlWhiteSpaceOnly(Text))
            Read.Log.Warning(Format(res::SSkippedText, {Read.NearLine(Child), WideString(u"lang"), MessagePiece(Text)}));
        };
        TellText(Child.TextView());
        for (const TQlXmlTag* Part : Child.Children())
          if (Part->Kind == xkText || Part->Kind == xkCData) TellText(Part->TextView());
      }
      if (Child.Attributes().ReadString(u"id").empty()) return PassOver();
      auto Language = QlCreate<TLanguage>();
      Language->LoadFromTag(&Child);
      // An id that names no culture (blanks only) would be written without "id" and then dropped
      // with its translations on the next load: such a "lang" is skipped like one without "id".
      if (Language->GetId().empty()) return PassOver();
      if (FindLanguage(Language->GetId()))
        throw Exception(Format(res::SLanguageTwice, {Utf8ToWide(Language->GetId()), Read.NearLine(Child)}));
      AddLanguage(*Language);
    } else if (NameIs(Child.Name(), u"target")) {
      // Both in one pass over the attributes; the tag outlives its reading.
      static constexpr WideStringView Looked[] = {u"class", u"name"};
      const TQlXmlAttribute* Found[std::size(Looked)];
      Child.Attributes().FindEach(Looked, Found);
      const WideStringView ClassText = Found[0] ? Found[0]->GetValueView() : WideStringView();
      const WideStringView Name = Found[1] ? Found[1]->GetValueView() : WideStringView();
      if (ClassText.empty()) {
        if (Pulled) Stream->Whole(*Pulled);
        Read.Log.Warning(Format(res::STargetWithoutClass, {Name, Read.NearLine(Child)}));
        return;
      }
      std::unique_ptr<TQlObject> Created;
      try {
        if (!LastClass || ClassText != LastClassText) {
          LastClass = nullptr;
          LastClassName = FClassAliases->Map(WideToUtf8(ClassText));
          LastClass = &ClassRegistry().Get(LastClassName);
          LastClassText = ClassText;
        }
        Created = LastClass->Create();
      } catch (const EClassNotFound&) {
        const AnsiString& ClassName = LastClassName;
        // Say which target the user would have to look at, not only the class.
        const WideString File = Child.Attributes().ReadString(u"filename");
        throw EClassNotFound(File.empty() ? Format(res::SUnknownTargetKind, {Name, Utf8ToWide(ClassName)})
                                          : Format(res::SUnknownTargetKindOfFile, {Name, File, Utf8ToWide(ClassName)}));
      }
      const auto What = [&] { return Format(res::STargetNamed, {Name}); };
      // A target without a name is told of by its file.
      const auto NotReadWhat = [&] {
        return Name.empty() ? Format(res::STargetNamed, {Child.Attributes().ReadString(u"filename")}) : WideString();
      };
      std::unique_ptr<TTarget> Target;
      try {
        Target = QlCast<TTarget>(std::move(Created));
      } catch (...) {
        const WideString Named = NotReadWhat();
        RaiseElementNotRead(Read, Named.empty() ? What() : Named, Child);
      }
      // A target read in the order the file stores them goes to the end of the list.
      const TLazyText NotReadText(NotReadWhat);
      ReadChildOfClass(std::move(Target), Child, Pulled, Name, Targets, What, &NotReadText);
    } else {
      if (Pulled) Stream->Whole(*Pulled);
      PassOverUnknown(Read, Child);
    }
  };
  for (const auto& Child : Tag.Children())
    if (IsElementTag(*Child)) ReadChild(*Child, nullptr);
  // Read element by element, the targets come one at a time; the other children join the element
  // for what is read below, the summary as soon as it comes.
  if (Stream) {
    bool Summary = Tag.FindChild(u"summary") != nullptr;
    while (std::unique_ptr<TQlXmlTag> Next = Stream->Next(Tag)) {
      if (Next->Name() == u"lang" || Next->Name() == u"target") {
        ReadChild(*Next, Next.get());
      } else {
        const bool IsSummary = !Summary && Next->Name() == u"summary";
        PassOverUnknown(Read, *Next);
        Stream->Keep(Tag, std::move(Next));
        if (IsSummary) FSummary->LoadFromXml(&Tag, u"summary");
        Summary = Summary || IsSummary;
      }
    }
  }
  if (FSelectedLanguageIndex < 0 && GetLanguageCount() > 0) SetLanguageIndex(0);

  if (const TQlXmlTag* Contexts = Tag.FindChild(u"excludedcontexts")) {
    for (const auto& Item : Contexts->Children())
      if (IsElementTag(*Item) && Item->Name() == u"item") AddExcludedContext(Item->ReadText());
  }
  FExcludedNatives->RemoveAll();
  FExcludedNatives->LoadFromXml(&Tag, u"excludes");
  FExcludedNatives->LoadFromXml(&Tag, u"excludednatives");
  FExcludedValidations->Clear();
  FExcludedValidations->LoadFromXml(&Tag, u"excludedvalidations");
  FValidator->LoadFromXml(&Tag, u"validator");
  if (const TQlXmlTag* Files = Tag.FindChild(u"exchangefiles")) {
    for (const auto& Item : Files->Children())
      if (IsElementTag(*Item)) FExchangeFiles.push_back(AbsolutePath(Item->ReadText()));
  }
}

// ---- Saving ---------------------------------------------------------------------------------

void TDocument::SaveToFile(const AnsiString& FileName) {
  if (FReadOnly) return;
  PostEdit();
  const TDocumentSettings Settings = GetDocumentSettings();
  FUndoStack->Clear();
  SetFileName(FileName);
  FUnwritableCount = 0;
  SetState(dsSaving);
  if (TTask* Task = GlobalTask()) Task->Start(res::SSave, CountNodes(true), true);
  if (Settings.TmSaveMode == taPrompt || Settings.TmSaveMode == taAutomatic) {
    if (const auto& Save = DocumentServices().SaveToTranslationMemory) Save(*this);
  }
  NotifyChange(false);
  bool Written = false;
  {
    TStateGuard Guard(*this, GlobalTask());
    TQlXmlFile XmlFile;
    if (Settings.UseBackup) XmlFile.TextFile().SetBackupExtension(ToSystemPath(FileName), "qpr");
    XmlFile.BeginWrite(ToSystemPath(FileName));
    try {
      if (!Settings.DocumentStyleSheet.empty())
        TXmlReport::WriteStylesheet(XmlFile, Utf8ToWide(Settings.DocumentStyleSheet));
      SaveToXml(XmlFile, u"document");
      // The new file replaces the old one only now; a failure here reaches the caller and the
      // document stays modified.
      XmlFile.EndWrite();
      Written = true;
    } catch (const ECancelException&) {
      XmlFile.AbortWrite();
    } catch (...) {
      XmlFile.AbortWrite();
      throw;
    }
  }
  // A cancelled save wrote nothing: the document keeps its modified mark.
  if (!Written) return;
  if (INodeTreeView* Tree = GetNodeTree()) Tree->UpdateContentWidth();
  SetModified(false);
}

namespace {

// A save of a text that holds a character no code gives writes it as it is: the log says so, once
// for the text, naming what holds it as Named (a "%s" form) names it.
void TellUnwritable(const TDocument& Document, const char16_t* Named, WideStringView Name, WideStringView Text,
                    bool HashCoded) {
  const WideString Code = UnwritableUnitCode(Text, HashCoded);
  if (Code.empty()) return;
  Document.TellUnwritableText(Format(res::SUnwritableCharacterIn, {Format(Named, {WideString(Name)}), Code}));
}

}  // namespace

void TDocument::TellUnwritableText(const WideString& Warning) const {
  ++FUnwritableCount;
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Warning);
}

void TDocument::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNode::WriteAttributes(Attributes);
  // The texts the user types in the options and the summary are plain attribute values.
  if (GetState() == dsSaving) {
    TellUnwritable(*this, res::SProjectAttributeNamed, u"excludechars", ExcludedChars, false);
    TellUnwritable(*this, res::SProjectAttributeNamed, u"symbolchars", SymbolChars, false);
    TellUnwritable(*this, res::SProjectAttributeNamed, u"author", AnsiToWide(FSummary->Author, 0), false);
    TellUnwritable(*this, res::SProjectAttributeNamed, u"Organization", AnsiToWide(FSummary->Organization, 0), false);
    TellUnwritable(*this, res::SProjectAttributeNamed, u"Description", AnsiToWide(FSummary->Description, 0), false);
  }
  Attributes.WriteString(u"version", ProductVersion, false, {});
  Attributes.WriteString(u"date", Utf8ToWide(DateTimeToTimeStamp(false, NowForFile())), false, {});
  Attributes.WriteBoolean(u"useexcludechars", UseExcludedChars, true, true);
  Attributes.WriteString(u"excludechars", ExcludedChars, true, DefaultExcludedChars());
  Attributes.WriteBoolean(u"excludecontrolchars", ExcludeControlChars, true, true);
  Attributes.WriteBoolean(u"excludewhitespaces", ExcludeWhiteSpaces, true, true);
  Attributes.WriteString(u"symbolchars", SymbolChars, true, u"\u00a9\u00ae");
  Attributes.WriteBoolean(u"exchanged", FExchanged, true, false);
}

void TDocument::WriteChildren(TQlXmlFile& XmlFile) const {
  // The excluded contexts are plain texts; the excluded natives are written with their "#" codes.
  if (GetState() == dsSaving) {
    for (const WideString& Context : FExcludedContexts) TellUnwritable(*this, res::SExcludedContextNamed, Context, Context, false);
    for (int I = 0; I < FExcludedNatives->GetCount(); ++I) {
      const TField* Field = FExcludedNatives->GetField(I);
      if (!Field->IsString()) continue;
      const WideString Text = Field->GetStoredText();
      TellUnwritable(*this, res::SExcludedNativeNamed, Text, Text, true);
    }
  }
  if (!FSummary->IsEmpty()) FSummary->SaveToXml(XmlFile, u"summary");
  for (int I = 0; I < GetLanguageCount(); ++I) {
    const TLanguage* Language = GetLanguage(I);
    if (Language->Stored) Language->SaveToXml(XmlFile, u"lang");
  }
  if (!FExcludedContexts.empty()) {
    XmlFile.WriteStartTag(u"excludedcontexts");
    for (const WideString& Context : FExcludedContexts) XmlFile.WriteStringElement(u"item", Context, true, {}, false);
    XmlFile.WriteEndTag(true);
  }
  if (FExcludedNatives->GetCount() > 0) FExcludedNatives->SaveToXml(XmlFile, u"excludednatives");
  if (FExcludedValidations->GetCount() > 0) FExcludedValidations->SaveToXml(XmlFile, u"excludedvalidations");
  TNode::WriteChildren(XmlFile);
  if (!FValidator->IsDefault()) FValidator->SaveToXml(XmlFile, u"validator");
  if (!FExchangeFiles.empty()) {
    XmlFile.WriteStartTag(u"exchangefiles");
    for (const WideString& File : FExchangeFiles)
      XmlFile.WriteStringElement(u"item", RelativePath(File), true, {}, false);
    XmlFile.WriteEndTag(true);
  }
}

}  // namespace ql
