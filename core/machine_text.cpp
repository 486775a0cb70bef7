/*
 * Reduces a text to its bare wording and later puts back on a result whatever decorations the
 * source has and the result lacks. Neither function keeps state, so restoring needs the
 * undecorated text's original source passed in again.
 */
#include "core/machine_text.h"

#include "core/str_utils.h"

namespace ql {

WideString PrepareTextForMachineTranslation(WideStringView Text, bool Trim) {
  WideString S(Text);
  if (Trim) WideTrimVar(S);
  // A single hotkey marker goes; a doubled "&&" and a final "&" are text.
  size_t P = S.find(u'&');
  if (P != WideString::npos && P + 1 < S.size() && S[P + 1] != u'&') S.erase(P, 1);
  // The colon goes before the dots, so "Open...:" loses both and becomes "Open".
  P = S.find(u':');
  if (P != WideString::npos && P + 1 == S.size()) S.erase(P, 1);
  P = S.find(u"...");
  if (P != WideString::npos && P + 3 == S.size()) S.erase(P, 3);
  P = S.find(u"..");
  if (P != WideString::npos && P + 2 == S.size()) S.erase(P, 2);
  // Removing a mark can expose a space: "Name :" is "Name " by now.
  if (Trim) WideTrimVar(S);
  return S;
}

WideString RestoreMachineTranslatedText(WideStringView Source, WideStringView Translation) {
  if (Translation.empty()) return {};
  WideString R(Translation);
  auto Has = [](WideStringView Text, WideStringView Part) { return Text.find(Part) != WideStringView::npos; };
  if (Has(Source, u"&") && !Has(R, u"&")) {
    // "Datei (F)" takes the marker inside the brackets.
    const size_t P = R.find(u'(');
    // In "Datei (F)" the bracket is at 6 and its partner at 8, so inserting at 7 gives "Datei
    // (&F)".
    if (P != WideString::npos && P + 2 < R.size() && R[P + 2] == u')') R.insert(P + 1, 1, u'&');
    else R.insert(0, 1, u'&');
  }
  if (Has(Source, u":") && !Has(R, u":")) R += u':';
  // Three dots are tested first because a source with "..." also contains "..".
  if (Has(Source, u"...") && !Has(R, u"...")) R += u"...";
  else if (Has(Source, u"..") && !Has(R, u"..")) R += u"..";
  if (!Source.empty() && IsWideSpace(Source.front()) && !IsWideSpace(R.front())) R.insert(0, LeadingWideSpaces(Source));
  if (!Source.empty() && IsWideSpace(Source.back()) && !IsWideSpace(R.back())) R += TrailingWideSpaces(Source);
  return R;
}

}  // namespace ql
