// The user-visible texts of the controls, help and printing. Placeholders follow Format.
#pragma once

namespace ql::res {

// --- help ---
inline constexpr char16_t SHelpFileMissing[] = u"Help file \"%s\" does not exist";
inline constexpr char16_t SHelpUnknownTopic[] = u"Unknown topic: %0:s->%1:s.htm";
inline constexpr char16_t SHelpViewerFailed[] = u"The help viewer \"%0:s\" could not be started: %1:s";
inline constexpr char16_t SHelpNotAHelpFile[] = u"Not a help file.";

// --- Unicode editor and clipboard ---
inline constexpr char16_t SClipboardNotOpened[] = u"Clipboard has not opened";
inline constexpr char16_t SClipboardCannotOpen[] = u"Cannot open clipboard";
inline constexpr char16_t SWideEditUndo[] = u"Undo";
inline constexpr char16_t SWideEditCut[] = u"Cut";
inline constexpr char16_t SWideEditCopy[] = u"Copy";
inline constexpr char16_t SWideEditPaste[] = u"Paste";
inline constexpr char16_t SWideEditDelete[] = u"Delete";
inline constexpr char16_t SWideEditSelectAll[] = u"Select All";

}  // namespace ql::res
