// User-visible texts of the VCL, ReportBuilder, Visual Basic and MobileVB targets, beside those
// of the Windows binaries they share.
#pragma once

#include "targets/windows/win_strings.h"

namespace ql::res {

// The numbers in the placeholders pick the arguments: 0 is the map file and 1 the binary. A
// reworded sentence may swap them without a change to the caller.
inline constexpr char16_t SUpgradeDrcMissing[] =
    u"The resource-string map \"%0:s\" of the Delphi binary \"%1:s\" is missing: its resource strings are named "
    u"by number instead of by unit and name, and their old translations are carried over by their texts only, as "
    u"auto-translated.";
inline constexpr char16_t SVisualBasicProjectFiles[] = u"Visual Basic project files";
inline constexpr char16_t SEmbeddedVisualBasicProjectFiles[] = u"Embedded Visual Basic project files";
inline constexpr char16_t SVisualBasicFormFiles[] = u"Visual Basic form files";
inline constexpr char16_t SVisualBasicCtlFiles[] = u"Visual Basic CTL files";
inline constexpr char16_t SVisualBasicPagFiles[] = u"Visual Basic PAG files";
inline constexpr char16_t SReportBuilderFiles[] = u"ReportBuilder files";
inline constexpr char16_t SForms[] = u"Forms";
// The one argument, the file name, is put between literal quotation marks, so the caller passes it
// unquoted.
inline constexpr char16_t SNotReportBuilderFile[] = u"\"%s\" is not a ReportBuilder file";
inline constexpr char16_t SLinkingForm[] = u"Linking %s...";
inline constexpr char16_t SSelectParent[] = u"Select Parent";
inline constexpr char16_t SSelectPrevious[] = u"Select Previous";
inline constexpr char16_t SSelectChild[] = u"Select Child...";
inline constexpr char16_t SSelectNode[] = u"Select Node...";
inline constexpr char16_t SSelectChildTitle[] = u"Select Child";
inline constexpr char16_t SSelectNodeTitle[] = u"Select Node";
inline constexpr char16_t SComponentsName[] = u"Name";
inline constexpr char16_t SComponentsType[] = u"Type";
inline constexpr char16_t SComponentsClass[] = u"Shown as";
inline constexpr char16_t SComponentsAncestors[] = u"Ancestors";
// By the Windows caption convention the ampersand makes the next letter, M, the access key and is
// not itself displayed.
inline constexpr char16_t SComponentsMap[] = u"&Map...";
inline constexpr char16_t SCannotListFolder[] = u"Cannot list the folder \"%s\"";
// Needs an integer argument, unlike the neighbouring texts that take a string.
inline constexpr char16_t SUnknownValue[] = u"Unknown value %d";
inline constexpr char16_t SFormStreamTooDeep[] = u"Form stream is nested too deeply";
// Argument 0 is text, but argument 1 is formatted as a number, so the caller passes the type as an
// integer code and not as its name.
inline constexpr char16_t SLineNotText[] = u"%0:s holds a value of type %1:d where a line of text belongs";
// Takes three strings in this order: the form, the word before "dictionary component", and the
// component's name.
inline constexpr char16_t SOldDictionaryComponent[] =
    u"Form %0:s contains an old Quillory %1:s dictionary component \"%2:s\". You should use VkResDllDictionary "
    u"instead. See the documentation of the localization components for how to move to it.";
// The third argument is the generated name, so it must exist before this text is formatted.
inline constexpr char16_t SUnnamedComponent[] =
    u"Form %0:s contains an unnamed %1:s component. Temporary name \"%2:s\" generated.";
// Argument 1 is the number of the code page, such as 1252, not its name.
inline constexpr char16_t SFormTextNotInCodePage[] =
    u"%0:s: the text holds characters that code page %1:d cannot represent.";
// Argument 0 is the program and argument 1 the reason it did not start.
inline constexpr char16_t SCannotStartProgram[] = u"Could not start \"%0:s\": %1:s";
// The single %s is the program that was to run; "wine" is literal text.
inline constexpr char16_t SWineMissing[] =
    u"Could not start \"%s\": Windows programs run through Wine, which is not installed (no \"wine\" on the search path)";
inline constexpr char16_t SResourceDllPath[] =
    u"Ensure that resourcedll's are built in \"%s\" as defined in TVkResDllDictionary.";

}  // namespace ql::res
