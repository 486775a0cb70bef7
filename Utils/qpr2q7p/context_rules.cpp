/*
 * Rewrites dotted resource names by target kind in two stages: fixes that split a name, change
 * single parts and join it again, then a table that renames the leading prefix. Text file targets
 * skip both and get the target's file name in front. Names that neither stage could change are
 * recognised early and copied as they are, and callers holding a name in two pieces can ask the
 * same question without joining it. The last functions match contexts to the target names they
 * begin with, one target at a time or all at once. Nothing is kept between calls.
 */
#include "Utils/qpr2q7p/context_rules.h"

#include <unordered_set>

#include "CommonLib/QlCore/number_text.h"
#include "core/text_primitives.h"

namespace ql {

namespace {

constexpr WideChar kDelimiter = u'.';
constexpr WideChar kQuote = u'"';

struct TPrefixRule {
  const char16_t* From;
  const char16_t* To;
};

// No prefix in either table begins another, so the order of the rows does not matter; a longer
// prefix that begins with an existing one would have to stand before it.
const TPrefixRule kVclRules[] = {
    {u"Strings.", u"String."},
    {u"Manifests.", u"Manifest."},
    {u"Versions.1.", u"Version."},
    {u"Dialogs.", u"Dialog."},
};

const TPrefixRule kPeRules[] = {
    {u"Dialogs.", u"Dialog."},
    {u"Manifests.", u"Manifest."},
    {u"Menus.", u"Menu."},
    {u"Strings.", u"String."},
    {u"Versions.1.", u"Version."},
};

// At most one rule applies, so a replaced prefix is not looked up again.
WideString ApplyFirstRule(std::span<const TPrefixRule> Rules, const WideString& Name) {
  WideString Result;
  for (const TPrefixRule& Rule : Rules)
    if (ReplacePrefix(Name, Rule.From, Rule.To, Result)) return Result;
  return Name;
}

bool IsInteger(const WideString& Text) {
  int32_t Value;
  return TryReadInteger(Text, Value);
}

}  // namespace

bool StartsWithText(WideStringView Prefix, WideStringView Text) { return Text.substr(0, Prefix.size()) == Prefix; }

bool ReplacePrefix(WideStringView Text, WideStringView Prefix, WideStringView NewPrefix, WideString& Result) {
  // Cleared before Text is read, so Text and NewPrefix must not be views into Result.
  Result.clear();
  if (Text.size() < Prefix.size() || !StartsWithText(Prefix, Text)) return false;
  Result = NewPrefix;
  Result.append(Text.substr(Prefix.size()));
  return true;
}

// Each pass takes one part and the separator after it: a."b.c" gives the parts a and b.c. A blank
// alone also separates, so "a b" gives two parts. A quote opens a quoted part only at the part's
// beginning; an unclosed one runs to the end of the name.
std::vector<WideString> SplitContext(WideStringView Name) {
  std::vector<WideString> Parts;
  size_t P = 0;
  const size_t N = Name.size();
  while (P < N && Name[P] <= u' ') ++P;
  while (P < N) {
    WideString Part;
    if (Name[P] == kQuote) {
      ++P;
      while (P < N) {
        if (Name[P] == kQuote) {
          if (P + 1 < N && Name[P + 1] == kQuote) {
            Part.push_back(kQuote);
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        Part.push_back(Name[P++]);
      }
    } else {
      while (P < N && Name[P] > u' ' && Name[P] != kDelimiter) Part.push_back(Name[P++]);
    }
    Parts.push_back(std::move(Part));
    while (P < N && Name[P] <= u' ') ++P;
    if (P < N && Name[P] == kDelimiter) {
      // A delimiter in the last place ends the loop, so the empty part after it is added here:
      // "a." gives "a" and an empty part, which JoinContext turns back into "a.".
      if (P + 1 == N) Parts.emplace_back();
      ++P;
      while (P < N && Name[P] >= 1 && Name[P] <= u' ') ++P;
    }
  }
  return Parts;
}

WideString JoinContext(const std::vector<WideString>& Parts) {
  // Without this case a single empty part would join to an empty text, the same as no parts at
  // all.
  if (Parts.size() == 1 && Parts[0].empty()) return WideString(2, kQuote);
  WideString Result;
  for (const WideString& Part : Parts) {
    bool NeedsQuotes = false;
    for (WideChar C : Part) NeedsQuotes = NeedsQuotes || C <= u' ' || C == kQuote || C == kDelimiter;
    if (NeedsQuotes) {
      Result.push_back(kQuote);
      for (WideChar C : Part) {
        if (C == kQuote) Result.push_back(kQuote);
        Result.push_back(C);
      }
      Result.push_back(kQuote);
    } else {
      Result += Part;
    }
    Result.push_back(kDelimiter);
  }
  // Drops the delimiter written after the last part; with no parts there is none to drop.
  if (!Result.empty()) Result.pop_back();
  return Result;
}

// No blanks, controls or quotes: SplitContext cuts only at the delimiters and JoinContext gives
// the name back as it was.
static bool IsPlainContext(WideStringView Name) {
  // A unit is a blank or control when it does not exceed the space.
  const WideChar* const End = Name.data() + Name.size();
  return FindAtMostOr(Name.data(), End, u' ', kQuote) == End;
}

WideString FixStringsContext(WideStringView Name) {
  // A name with quotes or blanks must still be split, since its first part may read Strings only
  // once unquoted.
  if (IsPlainContext(Name) && !StartsWithText(u"Strings.", Name)) return WideString(Name);
  std::vector<WideString> Parts = SplitContext(Name);
  if (Parts.size() != 3) return WideString(Name);
  // Strings.4.60 becomes Strings.60. Other names of three parts are rejoined too, so blanks
  // between their parts turn into delimiters.
  if (Parts[0] == u"Strings" && IsInteger(Parts[1]) && IsInteger(Parts[2])) Parts.erase(Parts.begin() + 1);
  return JoinContext(Parts);
}

WideString FixDialogsContext(WideStringView Name) {
  if (IsPlainContext(Name) && !StartsWithText(u"Dialogs", Name)) return WideString(Name);
  std::vector<WideString> Parts = SplitContext(Name);
  if (Parts.empty() || Parts[0] != u"Dialogs") return WideString(Name);
  if (Parts.size() == 3 && Parts[2] == u"Text") Parts[2] = u"Caption";
  // Dialogs.7.100.Text becomes Dialogs.7.ID100.Caption. With three parts a number in the last
  // place stays as it is.
  if (Parts.size() == 4) {
    if (Parts[3] == u"Text") Parts[3] = u"Caption";
    if (IsInteger(Parts[2])) Parts[2] = u"ID" + Parts[2];
  }
  return JoinContext(Parts);
}

WideString TranslateVclContext(WideStringView Name) { return ApplyFirstRule(kVclRules, FixStringsContext(Name)); }

WideString TranslatePeContext(WideStringView Name) {
  // The fixes look for the old first parts "Dialogs" and "Strings", so the prefix table has to
  // come last: after it they would no longer match.
  return ApplyFirstRule(kPeRules, FixStringsContext(FixDialogsContext(Name)));
}

// The file's name of a text target's name, after its folders.
static WideStringView TextFileNameOf(WideStringView TargetName) {
  // Unit by unit from the end: find_last_of tries each unit against the whole set.
  size_t Start = TargetName.size();
  // Without a separator Start reaches 0 and the whole name is taken; a name ending in one gives an
  // empty file name.
  while (Start > 0 && TargetName[Start - 1] != u'\\' && TargetName[Start - 1] != u':' && TargetName[Start - 1] != u'/')
    --Start;
  return TargetName.substr(Start);
}

WideString TranslateTextFileContext(WideStringView Name, WideStringView TargetName) {
  const WideStringView File = TextFileNameOf(TargetName);
  WideString Result;
  Result.reserve(File.size() + 1 + Name.size());
  Result.append(File);
  Result.push_back(u'.');
  Result.append(Name);
  return Result;
}

// A plain name that begins with none of the renamed prefixes ("Dialogs", "Manifests.",
// "Menus.", "Strings.", "Versions.1.") leaves both renamings as it is.
static bool KeepsResourceName(WideStringView Name) {
  if (Name.empty()) return false;
  switch (Name[0]) {
    // These are the first letters of the prefixes in both tables. A name such as "Main" merely
    // takes the long way and comes back unchanged, but a new rule with another first letter needs
    // that letter here and in KeepsContext.
    case u'D': case u'M': case u'S': case u'V': return false;
    default: return IsPlainContext(Name);
  }
}

void AppendTranslatedContext(ConverterKind Kind, WideStringView Name, WideStringView TargetName, WideString& Out) {
  switch (Kind) {
    case ckVcl:
      // Leaving the switch reaches the plain append at the end; the translated cases return before
      // it, so the name is not added twice.
      if (KeepsResourceName(Name)) break;
      Out += TranslateVclContext(Name);
      return;
    case ckPe:
      if (KeepsResourceName(Name)) break;
      Out += TranslatePeContext(Name);
      return;
    case ckIniFile:
    case ckKeyFile:
      Out += TranslateTextFileContext(Name, TargetName);
      return;
    default: break;
  }
  Out.append(Name);
}

bool KeepsContext(ConverterKind Kind, WideStringView Prefix, WideStringView Rest) {
  switch (Kind) {
    case ckVcl:
    case ckPe: {
      // KeepsResourceName of the whole, taken part by part.
      const WideStringView First = Prefix.empty() ? Rest : Prefix;
      if (First.empty()) return false;
      switch (First[0]) {
        case u'D': case u'M': case u'S': case u'V': return false;
        // Plainness is judged unit by unit, so two plain pieces make a plain whole.
        default: return IsPlainContext(Prefix) && IsPlainContext(Rest);
      }
    }
    case ckIniFile:
    case ckKeyFile: return true;  // the file's name, ".", the name as it is
    default: return true;
  }
}

// Holds only for names KeepsContext accepts. The views need Prefix and TargetName to outlive them.
std::array<WideStringView, 3> TranslatedHead(ConverterKind Kind, WideStringView Prefix, WideStringView TargetName) {
  switch (Kind) {
    case ckIniFile:
    case ckKeyFile: return {TextFileNameOf(TargetName), u".", Prefix};  // as TranslateTextFileContext
    default: return {Prefix, {}, {}};
  }
}

WideString TranslateContext(ConverterKind Kind, WideStringView Name, WideStringView TargetName) {
  WideString Result;
  AppendTranslatedContext(Kind, Name, TargetName, Result);
  return Result;
}

bool ExcludedContextOfTarget(WideStringView Context, WideStringView TargetName,
                             std::span<const WideString> AllTargetNames, WideString& Relative) {
  Relative.clear();
  auto Owns = [Context](WideStringView Name) {
    // The size test keeps the index in range, and a context equal to the name is not owned.
    return Context.size() > Name.size() && StartsWithText(Name, Context) && Context[Name.size()] == kDelimiter;
  };
  if (!Owns(TargetName)) return false;
  // "app" and "app.exe": a context of app.exe also continues "app" with a ".".
  for (const WideString& Other : AllTargetNames)
    if (Other.size() > TargetName.size() && Owns(Other)) return false;
  // For app.exe.Dialog.1 the target app is refused because app.exe also owns it; for app.exe this
  // gives Dialog.1.
  Relative = Context.substr(TargetName.size() + 1);
  return true;
}

std::unordered_map<WideString, std::vector<size_t>> ExcludedContextsByTarget(std::span<const WideString> Contexts,
                                                                             std::span<const WideString> AllTargetNames) {
  std::unordered_map<WideString, std::vector<size_t>> Owned;
  if (Contexts.empty()) return Owned;
  // The set holds views into AllTargetNames, and names listed twice count once.
  std::unordered_set<WideStringView> Names(AllTargetNames.begin(), AllTargetNames.end());
  for (size_t I = 0; I < Contexts.size(); ++I) {
    const WideStringView Context = Contexts[I];
    // The longest name the context continues with a delimiter owns it: tried from the last one.
    for (size_t At = Context.rfind(kDelimiter); At != WideStringView::npos;
         At = At == 0 ? WideStringView::npos : Context.rfind(kDelimiter, At - 1)) {
      // app.exe.Dialog.1 is tried as app.exe.Dialog, then as app.exe. The first hit is the longest
      // name, so stopping there puts a context in one list only; one without an owner appears in
      // none.
      if (const auto Name = Names.find(Context.substr(0, At)); Name != Names.end()) {
        Owned[WideString(*Name)].push_back(I);
        break;
      }
    }
  }
  return Owned;
}

}  // namespace ql
