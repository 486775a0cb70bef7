/*
 * Scans and builds delimited key files, where a line holds a key and its text. ProcessFile does
 * both in one pass: it takes each line apart, creates or updates the string row of its key in the
 * target itself, and puts the line together again with the row's display text. When the document
 * is not building, the output name is empty. The delimiter and quote come from an options object
 * that the target owns and that is copied, compared, saved and loaded along with it.
 */
#include "targets/dotnet-java-data/key_target.h"

#include "core/task.h"
#include "core/tokenizers.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/dnjd_strings.h"

namespace ql {

namespace {

// The field between quotes with its own quote characters doubled, so that the parser that
// undoubles them reads back what was written.
WideString QuoteField(const WideString& Text, TQlQuoteType Quote) {
  // Without a quote type the text passes unchanged. With double quotes, a"b becomes "a""b".
  if (Quote == qtNone) return Text;
  const WideChar Q = Quote == qtDouble ? u'"' : u'\'';
  WideString Result(1, Q);
  for (const WideChar C : Text) {
    Result += C;
    if (C == Q) Result += Q;
  }
  return Result + Q;
}

}  // namespace

// Delimiter and Quote are left untouched when the result is false, so a caller must test it before
// using them.
bool GetKeyFileSyntax(const TTarget& Target, AnsiChar& Delimiter, TQlQuoteType& Quote) {
  const auto* Key = dynamic_cast<const TKeyTarget*>(&Target);
  if (!Key) return false;
  Delimiter = Key->GetOptions().Delimiter;
  Quote = Key->GetOptions().Quote;
  return true;
}

// The options exist from construction on, which is why the other methods dereference FOptions
// without a test.
TKeyTarget::TKeyTarget() : FOptions(std::make_unique<TBaseTextFileOptions>()) { FOptions->Clear(); }

TKeyTarget::~TKeyTarget() = default;

void TKeyTarget::Assign(const TQlObject& Source) {
  TFilesTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TKeyTarget*>(&Source)) SetOptions(*Other->FOptions);
}

bool TKeyTarget::IsCompatible(const TNode& Other) const {
  if (!TFilesTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TKeyTarget*>(&Other);
  return Target && Target->FOptions->Equals(*FOptions);
}

void TKeyTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFilesTarget::WriteAttributes(Attributes);
  FOptions->WriteAttributes(Attributes);
}

void TKeyTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TFilesTarget::ReadFromTag(Tag);
  FOptions->ReadFromTag(Tag);
}

TTargetFileData TKeyTarget::GetFileData(int) const { return {res::STextFiles, u"txt"}; }

void TKeyTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

WideString TKeyTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  if (!Skip) return {};
  return LocateFile(Dir, GetFileExtensions(), {}, Name);
}

void TKeyTarget::SetOptions(const TBaseTextFileOptions& Value) {
  // Equal options return early, so that Changed is called for a real difference only.
  if (Value.Equals(*FOptions)) return;
  FOptions->Assign(Value);
  Changed();
}

void TKeyTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TFilesTarget::ProcessFile(AFileName, Mode);
  TTask* Task = ScanTaskOf(*this);
  const bool Building = DocumentBuilds(*this);
  const TDocument* Document = GetDocument();
  const AnsiString Output =
      Building ? GetLocalizedFile().GetLocalizedFileName(AFileName, Document->GetCurrentLanguage(), false) : AnsiString();
  if (Task) {
    if (Building)
      Task->WriteCreating(Utf8ToWide(AFileName), Utf8ToWide(Output), false, CurrentLanguageName(*this));
    else
      Task->WriteScanning(Utf8ToWide(AFileName), false);
  }

  // The step through uint8_t prevents sign extension: where char is signed, the byte 0xA7 would
  // otherwise widen to 0xFFA7 and match no delimiter in the file.
  const WideChar Delimiter = static_cast<WideChar>(static_cast<uint8_t>(FOptions->Delimiter));
  const TQlQuoteType Quote = FOptions->Quote;
  auto Scanner = QlCreate<TKeyScanner>();
  Scanner->OpenFile(this, AFileName, Output, bomUtf8AndUtf16);
  // Keys come in the file's order: their links are sorted in once, at the end.
  const TLinkKeyScope LinkKeys(*this);
  // Cancelling takes effect between lines; the files are still closed below.
  while (!Scanner->Eof() && !(Task && Task->Cancel())) {
    Scanner->NextLine();
    const bool EmptyLine = Scanner->Buffer.empty();
    Scanner->SkipBlanks();
    if (!Scanner->Buffer.empty()) {
      // With ";" and no quotes, "id1;Hello;note" gives the key "id1", the native text "Hello" and
      // the rest ";note". Because the rest keeps its separator, a translation "Hallo" is written
      // as "id1;Hallo;note".
      TQlWideParser Parser(Scanner->Buffer.Str(), Quote, Delimiter);
      const WideString Key = Parser.ReadToken();
      const WideString Native = Parser.ReadToken();
      const WideString Rest = Parser.GetRestWithSeparator();
      Scanner->ClearBuffer();
      WideString Translation = Native;
      // A line without a key gives no row; its text stays as it is.
      if (!Key.empty()) {
        TStringLink* Link = nullptr;
        if (TLink* Found = FindLink(Key, nullptr)) Link = dynamic_cast<TStringLink*>(Found);
        // The second lookup tells a missing key from one held by a link of another class. In the
        // latter case no row is made, the existing link is left alone and the native text is
        // written back. A key that occurs twice shares one row, whose native text is then the
        // later one.
        if (!Link && !FindLink(Key, nullptr)) {
          auto Created = QlCreate<TStringLink>();
          Created->SetName(Key);
          Created->SetParent(this);
          Link = Created.release();  // the target's link list owns it now
        }
        if (Link) {
          Link->SetName(Key);
          Link->SetNative(Native);
          Translation = Link->GetDisplayText();
        }
      }
      Scanner->WriteText(QuoteField(Key, Quote) + Delimiter + QuoteField(Translation, Quote) + Rest);
    }
    // Every line reaches the output with its line break; the empty line after the file's last
    // line break is none of the file's lines.
    Scanner->ReadRest(true);
    if (!Scanner->Eof() || !EmptyLine) Scanner->FlushOutput(true);
  }
  Scanner->CloseFiles();
  if (Task) Task->WriteOK();
}

bool TKeyScanner::SkipComment() {
  // Only slashes at the start of the buffer make a comment; further along a line they are part of
  // its text.
  if (!Buffer.starts_with(u"//")) return false;
  ReadRest(true);
  return true;
}

}  // namespace ql
