/*
 * Translates between the local memory's values and the strings and numbers of the remote service,
 * keeping no mutable state. Going out, column names pass through a fixed table, condition values
 * are paired with them by position, rights bits are swapped one by one, and ToRemoteText checks a
 * text before encoding it. Coming in, a record is a list of "FIELD_=value" strings that
 * RemoteValue searches; RemoteInt builds on it, and the record builders read their fields through
 * these two. Outgoing columns and texts without a remote form throw, whereas absent incoming
 * fields fall back to defaults.
 */
#include "tm/corbalib/remote_mapping.h"

#include <cstdio>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "tm/corbalib/remote_strings.h"
#include "tm/tm_common.h"

namespace ql {

namespace {

struct TFieldPair {
  const char* Local;
  const char* Remote;
};

// Some pairs differ by more than the trailing underscore (LANGID and LANGUAGEID_, REF and COUNT_,
// PASS2 and PASSWORD_), so a remote name cannot be derived from the local one.
constexpr TFieldPair RemoteFields[] = {
    {"CREATED", "CREATED_"},   {"CHANGED", "CHANGED_"},       {"DATA", "DATA_"},         {"NAME", "NAME_"},
    {"LANGID", "LANGUAGEID_"}, {"REF", "COUNT_"},             {"ID", "ID_"},             {"LANG", "LANGUAGE_"},
    {"COUNTRY", "COUNTRY_"},   {"SCRIPT", "SCRIPT_"},         {"VARIANT", "VARIANT_"},   {"FULLNAME", "FULLNAME_"},
    {"PASS2", "PASSWORD_"},    {"ACTIVESTAT", "ACTIVE_"},     {"POLICY", "POLICY_"},     {"AUTHORID", "AUTHORID_"},
    {"EDITORID", "EDITORID_"}, {"DESCR", "DESCRIPTION_"},     {"NODE", "NODE_"},         {"STATUS", "STATUS_"},
    {"LOCKID", "LOCKID_"},     {"HASHVALUE", "HASH_"},        {"DATA_L", "DATAL_"},      {"HOTKEY", "HOTKEY_"},
};

// Local right bit, remote right bit.
constexpr std::pair<uint8_t, int32_t> RemoteRights[] = {{2, 2}, {4, 1}, {8, 4}, {16, 16}, {128, 8}};
// Rights the service does not keep: every remote user has them.
constexpr uint8_t AlwaysGranted = 1 | 32 | 64;

[[noreturn]] void RefuseText(char32_t Code) {
  char Hex[16];
  std::snprintf(Hex, sizeof Hex, "%04X", static_cast<unsigned>(Code));
  throw TmException(Format(res::SRemoteTextNotSendable, {AsciiToWide(Hex)}));
}

}  // namespace

AnsiString MapFieldName(std::string_view Column) {
  for (const TFieldPair& P : RemoteFields)
    if (Column == P.Local) return P.Remote;
  const std::string Message = "Conversions from local to remote failed: " + std::string(Column);
  throw EAssertionFailed(Message.c_str(), "TmCorba", __LINE__);
}

// Appends to List without clearing it. "NAME;LANGID" with the values a and 2 gives "NAME_=a" and
// "LANGUAGEID_=2"; a field beyond the last value gets an empty one. An empty field uses up no
// value, so "NAME;;LANGID" gives the same result.
void MapConditions(const AnsiString& KeyFields, const std::vector<TQlVariant>& Values, std::vector<AnsiString>& List) {
  size_t Index = 0;
  size_t Start = 0;
  while (Start <= KeyFields.size()) {
    size_t End = KeyFields.find(';', Start);
    if (End == AnsiString::npos) End = KeyFields.size();
    const std::string_view Field(KeyFields.data() + Start, End - Start);
    if (!Field.empty()) {
      const AnsiString Value = Index < Values.size() ? WideToUtf8(Values[Index].AsWide()) : AnsiString();
      List.push_back(MapFieldName(Field) + "=" + Value);
      ++Index;
    }
    Start = End + 1;
  }
}

// Bits without a table row are dropped: 7 (1, 2 and 4) becomes 2 | 1 = 3.
int32_t RightsToRemote(uint8_t Rights) {
  int32_t Result = 0;
  for (auto [Local, Remote] : RemoteRights)
    if (Rights & Local) Result |= Remote;
  return Result;
}

// Starts from the rights the service does not keep, so 3 comes back as 97 | 2 | 4 = 103.
uint8_t RightsFromRemote(int32_t Remote) {
  uint8_t Result = AlwaysGranted;
  for (auto [Local, Bit] : RemoteRights)
    if (Remote & Bit) Result |= Local;
  return Result;
}

// Remote statuses count from 1, local ones from 0: "3" gives 2. Empty, non-numeric and
// out-of-range input gives 0.
uint8_t StatusFromRemote(std::string_view Remote) {
  int Value = 0;
  for (char C : Remote) {
    // Testing Value before it is multiplied bounds it at 1000 * 10 + 9, so a long run of digits
    // cannot overflow the int.
    if (C < '0' || C > '9' || Value > 1000) return 0;
    Value = Value * 10 + (C - '0');
  }
  return Value >= 1 && Value <= 4 ? static_cast<uint8_t>(Value - 1) : 0;
}

std::string ToRemoteText(WideStringView Text) {
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (C == 0) RefuseText(0);
    if (C >= 0xD800 && C <= 0xDBFF) {
      if (I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
        // Steps onto the low half, and the loop's own increment then passes it; otherwise the
        // check below would refuse the second half of a valid pair.
        ++I;
        continue;
      }
      RefuseText(C);
    }
    if (C >= 0xDC00 && C <= 0xDFFF) RefuseText(C);
  }
  return WideToUtf8(Text);
}

std::string ToRemoteHotkey(WideChar Hotkey) {
  if (Hotkey == 0) return {};
  return ToRemoteText(WideStringView(&Hotkey, 1));
}

WideString FromRemoteText(std::string_view Text) { return StrictUtf8ToWide(Text, false); }

// The first matching entry wins. The '=' must follow the name directly, so "DATA_" does not match
// "DATAL_=x", and a value may itself hold '=': "NAME_=a=b" gives "a=b".
WideString RemoteValue(const TRemoteEntries& Entries, WideStringView Name) {
  for (const WideString& Entry : Entries)
    if (Entry.size() > Name.size() && Entry[Name.size()] == u'=' && WideStringView(Entry).substr(0, Name.size()) == Name)
      return Entry.substr(Name.size() + 1);
  return {};
}

int RemoteInt(const TRemoteEntries& Entries, WideStringView Name, int Default) {
  return StrToIntDef(RemoteValue(Entries, Name), Default);
}

std::unique_ptr<TTmDocumentObject> DocumentFromRemote(const TRemoteEntries& Entries) {
  auto Document = CreateTmObject<TTmDocumentObject>();
  Document->SetId(RemoteInt(Entries, u"ID_", -1));
  Document->Name = RemoteValue(Entries, u"NAME_");
  Document->Description = RemoteValue(Entries, u"DESCRIPTION_");
  return Document;
}

std::unique_ptr<TTmLanguageObject> LanguageFromRemote(const TRemoteEntries& Entries) {
  auto Language = CreateTmObject<TTmLanguageObject>();
  Language->SetId(RemoteInt(Entries, u"ID_", -1));
  Language->SetId(std::string_view(WideToUtf8(RemoteValue(Entries, u"LANGUAGE_"))));
  return Language;
}

std::unique_ptr<TTmBlockWordObject> BlockWordFromRemote(const TRemoteEntries& Entries) {
  auto Word = CreateTmObject<TTmBlockWordObject>();
  Word->Language = RemoteInt(Entries, u"LANGUAGEID_", -1);
  Word->Data = RemoteValue(Entries, u"DATA_");
  return Word;
}

std::unique_ptr<TTmSegmentObject> SegmentFromRemote(const TRemoteEntries& Entries) {
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->SetId(RemoteInt(Entries, u"ID_", -1));
  const WideString Long = RemoteValue(Entries, u"DATAL_");
  if (!Long.empty()) Segment->SetLongData(Long);
  const WideString Hotkey = RemoteValue(Entries, u"HOTKEY_");
  Segment->Data = RemoteValue(Entries, u"DATA_");
  // A hotkey is one character of the basic plane (as it is sent); half of a pair would be left
  // unpaired where the text shows it.
  const bool OneUnit = !Hotkey.empty() && (Hotkey[0] < 0xD800 || Hotkey[0] > 0xDFFF);
  Segment->Hotkey = OneUnit ? Hotkey[0] : 0;
  return Segment;
}

}  // namespace ql
