// libFuzzer target: the XML reader in both modes and every option, then the writer on what was
// read. Only XMLException may come out of a parse; anything else, a crash or a hang is a fault.
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// What the written form does not show of a node and its subtree: occurrences, numbers, the
// reader's text mark, kinds and owners.
std::string ExactShape(const TQlXmlTag& Top) {
  std::string R;
  // Each node with its depth, in document order (a walk of its own: trees nest deep).
  std::vector<std::pair<const TQlXmlTag*, size_t>> Open{{&Top, 0}};
  while (!Open.empty()) {
    const auto [T, Depth] = Open.back();
    Open.pop_back();
    R += std::to_string(Depth) + ":" + std::to_string(T->Kind) + "." + std::to_string(T->Occurrence) + "." +
         std::to_string(T->Ordinal) + (T->HasTextChild ? "t" : "") + (T->Text().empty() ? "" : "x") + " ";
    for (int I = T->GetChildCount(); I-- > 0;) {
      const TQlXmlTag* C = T->GetChild(I);
      if (C->Owner() != T) R += "!";
      Open.push_back({C, Depth + 1});
    }
  }
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 20)) return 0;
  const uint8_t Select = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);

  TQlXmlFile F((Select & 0x40) ? u"document" : u"");
  F.Options = Select & 7;
  F.NoExternalDtd = Select & 8;
  F.Entities().ExpansionLimit = 1u << 20;  // keeps amplification cases fast
  F.NumberTagsWhileReading = true;
  int Elements = 0;
  if (Select & 0x10) {
    F.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag&, int& Action) {
      ++Elements;
      Action = Elements % 3;
      if (Action == 0 && (Select & 0x20)) Sender.GetCurrentTag();
    };
  }
  TMemoryStream Input(Bytes);
  try {
    F.LoadFromStream(Input, false);
  } catch (const XMLException&) {
  }
  // Where the reader numbered the tags as they closed, the walk must give each the same number.
  auto Ordinals = [&F] {
    std::vector<int32_t> Result;
    std::vector<const TQlXmlTag*> Open;
    if (F.Root()) Open.push_back(F.Root());
    while (!Open.empty()) {
      const TQlXmlTag* T = Open.back();
      Open.pop_back();
      Result.push_back(T->Ordinal);
      for (int I = T->GetChildCount(); I-- > 0;) Open.push_back(T->GetChild(I));
    }
    return Result;
  };
  const int Numbered = F.TagsNumberedWhileReading();
  const std::vector<int32_t> Read = Numbered >= 0 ? Ordinals() : std::vector<int32_t>();
  const int Count = F.NumberTags();
  if (Numbered >= 0 && (Numbered != Count || Read != Ordinals())) __builtin_trap();

  // With reports by percent the reader takes the input in larger steps than with a report per
  // chunk: it must read the same, fail the same way and quote the same line and chunk.
  auto ReadWithReports = [&](bool ByPercent, bool LeafTextStep = true, bool Shape = false, bool WellFormed = false) {
    const bool SavedStep = GXmlLeafTextStep;
    GXmlLeafTextStep = LeafTextStep;
    TQlXmlFile H((Select & 0x40) ? u"document" : u"");
    H.Options = F.Options;
    H.NoExternalDtd = F.NoExternalDtd;
    H.Entities().ExpansionLimit = F.Entities().ExpansionLimit;
    H.ProgressByPercent = ByPercent;
    H.NumberTagsWhileReading = Shape;
    H.WellFormed = WellFormed;
    H.OnProgress = [](TQlXmlFile&, int, bool&) {};
    std::string Got;
    int Handed = 0;
    if (Select & 0x10) {
      H.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
        Action = ++Handed % 3;
        if (Action == 0 && (Select & 0x20)) Sender.GetCurrentTag();
        if (Action != 1) Got += std::to_string(Tag.GetChildCount()) + WideToUtf8(Tag.Name()) + ";";
      };
    }
    TMemoryStream In(Bytes);
    try {
      Got += H.LoadFromStream(In, false) ? "read;" : "cancelled;";
    } catch (const XMLException& E) {
      Got += WideToUtf8(E.Message());
    }
    GXmlLeafTextStep = SavedStep;
    if (Shape) Got += std::to_string(H.TagsNumberedWhileReading());
    for (int I = 0; Shape && I < H.NodeCount(); ++I) Got += ExactShape(*H.GetNode(I));
    TMemoryStream Out;
    H.BeginWriteStream(Out);
    for (int I = 0; I < H.NodeCount(); ++I) H.WriteNode(*H.GetNode(I), false);
    H.EndWrite();
    return Got + Out.DataString();
  };
  if (ReadWithReports(false) != ReadWithReports(true)) __builtin_trap();
  // An element of one plain text is read in one step then: as the steps one by one read it.
  if (ReadWithReports(true, true, true) != ReadWithReports(true, false, true)) __builtin_trap();
  // A well-formed reading reads alike (and names the same lines) whichever way it takes the
  // input, and what it reads the lenient reading reads the same.
  const std::string Strict = ReadWithReports(false, true, false, true);
  if (Strict != ReadWithReports(true, true, false, true) || Strict != ReadWithReports(true, false, false, true)) {
    fprintf(stderr, "STRICT[%s]\nPERCENT[%s]\nNOLEAF[%s]\n", Strict.c_str(), ReadWithReports(true, true, false, true).c_str(), ReadWithReports(true, false, false, true).c_str());
    __builtin_trap();
  }
  if (Strict.rfind("read;", 0) == 0 && Strict != ReadWithReports(false)) __builtin_trap();

  // Write back what was read, then read that again.
  TMemoryStream Output;
  F.BeginWriteStream(Output);
  for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
  F.EndWrite();
  // Callers change trees they read: built nodes and longer texts among the reader's, some of
  // its nodes deleted; taking the tree apart must free exactly what is not the reader's.
  if ((Select & 0x80) && F.Root()) {
    TQlXmlTag& Root = *F.Root();
    if (Root.GetChildCount() > 0) {
      TQlXmlTag* First = Root.GetChild(0);
      First->SetText(u"a text longer than seven units");
      First->AddChild(u"built")->Attributes().InsertString(u"k", u"a value longer than seven");
      Root.DeleteChild(Root.GetChildCount() - 1);
    }
    for (int I = 0; I < 70; ++I) Root.AddChild(u"n");
  }
  TQlXmlFile G;
  G.Options = F.Options;
  G.Entities().ExpansionLimit = 1u << 20;
  TMemoryStream Again(Output.DataString());
  try {
    G.LoadFromStream(Again, false);
  } catch (const XMLException&) {
  }
  return 0;
}
