// Renaming of old row contexts into the contexts of the new project file, for the target kinds
// whose new scanners name some resources differently.
#pragma once

#include <array>
#include <span>
#include <unordered_map>
#include <vector>

#include "Utils/qpr2q7p/target_tables.h"
#include "core/ql_string.h"

namespace ql {

// Kind 4: TranslateVclContext; kind 5: TranslatePeContext; kinds 10 and 11:
// TranslateTextFileContext; any other kind returns Name unchanged.
WideString TranslateContext(ConverterKind Kind, WideStringView Name, WideStringView TargetName);
// Whether the converted name of Prefix followed by Rest is TranslatedHead (Kind, Prefix)
// followed by Rest as it is, Prefix being empty or ending in ".".
bool KeepsContext(ConverterKind Kind, WideStringView Prefix, WideStringView Rest);
// The converted name's head for such names, as the pieces it is joined from, in order: Prefix
// itself, or after the file's name and "." for ini and key files (views into Prefix, TargetName
// and a constant).
std::array<WideStringView, 3> TranslatedHead(ConverterKind Kind, WideStringView Prefix, WideStringView TargetName);
// The same appended to Out (a name kept as it is is copied once, not made anew).
void AppendTranslatedContext(ConverterKind Kind, WideStringView Name, WideStringView TargetName, WideString& Out);
WideString TranslateVclContext(WideStringView Name);
WideString TranslatePeContext(WideStringView Name);
// The file name of TargetName (after its last "\", ":" or "/": loaded file targets carry the
// platform's absolute path), ".", Name.
WideString TranslateTextFileContext(WideStringView Name, WideStringView TargetName);

// "Strings.<block>.<id>" loses its block number when both are integers.
WideString FixStringsContext(WideStringView Name);
// "Dialogs.<dialog>.Text" and "Dialogs.<dialog>.<id>.Text" end in "Caption"; a numeric control
// id becomes "ID<id>".
WideString FixDialogsContext(WideStringView Name);

// The first Prefix.size() characters of Text equal Prefix exactly.
bool StartsWithText(WideStringView Prefix, WideStringView Text);
// NewPrefix and the rest of Text after Prefix, when Text starts with Prefix; else false and
// Result empty.
bool ReplacePrefix(WideStringView Text, WideStringView Prefix, WideStringView NewPrefix, WideString& Result);

// Parts of a context: "." and blanks separate them, double quotes enclose a part that holds
// them (a doubled quote inside stands for one).
std::vector<WideString> SplitContext(WideStringView Name);
// The parts joined by ".", quoting a part that holds a blank or control character, a quote or a
// "."; a single empty part gives two quote characters.
WideString JoinContext(const std::vector<WideString>& Parts);

// Whether an excluded context of the document belongs to the target TargetName: it continues
// the target's name with "." and no other target with a longer name that does the same claims
// it. Relative is the context after the name and the ".". AllTargetNames may include
// TargetName itself.
bool ExcludedContextOfTarget(WideStringView Context, WideStringView TargetName,
                             std::span<const WideString> AllTargetNames, WideString& Relative);

// Every context's owner at once, as ExcludedContextOfTarget decides it: for each target name that
// owns any, the places in Contexts of its contexts, in their order. Its work grows with the
// contexts' and names' length, whatever their number.
std::unordered_map<WideString, std::vector<size_t>> ExcludedContextsByTarget(std::span<const WideString> Contexts,
                                                                             std::span<const WideString> AllTargetNames);

}  // namespace ql
