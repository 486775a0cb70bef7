// The clipboard with ANSI and Unicode text and named formats, over Qt's clipboard. Formats are
// numbers as the engine knows them: CF_TEXT and CF_UNICODETEXT are the clipboard's plain text
// (ANSI text in the system code page), and a registered name stands for the MIME type
// application/x-qt-windows-mime;value="Name" (a name with a "/" is a MIME type itself), so other
// programs see our formats under the names Qt gives Windows clipboard formats. CF_BITMAP is the
// clipboard's image: its data block is the picture as a bitmap file (BMP), other programs get it
// in every image type Qt offers (image/png among them).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/ql_string.h"

class QClipboard;
namespace ql {
class TMemoryStream;
class TStream;
}
class QMimeData;

namespace ql {

inline constexpr uint32_t CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13;

// The number of a named format (the same number for the same name, from 0xC000 on).
uint32_t RegisterClipboardFormatName(const WideString& Name);
// The name of a registered format; '' for the predefined ones and unknown numbers.
WideString ClipboardFormatName(uint32_t Format);
// The MIME type that carries a format; '' for none.
QString ClipboardFormatMime(uint32_t Format);

class TWideClipboard {
 public:
  TWideClipboard();
  ~TWideClipboard();
  TWideClipboard(const TWideClipboard&) = delete;
  TWideClipboard& operator=(const TWideClipboard&) = delete;

  // Nothing when open; raises "Cannot open clipboard" when there is none to open.
  void Open();
  // Hands what was set while open to the clipboard.
  void Close();
  bool GetOpened() const { return FOpened; }
  const std::vector<uint32_t>& Formats() const { return FFormats; }
  // Raises "Clipboard has not opened" while closed.
  void CheckOpened() const;

  // Availability without opening (false when there is no clipboard).
  bool HasFormat(uint32_t Format);
  bool HasText() { return HasFormat(CF_TEXT); }
  bool HasWideText() { return HasFormat(CF_UNICODETEXT); }
  bool HasAnyText() { return HasText() || HasWideText(); }
  bool HasBitmap() { return HasFormat(CF_BITMAP); }

  // The size of a format's data block (text with its terminating null); 0 for none.
  int GetDataSize(uint32_t Format);
  // Open clipboard required. Copies up to Count bytes of the data into Buffer.
  void GetData(uint32_t Format, void* Buffer, int Count) const;
  // Open clipboard required. Adds or replaces one format's data.
  void SetData(uint32_t Format, const void* Buffer, int Size);
  QByteArray GetBytes(uint32_t Format) const;

  // Open clipboard required. Stream gets the format's data from its start (nothing without
  // data); SetStream makes the whole of Stream the format's data.
  void GetStream(uint32_t Format, TMemoryStream& Stream) const;
  void SetStream(uint32_t Format, TStream& Stream);

  // Open clipboard required. The raw handle of a format's data: a QImage for CF_BITMAP, the
  // data block (QByteArray) for the others; an invalid QVariant without data. SetDataHandle
  // takes the same kinds (an image that is null, or another kind, is refused: nothing is set).
  QVariant GetDataHandle(uint32_t Format) const;
  void SetDataHandle(uint32_t Format, const QVariant& Handle);

  // Opens, empties, closes.
  void Clear();
  AnsiString GetAsText();
  WideString GetAsWideText();
  // Nothing for an empty text; the clipboard is not emptied first.
  void SetAsText(const AnsiString& Text);
  void SetAsWideText(const WideString& Text);

  // Where the clipboard comes from; tests put a failing one in place. The default answers the
  // application's clipboard (nullptr without a QGuiApplication).
  std::function<QClipboard*()> Provider;

 private:
  bool FOpened = false;
  std::vector<uint32_t> FFormats;
  std::map<uint32_t, QByteArray> FData;  // the blocks read when opened, and those set since
  bool FChanged = false;
};

// The one clipboard of the process.
TWideClipboard& WideClipboard();

}  // namespace ql
