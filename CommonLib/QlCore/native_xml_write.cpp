// Writing the XML document: nodes into text builders, the document into streams and files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_internal.h"
#include "CommonLib/QlCore/native_xml_write.h"
#include "CommonLib/QlCore/sd_builders.h"
#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/pending_files.h"
#include "core/streams.h"
#include "core/text_primitives.h"
#include "platform/file_replacement.h"

namespace ql {

using namespace xmldoc_detail;

namespace {

// Trim of characters up to the space, as the declaration forms of the document type want it.
WideStringView TrimControls(WideStringView Text) {
  size_t B = 0, E = Text.size();
  while (B < E && Text[B] <= u' ') ++B;
  while (E > B && Text[E - 1] <= u' ') --E;
  return Text.substr(B, E - B);
}

const char16_t* DeclarationPrefix(TXmlNodeKind Kind) {
  switch (Kind) {
    case xeDoctype: return u"<!DOCTYPE ";
    case xeDtdElement: return u"<!ELEMENT ";
    case xeDtdAttList: return u"<!ATTLIST ";
    case xeDtdEntity: return u"<!ENTITY ";
    default: return u"<!NOTATION ";
  }
}

// A temporary file beside the target that takes the target's place only on Commit, so the
// document goes to disk as it is written and a failure at any point leaves an existing file as
// it was. Failures raise "Cannot create file" for the target's name, as whole-file writes do.
class TReplacingFileStream : public TStream {
 public:
  TReplacingFileStream(const std::filesystem::path& FileName, const std::filesystem::path* ThroughLinkOnlyTo)
      : FFileName(FileName) {
    // The temporary file goes beside the name as given, so nothing is written elsewhere before
    // the end. A link to a file is written through (that file is replaced, as the overwrite
    // question says); a link to anything else (a folder, nothing) is replaced itself. Where the
    // caller asked first, only a link to the file it named is followed: one planted or turned
    // elsewhere since is replaced itself, and no file the user was not asked about is written.
    // That caller asked about the name as the file system has it: it is taken as given, and no
    // file of another case found now is replaced unasked.
    const std::filesystem::path Given = ThroughLinkOnlyTo ? FileName : ToSystemPath(FileName);
    const std::filesystem::path Linked = LinkedRegularFile(Given);
    const bool Through = !Linked.empty() && (!ThroughLinkOnlyTo || *ThroughLinkOnlyTo == Linked);
    FTarget = Through ? Linked : Given;
    struct stat St;
    FMode = ::lstat(FTarget.c_str(), &St) == 0 && S_ISREG(St.st_mode) ? (St.st_mode & 07777) : NewFileMode();
    if (const int Error = FFile.Create(Given)) {
      // A name too long is the temporary file's, which the message names then; any other
      // failure (permissions, room) concerns the folder the project goes to as well.
      if (Error == ENAMETOOLONG && !FFile.Name().empty()) FFileName = FFile.Name();
      Fail(Error);
    }
    FTemp = FFile.Name();
    FFd = FFile.Fd();
    // Ctrl-C or SIGTERM while writing removes it too.
    FPendingSlot = RegisterPendingFile(FTemp);
  }
  // An unfinished file goes with its lock.
  ~TReplacingFileStream() override { UnregisterPendingFile(FPendingSlot); }
  TReplacingFileStream(const TReplacingFileStream&) = delete;
  TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count > 0 && !WriteAllBytes(FFd, static_cast<const char*>(Buffer), static_cast<size_t>(Count))) Fail(errno);
    FPosition += Count > 0 ? Count : 0;
    return Count > 0 ? Count : 0;
  }
  // Only the position can be asked for: the file is written front to back.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Offset == 0 && Origin != TSeekOrigin::soBeginning) return FPosition;
    if (Offset == FPosition && Origin == TSeekOrigin::soBeginning) return FPosition;
    throw EStreamError(res::SInvalidStreamPosition);
  }

  void Commit() {
    // Renamed while its writer still holds it: no other writer takes it for a gone one's.
    const int Error = FFile.Commit(FTarget, FMode);
    if (Error == EXDEV) {
      // A linked file on another file system: copied beside it, then renamed there.
      if (const int Copied = CopyFileReplacing(FTemp.string(), FTarget.string())) Fail(Copied);
      FFile.Remove();
    } else if (Error) {
      Fail(Error);
    }
    FFd = -1;
    FTemp.clear();
    UnregisterPendingFile(FPendingSlot);
    FPendingSlot = -1;
  }

 private:
  [[noreturn]] void Fail(int Error) {
    throw EFCreateError(Format(res::SFCreateErrorEx, {Utf8ToWide(FFileName.string()), Utf8ToWide(SystemErrorText(Error))}));
  }

  std::filesystem::path FFileName;  // as the caller named it, for messages
  std::filesystem::path FTarget;
  std::filesystem::path FTemp;
  mode_t FMode = 0644;
  TReplacementFile FFile;
  int FFd = -1;
  int FPendingSlot = -1;
  int64_t FPosition = 0;
};

}  // namespace

// ---- TXmlElementWriter ----------------------------------------------------------------------

TXmlElementWriter::TXmlElementWriter(TsdStringBuilder& Builder, const TNativeXml& Settings, int Level)
    : FBuilder(Builder),
      FSettings(Settings),
      FBreak(Settings.GetLineBreakText()),
      FIndent(Settings.LineBreak == xlbCompact ? WideString() : Settings.IndentText),
      FLevel(Level),
      FIndentAscii(std::all_of(FIndent.begin(), FIndent.end(), [](WideChar C) { return C < 0x80; })) {
  static std::atomic<uint64_t> Made{0};
  FSerial = ++Made;
}

void TXmlElementWriter::Grow(size_t Count) { FText.resize(std::max(FText.size() * 2, FUsed + Count + 256)); }

void TXmlElementWriter::WriteIndent(int Level) {
  if (FUtf8 && !FPendingHigh && FIndentAscii) {
    // The indentation of the deepest level so far, kept as bytes.
    const size_t Size = FIndent.size() * size_t(std::max(Level, 0));
    while (FIndentBytes.size() < Size)
      for (const WideChar C : FIndent) FIndentBytes.push_back(static_cast<char>(C));
    std::memcpy(RoomBytes(Size), FIndentBytes.data(), Size);
    FUsedBytes += Size;
    return;
  }
  for (int I = Level; I > 0; --I) Put(FIndent);
}

namespace {

template <bool Escape>
char* EncodeUtf8(const WideChar* P, const WideChar* const End, char* Out, WideChar& PendingHigh) {
  bool Control = false;  // not asked for
  return xmldoc_detail::EncodeUtf8<Escape>(P, End, Out, PendingHigh, Control);
}

}  // namespace

void TXmlElementWriter::LineBreak() {
  if (char* Out = FBuilder.Utf8Room(FBreak.size())) {
    for (const WideChar C : FBreak) *Out++ = static_cast<char>(C);  // CR, LF: ASCII
    return FBuilder.Utf8Written(Out);
  }
  FBuilder.AddText(FBreak);
}

void TXmlElementWriter::GrowBytes(size_t Count) { FBytes.resize(std::max(FBytes.size() * 2, FUsedBytes + Count + 256)); }

void TXmlElementWriter::PutUtf8(WideStringView Text, bool Escape) {
  // Room for the longest form of every unit (an entity: six bytes), a waiting half and the
  // padding of an entity.
  char* Out = RoomBytes(Text.size() * 6 + 11);
  const WideChar* P = Text.data();
  const WideChar* const End = P + Text.size();
  if (FPendingHigh) {
    if (P < End && IsLowSurrogate(*P)) {
      Out = PutPair(Out, FPendingHigh, *P++);
    } else {
      Out = PutReplacement(Out);
    }
    FPendingHigh = 0;
  }
  Out = Escape ? EncodeUtf8<true>(P, End, Out, FPendingHigh) : EncodeUtf8<false>(P, End, Out, FPendingHigh);
  FUsedBytes = static_cast<size_t>(Out - FBytes.data());
}

void TXmlElementWriter::PutEscaped(WideStringView Text) {
  if (FUtf8 && !FPendingHigh) {
    char* const Start = RoomBytes(Text.size() * 6 + 11);
    char* const Out = EncodeUtf8<true>(Text.data(), Text.data() + Text.size(), Start, FPendingHigh);
    FUsedBytes += static_cast<size_t>(Out - Start);
    return;
  }
  if (FUtf8) return PutUtf8(Text, true);
  // Room for the longest entity per unit, so the loop needs no check.
  WideChar* Out = Reserve(Text.size() * 6);
  for (const WideChar C : Text) {
    if (C > u'>') {  // above every character that is escaped
      *Out++ = C;
      continue;
    }
    WideStringView Entity;
    switch (C) {
      case u'&': Entity = u"&amp;"; break;
      case u'<': Entity = u"&lt;"; break;
      case u'>': Entity = u"&gt;"; break;
      case u'\'': Entity = u"&apos;"; break;
      case u'"': Entity = u"&quot;"; break;
      case 0: Entity = u"&null;"; break;
      default: *Out++ = C; continue;
    }
    for (const WideChar E : Entity) *Out++ = E;
  }
  FUsed = static_cast<size_t>(Out - FText.data());
}

void TXmlElementWriter::CloseStartTag(TOpen& Element) {
  if (!Element.StartOpen) return;
  Put(u'>');
  Element.StartOpen = false;
}

void TXmlElementWriter::BeginElement(WideStringView Name) {
  if (FOpen.empty()) FUtf8 = FBuilder.AcceptsUtf8();  // decided per outermost element
  if (!FOpen.empty()) {
    TOpen& Parent = FOpen.back();
    CloseStartTag(Parent);
    if (!Parent.HasChildren) Put(FBreak);
    Parent.HasChildren = true;
  }
  WriteIndent(FLevel + static_cast<int>(FOpen.size()));
  Put(u'<');
  Put(Name);
  FOpen.push_back(TOpen{Name, true, false});
}

void TXmlElementWriter::Attribute(WideStringView Name, WideStringView Value) {
  if (FUtf8 && !FPendingHigh) {
    // All of it in one piece while the name is ASCII: the common case.
    char* const Start = RoomBytes(Name.size() + 4 + Value.size() * 6 + 11);
    char* Out = Start;
    *Out++ = ' ';
    WideChar Any = 0;
    for (const WideChar C : Name) {
      Any |= C;
      *Out++ = static_cast<char>(C);
    }
    if (Any < 0x80) {
      *Out++ = '=';
      *Out++ = '"';
      Out = EncodeUtf8<true>(Value.data(), Value.data() + Value.size(), Out, FPendingHigh);
      if (FPendingHigh) {  // the closing quote is no low half
        Out = PutReplacement(Out);
        FPendingHigh = 0;
      }
      *Out++ = '"';
      FUsedBytes += static_cast<size_t>(Out - Start);
      return;
    }
  }
  Put(u' ');
  Put(Name);
  Put(u"=\"");
  PutEscaped(Value);
  Put(u'"');
}

void TXmlElementWriter::Text(WideStringView Value) {
  if (Value.empty()) return;  // an empty value leaves the element as it is
  CloseStartTag(FOpen.back());
  PutEscaped(Value);
}

void TXmlElementWriter::QuotedText(WideStringView Value) {
  if (!FUtf8 || FPendingHigh) {
    Text(u"\"");
    Text(Value);
    Text(u"\"");
    return;
  }
  CloseStartTag(FOpen.back());
  char* const Start = RoomBytes(Value.size() * 6 + 23);
  char* Out = Start;
  std::memcpy(Out, "&quot;", 6);
  Out = EncodeUtf8<true>(Value.data(), Value.data() + Value.size(), Out + 6, FPendingHigh);
  if (FPendingHigh) {  // the closing quote is no low half
    Out = PutReplacement(Out);
    FPendingHigh = 0;
  }
  std::memcpy(Out, "&quot;", 6);
  FUsedBytes += static_cast<size_t>(Out + 6 - Start);
}

void TXmlElementWriter::EndElement() {
  TOpen Element = FOpen.back();
  FOpen.pop_back();
  const int Level = FLevel + static_cast<int>(FOpen.size());
  if (Element.StartOpen && !FSettings.FullEndTags && Level >= 1) {
    Put(u"/>");
  } else {
    CloseStartTag(Element);
    if (Element.HasChildren) WriteIndent(Level);
    Put(u"</");
    Put(Element.Name);
    Put(u'>');
  }
  if (!FOpen.empty()) {
    Put(FBreak);  // after a child element, as its parent writes it
  } else {
    HandOn();  // a whole element goes to the builder in one piece
  }
}

void TXmlElementWriter::HandOn() {
  // What is held ends in ">": no half of a pair waits.
  if (FUtf8) {
    FBuilder.AddUtf8(std::string_view(FBytes.data(), FUsedBytes));
    FUsedBytes = 0;
  } else {
    FBuilder.AddText(WideStringView(FText.data(), FUsed));
    FUsed = 0;
  }
}

TXmlElementWriter& TXmlElementWriter::OpenChildren() {
  TOpen& Element = FOpen.back();
  CloseStartTag(Element);
  if (!Element.HasChildren) Put(FBreak);
  Element.HasChildren = true;
  HandOn();  // what comes before the children goes first
  const size_t Depth = FOpen.size();
  if (FChildWriters.size() < Depth) FChildWriters.resize(Depth);
  std::unique_ptr<TXmlElementWriter>& Children = FChildWriters[Depth - 1];
  if (!Children) Children = std::make_unique<TXmlElementWriter>(FBuilder, FSettings, FLevel + static_cast<int>(Depth));
  return *Children;
}

namespace {

// Takes the UTF-8 bytes of a sample.
class TSampleBuilder : public TsdStringBuilder {
 public:
  bool AcceptsUtf8() const override { return true; }
  void AddUtf8(std::string_view Bytes) override { Text.append(Bytes); }
  std::string Text;
};

}  // namespace

std::vector<std::string> TXmlElementWriter::ShapePieces(const std::function<void(TXmlElementWriter&)>& Sample) const {
  TSampleBuilder Written;
  TXmlElementWriter Writer(Written, FSettings, FLevel);
  Sample(Writer);
  const std::string Marker = EscapedUtf8(Hole());
  std::vector<std::string> Pieces;
  size_t From = 0;
  for (size_t At; (At = Written.Text.find(Marker, From)) != std::string::npos; From = At + Marker.size())
    Pieces.push_back(Written.Text.substr(From, At - From));
  Pieces.push_back(Written.Text.substr(From));
  return Pieces;
}

bool TXmlElementWriter::TakesShapes() const { return FOpen.empty() && FUsedBytes == 0 && FBuilder.AcceptsUtf8(); }

char* TXmlElementWriter::ShapeRoom(size_t Count) {
  FInBuilder = FUsedBytes == 0 && (FShapeRoom = FBuilder.Utf8Room(Count)) != nullptr;
  return FInBuilder ? FShapeRoom : RoomBytes(Count);
}

void TXmlElementWriter::EndShapeAt(const char* End) {
  if (FInBuilder) {
    FInBuilder = false;
    return FBuilder.Utf8Written(End);
  }
  FBuilder.AddUtf8(std::string_view(FBytes.data(), static_cast<size_t>(End - FBytes.data())));
  FUsedBytes = 0;
}

std::string TXmlElementWriter::EscapedUtf8(WideStringView Value) {
  std::string Bytes(Value.size() * 6 + 11, '\0');
  WideChar Pending = 0;
  char* Out = EncodeUtf8<true>(Value.data(), Value.data() + Value.size(), Bytes.data(), Pending);
  if (Pending) Out = PutReplacement(Out);
  Bytes.resize(static_cast<size_t>(Out - Bytes.data()));
  return Bytes;
}

bool TXmlNode::IsSelfClosing() const {
  return FNodeKind == xeElement && FValue.empty() && GetChildCount() == 0 &&
         !(FChildSource && FChildSource->Count() > 0) && !SettingsOf(*this).FullEndTags && GetLevel() >= 1;
}

void TXmlNode::WriteToBuilder(TsdStringBuilder& Builder) const {
  // Elements write their indentation piece by piece (no text built per element).
  const WideString Indent = FNodeKind == xeElement ? WideString() : IndentOf(*this);
  const TNativeXml& Settings = SettingsOf(*this);
  const WideString Break = Settings.GetLineBreakText();
  switch (FNodeKind) {
    case xeElement: {
      const int Levels = Settings.LineBreak == xlbCompact ? 0 : GetLevel();
      const WideString IndentText = Settings.IndentText;  // as it is now, also for the end tag
      const auto WriteIndent = [&] {
        for (int I = Levels; I > 0; --I) Builder.AddText(IndentText);
      };
      WriteIndent();
      Builder.AddChar(u'<');
      Builder.AddText(FName);
      // GetAttributeText, written piece by piece.
      for (size_t Offset = 0; Offset < FAttributes.size();) {
        const size_t Length = EntryLength(FAttributes, Offset);
        Builder.AddChar(u' ');
        Builder.AddText(WideStringView(FAttributes).substr(Offset + kEntryHeader, Length));
        Offset += kEntryHeader + Length;
      }
      const bool SelfClosing = IsSelfClosing();
      if (SelfClosing) Builder.AddChar(u'/');
      Builder.AddChar(u'>');
      Builder.AddText(FValue);
      const int Count = GetChildCount();
      const size_t Made = FChildSource ? FChildSource->Count() : 0;
      if (Count > 0 || Made > 0) Builder.AddText(Break);
      for (int I = 0; I < Count; ++I) {
        const TXmlNode* Child = GetChild(I);
        Child->WriteToBuilder(Builder);
        const TXmlNode* Next = GetChild(I + 1);
        if (Child->FNodeKind != xeCharData && !(Next && Next->FNodeKind == xeCharData)) Builder.AddText(Break);
      }
      if (Made > 0) {
        // Each made child hangs under this node only while it is written (for its level and
        // settings); the source makes elements, so a line break follows each.
        auto& Self = const_cast<TXmlNode&>(*this);
        TXmlElementWriter Direct(Builder, Settings, GetLevel() + 1);
        for (size_t I = 0; I < Made; ++I) {
          // Written without nodes when the source can (attribute order as given, so not while
          // the document sorts attributes).
          if (!Settings.SortedAttributes && FChildSource->WriteChild(I, Direct)) {
            Direct.LineBreak();
            if (FDocument) FDocument->Progress(0, 0);
            continue;
          }
          FChildSource->AppendChild(I, Self);
          const int Last = GetChildCount() - 1;
          if (Last < Count) continue;  // the source appended nothing
          GetChild(Last)->WriteToBuilder(Builder);
          Builder.AddText(Break);
          while (GetChildCount() > Count) Self.DeleteChild(GetChildCount() - 1);
        }
      }
      if (!SelfClosing) {
        if (Count > 0 || Made > 0) WriteIndent();
        Builder.AddText(u"</");
        Builder.AddText(FName);
        Builder.AddChar(u'>');
      }
      break;
    }
    case xeComment:
      Builder.AddText(Indent + u"<!--" + FValue + u"-->");
      break;
    case xeCData:
      Builder.AddText(Indent + u"<![CDATA[" + FValue + u"]]>");
      break;
    case xeDeclaration:
      Builder.AddText(Indent + u"<?xml" + GetAttributeText() + u"?>");
      break;
    case xeStylesheet:
      Builder.AddText(Indent + u"<?xml-stylesheet" + GetAttributeText() + u"?>");
      break;
    case xeDoctype:
    case xeDtdElement:
    case xeDtdAttList:
    case xeDtdEntity:
    case xeDtdNotation: {
      const WideString Prefix = DeclarationPrefix(FNodeKind);
      Builder.AddText(Indent);
      if (GetChildCount() > 0) {
        Builder.AddText(Prefix + FName + u" " + FValue + u" [" + Break);
        for (int I = 0; I < GetChildCount(); ++I) {
          GetChild(I)->WriteToBuilder(Builder);
          Builder.AddText(Break);
        }
        Builder.AddText(u"]>");
      } else {
        const WideString Text = Prefix + FName + u" " + FValue;
        Builder.AddText(TrimControls(Text));
        Builder.AddChar(u'>');
      }
      break;
    }
    case xeOtherMarkup:
      Builder.AddText(Indent + u"<!" + FValue + u">");
      break;
    case xeOtherInstruction:
      Builder.AddText(Indent + u"<?" + FValue + u"?>");
      break;
    case xeCharData:
      Builder.AddText(FValue);
      break;
    case xeRawTag:
      Builder.AddText(Indent + u"<" + FValue + u">");
      break;
    default:
      throw ENativeXmlError(res::SIllegalElementType);
  }
  if (FDocument) FDocument->Progress(0, 0);
}

WideString TXmlNode::WriteToString() const {
  TsdStringBuilder Builder;
  WriteToBuilder(Builder);
  return Builder.GetText();
}

WideString TNativeXml::GetLineBreakText() const {
  switch (LineBreak) {
    case xlbCrLf: return u"\r\n";
    case xlbCr: return u"\r";
    case xlbLf: return u"\n";
    default: return {};
  }
}

void TNativeXml::WriteToBuilder(TsdStringBuilder& Builder, bool WithMark) {
  if (StrictChecks && !GetRoot()) throw ENativeXmlError(res::SRootNotDefined);
  Progress(0, 0);
  if (WithMark) Builder.AddChar(u'\uFEFF');
  const WideString Break = GetLineBreakText();
  for (int I = 0; I < FTopNodes->GetChildCount(); ++I) {
    FTopNodes->GetChild(I)->WriteToBuilder(Builder);
    Builder.AddText(Break);
  }
  Progress(0, 0);
}

void TNativeXml::SaveToStream(TStream& Stream, bool KeepEncoding) {
  if (!KeepEncoding) SetEncodingName(u"UTF-8");
  const WideString Encoding = GetEncodingName();
  const bool Utf8 = Encoding.empty() || SameTextFold(Encoding, u"utf-8");
  if (KeepEncoding && !Utf8 && !SameTextFold(Encoding, u"utf-16")) {
    TsdStringBuilder Builder;
    WriteToBuilder(Builder, true);
    // A code page has no byte-order mark: the mark character is not converted into one.
    WideStringView Text = Builder.GetText();
    if (!Text.empty() && Text[0] == u'\uFEFF') Text.remove_prefix(1);
    const int32_t CodePage = MimeCharsetToCodePage(Encoding);
    const AnsiString Bytes = WideToAnsi(Text, static_cast<uint32_t>(CodePage));
    if (Bytes.empty() && !Text.empty()) throw ENativeXmlError(Format(res::SUnsupportedStreamEncoding, {CodePage}));
    Stream.WriteBytes(Bytes);
    return;
  }
  TsdStreamBuilder Builder(Stream, Utf8);
  WriteToBuilder(Builder, true);
  Builder.Flush();
}

void TNativeXml::SaveToFile(const std::filesystem::path& FileName, bool KeepEncoding,
                            const std::filesystem::path* ThroughLinkOnlyTo) {
  // Refused before a file is made.
  if (StrictChecks && !GetRoot()) throw ENativeXmlError(res::SRootNotDefined);
  // Written as it is made, into a temporary file that replaces an existing one only once it is
  // complete: a large document is never held a second time as text.
  TReplacingFileStream File(FileName, ThroughLinkOnlyTo);
  SaveToStream(File, KeepEncoding);
  File.Commit();
}

#if defined(__SSE2__)
namespace xmldoc_detail {

namespace {

// Which bytes stop a run, told from their two halves by two table look-ups: every row of sixteen
// bytes (one high half) with stops has a bit for its set of stops (rows with the same set share
// it; more than eight sets would not compile), High[H] holds the bit of row H, and Low[L] the
// bits of the rows that stop at L.
struct TLatin1StopHalves {
  uint8_t Low[16] = {}, High[16] = {};
  constexpr TLatin1StopHalves() {
    unsigned Sets[8] = {}, Count = 0;
    for (unsigned H = 0; H < 16; ++H) {
      unsigned Set = 0;
      for (unsigned L = 0; L < 16; ++L) {
        const unsigned C = H << 4 | L;
        Set |= unsigned(IsLatin1Stop(static_cast<unsigned char>(C))) << L;
      }
      if (!Set) continue;
      unsigned Bit = 0;
      while (Bit < Count && Sets[Bit] != Set) ++Bit;
      if (Bit == Count) Sets[Count++] = Set;
      High[H] = static_cast<uint8_t>(1u << Bit);
      for (unsigned L = 0; L < 16; ++L)
        if (Set >> L & 1) Low[L] |= High[H];
    }
  }
};
constexpr TLatin1StopHalves kLatin1StopHalves;

#if defined(__x86_64__)
// Of 32 bytes, a mask of those that stop a run taken as it stands (exactly IsLatin1Stop's).
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned Latin1Stops32(__m256i Bytes) {
  const __m256i Halves = _mm256_set1_epi8(0x0F);
  const __m256i LowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kLatin1StopHalves.Low)));
  const __m256i HighTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kLatin1StopHalves.High)));
  const __m256i Low = _mm256_shuffle_epi8(LowTable, _mm256_and_si256(Bytes, Halves));
  const __m256i High = _mm256_shuffle_epi8(HighTable, _mm256_and_si256(_mm256_srli_epi16(Bytes, 4), Halves));
  return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(Low, High), _mm256_setzero_si256())));
}

// After a stop, the block's bytes from From on put again from the text (32 of them; a copy of a
// size known, which the AVX2 function it is inlined in makes one move).
struct TPutAgain32 {
  const unsigned char* P;
  [[gnu::always_inline]] void operator()(unsigned From, char* To) const { std::memcpy(To, P + From, 32); }
};
#endif

}  // namespace

#if defined(__x86_64__)
// Blocks of 32 while two follow (what PutAgain32 reads stays inside the text), then the rest as
// EncodeLatin1Long takes it.
[[gnu::target("avx2")]] char* EncodeLatin1LongAvx2(const char* Text, std::size_t N, char* Out, uint8_t& Found) {
  uint8_t Control = Found;
  const auto* P = reinterpret_cast<const unsigned char*>(Text);
  const unsigned char* const End = P + N;
  if (N >= 64)
    for (const unsigned char* const LastOfTwo = End - 64; P <= LastOfTwo; P += 32) {
      const __m256i Bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out), Bytes);
      if (const unsigned Not = Latin1Stops32(Bytes))
        Out = PutLatin1Stops<true>(P, 32, Not, Out, Control, TPutAgain32{P});
      else
        Out += 32;
    }
  Out = EncodeLatin1Blocks(P, End, N, Out, Control);
  Found = Control;
  return Out;
}

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
char* EncodeLatin1LongAvx2(const char* Text, std::size_t N, char* Out, uint8_t& Found) {
  return EncodeLatin1Long(Text, N, Out, Found);
}
bool ProcessorHasAvx2() { return false; }
#endif

char* ChooseLatin1Long(const char* Text, std::size_t N, char* Out, uint8_t& Found) {
  const FLatin1Long Chosen = ProcessorHasAvx2() ? EncodeLatin1LongAvx2 : EncodeLatin1Long<uint8_t>;
  Latin1LongWriter.store(Chosen, std::memory_order_relaxed);
  return Chosen(Text, N, Out, Found);
}

}  // namespace xmldoc_detail
#endif

}  // namespace ql
