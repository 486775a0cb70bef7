/*
 * Puts sessions with an open, an exchange and a close on top of Qt's clipboard. Open copies what
 * the system offers into a map of byte blocks under format numbers, the getters and setters work
 * on that map, and Close hands the whole map back, but only if something was set. Formats beyond
 * the built-in ones get their numbers from a name table shared by the process, from which their
 * MIME types are made. Block access needs an open session; the text calls and GetDataSize open one
 * themselves when there is none.
 */
#include "core/ui/widgets/wide_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QBuffer>
#include <QMimeData>

#include <cstring>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/streams.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/widget_strings.h"

namespace ql {

namespace {

// The exact UTF-16 units of our own Unicode text: plain text travels as UTF-8, which cannot
// carry an unpaired surrogate.
const QString Utf16Mime = QStringLiteral("application/x-ql-utf16le");
const QString WindowsMimePrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

// Names are only ever added, so a number stays valid as long as the process runs.
std::map<uint32_t, WideString>& FormatNames() {
  static std::map<uint32_t, WideString> Names;
  return Names;
}

QByteArray Utf16Bytes(WideStringView Text) {
  QByteArray Bytes(reinterpret_cast<const char*>(Text.data()), static_cast<qsizetype>(Text.size() * 2));
  return Bytes;
}

// The units up to the first null of a UTF-16 block.
WideString WideFromBlock(const QByteArray& Block) {
  // An odd last byte is dropped: five bytes give two units. Copying also spares the block from
  // having to be aligned for 16-bit units.
  WideString Text(static_cast<size_t>(Block.size() / 2), u'\0');
  if (!Text.empty()) std::memcpy(Text.data(), Block.constData(), Text.size() * 2);
  const size_t Null = Text.find(u'\0');
  if (Null != WideString::npos) Text.resize(Null);
  return Text;
}

// A bitmap file of an image; empty for a null image.
QByteArray BitmapFile(const QImage& Image) {
  QByteArray Bytes;
  if (Image.isNull()) return Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "BMP");
  return Bytes;
}

// Works on its own copy, so the stored block stays without a terminator.
QByteArray NullTerminated(QByteArray Bytes, int NullSize) {
  Bytes.append(QByteArray(NullSize, '\0'));
  return Bytes;
}

}  // namespace

uint32_t RegisterClipboardFormatName(const WideString& Name) {
  for (const auto& [Number, Known] : FormatNames())
    if (Known == Name) return Number;
  // The first name gets 0xC000 and the second 0xC001. Counting the entries gives a fresh number
  // only because none is ever removed.
  const uint32_t Number = 0xC000 + static_cast<uint32_t>(FormatNames().size());
  FormatNames()[Number] = Name;
  return Number;
}

WideString ClipboardFormatName(uint32_t Format) {
  const auto It = FormatNames().find(Format);
  return It == FormatNames().end() ? WideString() : It->second;
}

// A name with a slash is taken as a MIME type already; any other is wrapped, so Foo becomes
// application/x-qt-windows-mime;value="Foo". FormatOfMime undoes the wrapping. An unregistered
// number gives an empty string, which callers treat as no type.
QString ClipboardFormatMime(uint32_t Format) {
  if (Format == CF_TEXT || Format == CF_UNICODETEXT) return QStringLiteral("text/plain");
  const WideString Name = ClipboardFormatName(Format);
  if (Name.empty()) return {};
  if (Name.find(u'/') != WideString::npos) return ToQString(Name);
  return WindowsMimePrefix + ToQString(Name) + QLatin1Char('"');
}

namespace {

// The engine's format of a MIME type the clipboard offers (registered on first sight).
uint32_t FormatOfMime(const QString& Mime) {
  if (Mime.startsWith(WindowsMimePrefix) && Mime.endsWith(QLatin1Char('"')))
    return RegisterClipboardFormatName(FromQString(Mime.mid(WindowsMimePrefix.size()).chopped(1)));
  return RegisterClipboardFormatName(FromQString(Mime));
}

}  // namespace

// Without a QGuiApplication the default provider answers null, and Open turns that into an
// exception.
TWideClipboard::TWideClipboard()
    : Provider([]() -> QClipboard* { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }) {}

TWideClipboard::~TWideClipboard() = default;

// Sessions are not counted: a second Open does nothing, and a single Close ends the session. The
// exception comes before any member changes, so a failed Open leaves the object closed.
void TWideClipboard::Open() {
  if (FOpened) return;
  QClipboard* Clipboard = Provider ? Provider() : nullptr;
  if (!Clipboard) throw Exception(res::SClipboardCannotOpen);
  FData.clear();
  FFormats.clear();
  FChanged = false;
  if (const QMimeData* Mime = Clipboard->mimeData()) {
    if (Mime->hasFormat(Utf16Mime)) {
      FData[CF_UNICODETEXT] = Mime->data(Utf16Mime);
    } else if (Mime->hasText()) {
      const QString Text = Mime->text();
      FData[CF_UNICODETEXT] = Utf16Bytes(FromQString(Text));
    }
    if (FData.count(CF_UNICODETEXT)) FData[CF_TEXT] = QByteArray::fromStdString(WideToAnsi(WideFromBlock(FData[CF_UNICODETEXT])));
    if (Mime->hasImage()) {
      const QByteArray Bitmap = BitmapFile(qvariant_cast<QImage>(Mime->imageData()));
      if (!Bitmap.isEmpty()) FData[CF_BITMAP] = Bitmap;
    }
    for (const QString& Format : Mime->formats()) {
      // These types were dealt with above; registering them as well would list the same content
      // under a second number.
      if (Format == Utf16Mime || Format.startsWith(QStringLiteral("text/plain")) ||
          Format == QStringLiteral("application/x-qt-image"))
        continue;
      FData[FormatOfMime(Format)] = Mime->data(Format);
    }
  }
  for (const auto& Entry : FData) FFormats.push_back(Entry.first);
  FOpened = true;
}

void TWideClipboard::Close() {
  if (!FOpened) return;
  // Cleared before the hand-over, so a failure cannot leave the object open.
  FOpened = false;
  FFormats.clear();
  std::map<uint32_t, QByteArray> Data;
  Data.swap(FData);
  // A session that only read leaves the system clipboard alone, so another program's data stays in
  // place.
  if (!FChanged) return;
  FChanged = false;
  QClipboard* Clipboard = Provider ? Provider() : nullptr;
  if (!Clipboard) throw Exception(res::SClipboardCannotOpen);
  auto Mime = std::make_unique<QMimeData>();
  if (Data.count(CF_UNICODETEXT)) {
    const WideString Text = WideFromBlock(Data[CF_UNICODETEXT]);
    Mime->setText(ToQString(Text));
    Mime->setData(Utf16Mime, Utf16Bytes(Text));
  } else if (Data.count(CF_TEXT)) {
    Mime->setText(ToQString(AnsiToWide(Data[CF_TEXT].toStdString().c_str())));
  }
  if (Data.count(CF_BITMAP)) {
    const QImage Image = QImage::fromData(Data[CF_BITMAP]);
    if (!Image.isNull()) Mime->setImageData(Image);
  }
  for (const auto& [Format, Block] : Data)
    if (Format != CF_TEXT && Format != CF_UNICODETEXT && Format != CF_BITMAP) {
      const QString Type = ClipboardFormatMime(Format);
      if (!Type.isEmpty()) Mime->setData(Type, Block);
    }
  // QClipboard takes ownership of the object, hence the release.
  Clipboard->setMimeData(Mime.release());
}

void TWideClipboard::CheckOpened() const {
  if (!FOpened) throw Exception(res::SClipboardNotOpened);
}

// During a session the answer comes from the copied map; otherwise Qt is asked directly, without
// opening or copying anything.
bool TWideClipboard::HasFormat(uint32_t Format) {
  if (FOpened) return FData.count(Format) > 0;
  QClipboard* Clipboard = Provider ? Provider() : nullptr;
  const QMimeData* Mime = Clipboard ? Clipboard->mimeData() : nullptr;
  if (!Mime) return false;
  if (Format == CF_TEXT || Format == CF_UNICODETEXT) return Mime->hasText() || Mime->hasFormat(Utf16Mime);
  if (Format == CF_BITMAP) return Mime->hasImage();
  const QString Type = ClipboardFormatMime(Format);
  return !Type.isEmpty() && Mime->hasFormat(Type);
}

// Text gets its null back here: "ab" is stored as four bytes of UTF-16 and returned as six. An
// empty text thus still gives bytes, while a missing format gives none, which is how the callers
// tell them apart.
QByteArray TWideClipboard::GetBytes(uint32_t Format) const {
  CheckOpened();
  const auto It = FData.find(Format);
  if (It == FData.end()) return {};
  if (Format == CF_UNICODETEXT) return NullTerminated(It->second, 2);
  if (Format == CF_TEXT) return NullTerminated(It->second, 1);
  return It->second;
}

int TWideClipboard::GetDataSize(uint32_t Format) {
  const bool WasOpen = FOpened;
  if (!WasOpen) Open();
  int Size = 0;
  try {
    Size = static_cast<int>(GetBytes(Format).size());
  } catch (...) {
    if (!WasOpen) Close();
    throw;
  }
  if (!WasOpen) Close();
  return Size;
}

// Copies at most Count bytes, so a text cut short arrives without its terminator. Buffer is left
// untouched when the format is missing.
void TWideClipboard::GetData(uint32_t Format, void* Buffer, int Count) const {
  const QByteArray Bytes = GetBytes(Format);
  if (Bytes.isEmpty() || Count <= 0) return;
  std::memcpy(Buffer, Bytes.constData(), static_cast<size_t>(std::min<qsizetype>(Count, Bytes.size())));
}

void TWideClipboard::SetData(uint32_t Format, const void* Buffer, int Size) {
  CheckOpened();
  QByteArray Bytes(static_cast<const char*>(Buffer), std::max(0, Size));
  // Text blocks are kept without their terminating null.
  if (Format == CF_UNICODETEXT) {
    Bytes = Utf16Bytes(WideFromBlock(Bytes));
  } else if (Format == CF_TEXT) {
    const qsizetype Null = Bytes.indexOf('\0');
    if (Null >= 0) Bytes.truncate(Null);
  }
  FData[Format] = Bytes;
  FChanged = true;
}

QVariant TWideClipboard::GetDataHandle(uint32_t Format) const {
  const QByteArray Bytes = GetBytes(Format);
  if (Bytes.isEmpty()) return {};
  if (Format != CF_BITMAP) return Bytes;
  const QImage Image = QImage::fromData(Bytes);
  return Image.isNull() ? QVariant() : QVariant(Image);
}

// A value of the wrong type, a null image or an empty block is ignored without an error, and the
// map stays as it was.
void TWideClipboard::SetDataHandle(uint32_t Format, const QVariant& Handle) {
  CheckOpened();
  QByteArray Bytes;
  if (Format == CF_BITMAP) {
    if (Handle.metaType().id() != QMetaType::QImage) return;
    Bytes = BitmapFile(qvariant_cast<QImage>(Handle));
  } else {
    if (Handle.metaType().id() != QMetaType::QByteArray) return;
    Bytes = Handle.toByteArray();
  }
  if (Bytes.isEmpty()) return;
  SetData(Format, Bytes.constData(), static_cast<int>(Bytes.size()));
}

void TWideClipboard::GetStream(uint32_t Format, TMemoryStream& Stream) const {
  const QByteArray Bytes = GetBytes(Format);
  if (Bytes.isEmpty()) return;
  // Cleared only once there is data, so a missing format leaves the caller's stream as it was.
  Stream.Clear();
  Stream.WriteBuffer(Bytes.constData(), Bytes.size());
  Stream.SetPosition(0);
}

void TWideClipboard::SetStream(uint32_t Format, TStream& Stream) {
  CheckOpened();
  // The whole stream is taken, wherever its position stood.
  Stream.SetPosition(0);
  const AnsiString Bytes = Stream.ReadToEnd();
  SetData(Format, Bytes.data(), static_cast<int>(Bytes.size()));
}

void TWideClipboard::Clear() {
  Open();
  FData.clear();
  FFormats.clear();
  // With the flag off, the Close below hands nothing over and the clipboard stays empty.
  FChanged = false;
  QClipboard* Clipboard = Provider ? Provider() : nullptr;
  if (Clipboard) Clipboard->clear();
  Close();
}

namespace {

// Opens for the length of one operation and closes again, also on an error.
class TClipboardSession {
 public:
  explicit TClipboardSession(TWideClipboard& Clipboard) : FClipboard(Clipboard), FWasOpen(Clipboard.GetOpened()) {
    if (!FWasOpen) FClipboard.Open();
  }
  // Destructors are noexcept by default, and a failing Close would then end the program. This one
  // lets the error reach the caller, except while another exception is unwinding the stack: a
  // second one would terminate, so it is swallowed. A session the caller had already opened is
  // left open.
  ~TClipboardSession() noexcept(false) {
    if (FWasOpen) return;
    if (std::uncaught_exceptions()) {
      try {
        FClipboard.Close();
      } catch (...) {
      }
    } else {
      FClipboard.Close();
    }
  }

 private:
  TWideClipboard& FClipboard;
  bool FWasOpen;
};

}  // namespace

AnsiString TWideClipboard::GetAsText() {
  TClipboardSession Session(*this);
  const QByteArray Bytes = GetBytes(CF_TEXT);
  return AnsiString(Bytes.constData(), strnlen(Bytes.constData(), static_cast<size_t>(Bytes.size())));
}

WideString TWideClipboard::GetAsWideText() {
  TClipboardSession Session(*this);
  return WideFromBlock(GetBytes(CF_UNICODETEXT));
}

void TWideClipboard::SetAsText(const AnsiString& Text) {
  if (Text.empty()) return;
  TClipboardSession Session(*this);
  SetData(CF_TEXT, Text.c_str(), static_cast<int>(Text.size() + 1));
}

void TWideClipboard::SetAsWideText(const WideString& Text) {
  if (Text.empty()) return;
  TClipboardSession Session(*this);
  // The size is in bytes and includes the terminator: three units make 3 * 2 + 2 = 8. SetData
  // strips the null again.
  SetData(CF_UNICODETEXT, Text.c_str(), static_cast<int>(Text.size() * 2 + 2));
}

TWideClipboard& WideClipboard() {
  static TWideClipboard Clipboard;
  return Clipboard;
}

}  // namespace ql
