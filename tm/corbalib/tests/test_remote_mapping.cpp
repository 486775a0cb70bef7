// The local forms of the remote service's values: field names, rights, statuses and texts.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "tm/corbalib/remote_mapping.h"
#include "tm/tm_common.h"

namespace ql {
namespace {

// Checks the conversions between local memory values and the remote service's forms without any
// server: each test feeds a table of inputs straight to the mapping functions. Outgoing
// conversions are strict, so a column or text the service cannot carry raises an exception.
// Incoming ones are lenient, so broken bytes, missing fields and odd numbers turn into replacement
// characters or defaults.
TEST(RemoteMapping, EveryColumnWithARemoteFieldMapsExactly) {
  const std::pair<const char*, const char*> Rows[] = {
      {"CREATED", "CREATED_"},   {"CHANGED", "CHANGED_"},   {"DATA", "DATA_"},           {"NAME", "NAME_"},
      {"LANGID", "LANGUAGEID_"}, {"REF", "COUNT_"},         {"ID", "ID_"},               {"LANG", "LANGUAGE_"},
      {"COUNTRY", "COUNTRY_"},   {"SCRIPT", "SCRIPT_"},     {"VARIANT", "VARIANT_"},     {"FULLNAME", "FULLNAME_"},
      {"PASS2", "PASSWORD_"},    {"ACTIVESTAT", "ACTIVE_"}, {"POLICY", "POLICY_"},       {"AUTHORID", "AUTHORID_"},
      {"EDITORID", "EDITORID_"}, {"DESCR", "DESCRIPTION_"}, {"NODE", "NODE_"},           {"STATUS", "STATUS_"},
      {"LOCKID", "LOCKID_"},     {"HASHVALUE", "HASH_"},    {"DATA_L", "DATAL_"},        {"HOTKEY", "HOTKEY_"}};
  for (auto [Local, Remote] : Rows) EXPECT_EQ(MapFieldName(Local), Remote) << Local;
}

TEST(RemoteMapping, ColumnsWithoutRemoteFieldAreAssertions) {
  // The last entries, lower-case "name", mixed-case "Data" and the empty string, pin that the
  // lookup is case-sensitive and has no fallback for unknown names.
  for (const char* Column : {"USERID", "HEADERID", "STOPCHAR", "RULELISTID", "LEADINGCHARS", "LEADINGWORDS",
                             "TRAILINGSPACES", "FLAGS", "DICTIONARYID", "DOCUMENTID", "CONTEXTID", "SEGMENTID",
                             "STEMID", "SEGMENTSTEMID", "WORD", "N_PAGES", "NATIVE", "MAPPED", "name", "Data", ""}) {
    SCOPED_TRACE(Column);
    try {
      MapFieldName(Column);
      // Reached when no exception came. The failure is recorded without leaving the loop, so the
      // remaining columns are still checked.
      ADD_FAILURE() << "mapped";
    } catch (const EAssertionFailed& E) {
      EXPECT_NE(E.Message().find(u"Conversions from local to remote failed: " + Utf8ToWide(Column)), WideString::npos);
      EXPECT_STREQ(E.File(), "TmCorba");
    }
  }
}

TEST(RemoteMapping, ConditionsBecomeRemoteNameValueEntries) {
  std::vector<AnsiString> List;
  MapConditions("NAME;LANGID", {TQlVariant(WideString(u"Größe=x")), TQlVariant(3)}, List);
  // Names and values pair up by position, and the "=" inside the value is not escaped. The literal
  // is split after \x9F because the following "e" would otherwise be read as another hex digit.
  EXPECT_EQ(List, (std::vector<AnsiString>{"NAME_=Gr\xC3\xB6\xC3\x9F" "e=x", "LANGUAGEID_=3"}));
}

TEST(RemoteMapping, RightsTravelInTheServiceBits) {
  struct TRow {
    const char* Name;
    uint8_t Local;
    int32_t Remote;
    uint8_t Back;
  };
  // The bits are renumbered, not copied: local add 4 goes out as 1, local delete 8 as 4, local
  // clear 128 as 8. Coming back, 97 (1 + 32 + 64) is set whatever was sent, so 1 | 4 = 5 travels
  // as 1 and returns as 97 | 4 = 101.
  const TRow Rows[] = {
      {"read only travels as nothing", 1, 0, 97},
      {"modify", 1 | 2, 2, 97 | 2},
      {"add is remote 1", 1 | 4, 1, 97 | 4},
      {"delete is remote 4", 1 | 8, 4, 97 | 8},
      {"bit 16 as it is", 16, 16, 97 | 16},
      {"32 and 64 never sent", 32 | 64, 0, 97},
      {"clear is remote 8", 128, 8, 97 | 128},
      {"everything", 255, 2 | 1 | 4 | 16 | 8, 255},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(RightsToRemote(R.Local), R.Remote);
    EXPECT_EQ(RightsFromRemote(R.Remote), R.Back);
  }
  EXPECT_EQ(RightsFromRemote(0), 97);
}

// The local values 0 to 3 travel as 1 to 4. On the way back, any text outside "1" to "4" gives
// tmsInvalid instead of an error, including the empty text and a number too large for 32 bits.
TEST(RemoteMapping, StatusesTravelAsOrdinalPlusOne) {
  EXPECT_EQ(StatusToRemote(tmsInvalid), 1);
  EXPECT_EQ(StatusToRemote(tmsReady), 4);
  for (auto [Text, Status] : {std::pair<const char*, int>{"1", tmsInvalid}, {"2", tmsTranslated}, {"4", tmsReady},
                              {"", tmsInvalid}, {"0", tmsInvalid}, {"5", tmsInvalid}, {"x", tmsInvalid},
                              {"99999999999", tmsInvalid}})
    EXPECT_EQ(StatusFromRemote(Text), Status) << Text;
}

TEST(RemoteMapping, TextsStringsCannotCarryAreRefusedNotCut) {
  EXPECT_EQ(ToRemoteText(u"Größe \U0001F600"), "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80");
  const struct {
    const char* Name;
    std::u16string Text;
    // The message must name the first unit that cannot be sent, so the reversed pair is reported
    // by its low half, U+DC00.
    const char16_t* Code;
  } Refused[] = {
      {"NUL inside", std::u16string(u"ab\0cd", 5), u"U+0000"},
      {"lone high surrogate", u"a\xD800", u"U+D800"},
      {"lone low surrogate", u"\xDC00z", u"U+DC00"},
      {"reversed pair", u"\xDC00\xD800", u"U+DC00"},
  };
  for (const auto& R : Refused) {
    SCOPED_TRACE(R.Name);
    try {
      ToRemoteText(R.Text);
      ADD_FAILURE() << "sent";
    } catch (const TmException& E) {
      EXPECT_NE(E.Message().find(R.Code), WideString::npos) << E.what();
    }
  }
  // "No hotkey" is the empty string: a string cannot hold a NUL character.
  EXPECT_EQ(ToRemoteHotkey(0), "");
  EXPECT_EQ(ToRemoteHotkey(u'ß'), "\xC3\x9F");
}

// Each byte that belongs to no valid sequence gives its own U+FFFD: the cut-off E2 82 becomes two
// marks, not one. Decoding resumes right after it, which is why the "(" behind a lone C3 survives.
TEST(RemoteMapping, ReceivedBytesThatAreNotUtf8BecomeReplacementCharacters) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
  } Rows[] = {
      {"well formed", "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80", u"Größe \U0001F600"},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"lead without continuation", "\xC3(", u"\uFFFD("},
      {"cut short at the end", "x\xE2\x82", u"x\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"byte FF", "\xFF", u"\uFFFD"},
  };
  for (const auto& R : Rows) EXPECT_EQ(FromRemoteText(R.Bytes), R.Text) << R.Name;
}

// Records as the service sends them: "FIELD_=value" entries; a field that is missing or not a
// number gives the default, and a value may hold "=" itself.
TEST(RemoteMapping, ReceivedRecordsTakeTheirFieldsOrDefaults) {
  // NAME_X stands before NAME_ to show that a field must match up to the "=", not just by its
  // beginning. "a=b" shows that the entry is split at its first "=".
  const TRemoteEntries Entries = {u"ID_=42",         u"NAME_X=not the name", u"NAME_=Handbuch",
                                  u"DESCRIPTION_=a=b", u"LANGUAGE_=de-CH",     u"LANGUAGEID_=x7",
                                  u"DATA_=Datei",     u"HOTKEY_=D"};
  const auto Document = DocumentFromRemote(Entries);
  EXPECT_EQ(Document->GetId(), 42);
  EXPECT_EQ(Document->Name, u"Handbuch");
  EXPECT_EQ(Document->Description, u"a=b");
  const auto Word = BlockWordFromRemote(Entries);
  EXPECT_EQ(Word->Language, -1);
  EXPECT_EQ(Word->Data, u"Datei");
  EXPECT_EQ(LanguageFromRemote(Entries)->GetName(), "de-CH");
  const auto Empty = DocumentFromRemote({});
  EXPECT_EQ(Empty->GetId(), -1);
  EXPECT_EQ(Empty->Name, u"");
}

// A hotkey travels as one character of the basic plane; anything else is no hotkey, so the text
// shown never holds half of a surrogate pair.
TEST(RemoteMapping, ASegmentsHotkeyIsOneCharacterOfTheBasicPlane) {
  // A hotkey found in the text gets "&" in front of it; one that does not occur is appended as
  // "(&x)". U+1F600 takes two UTF-16 units, so it counts as no hotkey and the text stays bare.
  const struct {
    const char* Name;
    std::u16string Hotkey;
    std::u16string Shown;
  } Rows[] = {
      {"letter in the text", u"D", u"&Datei"},
      {"letter not in the text", u"x", u"Datei(&x)"},
      {"none", u"", u"Datei"},
      {"outside the basic plane", u"\U0001F600", u"Datei"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto Segment = SegmentFromRemote({u"DATA_=Datei", u"HOTKEY_=" + R.Hotkey});
    EXPECT_EQ(Segment->GetText(), R.Shown);
  }
}

}  // namespace
}  // namespace ql
