// The user-visible texts of the editor views. Placeholders follow Format ("%s", "%0:d"...).
// Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- environment settings ---
inline constexpr char16_t STreeCaption[] = u"Tree";
// The u prefix makes each text an array of const char16_t, and inline lets many source files
// include the header while each constant stays one object. The array takes its size from the
// literal, so a text can be reworded without touching the declaration.
inline constexpr char16_t SGridCaption[] = u"Grid";
inline constexpr char16_t SLogCaption[] = u"Log";
inline constexpr char16_t SValidateCaption[] = u"Validate";
inline constexpr char16_t SStatusCaption[] = u"Status";
inline constexpr char16_t SNodeCaption[] = u"Node";

// --- grid columns ---
inline constexpr char16_t SGridColumnRegistered[] = u"Grid column %s has allready been registered";
inline constexpr char16_t SColIndex[] = u"Index";
inline constexpr char16_t SColDataType[] = u"Data type";
inline constexpr char16_t SColComponent[] = u"Component";
inline constexpr char16_t SColProperty[] = u"Property";
inline constexpr char16_t SColContext[] = u"Context";
inline constexpr char16_t SColNative[] = u"Native";
inline constexpr char16_t SColOldNative[] = u"Old native";
inline constexpr char16_t SColTranslationComment[] = u"Translation comment";
inline constexpr char16_t SColTranslationStatus[] = u"Translation status";
inline constexpr char16_t SColMaxChars[] = u"Max characters";
inline constexpr char16_t SColMaxPixels[] = u"Max pixels";
inline constexpr char16_t SColMessageString[] = u"Message string";
inline constexpr char16_t SColRowComment[] = u"Row comment";
inline constexpr char16_t SColRowStatus[] = u"Row status";
inline constexpr char16_t SColSortNone[] = u"No Sorting";
inline constexpr char16_t SColSortAsc[] = u"Sort Ascending";
inline constexpr char16_t SColSortDesc[] = u"Sort Descending";
inline constexpr char16_t SColHide[] = u"Hide";
// SRowSelectAll holds the same words for the grid's rows. The constants are independent, so
// rewording one leaves the other as it was.
inline constexpr char16_t SColSelectAll[] = u"Select All";
inline constexpr char16_t SColRun[] = u"Run";
inline constexpr char16_t SColBuild[] = u"Build";
inline constexpr char16_t SColTranslate[] = u"Translate";
inline constexpr char16_t SColTranslateMemory[] = u"Using Translation Memory";
inline constexpr char16_t SColTranslateMachine[] = u"Using Machine Translation";
inline constexpr char16_t SColTranslateDuplicates[] = u"Duplicates";
// By the usual menu convention, three dots mark a command that asks for something before it acts;
// SColRemovePseudo below goes without them.
inline constexpr char16_t SColFillPseudo[] = u"Fill Pseudo Translation...";
inline constexpr char16_t SColRemovePseudo[] = u"Remove Pseudo Translation";
inline constexpr char16_t SColImport[] = u"Import...";
inline constexpr char16_t SColProperties[] = u"Properties...";

// --- grid rows ---
inline constexpr char16_t SRowCommentMenu[] = u"Row Comment...";
inline constexpr char16_t SRowDoNotTranslate[] = u"Do not Translate";
inline constexpr char16_t SRowMaxChars[] = u"Max Characters...";
inline constexpr char16_t SRowMaxPixels[] = u"Max Pixels...";
inline constexpr char16_t SRowMessageString[] = u"Message String";
inline constexpr char16_t SRowClearNewStatus[] = u"Clear New Status";
inline constexpr char16_t SRowClearChangedStatus[] = u"Clear Changed Status";
inline constexpr char16_t SRowStatus[] = u"Row Status";
inline constexpr char16_t SRowClear[] = u"Clear";
inline constexpr char16_t SRowClearQuestion[] = u"Are you sure that you want to clear selected rows?";
inline constexpr char16_t SRowSelectAll[] = u"Select All";
inline constexpr char16_t SRowExclusion[] = u"Exclude";
inline constexpr char16_t SGridImportTitle[] = u"Import Translations";
inline constexpr char16_t SGridLanguagesTitle[] = u"Languages";
inline constexpr char16_t SGridLanguagesShown[] = u"Translation columns shown:";
inline constexpr char16_t SGridLanguagesCurrent[] = u"Language edited:";
inline constexpr char16_t SGridColumnsTitle[] = u"Columns";
inline constexpr char16_t SGridColumnsShown[] = u"Columns shown:";
// Written in Qt's filter form: patterns in brackets separated by spaces, and ";;" between the two
// entries. The texts with a "|" further down use another form, so they cannot be swapped with this
// one.
inline constexpr char16_t SGridImportFilter[] =
    u"Translations (*.qpr *.txt *.tmx *.csv *.qld *.xml);;All files (*)";

// --- what the grid's marks mean (tooltips) and why a cell takes no typing ---
inline constexpr char16_t SGridTipStatus[] = u"Status: %0:s (the letter %1:s at the cell's top right).";
// Arguments 0 and 1 mean the same as in SGridTipStatus, with the match percentage added as 2. The
// sentence names the percentage before the mark, which the numbered placeholders allow without
// reordering the arguments.
inline constexpr char16_t SGridTipMatch[] =
    u"Status: %0:s from the translation memory, a match of %2:d percent (the mark %1:s at the cell's top right).";
// Both numbers are %s, so the caller passes them as finished text, for example "2.5" and "1.5".
// The literal is joined from two pieces, and the space that ends the first keeps "the" and
// "longer" apart.
inline constexpr char16_t SGridTipLong[] =
    u"The translation is %0:s times as wide as its native: past %1:s times the cell turns blue, the deeper the "
    u"longer the translation.";
inline constexpr char16_t SGridTipHidden[] = u"The translation is hidden (a grey cell): it takes no typing.";
// The key is spelled out in the text, so it has to be changed here too if the shortcut for the
// row's menu ever changes.
inline constexpr char16_t SGridTipDisabled[] =
    u"Do not Translate (a grey row): forms and built files keep the native, and the row takes no typing. The "
    u"row's menu (its index cell, or Shift+F10) takes the mark back.";
// This tip and the next both speak of a red corner, so the opening words are what tells a
// translation's comment from a row's.
inline constexpr char16_t SGridTipTranslationComment[] = u"Translation comment (the red corner): %0:s";
inline constexpr char16_t SGridTipRowComment[] = u"Row comment (the red corner): %0:s";
inline constexpr char16_t SGridTipRowStatus[] = u"Row status: %0:s.";
// Together with the next text this describes a cycle of header clicks: ascending, then descending,
// then unsorted. If the order of the clicks changes, both texts must follow.
inline constexpr char16_t SGridTipSortedAscending[] =
    u"Sorted ascending by this column; a click on the header sorts descending.";
inline constexpr char16_t SGridTipSortedDescending[] =
    u"Sorted descending by this column; a click on the header shows the rows unsorted.";
// The refusals from here to SGridRefusedDialog each name one reason why typing has no effect, from
// the row, the project and the grid to a single column or value.
inline constexpr char16_t SGridRefusedDisabled[] =
    u"A Do not Translate row keeps its native and takes no typing (its row menu takes the mark back).";
inline constexpr char16_t SGridRefusedProject[] = u"The project is open read-only: its cells take no typing.";
inline constexpr char16_t SGridRefusedGrid[] = u"The grid is read-only: its cells take no typing.";
inline constexpr char16_t SGridRefusedHidden[] = u"This translation is hidden: it takes no typing.";
// Argument 0 is the column's caption, shown between the escaped quotes.
inline constexpr char16_t SGridRefusedColumn[] =
    u"The column \"%0:s\" is read-only: type into the translation column of the language edited.";
// Ctrl+E and the double click are named in plain words, so this text must keep in step with the
// way the dialog is opened.
inline constexpr char16_t SGridRefusedDialog[] =
    u"This value is edited in its own dialog: Ctrl+E or a double click opens it.";
// The keyboard's context menu (Shift+F10, the Menu key): the current column's and row's menus.
inline constexpr char16_t SGridColumnSubMenu[] = u"Column \"%0:s\"";
inline constexpr char16_t SGridRowSubMenu[] = u"Row";

// --- grid printing ---
inline constexpr char16_t SPrintProject[] = u"Project: %s";
inline constexpr char16_t SPrintTarget[] = u"Target: %s";
inline constexpr char16_t SPrintPage[] = u"Page: %d";

// --- grid row filter ---

// --- grid search parameters ---
inline constexpr char16_t SGridFindMenu[] = u"Find...";
inline constexpr char16_t SGridFindNextMenu[] = u"Find Next";
inline constexpr char16_t SGridFindPreviousMenu[] = u"Find Previous";
inline constexpr char16_t SGridReplaceMenu[] = u"Replace...";
inline constexpr char16_t SGridFindTitle[] = u"Find Text";
inline constexpr char16_t SGridReplaceTitle[] = u"Replace Text";
// An & marks the letter that becomes the keyboard shortcut in a label or button. The letters
// marked in this search group are all different, so check the others before marking a new one.
inline constexpr char16_t SGridFindText[] = u"&Text to find:";
inline constexpr char16_t SGridReplaceText[] = u"&Replace with:";
inline constexpr char16_t SGridSearchOptions[] = u"Options";
inline constexpr char16_t SGridCaseSensitive[] = u"&Case sensitive";
inline constexpr char16_t SGridWholeString[] = u"&Whole string only";
inline constexpr char16_t SGridPromptOnReplace[] = u"&Prompt on replace";
inline constexpr char16_t SGridDirection[] = u"Direction";
inline constexpr char16_t SGridDirectionDown[] = u"&Down";
inline constexpr char16_t SGridDirectionUp[] = u"&Up";
inline constexpr char16_t SGridScope[] = u"Scope";
inline constexpr char16_t SGridScopeColumn[] = u"&Selected column";
// The mark is on the first l because "Replace &All" already uses the A.
inline constexpr char16_t SGridScopeAll[] = u"A&ll columns";
inline constexpr char16_t SGridOrigin[] = u"Origin";
inline constexpr char16_t SGridOriginCursor[] = u"&From cursor";
inline constexpr char16_t SGridOriginEntire[] = u"&Entire scope";
inline constexpr char16_t SGridFindButton[] = u"Find";
inline constexpr char16_t SGridReplaceButton[] = u"Replace";
inline constexpr char16_t SGridReplaceAllButton[] = u"Replace &All";
inline constexpr char16_t SGridSearchNotFound[] = u"Search text \"%s\" was not found.";
// Differs from SGridSearchNotFound: the text may well occur in the grid, but not in a translation
// that can be changed.
inline constexpr char16_t SGridReplaceNotFound[] = u"No translation that can be changed holds \"%s\".";
inline constexpr char16_t SGridReplaceNoColumn[] =
    u"Replace changes translations only: make the edited language's column current, or search all columns.";
inline constexpr char16_t SGridReplaceQuestion[] = u"Replace \"%0:s\" with \"%1:s\" in this translation?";
// The two counts can differ because one translation may hold several hits: five occurrences in
// three translations gives "Replaced 5 occurrences in 3 translations."
inline constexpr char16_t SGridReplaced[] = u"Replaced %0:d occurrences in %1:d translations.";
inline constexpr char16_t SGridReplaceTooLong[] =
    u"Translations left as they were, as the replacement would make them longer than their rows allow: %d.";
// The same words as SGridReplaceAllButton without the &, which would show as a plain character
// anywhere but in a label, button or menu.
inline constexpr char16_t SGridReplaceAllEvent[] = u"Replace All";
inline constexpr char16_t SGridReplaceEvent[] = u"Replace";
inline constexpr char16_t SGridWrappedDown[] = u"Passed the last row; continued from the first.";
inline constexpr char16_t SGridWrappedUp[] = u"Passed the first row; continued from the last.";
inline constexpr char16_t SGridNoLanguage[] = u"The project has no language to translate into.";
inline constexpr char16_t SGridNoUntranslated[] = u"No row shown is untranslated in %s.";
// Not the same case as the text above: that one reports that no shown row is untranslated, this
// one that no shown row has a status below "Translated".
inline constexpr char16_t SGridNoNotTranslated[] = u"Every row shown is \"Translated\" or further in %s.";
inline constexpr char16_t SGridNegativeSize[] = u"A width or height cannot be below 0: \"%0:s\".";
inline constexpr char16_t SGridGoToRowTitle[] = u"Go to Row";
inline constexpr char16_t SGridGoToRowLabel[] = u"Row number (1 to %d):";
// Argument 0 is the row asked for and 1 the last row shown, counted from 1: asking for 12 in a
// grid of 8 gives "There is no row 12: the grid shows rows 1 to 8." An empty grid would read "1 to
// 0" here; SGridNoRows is worded for that case.
inline constexpr char16_t SGridNoSuchRow[] = u"There is no row %0:d: the grid shows rows 1 to %1:d.";
inline constexpr char16_t SGridNoRows[] = u"The grid shows no rows.";

// --- grid editing ---
inline constexpr char16_t SGridTyping[] = u"Typing \"%s\"";
inline constexpr char16_t SGridClear[] = u"Clear";
inline constexpr char16_t SGridCut[] = u"Cut";
inline constexpr char16_t SGridPaste[] = u"Paste";
inline constexpr char16_t SColumnHide[] = u"Column Hide";
inline constexpr char16_t SColumnWidth[] = u"Column Width";
inline constexpr char16_t SGridEditMenu[] = u"Edit...";
// This and several neighbours repeat texts of the grid rows section, such as SRowCommentMenu and
// SRowClearNewStatus. To keep the menus alike, change both places.
inline constexpr char16_t SGridRowCommentMenu[] = u"Row Comment...";
inline constexpr char16_t SGridRowStatusMenu[] = u"Row Status";
inline constexpr char16_t SGridClearNewStatus[] = u"Clear New Status";
inline constexpr char16_t SGridClearChangedStatus[] = u"Clear Changed Status";
inline constexpr char16_t SGridTranslationCommentMenu[] = u"Translation Comment...";
inline constexpr char16_t SGridTranslationStatusMenu[] = u"Translation Status";
inline constexpr char16_t SGridCopy[] = u"Copy";
inline constexpr char16_t SGridPasteNative[] = u"Paste Native";
inline constexpr char16_t SGridSelectNode[] = u"Select Node";
inline constexpr char16_t SGridColumnsMenu[] = u"Columns...";
inline constexpr char16_t SGridLanguagesMenu[] = u"Languages...";
inline constexpr char16_t SGridFilterMenu[] = u"Filter...";
inline constexpr char16_t SGridDefaultFilterMenu[] = u"Default Filter...";
inline constexpr char16_t SGridRefreshMenu[] = u"Refresh";
inline constexpr char16_t SGridOptionsMenu[] = u"Options...";
inline constexpr char16_t SGridLoadMenu[] = u"Load...";
inline constexpr char16_t SGridSaveMenu[] = u"Save...";
inline constexpr char16_t SGridTranslateMenu[] = u"Translate";
inline constexpr char16_t SGridTranslateMemoryMenu[] = u"Using Translation Memory";
inline constexpr char16_t SFieldLoadText[] = u"Load text";
inline constexpr char16_t SFieldLoadBinary[] = u"Load binary";
inline constexpr char16_t SFieldSaveText[] = u"Save text";
inline constexpr char16_t SFieldSaveBinary[] = u"Save binary";
inline constexpr char16_t SFieldLoadNamed[] = u"Load %s";
inline constexpr char16_t SFieldSaveNamed[] = u"Save %s";
inline constexpr char16_t SFieldPicture[] = u"Picture";
// Caption and pattern are separated by "|", so the pattern appears twice: once for the reader in
// brackets and once as the filter itself.
inline constexpr char16_t SFieldTextFilter[] = u"Text files (*.txt)|*.txt";
// Three different failures are told apart from here on: content that cannot be read as cells,
// readable content of another kind, and cells with a value of an unknown field class.
inline constexpr char16_t SGridClipboardNotXml[] = u"The clipboard does not hold grid cells: %s";
inline constexpr char16_t SGridClipboardForeign[] = u"The clipboard holds \"%s\" instead of grid cells";
inline constexpr char16_t SGridClipboardBadField[] = u"The clipboard holds a value of the unknown field class \"%s\"";

// --- what an edit did beyond the cell in hand, said in the status bar ---
inline constexpr char16_t SGridTextCut[] =
    u"The text was cut to %0:d characters to fit its row's limit of %1:d; %2:d characters were left out.";
inline constexpr char16_t SGridEditLimit[] = u"The row takes at most %0:d characters.";
// The order differs from SGridTextCut: characters that fitted, characters pasted, then the limit.
// With 5, 12 and 20 it reads "5 of the 12 characters pasted fit the row's limit of 20 characters".
inline constexpr char16_t SGridEditPasteCut[] =
    u"%0:d of the %1:d characters pasted fit the row's limit of %2:d characters: the rest was left out.";
// The singular form has no count, so the native text is argument 0; in the plural form below the
// count is 0 and the native moves to 1. The two cannot share one argument list.
inline constexpr char16_t SGridDuplicateTranslated[] =
    u"1 other row with the native \"%0:s\" took this translation too, as \"Auto translated\" (an undo step of its "
    u"own).";
inline constexpr char16_t SGridDuplicatesTranslated[] =
    u"%0:d other rows with the native \"%1:s\" took this translation too, as \"Auto translated\" (an undo step of "
    u"their own).";
// The cell count is argument 0 although it is read last: 12, 3 and 5 give "Pasted into rows 3 to
// 5: 12 cells". SGridPastedCellsOneRow keeps the same positions for the count and the first row.
inline constexpr char16_t SGridPastedCells[] = u"Pasted into rows %1:d to %2:d: %0:d cells";
inline constexpr char16_t SGridPastedCellsOneRow[] = u"Pasted into row %1:d: %0:d cells";
inline constexpr char16_t SGridPastedNothing[] = u"Nothing was pasted";
// These four begin in lower case and have no full stop, so they read as clauses added to a
// sentence such as SGridPastedCells, not as messages of their own.
inline constexpr char16_t SGridPastePastColumns[] = u"values past the last column left out: %d";
inline constexpr char16_t SGridPastePastRows[] = u"lines past the last row left out: %d";
inline constexpr char16_t SGridPasteReadOnly[] = u"read-only cells left as they were: %d";
inline constexpr char16_t SGridPasteCut[] = u"texts cut to their rows' limits: %d";

// --- side panels: log, validation results, statistics, node information ---
inline constexpr char16_t SMenuOptions[] = u"Options...";
inline constexpr char16_t SPageLog[] = u"Log";
inline constexpr char16_t SPageValidate[] = u"Validate";
inline constexpr char16_t SPageStatistics[] = u"Statistics";
inline constexpr char16_t SPageNodeInfo[] = u"Node info";
inline constexpr char16_t SLogSave[] = u"Save...";
inline constexpr char16_t SLogPrint[] = u"Print...";
inline constexpr char16_t SLogCopy[] = u"Copy to Clipboard";
inline constexpr char16_t SLogClear[] = u"Clear";
inline constexpr char16_t SLogSaveTitle[] = u"Save Log";
inline constexpr char16_t SLogSaveFilter[] = u"Text files (*.txt)|*.txt";
// The extension matches the pattern in SLogSaveFilter, so change the two together.
inline constexpr char16_t SLogSaveFileName[] = u"Log1.txt";
inline constexpr char16_t SLogSaveFailed[] = u"The log could not be saved: %s";
// Used twice by the validate view: as the menu item that starts a run and as the title of the
// warning when that run throws.
inline constexpr char16_t SValidateRun[] = u"Validate";
inline constexpr char16_t SValidateOptions[] = u"Validate Options...";
inline constexpr char16_t SValidateReport[] = u"Report...";
inline constexpr char16_t SValidateClear[] = u"Clear";
// The button is as wide as SValidateFixed, the only one of the two that UpdateColumns measures. A
// text wider than "Fixed" would not fit the button.
inline constexpr char16_t SValidateFix[] = u"Fix";
inline constexpr char16_t SValidateFixed[] = u"Fixed";
inline constexpr char16_t SValidateNoResults[] = u"No validation results.";
// Argument 1 is the finished list of checks, joined by ResultsSummary, which also supplies the ",
// " between entries. With three results of a check A and two of B the line reads "Results: 5 (A:
// 3, B: 2)".
inline constexpr char16_t SValidateSummary[] = u"Results: %0:d (%1:s)";
inline constexpr char16_t SValidateSummaryCheck[] = u"%0:s: %1:d";
// Texts without a colon, like this one, SStatOthers and SStatSelectedRow, read as headings; those
// with a colon are labels for a value.
inline constexpr char16_t SStatNative[] = u"Native";
inline constexpr char16_t SStatStringCount[] = u"String count:";
inline constexpr char16_t SStatWordCount[] = u"Word count:";
inline constexpr char16_t SStatCharCount[] = u"Char count:";
inline constexpr char16_t SStatKeyCount[] = u"Key count:";
inline constexpr char16_t SStatStringLength[] = u"String length:";
inline constexpr char16_t SStatTranslated[] = u"Translated rows:";
inline constexpr char16_t SStatUntranslated[] = u"Untranslated rows:";
inline constexpr char16_t SStatOthers[] = u"Others";
inline constexpr char16_t SStatDisabled[] = u"\"Do not translate\" rows:";
inline constexpr char16_t SStatNew[] = u"New rows:";
inline constexpr char16_t SStatUnused[] = u"Unused rows:";
inline constexpr char16_t SStatUsed[] = u"Used rows:";
inline constexpr char16_t SStatChanged[] = u"Changed rows:";
inline constexpr char16_t SStatSelectedRow[] = u"Selected row";
inline constexpr char16_t SStatDataType[] = u"Data type:";
inline constexpr char16_t SStatNativeLength[] = u"Native length:";
inline constexpr char16_t SStatTranslationLength[] = u"Translation length:";
// The doubled %% yields one percent sign, so 45 is shown as "45%".
inline constexpr char16_t SStatPercent[] = u"%d%%";
inline constexpr char16_t SNodeOriginal[] = u"Original:";
inline constexpr char16_t SNodeCaptionLabel[] = u"Caption:";
inline constexpr char16_t SNodeDescription[] = u"Description:";
inline constexpr char16_t SNodePriority[] = u"Priority:";
inline constexpr char16_t SNodePriorityLow[] = u"Low";
inline constexpr char16_t SNodePriorityHigh[] = u"High";

}  // namespace ql::res
