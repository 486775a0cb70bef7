// Menu templates of Windows resources, standard (version 0) and extended (version 1): one item
// per template entry, each caption a string link, written back in the same pass.
#include <string>
#include <vector>

#include "core/format.h"
#include "document/links.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_dialog.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {

// The names and items of one pass over a template.
class TMenuPass {
 public:
  explicit TMenuPass(TWinBinaryMenuNode& Node) : FNode(Node) {}

  // The id in decimal; an id met before in this pass gets "#<id>_<n>".
  TWinMenuItem* Item(uint32_t Id) {
    // Names depend only on the ids and their order in the template, so a later pass over the same
    // template arrives at the same names and finds the same items again.
    WideString Name = Utf8ToWide(std::to_string(Id));
    for (const TWinMenuItem* Met : FMet)
      if (Met->GetNameField() == Name) {
        // The counter is shared by all ids of the pass, not kept per id: ids 5, 5, 7, 7 become
        // "5", "#5_0", "7", "#7_1".
        Name = Format(u"#%s_%d", {Name, FDuplicates++});
        break;
      }
    TWinMenuItem* Found = FNode.FindOrCreateItem(Name);
    FMet.push_back(Found);
    return Found;
  }

 private:
  TWinBinaryMenuNode& FNode;
  std::vector<TWinMenuItem*> FMet;
  int FDuplicates = 0;
};

// The caption of Item: native from the template, localized in a build.
WideString TakeText(TWinMenuItem& Item, const WideString& Text, bool Writing) {
  // An entry without a caption leaves its item's string link untouched.
  if (Text.empty()) return Text;
  Item.GetText()->SetNative(Text);
  return Writing ? Item.GetText()->GetLocalizedText() : Text;
}

// Entries are handled as one flat run; nesting is not tracked, it survives because the flags are
// written back in the order they were read.
void ReadStandardMenu(TWinBinaryMenuNode& Node, TWinBinaryStream& Stream) {
  const char16_t* T = res::SMenuTemplate;
  const bool Writing = Stream.IsLocalizing();
  NeedBytes(Stream, 2, T);
  const uint16_t HeaderSize = Stream.ReadWord();
  if (Writing) Stream.WriteWord(HeaderSize);
  TMenuPass Pass(Node);
  while (!Stream.Eof()) {
    NeedBytes(Stream, 2, T);
    const uint16_t Flags = Stream.ReadWord();
    uint16_t Id = 0;
    // Entries with bit 0x10 carry no id word. They keep Id 0, so several of them in one template
    // are named "0", "#0_0", "#0_1" and so on.
    if ((Flags & 0x10) == 0) {
      NeedBytes(Stream, 2, T);
      Id = Stream.ReadWord();
    }
    WideString Text = ReadTerminatedText(Stream, T);
    TWinMenuItem* Item = Pass.Item(Id);
    Item->Id = Id;
    Item->Option = Flags;
    Text = TakeText(*Item, Text, Writing);
    if (!Writing) continue;
    Stream.WriteWord(Flags);
    if (!Item->IsPopup()) Stream.WriteWord(Id);
    Stream.WriteWideString(Text);
  }
}

void ReadExtendedMenu(TWinBinaryMenuNode& Node, TWinBinaryStream& Stream) {
  const char16_t* T = res::SMenuTemplate;
  const bool Writing = Stream.IsLocalizing();
  NeedBytes(Stream, 6, T);
  const uint16_t Offset = Stream.ReadWord();
  const uint32_t MenuHelpId = Stream.ReadDWord();
  if (Writing) {
    Stream.WriteWord(Offset);
    Stream.WriteDWord(MenuHelpId);
  }
  TMenuPass Pass(Node);
  while (!Stream.Eof()) {
    // Padding that closes the resource is kept with it.
    const int64_t Position = Stream.GetPosition();
    // The outer modulo turns a full step of 4 into 0: position 30 gives 2, position 32 gives 0. At
    // most 3 bytes can count as padding, fewer than any entry takes, so the test below also ends
    // the loop at the exact end of the data.
    const int64_t PaddingSize = (4 - Position % 4) % 4;
    if (Stream.Input->GetSize() - Position <= PaddingSize) {
      if (Writing) Stream.WriteBuffer(Stream.Input->Data().data() + Position, Stream.Input->GetSize() - Position);
      break;
    }
    Stream.ReadAlignment();
    // Three double words and one word, 4 + 4 + 4 + 2 bytes, come before the caption.
    NeedBytes(Stream, 14, T);
    const uint32_t Type = Stream.ReadDWord();
    const uint32_t State = Stream.ReadDWord();
    const uint32_t Id = Stream.ReadDWord();
    const uint16_t ResInfo = Stream.ReadWord();
    WideString Text = ReadTerminatedText(Stream, T);
    uint32_t HelpId = 0;
    if (ResInfo & 0x01) {
      // The check covers the padding as well as the value, because both are consumed next: at
      // position 30 that is 2 + 4 = 6 bytes.
      NeedBytes(Stream, static_cast<int64_t>(Stream.GetPosition() % 4 ? 4 - Stream.GetPosition() % 4 : 0) + 4, T);
      Stream.ReadAlignment();
      HelpId = Stream.ReadDWord();
    }
    // Entries of type 2 get no item and use up no name; their text is written back as read.
    if (Type != 2) {
      TWinMenuItem* Item = Pass.Item(Id);
      Item->Id = static_cast<int32_t>(Id);
      // Two bits of ResInfo are moved into the layout the standard reader stores in Option, so
      // 0x81 becomes 0x90. The output takes ResInfo itself, not this value.
      Item->Option = static_cast<uint16_t>(((ResInfo & 0x01) ? 0x10 : 0) | ((ResInfo & 0x80) ? 0x80 : 0));
      Text = TakeText(*Item, Text, Writing);
    }
    if (!Writing) continue;
    // The output is aligned on its own, since a localized caption can differ in length from the
    // native one and shift all that follows.
    Stream.WriteAlignment();
    Stream.WriteDWord(Type);
    Stream.WriteDWord(State);
    Stream.WriteDWord(Id);
    Stream.WriteWord(ResInfo);
    Stream.WriteWideString(Text);
    if (ResInfo & 0x01) {
      Stream.WriteAlignment();
      Stream.WriteDWord(HelpId);
    }
  }
}

}  // namespace

void TWinBinaryMenuNode::BeginScan() {
  TWinBinaryNode::BeginScan();
  for (int I = 0; I < GetItemCount(); ++I) GetItem(I)->BeginScan();
}

void TWinBinaryMenuNode::EndScan() {
  TWinBinaryNode::EndScan();
  for (int I = 0; I < GetItemCount(); ++I) GetItem(I)->EndScan();
}

void TWinBinaryMenuNode::ProcessResource(TWinBinaryStream& Stream) {
  NeedBytes(Stream, 2, res::SMenuTemplate);
  // The version is echoed here, before the branch, so the readers write only what comes after it.
  const uint16_t Version = Stream.ReadWord();
  if (Stream.IsLocalizing()) Stream.WriteWord(Version);
  if (Version == 0) {
    ReadStandardMenu(*this, Stream);
  } else if (Version == 1) {
    ReadExtendedMenu(*this, Stream);
  } else if (Stream.IsLocalizing()) {
    // A layout this reader does not know goes back unchanged rather than cut to its version.
    const std::string_view Rest = Stream.Input->Data().substr(static_cast<size_t>(Stream.GetPosition()));
    Stream.WriteBuffer(Rest.data(), static_cast<int64_t>(Rest.size()));
  }
}

}  // namespace ql
