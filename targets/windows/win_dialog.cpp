#include "targets/windows/win_dialog.h"

#include <algorithm>
#include <cstdint>

#include "core/fonts.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/task.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {
constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint32_t DS_FIXEDSYS = 0x08;
// The message-box font as Wine gives it on its own faces.
constexpr uint16_t MessageBoxFontSize = 0x7FFF;
constexpr char16_t MessageBoxFontName[] = u"Tahoma";
constexpr int MessageBoxFontPoints = 8;
}  // namespace

void NeedBytes(TWinBinaryStream& Stream, int64_t Count, const char16_t* Template) {
  const int64_t Position = Stream.GetPosition();
  if (Stream.Input->GetSize() - Position < Count)
    throw EStreamError(Format(res::STemplateEnds, {Template, Stream.Input->GetSize()}));
}

WideString ReadTerminatedText(TWinBinaryStream& Stream, const char16_t* Template) {
  WideString Text;
  for (;;) {
    NeedBytes(Stream, 2, Template);
    const uint16_t C = Stream.ReadWord();
    if (C == 0) return Text;
    Text += static_cast<char16_t>(C);
  }
}

void ReadNameOrOrdinalField(TWinBinaryStream& Stream, TNameOrOrdinal& Field, const char16_t* Template) {
  NeedBytes(Stream, 2, Template);
  Field = {};
  if (Stream.PeekWord() == 0xFFFF) {
    NeedBytes(Stream, 4, Template);
    Stream.ReadWord();
    Field.IsOrdinal = true;
    Field.Ordinal = Stream.ReadWord();
  } else {
    Field.Name = ReadTerminatedText(Stream, Template);
  }
}

void WriteNameOrOrdinalField(TWinBinaryStream& Stream, const TNameOrOrdinal& Field) {
  if (Field.IsOrdinal) {
    Stream.WriteWord(0xFFFF);
    Stream.WriteWord(Field.Ordinal);
  } else {
    Stream.WriteWideString(Field.Name);
  }
}

void ReadDialogHeader(TWinBinaryStream& Stream, TDialogData& Data, bool& Extended) {
  const char16_t* T = res::SDialogTemplate;
  Data = {};
  NeedBytes(Stream, 4, T);
  Extended = Stream.PeekDWord() == 0xFFFF0001u;
  if (Extended) {
    NeedBytes(Stream, 26, T);
    Data.dlgVer = Stream.ReadWord();
    Data.signature = Stream.ReadWord();
    Data.helpID = Stream.ReadDWord();
    Data.exStyle = Stream.ReadDWord();
    Data.style = Stream.ReadDWord();
  } else {
    NeedBytes(Stream, 18, T);
    Data.style = Stream.ReadDWord();
    Data.exStyle = Stream.ReadDWord();
  }
  Data.cDlgItems = Stream.ReadWord();
  Data.x = Stream.ReadSmallInt();
  Data.y = Stream.ReadSmallInt();
  Data.cx = Stream.ReadSmallInt();
  Data.cy = Stream.ReadSmallInt();
  ReadNameOrOrdinalField(Stream, Data.menu, T);
  ReadNameOrOrdinalField(Stream, Data.windowClass, T);
  ReadNameOrOrdinalField(Stream, Data.title, T);
  if (Extended) {
    // DS_FIXEDSYS alone asks for the font block too; a template that ends at its title has none
    // (resource compilers write the block only with a font).
    Data.HasFont = (Data.style & DS_SETFONT) != 0 || ((Data.style & DS_FIXEDSYS) != 0 && !Stream.Eof());
    if (Data.HasFont) {
      NeedBytes(Stream, 6, T);
      Data.pointsize = Stream.ReadWord();
      Data.weight = Stream.ReadWord();
      Data.italic = Stream.ReadByte();
      Data.charset = Stream.ReadByte();
      Data.typeface = ReadTerminatedText(Stream, T);
    }
  } else if ((Data.style & DS_SETFONT) != 0) {
    Data.HasFont = true;
    NeedBytes(Stream, 2, T);
    Data.pointsize = Stream.ReadWord();
    Data.typeface = ReadTerminatedText(Stream, T);
  }
}

void WriteDialogHeader(TWinBinaryStream& Stream, const TDialogData& Data, bool Extended) {
  if (Extended) {
    Stream.WriteWord(Data.dlgVer);
    Stream.WriteWord(Data.signature);
    Stream.WriteDWord(Data.helpID);
    Stream.WriteDWord(Data.exStyle);
    Stream.WriteDWord(Data.style);
  } else {
    Stream.WriteDWord(Data.style);
    Stream.WriteDWord(Data.exStyle);
  }
  Stream.WriteWord(Data.cDlgItems);
  Stream.WriteSmallInt(Data.x);
  Stream.WriteSmallInt(Data.y);
  Stream.WriteSmallInt(Data.cx);
  Stream.WriteSmallInt(Data.cy);
  WriteNameOrOrdinalField(Stream, Data.menu);
  WriteNameOrOrdinalField(Stream, Data.windowClass);
  WriteNameOrOrdinalField(Stream, Data.title);
  if (!Data.HasFont) return;
  Stream.WriteWord(Data.pointsize);
  if (Extended) {
    Stream.WriteWord(Data.weight);
    Stream.WriteByte(Data.italic);
    Stream.WriteByte(Data.charset);
  }
  Stream.WriteWideString(Data.typeface);
}

void ReadDialogItem(TWinBinaryStream& Stream, TDialogItemData& Item, bool Extended) {
  const char16_t* T = res::SDialogTemplate;
  Item = {};
  NeedBytes(Stream, static_cast<int64_t>(Stream.GetPosition() % 4 ? 4 - Stream.GetPosition() % 4 : 0), T);
  Stream.ReadAlignment();
  if (Extended) {
    NeedBytes(Stream, 24, T);
    Item.helpID = Stream.ReadDWord();
    Item.exStyle = Stream.ReadDWord();
    Item.style = Stream.ReadDWord();
  } else {
    NeedBytes(Stream, 18, T);
    Item.style = Stream.ReadDWord();
    Item.exStyle = Stream.ReadDWord();
  }
  Item.x = Stream.ReadSmallInt();
  Item.y = Stream.ReadSmallInt();
  Item.cx = Stream.ReadSmallInt();
  Item.cy = Stream.ReadSmallInt();
  Item.id = Extended ? Stream.ReadDWord() : Stream.ReadWord();
  ReadNameOrOrdinalField(Stream, Item.windowClass, T);
  ReadNameOrOrdinalField(Stream, Item.title, T);
  NeedBytes(Stream, 2, T);
  const uint16_t ExtraCount = Stream.ReadWord();
  NeedBytes(Stream, ExtraCount, T);
  Item.CreationData = Stream.ReadFixedAnsi(ExtraCount);
}

void WriteDialogItem(TWinBinaryStream& Stream, const TDialogItemData& Item, bool Extended) {
  Stream.WriteAlignment();
  if (Extended) {
    Stream.WriteDWord(Item.helpID);
    Stream.WriteDWord(Item.exStyle);
    Stream.WriteDWord(Item.style);
  } else {
    Stream.WriteDWord(Item.style);
    Stream.WriteDWord(Item.exStyle);
  }
  Stream.WriteSmallInt(Item.x);
  Stream.WriteSmallInt(Item.y);
  Stream.WriteSmallInt(Item.cx);
  Stream.WriteSmallInt(Item.cy);
  if (Extended) Stream.WriteDWord(Item.id);
  else Stream.WriteWord(static_cast<uint16_t>(Item.id));
  WriteNameOrOrdinalField(Stream, Item.windowClass);
  WriteNameOrOrdinalField(Stream, Item.title);
  Stream.WriteWord(static_cast<uint16_t>(Item.CreationData.size()));
  Stream.WriteBuffer(Item.CreationData.data(), static_cast<int64_t>(Item.CreationData.size()));
}

AnsiString PredefinedClassName(uint16_t Ordinal) {
  static const char* const Names[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
  return Ordinal >= 0x80 && Ordinal <= 0x85 ? Names[Ordinal - 0x80] : "";
}

// ---- the dialog node ---------------------------------------------------------------------------

namespace {

// Sizes go back into 16-bit fields; a translation beyond their range is cut to it.
int16_t Clamp16(int32_t Value) { return static_cast<int16_t>(std::clamp<int32_t>(Value, INT16_MIN, INT16_MAX)); }

}  // namespace

void TWinBinaryDialogNode::ProcessResource(TWinBinaryStream& Stream) {
  TDialogData Data;
  bool Extended = false;
  ReadDialogHeader(Stream, Data, Extended);
  const bool Writing = Stream.IsLocalizing();
  TWinForm& Form = *FForm;

  Form.SetName(GetNameField());
  Form.SetNativeLeft(Data.x);
  Form.SetNativeTop(Data.y);
  Form.SetNativeClientWidth(Data.cx);
  Form.SetNativeClientHeight(Data.cy);
  Form.SetNativeText(Data.title.Name);
  Form.SetHelpContext(static_cast<int32_t>(Data.helpID));
  Form.SetStyles(Data.style, Data.exStyle);

  TDialogData Out = Data;
  Out.cx = Clamp16(Form.GetClientWidth());
  Out.cy = Clamp16(Form.GetClientHeight());
  if (!Data.title.IsOrdinal) Out.title.Name = Form.GetLocalizedText();

  TFontLink* FontLink = Form.GetFontLink();
  const TValueFont* Current = nullptr;
  auto CurrentFont = [&]() -> const TValueFont* {
    if (!Current && FontLink->HasTranslation()) Current = FontLink->GetValue();
    return Current;
  };
  // A size of 0x7FFF without a face asks for the message-box font (user32's MSGBOX template):
  // the dialog is shown in it, and the template keeps the request unless the font is translated.
  const bool MessageBoxFont = Data.pointsize == MessageBoxFontSize && Data.typeface.empty();
  // With a face the dialog manager reads no face (nor weight and italic) after that size and
  // takes the rest of the template for items: it refuses the template. The size is no point
  // size then: the dialog is shown in the system font, and its texts stay with their rows.
  const bool Refused = Data.HasFont && Data.pointsize == MessageBoxFontSize && !Data.typeface.empty();
  if (Refused)
    if (TTask* Task = ScanTaskOf(*this))
      Task->WriteWarningFmt(res::SMessageBoxFontWithFace, {GetNameField(), Data.typeface});
  const WideString Typeface = MessageBoxFont ? WideString(MessageBoxFontName) : Data.typeface;
  const int PointSize = MessageBoxFont ? MessageBoxFontPoints : Refused ? 0 : Data.pointsize;
  if (!Typeface.empty()) {
    FontLink->ApplyExclusion({});
    if (TValueFont* Native = Form.GetNativeFont()) Native->SetName(Typeface);
    if (const TValueFont* Font = CurrentFont()) Out.typeface = Font->GetName();
  }
  if (Refused)
    if (TValueFont* Native = Form.GetNativeFont()) Native->SetSize(0);
  if (PointSize != 0) {
    FontLink->ApplyExclusion({});
    if (TValueFont* Native = Form.GetNativeFont()) Native->SetSize(PointSize);
    if (const TValueFont* Font = CurrentFont())
      Out.pointsize = static_cast<uint16_t>(std::clamp(Font->GetIntSize(), 0, 0xFFFF));
  }
  // An extended template's weight and italic byte make the dialog's font bold (from 600, as the
  // font mapper takes a semi-bold for the bold face) and italic; both are written as read.
  if (Extended && Data.HasFont && !MessageBoxFont && !Refused)
    if (TValueFont* Native = Form.GetNativeFont()) {
      TFontStyles Style = Native->GetStyle();
      Style.Set(fsBold, Data.weight >= 600);
      Style.Set(fsItalic, Data.italic != 0);
      Native->SetStyle(Style);
    }
  if (Writing) WriteDialogHeader(Stream, Out, Extended);

  for (int I = 0; I < Data.cDlgItems; ++I) {
    TDialogItemData Item;
    ReadDialogItem(Stream, Item, Extended);
    AnsiString ClassName;
    if (!Item.windowClass.IsOrdinal && !Item.windowClass.Name.empty()) {
      ClassName = WideToUtf8(Item.windowClass.Name);
    } else {
      ClassName = PredefinedClassName(Item.windowClass.Ordinal);
      if (ClassName.empty())
        if (TTask* Task = ScanTaskOf(*this))
          Task->WriteWarningFmt(res::SUnknownDialogControl,
                                {static_cast<int64_t>(Item.id), static_cast<int>(Item.windowClass.Ordinal),
                                 Item.windowClass.Name, static_cast<int>(Item.title.Ordinal), Item.title.Name,
                                 static_cast<int32_t>(Item.style)});
    }
    TRadControl* Control =
        Form.AddControl(I, ClassName, Item.cy, Item.cx, Item.y, Item.x, Item.exStyle, Item.style,
                        Item.title.IsOrdinal ? Item.title.Ordinal : 0, Item.title.Name, Item.id, {});
    if (!Writing) continue;
    TDialogItemData Written = Item;
    // The links' values: a picture shows the size of its image, but the template keeps its own.
    Written.x = Clamp16(Control->GetLeftLink()->GetValue());
    Written.y = Clamp16(Control->GetTopLink()->GetValue());
    if (!Control->IsWidthOverridden()) Written.cx = Clamp16(Control->GetWidthLink()->GetValue());
    if (!Control->IsHeightOverridden()) Written.cy = Clamp16(Control->GetHeightLink()->GetValue());
    if (!Item.title.IsOrdinal) Written.title.Name = Control->GetLocalizedText();
    // Kept as it is, but said: a size below 0 (an older project may hold one) is no size on Windows.
    for (const auto& [Value, Message] :
         {std::pair{Written.cx, res::SNegativeDialogWidth}, std::pair{Written.cy, res::SNegativeDialogHeight}})
      if (Value < 0)
        if (TTask* Task = ScanTaskOf(*this))
          Task->WriteWarningFmt(Message, {GetNameField(), Control->GetNameField(), static_cast<int32_t>(Value)});
    WriteDialogItem(Stream, Written, Extended);
  }
  // Bytes after the last item are no field of the template: they stay as they are.
  if (Writing && !Stream.Eof()) {
    const std::string_view Rest = Stream.Input->Data().substr(static_cast<size_t>(Stream.GetPosition()));
    Stream.WriteBuffer(Rest.data(), static_cast<int64_t>(Rest.size()));
  }
  Form.FinishControls();
}

}  // namespace ql
