// The viewer's own texts.
#pragma once

namespace ql::res {

// Holds the wording of the viewer's menus, dialogs, status bar and log lines as UTF-16 constants,
// which TViewerWindow turns into Qt text with ToQString or first fills in with Format. A mark such
// as %0:s or %1:d names an argument by its position in the Format call, so a text may place its
// values in another order than the call lists them. Changing a mark's number or type therefore
// means changing the call with it. In menu captions "&" precedes the letter that picks the entry
// from the keyboard.
inline constexpr char16_t SViewerTitle[] = u"qlviewer";
// Qt shows "[*]" as "*" while the window is modified.
inline constexpr char16_t SViewerTitleFile[] = u"%0:s[*] - qlviewer";
// The marked letters differ within this menu (O, S, A, P, D, X); a repeated one would make Qt step
// between the entries instead of running one.
inline constexpr char16_t SViewerFileMenu[] = u"&File";
inline constexpr char16_t SViewerOpen[] = u"&Open...";
inline constexpr char16_t SViewerSave[] = u"&Save";
inline constexpr char16_t SViewerSaveAs[] = u"Save &As...";
inline constexpr char16_t SViewerSaveAsTitle[] = u"Save Project As";
inline constexpr char16_t SViewerExit[] = u"E&xit";
inline constexpr char16_t SViewerPrint[] = u"&Print...";
inline constexpr char16_t SViewerPrintPdf[] = u"Print to P&DF...";
inline constexpr char16_t SViewerPrintPdfTitle[] = u"Print to PDF";
// Qt splits the filters at ";;" and reads the patterns from the parentheses, so both must survive
// a rewording.
inline constexpr char16_t SViewerPdfFilter[] = u"PDF files (*.pdf);;All files (*)";
inline constexpr char16_t SViewerCannotPrint[] = u"Cannot print to \"%0:s\"";
// Takes the page count, then the first and last page chosen: pages 8 to 9 of a 5-page print give
// "The print has 5 pages: pages 8 to 9 do not exist."
inline constexpr char16_t SViewerPrintPastEnd[] =
    u"The print has %0:d pages: pages %1:d to %2:d do not exist. Nothing was printed.";
inline constexpr char16_t SViewerEditMenu[] = u"&Edit";
inline constexpr char16_t SViewerUndo[] = u"&Undo";
inline constexpr char16_t SViewerRedo[] = u"&Redo";
// Takes the name of the step on top of the undo stack; UpdateEditMenu falls back to the plain
// caption when nothing can be undone.
inline constexpr char16_t SViewerUndoEvent[] = u"&Undo %0:s";
inline constexpr char16_t SViewerRedoEvent[] = u"&Redo %0:s";
inline constexpr char16_t SViewerImportTmx[] = u"Import TMX into Memory...";
inline constexpr char16_t SViewerImportTmxTitle[] = u"Import TMX into the Translation Memory";
inline constexpr char16_t SViewerTmxFilter[] = u"TMX files (*.tmx);;All files (*)";
// The arguments are the pairs added, the TMX file, the memory's name and the pairs already known.
inline constexpr char16_t SViewerTmxImported[] =
    u"%0:d pairs of \"%1:s\" added to the translation memory \"%2:s\"; %3:d were in it already";
inline constexpr char16_t SViewerFind[] = u"&Find...";
inline constexpr char16_t SViewerFindNext[] = u"Find &Next";
inline constexpr char16_t SViewerFindPrevious[] = u"Find Pre&vious";
inline constexpr char16_t SViewerReplace[] = u"R&eplace...";
inline constexpr char16_t SViewerGoMenu[] = u"&Go";
inline constexpr char16_t SViewerNextUntranslated[] = u"Next &Untranslated Row";
inline constexpr char16_t SViewerPreviousUntranslated[] = u"Previous Untranslated Row";
inline constexpr char16_t SViewerNextNotTranslated[] = u"Next Row &Not Yet Translated";
inline constexpr char16_t SViewerPreviousNotTranslated[] = u"Previous Row Not Yet Translated";
inline constexpr char16_t SViewerGoToRow[] = u"Go to &Row...";
// The row is the grid's zero-based index plus one, so the first of 40 rows reads "Row 1 of 40"; a
// result of 0 selects the text for no row.
inline constexpr char16_t SViewerStatusRow[] = u"Row %0:d of %1:d";
inline constexpr char16_t SViewerStatusNoRow[] = u"No row";
// The language is the third argument though it comes first here: {3, 10, German, 5} reads
// "Translated in German: 3 of 10, with text: 5".
inline constexpr char16_t SViewerStatusTranslated[] = u"Translated in %2:s: %0:d of %1:d, with text: %3:d";
inline constexpr char16_t SViewerStatusTranslatedHint[] =
    u"Rows shown whose translation in %s is \"Translated\", \"QAed\" or \"Ready\", or that are not to be "
    u"translated; with text: those whose translation is not empty, whatever its status";
inline constexpr char16_t SViewerStatusLimit[] = u"Characters: %0:d of %1:d";
inline constexpr char16_t SViewerStatusLimitHint[] =
    u"The current row takes at most %d characters (its own limit, its node's, or what its pixel limit leaves); a "
    u"longer text is cut to it";
inline constexpr char16_t SViewerProjectMenu[] = u"&Project";
inline constexpr char16_t SViewerValidate[] = u"Validate";
inline constexpr char16_t SViewerTranslate[] = u"Translate";
inline constexpr char16_t SViewerUsingMemory[] = u"Using Translation Memory";
inline constexpr char16_t SViewerDuplicates[] = u"Duplicates";
inline constexpr char16_t SViewerRemovePseudo[] = u"Remove Pseudo Translation";
inline constexpr char16_t SViewerOpenTitle[] = u"Open Project";
// Serves both the open and the save dialog; AskSaveFileName adds .qpr itself when the chosen name
// has no extension.
inline constexpr char16_t SViewerOpenFilter[] = u"Projects (*.qpr);;All files (*)";
inline constexpr char16_t SViewerCannotOpen[] = u"Cannot open \"%0:s\":\n%1:s";
inline constexpr char16_t SViewerCannotSave[] =
    u"Cannot save \"%0:s\":\n%1:s\n\nThe file on disk has not been changed.";
// This and the next two texts start in lower case without a full stop because they are inserted as
// the reason in the messages above.
inline constexpr char16_t SViewerFolderNotWritable[] = u"the folder \"%0:s\" cannot be written to";
inline constexpr char16_t SViewerNoFileName[] = u"no file name was given";
inline constexpr char16_t SViewerReadOnly[] = u"the project is open read-only";
inline constexpr char16_t SViewerNoLanguage[] = u"The project has no language to translate into.";
inline constexpr char16_t SViewerSaveChanges[] = u"Save the changes to \"%0:s\"?";
inline constexpr char16_t SViewerUnwritableSaved[] =
    u"\"%0:s\" is saved, but %1:d texts hold a character that has no code in a project file (U+0001 to U+000F "
    u"but TAB, LF and CR, U+FFFE, U+FFFF or half a surrogate pair). They are written as they are, and XML tools "
    u"such as xmllint will refuse the file.\n\nThe Log sheet names each text and its character.";
inline constexpr char16_t SViewerUsage[] = u"usage: qlviewer [project.qpr]";
// Goes to the log as a hint. FDesktopKept stays false after it, which is what keeps KeepDesktop
// from overwriting the unread file.
inline constexpr char16_t SViewerDesktopUnread[] =
    u"The desktop file %0:s was not read (%1:s): the grid shows its default columns, and the file is left as it is.";
inline constexpr char16_t SViewerPrinting[] = u"Printing the rows...";
inline constexpr char16_t SViewerPrintCancel[] = u"Cancel";
inline constexpr char16_t SViewerPrintStopped[] = u"Printing stopped after %0:d of %1:d rows.";
inline constexpr char16_t SViewerDesktopUnwritten[] = u"The desktop file %0:s was not written: %1:s";

}  // namespace ql::res
