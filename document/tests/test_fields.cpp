#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/streams.h"
#include "core/tests/test_guarded_pages.h"
#include "core/xml_byte_escape.h"
#include "core/xml_byte_writer.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "platform/system_settings.h"

using namespace ql;

namespace {

class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClassRegistry();
    ResetFieldFactory();
    ResetAllDataTypes();
    RegisterFieldClasses();
    FillAllDataTypes();
  }
  void TearDown() override {
    ResetAllDataTypes();
    ResetFieldFactory();
    ResetClassRegistry();
  }

  static std::unique_ptr<TField> Make(const char* ClassName) { return QlCast<TField>(ClassRegistry().Create(ClassName)); }
};

// Writes Object as one element and parses it back.
std::unique_ptr<TQlXmlFile> RoundTrip(const TQlXmlObject& Object, WideStringView Name, AnsiString* Text = nullptr) {
  TMemoryStream Stream;
  {
    TQlXmlFile Writer;
    Writer.BeginWriteStream(Stream);
    Object.SaveToXml(Writer, Name);
    Writer.EndWrite();
  }
  if (Text) *Text = Stream.DataString();
  Stream.SetPosition(0);
  auto Reader = std::make_unique<TQlXmlFile>();
  Reader->LoadFromStream(Stream);
  return Reader;
}

}  // namespace

TEST_F(Fields, RegistrationAndDataTypes) {
  const TFieldFactory& Factory = FieldFactory();
  ASSERT_EQ(Factory.GetCount(), 19);
  EXPECT_STREQ(Factory.GetClass(0)->Name, "TBooleanField");
  EXPECT_STREQ(Factory.GetClass(18)->Name, "TPictureField");
  try {
    RegisterFieldClass(&TStringField::StaticClass());
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Field TStringField has allready been registered");
  }
  const std::vector<std::string> Expected = {"TColorField",     "TShortCutField", "TStringField",
                                             "TPalmFontField",  "TFontField",     "TFontColorField",
                                             "TFontNameField",  "TFontSizeField", "TFontStyleField",
                                             "TBinaryField",    "TPictureField"};
  ASSERT_EQ(AllDataTypes().GetCount(), static_cast<int>(Expected.size()));
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(AllDataTypes().GetClass(static_cast<int>(I))->Name, Expected[I]);

  auto Types = QlCreate<TDataTypes>();
  EXPECT_TRUE(Types->IsDefault()) << "a new set holds every data type";
  Types->RemoveAll();
  Types->Add(&TStringField::StaticClass());
  EXPECT_FALSE(Types->IsDefault());
  EXPECT_TRUE(Types->Contains(&TStringField::StaticClass()));
  EXPECT_FALSE(Types->Contains(&TFontNameField::StaticClass())) << "exact class only";
  auto Read = QlCreate<TDataTypes>();
  auto Xml = RoundTrip(*Types, u"excludeddatatypes");
  Read->ReadFromTag(*Xml->Root());
  EXPECT_TRUE(Read->Equals(*Types));
  Types->Clear();
  EXPECT_TRUE(Types->IsDefault());
}

TEST_F(Fields, TextFormsPerClass) {
  struct Row {
    const char* Class;
    const char16_t* Input;
    const char16_t* Text;     // nullptr: the field is null afterwards
    const char16_t* Display;  // nullptr: not checked
  };
  const Row Rows[] = {
      {"TBooleanField", u"1", u"1", u"True"},
      {"TBooleanField", u"0", u"0", u"False"},
      {"TBooleanField", u"yes", nullptr, nullptr},
      {"TColorField", u"clRed", u"clRed", nullptr},
      {"TColorField", u"255", u"clRed", nullptr},
      {"TColorField", u"$00123456", u"$00123456", nullptr},
      {"TColorField", u"$00ABCDEF", u"$00abcdef", nullptr},
      {"TColorField", u"", nullptr, nullptr},
      {"TFontColorField", u"clBtnFace", u"clBtnFace", nullptr},
      {"TCurrencyField", u"1.5", u"1.5", nullptr},
      {"TCurrencyField", u"-2", u"-2", nullptr},
      {"TCurrencyField", u"0.0001", u"0.0001", nullptr},
      {"TFloatField", u"2.25", u"2.25", nullptr},
      {"TFloatField", u"1e20", u"1E20", nullptr},
      {"TIntegerField", u"-12", u"-12", nullptr},
      {"TIntegerField", u"", nullptr, nullptr},
      {"TFontSizeField", u"8", u"8", nullptr},
      {"TShortCutField", u"Ctrl+S", u"Ctrl+S", nullptr},
      {"TShortCutField", u"shift+ctrl+f5", u"Shift+Ctrl+F5", nullptr},
      {"TShortCutField", u"Alt+Del", u"Alt+Del", nullptr},
      {"TShortCutField", u"", u"", nullptr},        // 0, never null
      {"TShortCutField", u"Ctrl+Bogus", u"", nullptr},
      {"TStringField", u"a#b", u"a#b", u"a#b"},
      {"TImeField", u"imOn", u"imOn", u"On"},
      {"TImeField", u"IMHANGULHALF", u"imHangulHalf", u"Hangul, half"},
      {"TImeField", u"nonsense", nullptr, nullptr},
      {"TPalmFontField", u"pfLED", u"pfLED", u"LED"},
      {"TReadingOrderField", u"rorRightToLeft", u"rorRightToLeft", u"Right to left"},
      {"TFontStyleField", u"[fsUnderline,fsBold]", u"[fsBold,fsUnderline]", nullptr},
      {"TFontStyleField", u"[]", u"[]", nullptr},
      {"TPointField", u"3;4", u"3; 4", nullptr},
      {"TSizeField", u" -1 ; 20 ", u"-1; 20", nullptr},
      {"TPictureField", u"[Picture]", nullptr, nullptr},  // other text is ignored
      {"TFontNameField", u"Tahoma", u"Tahoma", u"Tahoma"},
      {"TFontField", u"Tahoma,8,clRed,style=Bold,Italic", u"Tahoma,8,clRed,style=Bold,Italic",
       u"(Tahoma,8,clRed,style=Bold,Italic)"},
      {"TFontField", u"", nullptr, nullptr},
      {"TBinaryField", u"abc", u"abc", u"616263"},
  };
  for (const auto& R : Rows) {
    auto Field = Make(R.Class);
    Field->SetText(R.Input);
    const std::string Name = std::string(R.Class) + " <- " + WideToUtf8(R.Input);
    EXPECT_EQ(Field->IsNull(), R.Text == nullptr) << Name;
    EXPECT_EQ(Field->GetText(), R.Text ? R.Text : u"") << Name;
    if (R.Display) {
      EXPECT_EQ(Field->GetDisplayText(), R.Display) << Name;
    }
    // The text form reads back to an equal value.
    auto Copy = Make(R.Class);
    Copy->SetText(Field->GetText());
    if (!Field->IsNull()) {
      EXPECT_TRUE(Copy->Equals(*Field)) << Name;
    }
  }
  auto ShortCut = Make("TShortCutField");
  ShortCut->SetText(u"Ctrl+S");
  EXPECT_EQ(ShortCut->GetAsShortCut(), 0x4053);
}

TEST_F(Fields, BadTextsRaiseAndLeaveTheFieldUnchanged) {
  const std::pair<const char*, const char16_t*> Rows[] = {
      {"TColorField", u"notacolour"}, {"TIntegerField", u"12x"},   {"TFloatField", u"1,5.0"},
      {"TCurrencyField", u"abc"},     {"TPointField", u"3"},       {"TSizeField", u"a; b"},
  };
  for (const auto& [Class, Text] : Rows) {
    auto Field = Make(Class);
    EXPECT_THROW(Field->SetText(Text), EConvertError) << Class;
    EXPECT_TRUE(Field->IsNull()) << Class;
  }
}

// Numbers are written with the locale's decimal separator; either separator reads, so a project
// saved on a machine with the other locale still loads.
TEST_F(Fields, DecimalSeparatorOfFloatsAndCurrencies) {
  struct Row {
    char16_t Separator;
    const char* Class;
    const char16_t* Input;
    const char16_t* Text;
  };
  const Row Rows[] = {
      {u'.', "TFloatField", u"1,5", u"1.5"},     {u'.', "TFloatField", u"-0.25", u"-0.25"},
      {u',', "TFloatField", u"1.5", u"1,5"},     {u',', "TFloatField", u"2,5E-5", u"2,5E-5"},
      {u'.', "TCurrencyField", u"2,25", u"2.25"}, {u',', "TCurrencyField", u"2.25", u"2,25"},
      {u',', "TCurrencyField", u"-7", u"-7"},
  };
  for (const auto& R : Rows) {
    SystemSettings().DecimalSeparator = R.Separator;
    auto Field = Make(R.Class);
    Field->SetText(R.Input);
    EXPECT_EQ(Field->GetText(), R.Text) << R.Class << " " << WideToUtf8(R.Input);
  }
  ResetSystemSettings();
}

TEST_F(Fields, DisplayAndEditHelpers) {
  auto Boolean = Make("TBooleanField");
  Boolean->SetDisplayText(u"FALSE");
  EXPECT_EQ(Boolean->GetText(), u"0");
  Boolean->SetDisplayText(u"maybe");
  EXPECT_TRUE(Boolean->IsNull());

  struct Row { const char* Class; int Options; bool Data; bool String; };
  const Row Rows[] = {
      {"TBooleanField", eoInline, false, false},
      {"TColorField", eoValueList | eoDialog, false, false},
      {"TStringField", eoInline | eoEditCommand | eoLoadSave, false, true},
      {"TFontNameField", eoValueList, false, true},
      {"TImeField", eoValueList, false, false},
      {"TFontStyleField", eoDialog, false, false},
      {"TFontField", eoDialog, false, false},
      {"TBinaryField", eoLoadSave, true, false},
      {"TPictureField", eoEditCommand | eoLoadSave, true, false},
  };
  for (const auto& R : Rows) {
    auto Field = Make(R.Class);
    EXPECT_EQ(Field->GetEditFlags(), R.Options) << R.Class;
    EXPECT_EQ(Field->IsData(), R.Data) << R.Class;
    EXPECT_EQ(Field->IsString(), R.String) << R.Class;
    EXPECT_EQ(Field->IsLiveEdit(), R.String) << R.Class;
    EXPECT_FALSE(Field->Edit()) << R.Class;
  }
}

TEST_F(Fields, ComparisonAcrossClassesAndNulls) {
  auto Text = Make("TStringField");
  auto FontName = Make("TFontNameField");
  Text->SetText(u"Arial");
  FontName->SetText(u"Arial");
  EXPECT_FALSE(Text->Equals(*FontName)) << "different classes never compare equal";
  EXPECT_LT(FontName->Compare(*Text), 0) << "class names decide first";

  auto Null = Make("TIntegerField");
  auto Zero = Make("TIntegerField");
  Zero->SetAsInteger(0);
  EXPECT_TRUE(Null->IsNull());
  EXPECT_FALSE(Zero->IsNull());
  EXPECT_TRUE(Null->Equals(*Zero)) << "the null flag takes no part";

  auto A = Make("TStringField");
  auto B = Make("TStringField");
  A->SetText(u"a");
  B->SetText(u"a\u0001");
  EXPECT_FALSE(A->Equals(*B)) << "only identical texts are equal";
  EXPECT_EQ(A->Compare(*B), -B->Compare(*A));

  auto Bool1 = Make("TBooleanField");
  auto Bool2 = Make("TBooleanField");
  Bool1->SetAsBoolean(true);
  Bool2->SetAsBoolean(false);
  EXPECT_GT(Bool1->Compare(*Bool2), 0);

  auto Integer = QlCreate<TIntegerField>();
  Integer->SetAsInteger(5);
  Integer->OnGetValue = [](TQlObject*, int32_t& Value) { Value *= 10; };
  EXPECT_EQ(Integer->GetAsInteger(), 50);
  EXPECT_EQ(Integer->GetText(), u"50");

  auto Clone = QlCast<TField>(Text->Clone());
  EXPECT_TRUE(Clone->Equals(*Text));
  EXPECT_EQ(Clone->GetText(), u"Arial");
}

TEST_F(Fields, StringXmlEscapes) {
  auto Native = QlCreate<TStringField>();
  const std::pair<const char16_t*, const char16_t*> Rows[] = {
      {u"a\r\nb", u"a#C#Lb"}, {u"50#", u"50##"}, {u"tab\there", u"tab\there"}};
  for (const auto& [Text, Xml] : Rows) EXPECT_EQ(Native->EncodeXmlText(Text), Xml);
  EXPECT_EQ(Native->EncodeXmlText(WideString(u"nul\0!", 5)), u"nul#0!");
  for (const char16_t* Text : {u"a\r\nb", u"50#", u"x#41y"}) {
    const WideString Encoded = Native->EncodeXmlText(Text);
    EXPECT_EQ(Native->DecodeXmlText(Encoded), Text) << WideToUtf8(Text);
  }
  EXPECT_EQ(Native->DecodeXmlText(u"#41#zz#N#T"), u"A?\r\n\t") << "#N without a native gives CR LF";
}

// Every control character: the ones a "#" code holds (NUL and TAB, LF, CR by letter, U+0010 to
// U+001F as two hexadecimal digits) come back from their codes and leave no control in the
// stored text; the others (U+0001 to U+000F but those, whose digits would begin with NUL's "#0")
// stay as they are and are found as unwritable.
TEST_F(Fields, EveryControlCharacterHasItsCodeOrIsFoundUnwritable) {
  auto Native = QlCreate<TStringField>();
  for (char16_t C = 0; C < 0x20; ++C) {
    SCOPED_TRACE(int(C));
    const WideString Text = WideString(u"a") + C + u"1#" + C + u"F";
    const WideString Encoded = Native->EncodeXmlText(Text);
    EXPECT_EQ(Native->DecodeXmlText(Encoded), Text);
    const bool Coded = C == 0 || C == u'\t' || C == u'\n' || C == u'\r' || C >= 0x10;
    const bool Raw = std::any_of(Encoded.begin(), Encoded.end(), [](char16_t U) { return U < 0x20 && U != u'\t'; });
    EXPECT_EQ(Raw, !Coded) << WideToUtf8(Encoded);
    EXPECT_EQ(FindUnwritableUnit(Text, true), Coded ? WideStringView::npos : 1);
    // Without codes (an attribute's text) only TAB, LF and CR can be written.
    const bool Plain = C == u'\t' || C == u'\n' || C == u'\r';
    EXPECT_EQ(FindUnwritableUnit(Text, false), Plain ? WideStringView::npos : 1);
  }
  EXPECT_EQ(Native->EncodeXmlText(u"\u001F#1F\u0010"), u"#1F##1F#10");
  EXPECT_EQ(FindUnwritableUnit(u"ok \U0001F600 \u00E9", false), WideStringView::npos) << "a pair is one character";
  for (const WideString& Text : {WideString(u"x\uFFFE"), WideString(u"x\uFFFF"), WideString(u"x") + char16_t(0xD800) + u"y",
                                WideString(u"x") + char16_t(0xDC00)})
    EXPECT_EQ(FindUnwritableUnit(Text, true), 1u) << WideToUtf8(EscapeControlChars(Text, u""));
  // At every place of texts longer than a block of eight units, beside units near the limits that
  // are written as they are (U+0020, U+D7FF, U+E000, U+FFFD).
  for (size_t Length = 1; Length <= 24; ++Length)
    for (size_t At = 0; At < Length; ++At) {
      WideString Text(Length, u'x');
      Text[At] = u'\u0020';
      if (At + 1 < Length) Text[At + 1] = u'\uD7FF';
      EXPECT_EQ(FindUnwritableUnit(Text, true), WideStringView::npos) << Length << " " << At;
      for (const char16_t Unit : {char16_t(0x01), char16_t(0xDFFF), char16_t(0xFFFF)}) {
        WideString With(Length, u'\uE000');
        With[At] = Unit;
        EXPECT_EQ(FindUnwritableUnit(With, true), At) << Length << " " << At << " " << int(Unit);
      }
    }
}

// A value's text coded and escaped in one pass, from either form the field holds it in (one byte
// a unit, UTF-16 units), gives the bytes, and the units told of as suspect, that its "#" codes
// (TStringField::EncodeXmlText: the native text's line breaks by letter, a translation's as "#N")
// give when they are escaped after: every unit 00-FF at every place of texts of up to 36 units,
// two codes or specials at every two places (CR, LF and both in either order among them), units
// of two UTF-16 units each side of a code, lone halves of pairs beside codes, whole texts of every
// unit. Each text is read from the very start and the very end of readable memory and written so
// that its room ends where that memory does.
TEST_F(Fields, CodedTextsEscapeInOnePassAsTheirCodesDo) {
  using W = TQlXmlByteWriter;
  qltest::TGuardedPages In, Out;
  std::string Failures, Expected;
  int Failed = 0;
  const auto Check = [&](const WideString& Text, const std::function<std::string()>& Case) {
    const bool Narrow = std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x100; });
    const size_t Room = W::TextRoom(2 * Text.size());
    char* const To = Out.End() - Room;
    for (const bool NewLineCode : {false, true}) {
      const WideString Coded = NewLineCode ? EscapeControlCharsAndNewLines(Text, u"\t") : EscapeControlChars(Text, u"\t");
      Expected.resize(W::TextRoom(Coded.size()));
      bool ExpectedSuspect = false;
      const std::string Want(Expected.data(), W::PutText(Expected.data(), Coded, &ExpectedSuspect));
      for (const bool AsBytes : {true, false}) {
        if (AsBytes && !Narrow) continue;
        const size_t Bytes = AsBytes ? Text.size() : Text.size() * sizeof(char16_t);
        ASSERT_LE(std::max(Bytes, Room), In.Size());
        for (char* const From : {In.Begin(), In.End() - Bytes}) {
          bool Suspect = false;
          char* End;
          if (AsBytes) {
            for (size_t I = 0; I < Text.size(); ++I) From[I] = static_cast<char>(Text[I]);
            End = xml_bytes::EncodeHashCodedBytes(From, From + Text.size(), To, NewLineCode, &Suspect);
          } else {
            std::memcpy(From, Text.data(), Bytes);
            const auto* Units = reinterpret_cast<const WideChar*>(From);
            End = xml_bytes::EncodeEscaped<false, true, true>(Units, Units + Text.size(), To, &Suspect, NewLineCode);
          }
          const std::string Got = End ? std::string(To, End) : "null";
          if ((Got != Want || Suspect != ExpectedSuspect) && ++Failed <= 10)
            Failures += Case() + (AsBytes ? " bytes" : " units") + (NewLineCode ? " #N" : "") +
                        (From == In.Begin() ? " (at the start)" : " (at the end)") + ": " + Got +
                        (Suspect ? " suspect" : "") + " against " + Want + (ExpectedSuspect ? " suspect" : "") + "\n";
        }
      }
    }
  };
  for (char16_t Unit = 0; Unit < 0x100; ++Unit)
    for (size_t Length = 1; Length <= 36; ++Length)
      for (size_t At = 0; At < Length; ++At) {
        WideString Text(Length, u'p');
        Text[At] = Unit;
        Check(Text, [&] { return "unit " + std::to_string(Unit) + " at " + std::to_string(At) + " of " + std::to_string(Length); });
      }
  // Codes and specials two by two (the line breaks in every order), then units beyond one byte
  // beside codes: a pair, a lone first or second half, U+FFFE, a unit of three bytes, U+0100.
  const std::vector<char16_t> Codes = {u'\r', u'\n', u'#', 0, 0x1F, 0x05, u'\t', u'&', 0xE9};
  const std::vector<WideString> Beside = {u"\U0001F600", WideString(1, char16_t(0xD800)), WideString(1, char16_t(0xDC00)),
                                          u"\uFFFE", u"\u3042", u"\u0100"};
  const auto Place = [&](size_t Length, size_t A, const WideString& First, size_t B, const WideString& Second) {
    WideString Text(Length, u'q');
    Text.replace(B, 1, Second);
    Text.replace(A, 1, First);
    Check(Text, [&] {
      return "texts at " + std::to_string(A) + " and " + std::to_string(B) + " of " + std::to_string(Length) + ": " +
             WideToUtf8(EscapeControlChars(Text, u""));
    });
  };
  // Short texts, and texts of two blocks and the window that ends them.
  std::vector<size_t> Lengths;
  for (size_t Length = 2; Length <= 34; ++Length)
    if (Length <= 17 || Length >= 31) Lengths.push_back(Length);
  for (const size_t Length : Lengths)
    for (size_t A = 0; A < Length; ++A)
      for (size_t B = A + 1; B < Length; ++B) {
        for (const char16_t First : Codes)
          for (const char16_t Second : Codes) Place(Length, A, WideString(1, First), B, WideString(1, Second));
        for (const WideString& Wide : Beside)
          for (const char16_t Code : {u'\n', u'#', char16_t(0x1F), char16_t(0)}) {
            Place(Length, A, Wide, B, WideString(1, Code));
            Place(Length, A, WideString(1, Code), B, Wide);
          }
      }
  WideString Every;
  for (char16_t Unit = 0; Unit < 0x100; ++Unit) Every += Unit;
  const WideString Texts[] = {
      u"",
      Every,
      WideString(Every.rbegin(), Every.rend()),
      Every + u"\u65E5\u672C",
      WideString(40, u'\n') + WideString(40, u'\r') + WideString(20, u'#'),
      WideString(510, u'x') + u"\r\n" + WideString(511, u'y') + u"#\r" + WideString(300, u'z') + u"\n",
      WideString(100, u'\u3042') + u"\r\n\n\r\r" + WideString(1, char16_t(0xD800)) + u"#" + WideString(1, char16_t(0xDC00)),
  };
  for (const WideString& Text : Texts) Check(Text, [&] { return "text of " + std::to_string(Text.size()) + " units"; });
  EXPECT_EQ(Failed, 0) << Failures;
}

TEST_F(Fields, BinarySummaryAndData) {
  struct Row { size_t Size; const char* Summary; };
  const Row Rows[] = {
      {0, ""},
      {11, "000102030405060708090A"},
      {12, "0001020304050607...090A0B"},
  };
  for (const auto& R : Rows) {
    AnsiString Data;
    for (size_t I = 0; I < R.Size; ++I) Data.push_back(static_cast<char>(I));
    EXPECT_EQ(MakeBinarySummary(Data), R.Summary) << R.Size;
  }
  auto Binary = QlCreate<TBinaryField>();
  Binary->SetAsData(AnsiString("\x01\x02\xFF", 3));
  EXPECT_EQ(Binary->GetDisplayText(), u"0102FF");
  EXPECT_EQ(Binary->GetSummary(), "0102FF") << "a native keeps a summary";
  EXPECT_FALSE(Binary->IsDataStored()) << "so a native writes no data";
  auto Thumb = QlCreate<TBinaryField>();
  Thumb->SetSummaryData("ABCDEF...010203");
  EXPECT_FALSE(Thumb->IsNull());
  EXPECT_EQ(Thumb->GetDisplayText(), u"ABCDEF...010203");
}

TEST_F(Fields, PictureValues) {
  // The picture fixtures of the core library (document/tests/data -> core/tests/data).
  const auto Png = std::filesystem::path(QL_TEST_DATA).parent_path().parent_path().parent_path() / "core" /
                   "tests" / "data" / "pictures" / "tiny.png";
  auto Picture = QlCreate<TPictureField>();
  EXPECT_EQ(Picture->GetAsData(), "");
  Picture->LoadFromFile(Png);
  EXPECT_FALSE(Picture->IsNull());
  EXPECT_EQ(Picture->GetText(), u"[Picture]");
  EXPECT_FALSE(Picture->CanUseClipboard()) << "only bitmaps go to the clipboard";
  const AnsiString Stored = Picture->GetAsData();
  EXPECT_EQ(Stored.substr(0, 11), "\x0aTPNGObject");
  auto Copy = QlCreate<TPictureField>();
  Copy->SetAsData(Stored);
  EXPECT_TRUE(Copy->Equals(*Picture));
  Copy->SetAsData("");
  EXPECT_TRUE(Copy->IsNull());
  EXPECT_LT(Copy->Compare(*Picture), 0);
  EXPECT_THROW(Copy->SetAsData("\x05TWmf!"), EInvalidGraphic);
}

TEST_F(Fields, FileTransfer) {
  const auto Dir = std::filesystem::temp_directory_path() / ("ql_fields_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::ofstream(Dir / "empty.txt").close();
  std::ofstream(Dir / "text.txt") << "caf\xE9";  // code page 1252
  auto Text = QlCreate<TStringField>();
  Text->LoadFromFile(Dir / "empty.txt");
  EXPECT_TRUE(Text->IsNull()) << "an empty file changes nothing";
  Text->LoadFromFile(Dir / "text.txt");
  EXPECT_EQ(Text->GetText(), u"caf\u00e9");
  Text->SaveToFile(Dir / "out.txt");
  std::ifstream In(Dir / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "caf\xE9");
  EXPECT_THROW(Text->LoadFromFile(Dir / "missing.txt"), EFOpenError);

  // Saving never empties the file the user named: an empty picture is refused, and a save that
  // cannot be written (the name is a folder) leaves what was there.
  auto Picture = QlCreate<TPictureField>();
  EXPECT_THROW(Picture->SaveToFile(Dir / "out.txt"), Exception);
  std::filesystem::create_directories(Dir / "folder.txt");
  EXPECT_THROW(Text->SaveToFile(Dir / "folder.txt"), Exception);
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "folder.txt"));
  std::ifstream Kept(Dir / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), {}), "caf\xE9");
  std::filesystem::remove_all(Dir);
}

TEST_F(Fields, FieldListAddFindAndXml) {
  auto List = QlCreate<TFieldList>();
  int Changes = 0;
  List->OnChange = [&](TQlObject*) { ++Changes; };
  List->AddString(u"x");
  List->AddColor(clRed);
  std::unique_ptr<TField> Duplicate = QlCreate<TStringField>();
  Duplicate->SetText(u"x");
  EXPECT_FALSE(List->Add(Duplicate));
  EXPECT_NE(Duplicate, nullptr) << "the caller keeps a rejected field";
  EXPECT_EQ(List->GetCount(), 2);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(List->FindByText(u"clRed"), List->GetField(1));
  EXPECT_EQ(List->FindByText(u"X"), nullptr);

  AnsiString Text;
  auto Xml = RoundTrip(*List, u"excludednatives", &Text);
  EXPECT_NE(Text.find("<item>x</item>"), std::string::npos) << Text;
  EXPECT_NE(Text.find("<item class=\"TColorField\">clRed</item>"), std::string::npos) << Text;
  auto Read = QlCreate<TFieldList>();
  Read->ReadFromTag(*Xml->Root());
  EXPECT_TRUE(Read->Equals(*List));
  Read->ReadFromTag(*Xml->Root());
  EXPECT_EQ(Read->GetCount(), 2) << "reading again adds no equal field";

  auto Sorted = QlCreate<TFieldList>();
  Sorted->SetSorted(true);
  for (const char16_t* S : {u"b", u"a", u"c", u"a"}) Sorted->AddString(S);
  ASSERT_EQ(Sorted->GetCount(), 3);
  EXPECT_EQ(Sorted->GetField(0)->GetText(), u"a");
  EXPECT_EQ(Sorted->GetField(2)->GetText(), u"c");

  TQlXmlTag Bad;
  Bad.AddChild(u"item")->Attributes().WriteString(u"class", u"TNoSuchField", false, {});
  EXPECT_THROW(Read->ReadFromTag(Bad), EClassNotFound);
}

// An element written as an empty-element tag is read like the same element with no text.
TEST_F(Fields, EmptyElementTagsReadLikeEmptyElements) {
  struct TCase {
    const char* Name;
    const char* Short;
    const char* Long;
  };
  const TCase Lists[] = {
      {"empty string item", "<l><item/></l>", "<l><item></item></l>"},
      {"empty colour item beside a string", R"(<l><item>x</item><item class="TColorField"/></l>)",
       R"(<l><item>x</item><item class="TColorField"></item></l>)"},
  };
  for (const TCase& Case : Lists) {
    SCOPED_TRACE(Case.Name);
    auto Short = QlCreate<TFieldList>();
    auto Long = QlCreate<TFieldList>();
    Short->ReadFromTag(*testdoc::LoadXmlText(Case.Short)->Root());
    Long->ReadFromTag(*testdoc::LoadXmlText(Case.Long)->Root());
    EXPECT_GT(Long->GetCount(), 0);
    EXPECT_EQ(Short->GetCount(), Long->GetCount());
    EXPECT_TRUE(Short->Equals(*Long));
  }
  // A class element names its class by its text: without one both forms fail alike.
  for (const char* Types : {"<t><class>TStringField</class><class/></t>", "<t><class>TStringField</class><class></class></t>"}) {
    auto Read = QlCreate<TDataTypes>();
    EXPECT_THROW(Read->ReadFromTag(*testdoc::LoadXmlText(Types)->Root()), EClassNotFound) << Types;
    EXPECT_EQ(Read->GetCount(), 1) << Types;
  }
}

TEST_F(Fields, ValueLists) {
  auto Colour = QlCreate<TColorField>();
  auto List = QlCreate<TFieldList>();
  Colour->GetValueList(*List);
  ASSERT_EQ(List->GetCount(), 50);
  EXPECT_EQ(List->GetField(0)->GetText(), u"clBlack");
  EXPECT_EQ(List->GetField(49)->GetText(), u"clMenuBar");
  int Silver = 0;
  for (int I = 0; I < List->GetCount(); ++I) Silver += List->GetField(I)->GetAsColor() == clSilver;
  EXPECT_EQ(Silver, 1);

  auto Ime = QlCreate<TImeField>();
  auto Imes = QlCreate<TFieldList>();
  Ime->GetValueList(*Imes);
  ASSERT_EQ(Imes->GetCount(), 14);
  EXPECT_EQ(Imes->GetField(13)->GetDisplayText(), u"Hangul, half");
  EXPECT_STREQ(Imes->GetField(0)->ClassName(), "TImeField");
}
