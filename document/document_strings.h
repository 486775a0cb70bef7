// The document model's user-visible texts. Placeholders follow Format ("%s", "%0:d"...).
// Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- document and project file ---
inline constexpr char16_t SAll[] = u"All";
inline constexpr char16_t SLoad[] = u"Load";
inline constexpr char16_t SSave[] = u"Save";
// LoadFromFile puts this line first when a load fails on an XML or general fault, with the fault's
// own message after a "\r"; a fault without a message leaves this line alone. LoadTree sets the
// same line before SWrongRootElement and SNoElement.
inline constexpr char16_t SNotValidProject[] = u"%s is not a valid Quillory project file or it is corrupted!";
// The version is the text of the root's "VERSION" child, or "5" when that child is missing or
// empty. LoadTree writes this to the task before the upgrade starts, so it appears even when the
// upgrade then fails.
inline constexpr char16_t SProjectUpgrade[] =
    u"This project was created with Quillory %s. It will be upgraded to current Quillory project format.";
// These placeholders carry no index, so the arguments go in strictly by position: two strings, a
// number, then a string. Reordering the words means reordering the arguments at the caller.
inline constexpr char16_t SDuplicateLanguage[] = u"Duplicate language %s, %s, %d, %s";
inline constexpr char16_t SChangeLoadStatus[] = u"Do you want to change \"%0:s\" statuses to \"%1:s\"?";
inline constexpr char16_t SProjectCutOff[] = u"The file ends before the element \"%s\" is closed.";
// Raised as ENotAProject, which LoadFromFile passes on unchanged, so this text reaches the user
// without SNotValidProject above it. It therefore names the file itself.
inline constexpr char16_t SNewFormatProject[] =
    u"%s is already a project in the new format (root element \"xml\"): this program reads only old projects "
    u"(root element \"document\", or \"PROJECT\" before version 6), so there is nothing to convert.";
// Stands on the line below SNotValidProject, which is where "Its" gets its meaning; shown alone,
// the sentence would not say which file it speaks of.
inline constexpr char16_t SWrongRootElement[] =
    u"Its root element is \"%s\"; an old project's is \"document\" (\"PROJECT\" before version 6).";
// The second line of the message when BeginPull gives no root element at all, as opposed to a root
// of another name, which gets SWrongRootElement.
inline constexpr char16_t SNoElement[] = u"The file holds no element, so no project.";
// Taken when the target has no "filename" or an empty one. The class shown is the name after the
// alias mapping, so it can differ from the "class" text in the project. The error ends the load
// and is passed on as it is, without SNotValidProject.
inline constexpr char16_t SUnknownTargetKind[] =
    u"Target \"%0:s\" is of a kind this program does not know (class %1:s): the project cannot be read.";
// The file name takes index 1 here and moves the class to index 2, so the argument list of
// SUnknownTargetKind does not fit this text.
inline constexpr char16_t SUnknownTargetKindOfFile[] =
    u"Target \"%0:s\" (file \"%1:s\") is of a kind this program does not know (class %2:s): the project cannot be read.";
// What a project load passes over (the conversion goes on); %s after the name: SNearLine or nothing.
inline constexpr char16_t SNearLine[] = u" near line %d";
inline constexpr char16_t SSkippedText[] =
    u"Text%0:s in the element \"%1:s\" is no part of a project and was passed over: \"%2:s\"";
// PassOverUnknown fills this with the child's name, its place and "document" for a child of the
// root that no reader looks for. It is a warning: the load goes on.
inline constexpr char16_t SSkippedElement[] =
    u"The element \"%0:s\"%1:s in the element \"%2:s\" is no part of a project and was passed over";
// Unlike the warnings around it, this one is thrown and ends the load, so the user sees it below
// SNotValidProject. The comparison uses the id the language object holds after reading, not the
// raw attribute text.
inline constexpr char16_t SLanguageTwice[] =
    u"The language \"%0:s\" is listed twice: the language element (\"lang\")%1:s repeats it, and a project holds "
    u"each language once";
// A clause, not a sentence: "in it" refers to an element named earlier, so the text needs a
// message in front of it that says which one.
inline constexpr char16_t SRowWithoutName[] = u"a \"%0:s\" element in it has no \"name\"";
// Told in two cases: the "id" is missing or empty, or it is there but leaves the language object
// with an empty id, as blanks do. The lone "%s" takes the place text, not the id.
inline constexpr char16_t SLanguageWithoutId[] =
    u"A language element (\"lang\")%s has no \"id\": the language and the translations into it are left out";
// An empty "class" counts as a missing one. The reader takes the rest of the element from the
// stream before it tells this, then goes on with the next child, so one such target does not stop
// the load.
inline constexpr char16_t STargetWithoutClass[] =
    u"Target \"%0:s\"%1:s has no \"class\" to say its kind: it is left out with its rows";
// The target's name is the last argument here, after the node's name and place; in
// STargetWithoutClass the target comes first.
inline constexpr char16_t SNodeWithoutClass[] =
    u"Node \"%0:s\"%1:s of target \"%2:s\" has no \"class\" to say its kind: it is left out with its rows";
inline constexpr char16_t STranslationWithoutLanguage[] =
    u"Row \"%0:s\"%1:s holds a translation without \"id\" to say its language: it is left out";
inline constexpr char16_t STranslationOfNoLanguage[] =
    u"Row \"%0:s\"%1:s holds a translation into \"%2:s\", which is no language of the project: it is left out";
// A tail to be set straight behind other text: it opens with its own space and bracket, and its
// "%1:s" is again a place text with a leading space.
inline constexpr char16_t SWithinElement[] = u" (in the element \"%0:s\"%1:s)";
inline constexpr char16_t SUnknownRowAttribute[] =
    u"Row \"%0:s\"%1:s has the attribute \"%2:s\", which no row has: it was passed over";
inline constexpr char16_t SUnknownTranslationAttribute[] =
    u"Row \"%0:s\"%1:s holds a translation into \"%2:s\" with the attribute \"%3:s\", which no translation has: it "
    u"was passed over";
// Three arguments fill four placeholders, as index 2 is used twice. It is the name of the row that
// was kept, which may differ from index 0 in case: "ok" can be left out because of "OK".
inline constexpr char16_t SSecondRowLeftOut[] =
    u"Row \"%0:s\"%1:s has the name of the row \"%2:s\" before it, and a project holds one row of a name (names "
    u"are compared without regard to case): it was left out with its native and translations, and \"%2:s\" kept "
    u"whole";
// Index 2 is the text that is dropped and index 3 the one that is kept. Swapped arguments would
// still read well and tell the user the opposite of what happened.
inline constexpr char16_t SSecondNative[] =
    u"Row \"%0:s\"%1:s holds a second native text, \"%2:s\": the first, \"%3:s\", is kept, and this one was passed "
    u"over";
// The language takes index 2 here, which moves the dropped text to 3 and the kept text to 4, one
// further than in SSecondNative.
inline constexpr char16_t SSecondTranslation[] =
    u"Row \"%0:s\"%1:s holds a second translation into \"%2:s\", \"%3:s\": the first, \"%4:s\", is kept, and this one "
    u"was passed over";
inline constexpr char16_t SEmptyTranslationRead[] =
    u"Row \"%0:s\"%1:s holds an empty translation into \"%2:s\" with the status \"%3:s\": an empty text is no "
    u"translation, and it was read as none (Not ready)";
// Only the value that was passed over is quoted; the message does not show the first value, which
// is the one in use.
inline constexpr char16_t SRowAttributeTwice[] =
    u"Row \"%0:s\"%1:s has the attribute \"%2:s\" twice: the first value is read, and the second, \"%3:s\", was "
    u"passed over";
inline constexpr char16_t STranslationAttributeTwice[] =
    u"Row \"%0:s\"%1:s holds a translation into \"%2:s\" with the attribute \"%3:s\" twice: the first value is read, "
    u"and the second, \"%4:s\", was passed over";
// Index 2 is the attribute and index 3 the text found in it. The last argument must be passed as a
// number, because it is the value put in place of the unreadable text.
inline constexpr char16_t SUnreadableRowNumber[] =
    u"Row \"%0:s\"%1:s has \"%2:s\" of \"%3:s\", which is no number: it was taken as %4:d";
inline constexpr char16_t SElementAttributeTwice[] =
    u"%0:s%1:s has the attribute \"%2:s\" twice: the first value is read, and the second, \"%3:s\", was passed over";
// The 14 digits are four for the year and two each for month, day, hour, minute and second: 4 + 5
// * 2. Minutes are written "nn" because "mm" already stands for the month.
inline constexpr char16_t SUnreadableTargetDate[] =
    u"Target \"%0:s\"%1:s has the date \"%2:s\", which is no time stamp (14 digits, yyyymmddhhnnss): it was passed "
    u"over";
// The stored status comes as text, since it may be no number at all, while the status taken
// instead comes twice: as a number and as its name. The range is spelled out in the sentence and
// must follow the statuses a translation can have.
inline constexpr char16_t SUnreadableTranslationStatus[] =
    u"Row \"%0:s\"%1:s holds a translation into \"%2:s\" with the status \"%3:s\", which is no status of a "
    u"translation (0 to 5): it was taken as %4:d (%5:s)";
// Rows have their own range, 0 to 3, where translations have 0 to 5. With no language to name, the
// indexes from the status on are one lower than in SUnreadableTranslationStatus.
inline constexpr char16_t SUnreadableRowStatus[] =
    u"Row \"%0:s\"%1:s has the status \"%2:s\", which is no status of a row (0 to 3): it was taken as %3:d (%4:s)";
// Four strings come before the number here: the element, its name, its place and the stored
// status.
inline constexpr char16_t SUnreadableNodeStatus[] =
    u"The element \"%0:s\" named \"%1:s\"%2:s has the status \"%3:s\", which is no status (0 to 3): it was taken "
    u"as %4:d (%5:s)";
inline constexpr char16_t SLooseRowText[] =
    u"Row \"%0:s\"%1:s holds the text \"%2:s\" beside its elements, where a row holds none: it was passed over";
inline constexpr char16_t SUnknownRowElement[] =
    u"Row \"%0:s\"%1:s holds the element \"%2:s\", which no row holds: it was passed over with what it holds";
// One nested element costs the whole native text, not just the part inside the element. That
// differs from SUnknownRowElement, where the element alone is passed over and the row's texts are
// unaffected.
inline constexpr char16_t SElementInNativeText[] =
    u"Row \"%0:s\"%1:s holds the element \"%2:s\" inside its native text, where a text holds none: the native text "
    u"was read as empty";
inline constexpr char16_t SElementInTranslationText[] =
    u"Row \"%0:s\"%1:s holds the element \"%2:s\" inside its translation into \"%3:s\", where a text holds none: "
    u"the translation was read as empty";
// RaiseElementNotRead fills in what failed, its place and the message of the fault. With no place
// known, index 1 is empty and the exception keeps the name and the reason apart, so that an
// enclosing element can build SElementNotReadWithin from them.
inline constexpr char16_t SElementNotRead[] = u"%0:s%1:s could not be read: %2:s";
inline constexpr char16_t SElementNotReadWithin[] = u"%0:s, in the element \"%1:s\"%2:s, could not be read: %3:s";
// ReadFromTag hands this to the reading of the targets, which takes the form unfilled. It opens
// with a colon because it continues a message that has already named the element.
inline constexpr char16_t SSecondTarget[] = u": it is a second target named \"%s\"";
inline constexpr char16_t SFirstTargetAt[] = u" (the first begins%s)";
inline constexpr char16_t SSecondNode[] = u": it is a second node named \"%s\" in its parent";
// ReadFromTag normally fills this with the target's name. When the name is empty it uses the
// "filename" attribute instead, so that an error does not speak of a target called "".
inline constexpr char16_t STargetNamed[] = u"Target \"%s\"";
inline constexpr char16_t SRowNamed[] = u"Row \"%s\"";
// For rows only: the word "Row" is part of the text, so index 0 is the bare row name.
// SUnwritableCharacterIn takes a full phrase in the same position.
inline constexpr char16_t SUnwritableCharacter[] =
    u"Row \"%0:s\": the character U+%1:s has no code in a project file and is written as it is; XML 1.0 tools will "
    u"refuse the file";
// TellUnwritable builds index 0 from one of the "Named" forms below: SProjectAttributeNamed with
// "author" gives Project attribute "author": the character U+... Nothing is told when the text
// yields no such character code. The character is still written, so this warns and does not stop
// the save.
inline constexpr char16_t SUnwritableCharacterIn[] =
    u"%0:s: the character U+%1:s has no code in a project file and is written as it is; XML 1.0 tools will refuse "
    u"the file";
// The "Named" forms are passed around unfilled and later given one argument, so each must keep
// exactly one "%s". For a context, the quoted name is the very text that holds the character.
inline constexpr char16_t SExcludedContextNamed[] = u"Excluded context \"%s\"";
// Excluded natives are checked as texts written with "#" codes, while excluded contexts and
// project attributes are checked as plain texts.
inline constexpr char16_t SExcludedNativeNamed[] = u"Excluded native \"%s\"";
// Filled with the attribute's name as WriteAttributes spells it, capitals included: "author" but
// "Organization" and "Description".
inline constexpr char16_t SProjectAttributeNamed[] = u"Project attribute \"%s\"";
inline constexpr char16_t SNodeCaptionNamed[] = u"Caption of node \"%s\"";
inline constexpr char16_t SNodeDescriptionNamed[] = u"Description of node \"%s\"";
inline constexpr char16_t SNodeNamed[] = u"Node \"%s\"";
inline constexpr char16_t SItemNamed[] = u"Item \"%s\"";
inline constexpr char16_t SPropertyNamed[] = u"Property \"%s\"";
// A clause that continues a message naming the value. The number counts the digits before the
// fault, not bytes: in "4F0G" the text quotes "G" after 3 digits.
inline constexpr char16_t SNotHexDigit[] =
    u"its stored data holds \"%0:s\" where a hexadecimal digit belongs (after %1:d digits; a picture or other binary "
    u"value is stored as two digits a byte)";
inline constexpr char16_t SNodeOfTarget[] = u"Node \"%0:s\" of target \"%1:s\"";
inline constexpr char16_t SSaveProjectFirst[] =
    u"You have to save the project first in order to run the localized target.";
inline constexpr char16_t SConfirmRemoveTarget[] = u"Are you sure that you want to remove the target \"%s\"?";

// --- storage and file targets, localized files, desktop, validations ---
inline constexpr char16_t SProjectFilesLabel[] = u"&Project files:";
inline constexpr char16_t SUntitled[] = u"Untitled";
inline constexpr char16_t SFileChangedSinceScan[] = u"\"%s\" file has been changed since the last scan.";
inline constexpr char16_t SFileOlderThanScan[] = u"\"%s\" file is older than in the previous scan.";
inline constexpr char16_t SNoFileViewer[] = u"No file viewer installed!";
inline constexpr char16_t SScanningFile[] = u"Scanning file \"%s\"";
inline constexpr char16_t SBuildingResourceFile[] = u"Building \"%0:s\", the %1:s resource file of \"%2:s\"";
inline constexpr char16_t SBuildingWholeMultilingualFile[] = u"Building \"%0:s\", the multilingual file of \"%1:s\"";
// The order differs from the building messages around it: the part comes first and the file
// second, where the others have the file at index 0.
inline constexpr char16_t SBuildingMultilingualPart[] =
    u"Building the %0:s part of \"%1:s\", the multilingual file of \"%2:s\"";
inline constexpr char16_t SBuildingLocalizedVersion[] = u"Building \"%0:s\", the %1:s version of \"%2:s\"";
// Ends in a space, so whatever is written next on the same line stands clear of the dots.
inline constexpr char16_t SCopyingFile[] = u"Copying \"%0:s\" to \"%1:s\"... ";
inline constexpr char16_t SValidate[] = u"Validate";
inline constexpr char16_t SValidateResults[] = u"Validation results: %d";
// The two leading spaces indent each check below the total line, and the arguments are a check's
// name and its number: "  Missing tab: 3".
inline constexpr char16_t SValidateCheckResults[] = u"  %0:s: %1:d";
inline constexpr char16_t SRemovePseudoTranslation[] = u"Remove Pseudo Translation";
inline constexpr char16_t STranslateUsingMemory[] = u"Translate Using Translation Memory";
inline constexpr char16_t STranslateUsingMachine[] = u"Translate Using Machine Translation";
inline constexpr char16_t SImportTranslations[] = u"Import";
// The accepted file types are spelled out by hand here. An import target added or removed
// elsewhere does not change this list, so the two have to be kept in step.
inline constexpr char16_t SImportUnknownFileType[] =
    u"\"%s\" is no file to import: projects (.qpr), text files (.txt: the native text, a TAB and the "
    u"translation a line, in UTF-8), TMX (.tmx), CSV (.csv), dictionaries (.qld) and translation "
    u"repositories (.xml) can be imported";
inline constexpr char16_t SValidationRegistered[] = u"Validation %s has allready been registered";
inline constexpr char16_t SValidationReportMissing[] = u"Validation report %s does not exists";
inline constexpr char16_t SConfirmFixAll[] = u"Are you sure that you want to fix all items?";
inline constexpr char16_t SConfirmRevertAll[] =
    u"Are you sure that you want to revert the native bounds of all controls?";

// --- validations: display names and messages ---
inline constexpr char SValTranslationName[] = "Missing translation";
// The names of the checks are narrow char arrays, whereas the messages below are char16_t. A name
// needs widening before it goes into a char16_t text such as SValidateCheckResults.
inline constexpr char SValFormatName[] = "Inconsistent format string";
inline constexpr char SValNewLineName[] = "Invalid amount of new lines";
inline constexpr char SValWhiteSpaceName[] = "Invalid amount of white spaces";
inline constexpr char SValTabName[] = "Missing tab";
inline constexpr char SValSymbolName[] = "Missing symbol";
inline constexpr char SValPeriodName[] = "Missing period";
inline constexpr char SValExtraPeriodName[] = "Extra period";
inline constexpr char SValPeriodsName[] = "Missing periods";
inline constexpr char SValExtraPeriodsName[] = "Extra periods";
inline constexpr char SValColonName[] = "Missing colon";
inline constexpr char SValExtraColonName[] = "Extra colon";
inline constexpr char SValHotkeyCountName[] = "Inconsistent hotkey";
inline constexpr char SValHotkeyCharacterName[] = "Invalid hotkey character";
inline constexpr char SValHotkeyPositionName[] = "Invalid hotkey position";
inline constexpr char SValDuplicateHotkeyName[] = "Duplicate form hotkey";
inline constexpr char SValUnknownComponentName[] = "Unknown component";
inline constexpr char SValOverlappingName[] = "Overlapping controls";
inline constexpr char SValOutOfClientName[] = "Out of client";
inline constexpr char SValMovedName[] = "Moved control";
inline constexpr char SValResizedName[] = "Resized control";
inline constexpr char16_t SValTranslationMessage[] = u"'%s' has not translation";
inline constexpr char16_t SValFormatMessage[] = u"The format string '%s' contains inconsistent placeholder values";
inline constexpr char16_t SValNewLineMessage[] =
    u"'%s' contains different amount of new line characters than the native string";
inline constexpr char16_t SValWhiteSpaceMessage[] =
    u"'%s' contains different amount of white space characters than the native string";
// The native comes first and the translation second; the hotkey messages below keep the same
// argument order.
inline constexpr char16_t SValTabMessage[] = u"Native string '%0:s' has a tab, but it is missing of the translation '%1:s'.";
inline constexpr char16_t SValSymbolMessage[] = u"'%0:s' has no '%1:s' symbol";
// The ending itself is an argument, so the same text serves a period, several periods or a colon.
inline constexpr char16_t SValMissingEndingMessage[] = u"'%0:s' has no '%1:s' string";
inline constexpr char16_t SValExtraEndingMessage[] = u"'%0:s' has extra '%1:s' string";
inline constexpr char16_t SValNoHotkeyMessage[] = u"'%0:s' has a translation of '%1:s' but it does not have a hotkey";
// Index 1 stands before index 0 on purpose of wording: the arguments remain native first,
// translation second, as in SValNoHotkeyMessage, although the sentence names the translation
// first.
inline constexpr char16_t SValExtraHotkeyMessage[] =
    u"Translation '%1:s' has a hotkey, but native string '%0:s' does not.";
// Here index 0 is the single hotkey character and index 1 the text it belongs to, unlike the two
// messages above, which take two full texts.
inline constexpr char16_t SValHotkeyCharacterMessage[] = u"The hotkey character '%0:s' of '%1:s' is invalid";
inline constexpr char16_t SValTranslationHotkeyPositionMessage[] =
    u"The hotkey position of the translation '%s' is invalid";
inline constexpr char16_t SValNativeHotkeyPositionMessage[] = u"The hotkey position of the native '%s' is invalid";
inline constexpr char16_t SValDuplicateHotkeyMessage[] = u"'%0:s' form contains duplicate hotkeys '%1:s'";
inline constexpr char16_t SValUnknownComponentMessage[] = u"The component '%s' has not been mapped";
inline constexpr char16_t SValOverlappingMessage[] = u"The '%s' contains overlapping controls";
// The two parts of the control's name share one pair of quotes, joined by a colon. This text and
// the next two take the same two arguments.
inline constexpr char16_t SValOutOfClientMessage[] = u"The control '%0:s: %1:s' is out of client area";
inline constexpr char16_t SValMovedMessage[] = u"The control '%0:s: %1:s' has been moved";
inline constexpr char16_t SValResizedMessage[] = u"The control '%0:s: %1:s' has been resized";
inline constexpr char16_t SValFixEvent[] = u"Fix \"%s\"";
// The validation report.
inline constexpr char16_t SValidationReportTitle[] = u"Quillory Validation report";
inline constexpr char16_t SReportPathOutside[] =
    u"The validation report \"%0:s\" is outside the project folder \"%1:s\"; no report was written.";
// The one refusal in this group that concerns the style file alone: it does not say that the
// report was left unwritten, as the others do.
inline constexpr char16_t SReportStyleOutside[] =
    u"The report's style file \"%s\" leads outside the report's folder; it was not written.";
inline constexpr char16_t SReportLandsOutside[] =
    u"The validation report \"%0:s\" would be written outside \"%1:s\"; no report was written.";
// The second path is the project's own file that would have been lost, not a folder as in the two
// similar messages above.
inline constexpr char16_t SReportIsProjectFile[] =
    u"The validation report \"%0:s\" would overwrite the project's file \"%1:s\"; no report was written.";
inline constexpr char16_t SReportFolderNotWritable[] =
    u"The validation report cannot be written to the folder \"%s\"; no report was written.";

// --- popup menus ---
inline constexpr char16_t SMenuProperties[] = u"Properties...";
inline constexpr char16_t SMenuClearNewStatus[] = u"Clear New Status";
inline constexpr char16_t SMenuStatus[] = u"Status";
inline constexpr char16_t SMenuPriority[] = u"Priority";
inline constexpr char16_t SMenuDoNotTranslate[] = u"Do Not Translate";
inline constexpr char16_t SMenuExpandAll[] = u"Expand All";
inline constexpr char16_t SMenuCollapseAll[] = u"Collapse All";
inline constexpr char16_t SMenuTrimTranslations[] = u"Trim Translations";
inline constexpr char16_t SConfirmTrimTranslations[] = u"Are you sure that you want to trim the translations?";
inline constexpr char16_t SMenuRevertBounds[] = u"Revert Bounds";
inline constexpr char16_t SMenuBuildLocalizedItem[] = u"Build Localized Item";
// The trailing dots are the usual menu sign that the command asks for more input before it acts;
// commands that need no further input go without them.
inline constexpr char16_t SMenuNewTarget[] = u"New Target...";
inline constexpr char16_t SMenuAddTarget[] = u"Add Target...";
inline constexpr char16_t SMenuRemoveTarget[] = u"Remove Target";
inline constexpr char16_t SMenuFix[] = u"Fix";
inline constexpr char16_t SMenuFixAll[] = u"Fix All";
inline constexpr char16_t SMenuExclude[] = u"Exclude";
inline constexpr char16_t SMenuRevert[] = u"Revert";
inline constexpr char16_t SMenuRevertAll[] = u"Revert All";
inline constexpr char16_t SMenuMapComponent[] = u"Map component...";

// --- items, nodes and targets ---
inline constexpr char16_t SNameCanNotBeNull[] = u"%s.Name can not be null";
inline constexpr char16_t SNameIsEmpty[] = u"%s: Name is empty";
inline constexpr char16_t SPropertyExists[] = u"Property \"%s\" allready exists";
inline constexpr char16_t SDuplicateLink[] = u"Duplicate link \"%s\" created. Might corrupt project/build.";
// Two unindexed names share one pair of quotes, joined by a period, so swapped arguments would
// give a name that looks right but points elsewhere.
inline constexpr char16_t SNodeExists[] = u"Node \"%s.%s\" allready exists";
inline constexpr char16_t SNameMustBeGiven[] = u"%s.Name must be given in ReadXml-procedure";
inline constexpr char16_t STargetRegistered[] = u"Target %s has allready been registered";
inline constexpr char16_t SScanningTarget[] = u"Scanning target \"%s\"";
inline constexpr char16_t SBuildingTarget[] = u"Building target \"%s\"";
// The ampersand is not shown: it makes the letter after it the label's access key, here F.
inline constexpr char16_t SFilesLabel[] = u"&Files:";

// --- class aliases ---

// --- fields ---
inline constexpr char16_t SNativeFieldNotAssigned[] = u"Native field of %s \"%s\" has not been assigned";
inline constexpr char16_t SFieldRegistered[] = u"Field %s has allready been registered";
inline constexpr char16_t SInvalidGraphicFormat[] = u"Invalid graphic format";
inline constexpr char16_t SEmptyPictureNotSaved[] = u"The picture is empty: there is nothing to save.";
inline constexpr char16_t STrue[] = u"True";
inline constexpr char16_t SFalse[] = u"False";
inline constexpr char16_t SPictureText[] = u"[Picture]";
inline constexpr char16_t SBooleanValue[] = u"Boolean value";
inline constexpr char16_t SColor[] = u"Color";
inline constexpr char16_t SFontColor[] = u"Font color";
inline constexpr char16_t SCurrency[] = u"Currency";
inline constexpr char16_t SFloatingPointNumber[] = u"Floating point number";
inline constexpr char16_t SIntegerNumber[] = u"Integer number";
inline constexpr char16_t SFontSize[] = u"Font size";
inline constexpr char16_t SShortCut[] = u"Short cut";
inline constexpr char16_t SString[] = u"String";
inline constexpr char16_t SFontName[] = u"Font name";
inline constexpr char16_t SImeMode[] = u"IME mode";
inline constexpr char16_t SPalmFont[] = u"Palm font";
inline constexpr char16_t SReadingOrder[] = u"Reading order";
inline constexpr char16_t SFontStyle[] = u"Font style";
inline constexpr char16_t SPoint[] = u"Point";
inline constexpr char16_t SSize[] = u"Size";
inline constexpr char16_t SFont[] = u"Font";
// Kept apart from SColor because a dialog label carries an access key mark and a colon, which
// would show up as stray characters in a plain display name.
inline constexpr char16_t SFontDialogColor[] = u"&Color:";
inline constexpr char16_t SBinaryValue[] = u"Binary value";
inline constexpr char16_t SImage[] = u"Image";
inline constexpr char16_t SPalmStandard[] = u"Standard";
inline constexpr char16_t SPalmBold[] = u"Bold";
inline constexpr char16_t SPalmLarge[] = u"Large";
inline constexpr char16_t SPalmSymbol[] = u"Symbol";
inline constexpr char16_t SPalmSymbol11[] = u"Symbol11";
inline constexpr char16_t SPalmSymbol7[] = u"Symbol7";
inline constexpr char16_t SPalmLed[] = u"LED";
inline constexpr char16_t SPalmBold12[] = u"Bold12";

// --- rows, translations and links ---
inline constexpr char16_t SNullData[] = u"Null value of Data in %s";
// Takes a name in front. The three texts below have no placeholder and tell their cases apart by
// wording alone.
inline constexpr char16_t SParentIsNil[] = u"%s Parent is nil";
inline constexpr char16_t SParentNodeIsNil[] = u"Parent.Node is nil";
inline constexpr char16_t SEditorParentIsNil[] = u"Parent is nil";
inline constexpr char16_t SEditorNodeIsNil[] = u"Node is nil";
inline constexpr char16_t SNativeNotAssigned[] = u"Native \"%s\" has not been assigned";
inline constexpr char16_t SExcludeComponent[] = u"Exclude Component \"%s\"";
// Component and property stand in one pair of quotes, in that order, with a period between them.
inline constexpr char16_t SExcludeProperty[] = u"Exclude Property \"%s.%s\"";
// The plural form has no placeholder and suits several contexts at once; SExcludeContext names the
// single one. The pair for natives works the same way.
inline constexpr char16_t SExcludeContexts[] = u"Exclude Contexts";
inline constexpr char16_t SExcludeContext[] = u"Exclude Context \"%s\"";
inline constexpr char16_t SExcludeNatives[] = u"Exclude Natives";
inline constexpr char16_t SExcludeNative[] = u"Exclude Native \"%s\"";

// --- undo ---
inline constexpr char16_t SSelectLanguageEvent[] = u"Select \"%s\"";
inline constexpr char16_t STranslateDuplicatesEvent[] = u"Translate Duplicates";
inline constexpr char16_t SAutoTranslateEvent[] = u"Auto Translate \"%0:s\" to \"%1:s\"";
inline constexpr char16_t SNodeStatusEvent[] = u"Status \"%s\"";

// --- scanning ---
inline constexpr char16_t SScan[] = u"Scan";
inline constexpr char16_t SBuild[] = u"Build";
inline constexpr char16_t SScanningCancelled[] = u"Scanning cancelled";
inline constexpr char16_t SBuildingCancelled[] = u"Building cancelled";
inline constexpr char16_t SNotInScanMode[] = u"Document is not in a scan mode";
// Says outright that the counts cover the whole project, because a user would otherwise read them
// as the result of the run: a scan that finds nothing new can still be followed by "New items: 40"
// from earlier ones.
inline constexpr char16_t SStatusSummaryHeading[] = u"Rows by status in the whole project (not only what this run found):";
inline constexpr char16_t SNewItems[] = u"New items: %d";
inline constexpr char16_t SUnusedItems[] = u"Unused items: %d";
inline constexpr char16_t SChangedItems[] = u"Changed items: %d";
inline constexpr char16_t SAskRescan[] =
    u"The project needs to be rescanned to take the changes into use.\r\nDo you want to rescan the project?";
inline constexpr char16_t SDoScanNotImplemented[] = u"TScanner.DoScan not implemented";
inline constexpr char16_t SAbstractError[] = u"Abstract error";

// --- options ---
inline constexpr char16_t SMapPropertyExists[] = u"Property '%s' allready exists";
inline constexpr char16_t SMapKeywordExists[] = u"Keyword %s allready exists";
inline constexpr char16_t SMapComponentExists[] = u"Component %s allready exists";
inline constexpr char16_t SFileHasNoProperties[] = u"The file does not contain properties";
inline constexpr char16_t SFileHasNoKeywords[] = u"The file does not contain keywords";
inline constexpr char16_t SFileHasNoComponents[] = u"The file does not contain components";
inline constexpr char16_t SComponentsMenu[] = u"Components...";
inline constexpr char16_t SSymbianVersionName[] = u"Version %s";
inline constexpr char16_t SUnknownOptionsSection[] = u"Options have no section \"%s\"";
// Debug-log lines of the start-up read of the options file.
inline constexpr char16_t SOptionsFileRead[] = u"Options read from %s";
inline constexpr char16_t SDesktopNotRead[] = u"%s is no desktop file of a project";
inline constexpr char16_t SOptionsFileMissing[] = u"No options file (%s); default options are used";
inline constexpr char16_t SOptionsFileNotXml[] = u"Options file %s is empty or not XML; default options are used";
inline constexpr char16_t SOptionsFileWrongRoot[] = u"Options file %s has no \"options\" root; default options are used";
inline constexpr char16_t SOptionsFileFailed[] = u"Options file %0:s could not be read (%1:s); default options are used";
// The fallback is limited to one section, unlike the messages above, where the defaults replace
// the whole file. The reason stands last, at index 2.
inline constexpr char16_t SOptionsSectionFailed[] =
    u"Section \"%0:s\" of options file %1:s could not be read (%2:s); its defaults are used";
// The reason goes in brackets, which is why the short reason texts below are lower case and have
// no period: "could not be read (larger than 4096 bytes)".
inline constexpr char16_t SSettingsFileFailed[] =
    u"Settings file %0:s could not be read (%1:s); no settings are taken from it";
inline constexpr char16_t SSettingsFileNotRegular[] = u"not a regular file";
inline constexpr char16_t SSettingsFileTooLarge[] = u"larger than %d bytes";
inline constexpr char16_t SSettingsFileNotText[] = u"it holds binary data";
// Index 1 is a line number and index 2 the content of that line. The fault costs that entry alone;
// the message does not reject the file.
inline constexpr char16_t SSettingsFileBadLine[] = u"Settings file %0:s, line %1:d fits no entry and is skipped: %2:s";
// Closes a run of SSettingsFileBadLine messages. The number here is a count of further lines, not
// a line number as in the text above.
inline constexpr char16_t SSettingsFileMoreBadLines[] = u"Settings file %0:s: %1:d more lines fit no entry and are skipped";
// Only a suspicion, hence "may": a missing last line break is also left by editors that do not add
// one.
inline constexpr char16_t SSettingsFileCutShort[] =
    u"Settings file %s does not end with a line break: it may have been cut short";
inline constexpr char16_t SOptionsFileCutShort[] = u"%s ends inside an element: the file was cut short";
inline constexpr char16_t SOptionsFileKept[] =
    u"Options file %s is kept as it is: options are not saved over it until it is repaired";

// --- import of translations and the upgrade of older projects ---
inline constexpr char16_t SImportingData[] = u"Importing data";
inline constexpr char16_t STranslationsImported[] = u"%d translations imported";
inline constexpr char16_t SImportOverwritten[] = u"The current %0:s value \"%1:s\" of \"%2:s\" row was overwritten with \"%3:s\".";
// Beware of the order: here the row is index 1 and the current value index 2, while
// SImportOverwritten has the value at 1 and the row at 2. The argument lists of the two cannot be
// shared.
inline constexpr char16_t SImportNotOverwritten[] =
    u"The current %0:s value of \"%1:s\" row is \"%2:s\" but the import value is \"%3:s\". Turn overwrite on to import this value.";
inline constexpr char16_t SImportTargetRegistered[] = u"Import target %s has allready been registered";
inline constexpr char16_t SReadingImportData[] = u"Reading import data";
// The import is not undone at a fault: the units counted at index 2 stay in the project, so the
// user has to know the number.
inline constexpr char16_t STmxImportFailed[] =
    u"The TMX file \"%0:s\" was not imported to its end: %1:s. The %2:d translation units before the fault were imported.";
inline constexpr char16_t SCsvLanguageUnknown[] = u"Could not detect the language of the CSV file: %s";
inline constexpr char16_t SInvalidImportProject[] = u"%s is not a Quillory 5 project: DATA, LANGUAGES or ROWS is missing";
inline constexpr char16_t SNotQldStream[] = u"The stream is not a valid QLD stream";
inline constexpr char16_t SInvalidLanguageOffset[] = u"Invalid language offset";
inline constexpr char16_t SQldCutShort[] = u"The dictionary file ends before its data: %d bytes needed at offset %d";
// The "%s" is a plural noun for what is counted, placed between two numbers: "names 500000
// languages, more than its 2048 bytes can hold". A count that the file's size rules out is refused
// with this.
inline constexpr char16_t SQldForgedCount[] = u"The dictionary file names %d %s, more than its %d bytes can hold";
inline constexpr char16_t SInvalidProjectFile[] = u"Invalid project file";
inline constexpr char16_t SUnknownTarget[] = u"Unknown target %s";
inline constexpr char16_t SUnknownLocation[] = u"Unknown location %s";
inline constexpr char16_t STargetWithoutFile[] = u"Target %s names no file and is left out";
inline constexpr char16_t SReadingOldData[] = u"Reading Quillory 5.1 data";
inline constexpr char16_t SOldDataRead[] = u"Quillory 5.1 data succesfully read";
inline constexpr char16_t SUpgradeCompleted[] = u"Upgrade completed";
inline constexpr char16_t SUpgradeFailed[] = u"Could not upgrade Quillory 5.x project";
inline constexpr char16_t SUpgradeNotYetSupported[] =
    u"Could not upgrade Quillory 5.x project:\r\n%s localization is not yet supported in Quillory 6.\r\n\r\nUse Quillory 5.1 until the support is added to Quillory 6.";
// Three texts cover a target kind that cannot be upgraded, and they differ in the advice: wait for
// support, move to a new binary project, or stay with the old program. This one tells the user to
// press Help, so it suits a message box that offers that button.
inline constexpr char16_t SUpgradeMigration[] =
    u"Could not upgrade Quillory 5.x project:\r\n%s localization is not supported any more.\r\n\r\nCreate a new binary localization project by selecting the project EXE or DLL file(s)\r\nand import translations from this old project to the new project.\r\n\r\nPress Help to read the Migration Tutorial.";
inline constexpr char16_t SUpgradeNoLonger[] =
    u"Could not upgrade Quillory 5.x project:\r\n%s localization is not supported any more.\r\n\r\nKeep using Quillory 5.1.";
inline constexpr char16_t SConvertedToSource[] =
    u"Converted a component localization target, \"%s\", to a source localization target";
inline constexpr char16_t SConvertedToBinary[] =
    u"Converted a component localization target, \"%0:s\",\r\nto a binary localization target, \"%1:s\"";
inline constexpr char16_t SNoExecutable[] = u"Could not find executable file for %s";
// The "%s" takes a complete reason without a final period, since a colon follows it. The target is
// absent afterwards, unlike the missing-file texts below, where it stays in the project but empty.
inline constexpr char16_t STargetLeftOut[] =
    u"%s: the target is left out of the upgraded project, and its old translations are not carried over.";
inline constexpr char16_t SUpgradeElementMissing[] =
    u"Could not upgrade Quillory 5.x project: it has no %s element, so it names no target or row to upgrade.";
// Names both places that were tried: the path itself, and the bare file name beside the project.
// SUpgradeFileMissing gives no places and so takes just the first two of these arguments.
inline constexpr char16_t SUpgradeWindowsFileMissing[] =
    u"The file \"%0:s\" of the %1:s target is missing: it was looked for at \"%2:s\" and, by its name, beside the "
    u"project at \"%3:s\"; the target stays empty, and its old translations are not carried over.";
inline constexpr char16_t SUpgradeFileMissing[] =
    u"The file \"%0:s\" of the %1:s target is missing: the target stays empty, and its old translations are not "
    u"carried over.";
// What the upgrade of a version 5 project passes over. An old row is named by the context its
// location gives (its native when it gives none) and its line.
inline constexpr char16_t SOldLanguageWithoutId[] =
    u"A language element (\"LANGUAGE\")%s has neither a \"language\" attribute nor an \"ID\" to name its language: "
    u"the language and the translations into it are left out";
inline constexpr char16_t SOldLanguageTwice[] =
    u"The language \"%0:s\" is listed twice: the language element (\"LANGUAGE\")%1:s repeats it, and a project holds "
    u"each language once";
inline constexpr char16_t SOldTranslationWithoutLanguage[] =
    u"Row \"%0:s\"%1:s holds a translation without \"language\" to say its language: it is left out";
// As in SSecondTranslation, index 3 is the text left out and index 4 the one kept.
inline constexpr char16_t SOldSecondTranslation[] =
    u"Row \"%0:s\"%1:s holds a second translation into \"%2:s\", \"%3:s\": the first, \"%4:s\", is kept, and this "
    u"one was left out";
inline constexpr char16_t SOldUnreadableStatus[] =
    u"Row \"%0:s\"%1:s holds a translation into \"%2:s\" with the status \"%3:s\", where a version 5 project writes 1 "
    u"(ready) or 0 (not ready): it was taken as not ready";
// Index 3 is used twice, so four arguments fill five placeholders.
inline constexpr char16_t SOldElementIn[] =
    u"Row \"%0:s\"%1:s holds the element \"%2:s\" in its \"%3:s\", which no \"%3:s\" holds: it was passed over with "
    u"what it holds";
// Index 3 is an optional tail: empty for an element of the row itself, or a filled
// SOldInTranslation for one inside a translation. It follows the word "element" directly, as the
// tail brings its own space.
inline constexpr char16_t SOldSecondElement[] =
    u"Row \"%0:s\"%1:s holds a second \"%2:s\" element%3:s: the first is read, and this one was passed over";
inline constexpr char16_t SOldInTranslation[] = u" in its translation into \"%s\"";
// Index 4 takes one of the three phrases below, which is why they are bare noun phrases: "where 1
// or 0 belongs". The value taken instead is passed as text, not as a number.
inline constexpr char16_t SOldUnreadableValue[] =
    u"Row \"%0:s\"%1:s holds \"%2:s\" in its \"%3:s\", where %4:s belongs: it was taken as %5:s";
inline constexpr char16_t SOldNumber[] = u"a number";
inline constexpr char16_t SOldBoolean[] = u"1 or 0";
inline constexpr char16_t SOldMessageString[] = u"0, 1 or 2";
inline constexpr char16_t SOldRowWithoutLocation[] =
    u"Row \"%0:s\"%1:s has no \"LOCATION\" to say where its text is: it was left out with its translations";
inline constexpr char16_t SOldEmptyLocation[] =
    u"Row \"%0:s\"%1:s has a \"LOCATION\" of the type %2:s that names no place: it was left out with its "
    u"translations";
inline constexpr char16_t SUnknownOldLocation[] =
    u"Unknown location %0:s (row \"%1:s\"%2:s): it was left out with its translations";
inline constexpr char16_t SOldRowsOfType[] =
    u"Rows of the location type %0:s (%1:d, the first%2:s) were left out with their translations: the upgrade "
    u"carries no text of that type over";
// The location serves as the key of an old row, so a second row with the same one could never be
// found. Index 2 is the place of the earlier row, not of this one.
inline constexpr char16_t SOldSameLocation[] =
    u"Row \"%0:s\"%1:s has the location of the row before it%2:s, and an old row is found by its location once: "
    u"the first is kept, and this one was left out with its translations";
inline constexpr char16_t SOldRowNotFound[] =
    u"Row \"%0:s\"%1:s finds no row of the target \"%2:s\" at its location: its translations are not carried over";
// For a row that missed its location but whose native text matched elsewhere. The count tells how
// many other rows received its translations; SOldRowNotFound is for a row whose translations went
// nowhere.
inline constexpr char16_t SOldRowNotFoundByNative[] =
    u"Row \"%0:s\"%1:s finds no row of the target \"%2:s\" at its location: its translations went by its native "
    u"text only, to %3:d other rows, and not to a row of its own";
inline constexpr char16_t SOldRowTextNotFound[] =
    u"Row \"%0:s\"%1:s, whose location names only its target \"%2:s\", finds no row of its native text: its "
    u"translations are not carried over";
// With only a target in the location, the native text is all that tells rows apart. Of two old
// rows with the same text the earlier one supplies the translations, and index 3 is its place.
inline constexpr char16_t SOldRowTextTaken[] =
    u"Row \"%0:s\"%1:s, whose location names only its target \"%2:s\", has the native text of the row%3:s before it, "
    u"whose translations the rows of that text took: its own are not carried over";
// Index 0 appears twice, and the two places must not be mixed up: index 1 belongs to the element
// passed over, index 3 to the first one, which is read.
inline constexpr char16_t SOldSecondPart[] =
    u"The element \"%0:s\"%1:s is a second \"%0:s\" in the element \"%2:s\": the first%3:s is read, and this one was "
    u"passed over with what it holds";
// Index 3 is empty, or a filled SOldRowsByNative, which opens with a comma and so continues the
// sentence: "are not carried over, but 5 of them went by their native text...".
inline constexpr char16_t SOldRowsWithoutTarget[] =
    u"Rows that name \"%0:s\" in their location (%1:d, the first%2:s) find no target of that name in the upgraded "
    u"project: their translations are not carried over%3:s";
inline constexpr char16_t SOldRowsByNative[] =
    u", but %d of them went by their native text to rows of other targets";
// The name at index 0 stands without quotes, and "target%3:s" takes the place of the earlier
// target, which receives the rows of the one left out.
inline constexpr char16_t SOldTargetTwice[] =
    u"Target %0:s%1:s names the file \"%2:s\" of the target%3:s before it: it was left out, and its rows go to the "
    u"first";
// The line and the code page are passed as numbers, with "line" spelled out in the text, so the
// place text from SNearLine does not fit here. The quoted piece lets the user judge whether UTF-8
// was the right reading.
inline constexpr char16_t SOldTargetUtf8[] =
    u"The file \"%0:s\" of the %1:s target has no byte-order mark, and its bytes are UTF-8 (line %2:d holds "
    u"\"%3:s\"): it was read as UTF-8, not in code page %4:d";
// Both sizes are string arguments, so the caller must turn the numbers into text first; the limit
// is an argument too and is not fixed in the wording.
inline constexpr char16_t STextFileTooLarge[] =
    u"Cannot scan file \"%0:s\": it is %1:s bytes long, and text files of more than %2:s bytes are not scanned";
// Opens the sentence with the line, so it takes a plain number, and it names neither the file nor
// the characters that failed.
inline constexpr char16_t SSourceTextNotInCodePage[] =
    u"Line %0:d: the text holds characters that code page %1:d cannot represent.";

}  // namespace ql::res
