// User-visible texts of the project converter and its XML document tree. Placeholders follow
// Format ("%s", "%d"). Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- XML document tree ---
inline constexpr char16_t SIllegalNodeName[] = u"Illegal character in node name \"%s\"";
inline constexpr char16_t SSignificantDigits[] = u"Significant digits out of range";
// ENativeXmlError carries this text and the next one out of TXmlNode's BinaryLength and
// ReadBinary, which take the stored value as hexadecimal or Base64 according to the document's
// BinaryCoding.
inline constexpr char16_t SStreamLength[] = u"Error while calculating streamlength";
inline constexpr char16_t SMissingBinaryData[] = u"Missing data in binary stream";

// --- XML reading and writing ---
inline constexpr char16_t SRootNotDefined[] = u"XML root element not defined.";
inline constexpr char16_t SIllegalElementType[] = u"Illegal element type";
inline constexpr char16_t SXmlHeaderError[] = u"Xml header error (empty stream?)";
inline constexpr char16_t SNoRootElement[] = u"No root element found in xml";
inline constexpr char16_t SMoreThanOneRoot[] = u"More than one root element found in xml";
// The texts from here to SCDataInRoot concern the order of nodes beside the root element: at most
// one declaration and that one first, at most one doctype and that one before the root element,
// and no CDATA outside it.
inline constexpr char16_t SMoreThanOneDeclaration[] = u"More than one xml declaration found in xml";
inline constexpr char16_t SDeclarationNotFirst[] = u"Xml declaration must be first element";
inline constexpr char16_t SMoreThanOneDoctype[] = u"More than one doctype declaration found in root";
inline constexpr char16_t SDoctypeAfterRoot[] = u"Doctype declaration found after root element";
inline constexpr char16_t SCDataInRoot[] = u"No CDATA allowed in root";
inline constexpr char16_t SMissingElementName[] = u"Missing element name";
inline constexpr char16_t SMissingCloseTag[] = u"Missing close tag in element %s";
inline constexpr char16_t SMissingDataAfterLt[] = u"Missing data after \"<\" in element %s";
inline constexpr char16_t SMissingGtInCloseTag[] = u"Missing \">\" in close tag of element %s";
inline constexpr char16_t SIncorrectCloseTag[] = u"Incorrect close tag in element %s";
// The arguments go in the order of the placeholders, the number first and the element name second.
// With TNativeXml::MaxReadDepth as the number it reads "Elements nested deeper than 1000 levels in
// element row".
inline constexpr char16_t SNestingTooDeep[] = u"Elements nested deeper than %d levels in element %s";
inline constexpr char16_t SUnsupportedStreamEncoding[] = u"The encoding of the xml stream (code page %d) is not supported";

// --- project conversion ---
inline constexpr char16_t SReadingProject[] = u"Reading project:";
// The trailing space keeps apart what is appended on the same line; the count texts below bring no
// leading space of their own.
inline constexpr char16_t SFound[] = u"Found: ";
// The noun is fixed, so a count of 1 reads "1 targets."; the same holds for the language, warning
// and error counts.
inline constexpr char16_t STargetsFound[] = u"%d targets.";
inline constexpr char16_t SLanguagesFound[] = u"%d languages.";
inline constexpr char16_t SWarningCaption[] = u"Warning: ";
inline constexpr char16_t SOpenWarnings[] = u"%d warnings on opening QPR. Open the project in Quillory 6 to verify.";
inline constexpr char16_t SOpenErrors[] = u"%d errors on opening QPR. Open the project in Quillory 6 to verify.";
// SConsoleUsage quotes this line word for word under exit status 0, so a change here has to be
// made there too.
inline constexpr char16_t SCantConvertTarget[] = u"Error: Can't convert target.";
inline constexpr char16_t SProjectIsFolder[] = u"%s is a folder, not a project file";
// Two plain placeholders, filled in order: the file name, then the reason it could not be opened.
inline constexpr char16_t SProjectCannotOpen[] = u"Cannot open project file %s: %s";
inline constexpr char16_t SProjectEmpty[] = u"%s is empty: it holds no project";
inline constexpr char16_t SProjectNotXml[] = u"%s is not an XML file: it holds binary data";
inline constexpr char16_t SProjectNotXmlStart[] =
    u"%0:s is not an XML file: it begins with \"%1:s\", where an XML file begins with \"<\"";
inline constexpr char16_t SProjectUtf16WithoutMark[] =
    u"%0:s is written in UTF-16 (%1:s) without a byte-order mark: save it as UTF-8, or as UTF-16 with a byte-order "
    u"mark, as Quillory 6 writes its projects";
inline constexpr char16_t SProjectUtf32[] =
    u"%0:s is written in UTF-32 (%1:s), in which no project is written: save it as UTF-8 or UTF-16";
// This and SBigEndian are worded to fill "%1:s" in the two texts above, as in "is written in
// UTF-16 (little endian) without a byte-order mark".
inline constexpr char16_t SLittleEndian[] = u"little endian";
inline constexpr char16_t SBigEndian[] = u"big endian";
// "%2:s" is the subject of "written as they are", so it takes a plural phrase such as
// SControlCharacterKind, SNonCharacters or SControlAndNonCharacters. Tools refuse "&null;" as
// well, because XML 1.0 predefines no entity of that name.
inline constexpr char16_t SControlCharacters[] =
    u"row \"%0:s\" of target \"%1:s\": %2:s written as they are (NUL as \"&null;\"); XML 1.0 tools will refuse the "
    u"file";
// "%0:s" is the language left out and "%1:s" the one it coincides with: ids such as "de-DE" and
// "de-de" are two languages in the old project but one in the new.
inline constexpr char16_t SLanguageOfOneKey[] =
    u"The language \"%0:s\" is the language \"%1:s\" to the new project, which tells language ids apart without "
    u"regard to case: it was left out with its translations";
// An excluded text has no target to name, so the kind of character is argument 1 here, not
// argument 2 as in SControlCharacters and SControlCharactersContext.
inline constexpr char16_t SControlCharactersExclude[] =
    u"excluded text \"%0:s\": %1:s written as they are (NUL as \"&null;\"); XML 1.0 tools will refuse the file";
// What XML 1.0 cannot hold, by kind: control characters, the two noncharacters, or both.
inline constexpr char16_t SControlCharacterKind[] = u"control characters";
inline constexpr char16_t SNonCharacters[] = u"the noncharacters U+FFFE and U+FFFF";
inline constexpr char16_t SControlAndNonCharacters[] = u"control characters and the noncharacters U+FFFE and U+FFFF";
// A surrogate without its partner (U+D800 to U+DFFF): UTF-8 has no bytes for it.
inline constexpr char16_t SLoneSurrogate[] =
    u"%0:s: a lone surrogate (U+%1:s), which UTF-8 cannot hold, written as U+FFFD";
// A place without a verb, worded to stand before the colon of SLoneSurrogate; SExcludedText and
// SExcludedContextOfTarget have the same form for texts that lie elsewhere.
inline constexpr char16_t SRowOfTarget[] = u"row \"%0:s\" of target \"%1:s\"";
// Two old rows that become one row of the new project (names differing only in case).
inline constexpr char16_t SRowLeftOutOfNewProject[] =
    u"row \"%0:s\"%1:s of target \"%2:s\" becomes the row \"%3:s\" of the new project, as row \"%4:s\"%5:s "
    u"before it does, and the new project holds one row of a name (names are compared without regard to case): it "
    u"was left out with its native and translations, and \"%4:s\" kept whole";
// Begins with a space because SRowLeftOutOfNewProject sets "%1:s" and "%5:s" directly after a
// closing quote. An empty string in their place leaves no gap, while this text gives: row "A" (the
// row "B" of the node "C") of target "D".
inline constexpr char16_t SRowOfNode[] = u" (the row \"%0:s\" of the node \"%1:s\")";
// A translation stored empty (a text meant to be empty, or a comment alone).
inline constexpr char16_t SEmptyTranslationLeftOut[] =
    u"row \"%0:s\" of target \"%1:s\": its translation into \"%2:s\" is empty (status %3:d, %4:s%5:s), and the new "
    u"project holds no empty translation: it was left out";
// An optional tail for "%5:s" of SEmptyTranslationLeftOut, which follows "%4:s" without a space;
// the comma and space at its start therefore belong to it, and an empty string leaves the sentence
// whole.
inline constexpr char16_t SWithComment[] = u", with the comment \"%s\"";
inline constexpr char16_t SExcludedText[] = u"excluded text \"%s\"";
inline constexpr char16_t SExcludedContextOfTarget[] = u"excluded context \"%0:s\" of target \"%1:s\"";
inline constexpr char16_t SControlCharactersContext[] =
    u"excluded context \"%0:s\" of target \"%1:s\": %2:s written as they are (NUL as \"&null;\"); XML 1.0 tools will "
    u"refuse the file";
// Argument 0 is a number and argument 1 a text, so the two cannot trade places: "%0:d" needs an
// integer. SUnnamedKind below is worded to stand where a kind has no name.
inline constexpr char16_t SNoTargetConverted[] =
    u"The new format has no kind for any target of the project (%0:d: %1:s): the new project holds none of its texts";
inline constexpr char16_t SUnnamedKind[] = u"a kind this program does not name";
inline constexpr char16_t SWritingProject[] = u"Writing project:";
inline constexpr char16_t SCustomTextKind[] = u"CustomText";

// --- converter window ---
inline constexpr char16_t SMainCaption[] = u"Convert QPR (Quillory 6 project) to Q7P (Quillory 2010 project)";
// The "&" is not shown as such: in a Qt button text it makes the next letter the shortcut key,
// here Alt+C. A translation needs its own "&", and a literal one is written "&&".
inline constexpr char16_t SConvertButton[] = u"&Convert...";
inline constexpr char16_t SConvertHint[] = u"Open the file and convert it!";
inline constexpr char16_t SHelpButton[] = u"Help...";
inline constexpr char16_t SHelpHint[] = u"Opens the converter's page on the Quillory help site";
inline constexpr char16_t SHelpUrl[] = u"https://help.quillory.com/qpr2q7p";
inline constexpr char16_t SLogPage[] = u"Log";
inline constexpr char16_t SColumnNumber[] = u"#";
inline constexpr char16_t SColumnOldTarget[] = u"Quillory 6 Target";
inline constexpr char16_t SColumnNewTarget[] = u"Quillory 7 Target";
inline constexpr char16_t SColumnRows[] = u"Rows";
// Description and pattern are parted by "|". QFileDialog expects the form "Quillory Project
// (*.qpr)" instead, so the text has to be taken apart before it can serve as a Qt name filter.
inline constexpr char16_t SOpenFilter[] = u"Quillory Project|*.qpr";
inline constexpr char16_t SOpenTitle[] = u"Select File to Convert";
inline constexpr char16_t SOverwriteQuestion[] = u"Converted project file \"%s\" already exists.\r\nOverwrite?";
// This question and the next promise different outcomes for a link, and they have to agree with
// what TNativeXml::SaveToFile then does. It writes through a link that leads to a regular file,
// subject to ThroughLinkOnlyTo, and otherwise replaces the link itself. Showing the wrong one
// would have the user agree to overwrite a file other than the one named.
inline constexpr char16_t SOverwriteLinkQuestion[] =
    u"Converted project file \"%0:s\" already exists. It is a link to \"%1:s\": the new project would be written "
    u"there.\r\nOverwrite?";
inline constexpr char16_t SOverwriteLinkReplacedQuestion[] =
    u"Converted project file \"%0:s\" already exists. It is a link to \"%1:s\": the link itself would be replaced "
    u"by the new project, and nothing written there.\r\nOverwrite?";
inline constexpr char16_t STotalTime[] = u"Total processing time: %dms";
// The exit statuses are a contract with scripts, so this text and the statuses returned have to
// change together. With several projects the most serious outcome is not the highest number: the
// order is 1, 2, 4, 3, 0, so outcomes 3 and 4 give 4, but 1 and 4 give 1. The statuses for signals
// are 128 plus the signal's number: SIGHUP 1 gives 129, SIGINT 2 gives 130, SIGQUIT 3 gives 131
// and SIGTERM 15 gives 143.
inline constexpr char16_t SConsoleUsage[] =
    u"Usage: qpr2q7p [OPTION] PROJECT.qpr...\n"
    u"Converts each old project file into a new one beside it: PROJECT.qpr becomes PROJECT.qpr.q7p.\n"
    u"With a display the window opens and converts the first project; without one, or with\n"
    u"QT_QPA_PLATFORM=offscreen (\"QT_QPA_PLATFORM=offscreen qpr2q7p *.qpr\"), every project is converted\n"
    u"in turn on the console.\n"
    u"\n"
    u"Options:\n"
    u"  -h, --help   show this text and exit\n"
    u"  --version    show the version and exit\n"
    u"  --           every later argument is a project file, also when it begins with \"-\"\n"
    u"\n"
    u"Exit statuses:\n"
    u"  0    every project was converted (targets of kinds the new format lacks are left out, each named\n"
    u"       in an \"Error: Can't convert target.\" line)\n"
    u"  1    a conversion failed (its message is on the standard error)\n"
    u"  2    no project named, an unknown option, or a name that leads to no file to read (none there,\n"
    u"       a folder, a device or a pipe, an empty file, a file you may not read, a loop of links, a\n"
    u"       name too long for the system, a name the system gives an open file such as /dev/stdin)\n"
    u"  3    the new project file exists and was not overwritten\n"
    u"  4    the new project file was written, but old translations were left behind (a version 5\n"
    u"       project's target files, or a Delphi binary's \".drc\", missing), or no target is of a kind\n"
    u"       the new format has: the error lines name them\n"
    u"  129, 130, 131, 143  stopped by SIGHUP (its terminal closed), Ctrl-C, SIGQUIT (Ctrl-\\) or SIGTERM:\n"
    u"       the project being converted was not written (said on the standard error), and no\n"
    u"       temporary file is left behind\n"
    u"With several projects the status tells the most serious outcome: 1 when any conversion failed,\n"
    u"else 2 when any name led to no project, else 4 when any was written with losses, else 3 when\n"
    u"any new project file existed and was kept, else 0; each project's own outcome is in its lines.";
inline constexpr char16_t SConsoleNoFile[] = u"No such project file: %s";
// Has its own wording because SConsoleNoFile would end after its colon and show nothing for an
// empty name.
inline constexpr char16_t SConsoleEmptyName[] = u"An empty name was given where a project file was expected";
inline constexpr char16_t SStandardOutputClosed[] =
    u"The standard output was closed: its log lines are left out, the conversions go on";
inline constexpr char16_t SStandardOutputFailed[] =
    u"The standard output cannot be written (%s): its log lines are left out, the conversions go on";
// "%0:s" is the earlier name of the same file, not the name being skipped; the text itself does
// not tell the latter.
inline constexpr char16_t SSameProjectAgain[] =
    u"Not converted again: the same file as \"%0:s\", named before (its new project is \"%1:s\")";
inline constexpr char16_t SNewNameIsTheProject[] =
    u"\"%0:s\" and the project \"%1:s\" are one file (a link leads from one to the other): the project is not "
    u"overwritten with its own conversion; remove the link to convert it";
// SIGKILL cannot be caught, so a process stopped by it has no chance to remove its own temporary
// file. The signals listed in SConsoleUsage can be caught, and for them the usage promises that
// nothing is left behind.
inline constexpr char16_t SStaleTemporaryRemoved[] =
    u"Removed \"%s\", a temporary file that a conversion stopped before its end (kill -9, a crash) left behind";
// A fragment with a trailing space: what stopped the run is appended to it.
inline constexpr char16_t SStoppedBy[] = u"stopped by ";
inline constexpr char16_t SWasNotWritten[] = u"%s was not written";
// The second placeholder takes a kind with its article, such as SNamedPipe, SDevice, SSocket or
// SSpecialFile: "x is not a regular file (a named pipe): a project is a file".
inline constexpr char16_t SProjectNotRegular[] = u"%s is not a regular file (%s): a project is a file";
inline constexpr char16_t SProjectInSystemFolder[] =
    u"%0:s is a name the system gives an open file (the standard input, say) in \"%1:s\", where no new project can "
    u"go: name the project file itself";
// Linux reports a true loop and a chain of more than 40 links with the same error, ELOOP, so the
// text has to allow for both.
inline constexpr char16_t SProjectLinkLoop[] =
    u"%s cannot be reached: its symbolic links lead round in a loop (or through more than 40 of them)";
// The limits count bytes, not characters: in UTF-8 a name of 128 letters "ä" takes 256 bytes and
// is already too long. The path limit is 4095 because Linux's 4096 includes the terminating NUL.
inline constexpr char16_t SProjectNameTooLong[] =
    u"%s cannot be reached: its name is too long for the system (up to 255 bytes a name, 4095 for the whole path "
    u"with its folders): rename it or move it to a folder with a shorter path";
inline constexpr char16_t SNotEnoughMemory[] =
    u"Not enough memory to convert %s: its new project was not written (close other programs, or raise the limit "
    u"that \"ulimit -v\" shows, and convert again)";
inline constexpr char16_t SNotEnoughMemoryToStart[] = u"Not enough memory to start the converter";
inline constexpr char16_t SNamedPipe[] = u"a named pipe";
inline constexpr char16_t SDevice[] = u"a device";
inline constexpr char16_t SSocket[] = u"a socket";
inline constexpr char16_t SSpecialFile[] = u"a special file";
// Unlike SNotOverwritten, which only states the fact, this one tells how to go on, for a run in
// which no question could be asked.
inline constexpr char16_t SOverwriteHowTo[] =
    u"\"%s\" was not overwritten: remove it to convert again, or run qpr2q7p in a terminal to be asked.";
inline constexpr char16_t SConsoleUnknownOption[] = u"Unknown option: %s (try --help)";
inline constexpr char16_t SConsoleVersion[] = u"qpr2q7p %s";
inline constexpr char16_t SConsoleNoDisplay[] = u"The window cannot open (%s): converting on the console.";
// Ends in a colon because the names of the projects passed over are to follow it.
inline constexpr char16_t SWindowOneProject[] =
    u"The window converts the first project only (\"QT_QPA_PLATFORM=offscreen qpr2q7p PROJECT.qpr...\" converts "
    u"every project named, on the console); not converted:";
inline constexpr char16_t SNotConverted[] = u"Not converted:";
inline constexpr char16_t SNotOverwritten[] = u"\"%s\" exists and was not overwritten.";
inline constexpr char16_t SDebugLogOff[] = u"The debug log is off for this run (%s).";
// Has no trailing space, unlike SWarningCaption, so text joined to it on the same line has to
// bring its own.
inline constexpr char16_t SErrorCaption[] = u"Error:";
// Ends in a colon so that the address, SHelpUrl, can follow and the user can open it by hand.
inline constexpr char16_t SHelpAddress[] = u"No web browser could be started; the help is at:";

}  // namespace ql::res
