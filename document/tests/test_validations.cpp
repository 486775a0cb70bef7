/*
 * Checks the rules that compare a row's native text with its translation, the fixes they offer,
 * and the XML report a validation run can write. The Validations fixture builds a document with
 * German and Japanese and one target; tests add rows, translate them in the current language and
 * run either one rule through Check or the enabled ones through Document->Validate. Results are
 * kept by the document's validator, which is where fixes, menus and exclusions are tried from.
 * ValidationReports adds the report's resources, a fixed clock and a project file name, then
 * examines which files a run writes and where.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/file_utils.h"
#include "core/format_items.h"
#include "core/popup_menu.h"
#include "document/row_validations.h"
#include "document/undo.h"
#include "document/xml_report.h"
#include "platform/process.h"
#include "test_document_classes.h"

using namespace ql;
using namespace ql::testdoc;

namespace {

// A text target whose placeholders follow Delphi's Format ("%d", "%1:s", "%*d").
class TValFormatTarget : public TTestFileTarget {
  QL_CLASS(TValFormatTarget, TTestFileTarget)

 public:
  int CountFormatItems(const WideString& Text) const override {
    TQlFormatItems Items;
    TQlFormatItems::ParseDelphi(Items, Text);
    return Items.Count();
  }
  // Gives each placeholder as its index, a colon and its type text, for example "1:s" for index 1
  // and type s. A changed type therefore gives a different string. Items is appended to, not
  // cleared.
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override {
    TQlFormatItems Parsed;
    TQlFormatItems::ParseDelphi(Parsed, Text);
    for (int I = 0; I < Parsed.Count(); ++I)
      Items.push_back(Utf8ToWide(std::to_string(Parsed.GetItem(I)->Index) + ":" + Parsed.GetItem(I)->TypeText));
  }
};

// Each test starts with German as language 0 and current, Japanese as language 1, and a single
// target named a.txt. Helpers that read or write a translation use whichever language is current
// at the time.
class Validations : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The factory is emptied first because this runs before each test and registering a class a
    // second time throws.
    ResetValidationFactory();
    RegisterRowValidations();
    RegisterTarget(&TValFormatTarget::StaticClass());
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->AddLanguageById("ja");
    Document->SwitchLanguage(0);
    auto Made = QlCreate<TValFormatTarget>();
    Made->SetName(u"a.txt");
    // The unique_ptr gives the target up here. The fixture keeps only a plain pointer and never
    // deletes the target itself.
    Target = Made.release();
    Target->SetDocument(Document.get());
    Target->SetFileName("a.txt");
  }
  void TearDown() override {
    // The document is destroyed while what the base fixture set up still exists; the base tears
    // down afterwards.
    Document.reset();
    DocumentTest::TearDown();
  }

  // Builds the row under dsLoading and returns to dsIdle before handing it out, so whatever the
  // test does next happens in an idle document. A link can come back without a row, in which case
  // one is created. Name becomes the last part of the row's context, and a test that needs
  // separate rows in one node must pass different names.
  TRow* AddRow(TNode& Node, const WideString& Name, const WideString& Native) {
    Document->SetState(dsLoading);
    TStringLink* Link = Node.SetStringLink(Name, Native);
    if (!Link->GetRow()) Link->CreateRow();
    Link->GetRow()->GetNative()->SetText(Native);
    Document->SetState(dsIdle);
    return Link->GetRow();
  }
  // Writes to the current language, so SwitchLanguage has to come first when another one is meant.
  // A row without a value gets one before the text is set.
  static void Translate(TRow& Row, const WideString& Text) {
    TTranslation* Translation = Row.GetCurrentTranslation();
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(Text);
  }
  // A translation without a value reads as the empty string, the same as an empty one.
  static WideString Translation(const TRow& Row) {
    const TField* Value = Row.GetCurrentTranslationValue();
    return Value ? Value->GetText() : WideString();
  }
  // Runs one validation class on one row; the results are the validator's.
  void Check(TRow& Row, const TQlClass& Class) {
    TValidator& Validator = *Document->GetValidator();
    // Clearing first makes the result count that of this call alone, which lets callers compare it
    // with 0 or 1.
    Validator.ClearResults();
    // The validator must be set before ValidateRow, as the results go to it. This object ends with
    // the function, while the results stay in the validator for the caller to read.
    auto Validation = QlCast<TValidation>(Class.Create());
    Validation->Validator = &Validator;
    Validation->ValidateRow(Row);
  }

  std::unique_ptr<TDocument> Document;
  TValFormatTarget* Target = nullptr;
};

}  // namespace

TEST_F(Validations, FactoryListsTheRowChecksInOrderAndRefusesASecondRegistration) {
  // The order is part of what is checked. Other tests address types by position: index 0 is the
  // missing translation and index 4 the missing tab.
  const std::vector<std::pair<const char*, const char*>> Expected = {
      {"TTranslationValidation", "Missing translation"},
      {"TFormatValidation", "Inconsistent format string"},
      {"TNewLineValidation", "Invalid amount of new lines"},
      {"TWhiteSpaceValidation", "Invalid amount of white spaces"},
      {"TTabValidation", "Missing tab"},
      {"TSymbolValidation", "Missing symbol"},
      {"TPeriodValidation", "Missing period"},
      {"TPeriodsValidation", "Missing periods"},
      {"TColonValidation", "Missing colon"},
      {"THotkeyCountValidation", "Inconsistent hotkey"},
      {"THotkeyCharacterValidation", "Invalid hotkey character"},
      {"THotkeyPositionValidation", "Invalid hotkey position"}};
  // Asserted rather than expected, because the loop below uses the indexes of Expected on the
  // factory.
  ASSERT_EQ(ValidationFactory().GetCount(), static_cast<int>(Expected.size()));
  for (size_t I = 0; I < Expected.size(); ++I) {
    const TQlClass* Class = ValidationFactory().GetClass(static_cast<int>(I));
    EXPECT_STREQ(Class->Name, Expected[I].first);
    EXPECT_EQ(TValidationFactory::GetName(Class), Expected[I].second);
    EXPECT_EQ(ClassRegistry().Find(Expected[I].first), Class) << "stored projects name the class";
  }
  try {
    ValidationFactory().Register(&TTabValidation::StaticClass());
    ADD_FAILURE() << "a second registration must fail";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Validation TTabValidation has allready been registered");
  }
  const TValidator& Validator = *Document->GetValidator();
  // A new document's validator offers one type for each registered class, in the same order, and
  // all but the first are switched on.
  ASSERT_EQ(Validator.GetTypeCount(), 12);
  EXPECT_FALSE(Validator.GetType(0)->Enabled) << "missing translation is off in a new project";
  for (int I = 1; I < 12; ++I) EXPECT_TRUE(Validator.GetType(I)->Enabled) << I;
}

// One row per case: the class, the texts, whether the rule breaks, and for a broken rule the
// message and, for a class that fixes, the translation after the fix.
TEST_F(Validations, RowCases) {
  // Names one text pair and the outcome of one rule. Message and Fixed matter only when Broken is
  // true, because the loop moves on to the next case as soon as an intact pair gave no result.
  struct Case {
    const char* Name;
    const TQlClass& Class;
    WideString Native;
    WideString Translation;
    bool Broken;
    // Compared in full. The new line rule quotes only the first line of the translation and adds
    // "...": "a\nb" is quoted as 'a...', and "Hallo Welt", which has a single line, as 'Hallo
    // Welt...'.
    WideString Message;
    // The white space, period, periods, colon and hotkey count rules offer a fix in these cases;
    // the others only report. An empty text here also requires CanFix() to be false.
    WideString Fixed;  // empty: no fix offered
    // The language changes what is expected: in Japanese a missing period is reported and added as
    // U+3002 and a missing colon as U+FF1A, although an ASCII period at the end is accepted too.
    int Language = 0;  // 0 German, 1 Japanese
    // Two format cases override this. With msNo a changed placeholder is ignored, so "%d files"
    // may become "%s Dateien". With msYes the text is checked as a format string even though the
    // native is "50 % off".
    TMessageString Kind = msAutomatic;
  };
  // Carriage returns and line feeds are counted separately and their order is ignored: "a\r\nb"
  // and "a\n\rb" each have one of both, while "a\nb" lacks the carriage return. Tabs are not
  // blanks to the white space rule. With two symbols missing, only the last is reported. An ending
  // of three periods belongs to the periods rule, so the single period rule leaves "Open..."
  // alone. A hotkey mark counts only before a character other than a blank or another "&".
  const Case Cases[] = {
      {"translation_missing", TTranslationValidation::StaticClass(), u"Hello", u"", true, u"'Hello' has not translation",
       u""},
      {"translation_present", TTranslationValidation::StaticClass(), u"Hello", u"Hallo", false, u"", u""},
      {"format_same_items", TFormatValidation::StaticClass(), u"%d of %s", u"%d von %s", false, u"", u""},
      {"format_items_reordered_with_index", TFormatValidation::StaticClass(), u"%0:s to %1:s", u"%1:s nach %0:s",
       false, u"", u""},
      {"format_item_lost", TFormatValidation::StaticClass(), u"%d files", u"Dateien", true,
       u"The format string 'Dateien' contains inconsistent placeholder values", u""},
      {"format_item_type_changed", TFormatValidation::StaticClass(), u"%d files", u"%s Dateien", true,
       u"The format string '%s Dateien' contains inconsistent placeholder values", u""},
      {"format_percent_at_end", TFormatValidation::StaticClass(), u"100 %d %", u"100 %d %", false, u"", u""},
      {"format_index_without_type", TFormatValidation::StaticClass(), u"%5:s items", u"%5: Elemente", true,
       u"The format string '%5: Elemente' contains inconsistent placeholder values", u""},
      {"format_star_width", TFormatValidation::StaticClass(), u"%*d rows", u"%*d Zeilen", false, u"", u""},
      {"format_star_width_lost", TFormatValidation::StaticClass(), u"%*d rows", u"%d Zeilen", true,
       u"The format string '%d Zeilen' contains inconsistent placeholder values", u""},
      {"format_never_for_no", TFormatValidation::StaticClass(), u"%d files", u"%s Dateien", false, u"", u"", 0, msNo},
      {"format_always_for_yes", TFormatValidation::StaticClass(), u"50 % off", u"50 %d", true,
       u"The format string '50 %d' contains inconsistent placeholder values", u"", 0, msYes},
      {"newline_lost", TNewLineValidation::StaticClass(), u"Hello\r\nWorld", u"Hallo Welt", true,
       u"'Hallo Welt...' contains different amount of new line characters than the native string", u""},
      {"newline_cr_lf_counted_apart", TNewLineValidation::StaticClass(), u"a\r\nb", u"a\n\rb", false, u"", u""},
      {"newline_lf_for_crlf", TNewLineValidation::StaticClass(), u"a\r\nb", u"a\nb", true,
       u"'a...' contains different amount of new line characters than the native string", u""},
      {"whitespace_lost", TWhiteSpaceValidation::StaticClass(), u" OK ", u"OK", true,
       u"'OK' contains different amount of white space characters than the native string", u" OK "},
      {"whitespace_extra_trailing", TWhiteSpaceValidation::StaticClass(), u"Name:", u"  Name:   ", true,
       u"'  Name:   ' contains different amount of white space characters than the native string", u"Name:"},
      {"whitespace_tab_not_blank", TWhiteSpaceValidation::StaticClass(), u"\tOK", u"OK", false, u"", u""},
      {"tab_missing", TTabValidation::StaticClass(), u"Tab\there", u"Tab here", true,
       u"Native string 'Tab\there' has a tab, but it is missing of the translation 'Tab here'.", u""},
      {"tab_none_in_native", TTabValidation::StaticClass(), u"Tab here", u"Tab hier", false, u"", u""},
      {"symbol_last_missing", TSymbolValidation::StaticClass(), u"Product\u00a9 Name\u00ae", u"Produkt Name", true,
       u"'Produkt Name' has no '\u00ae' symbol", u""},
      {"period_missing", TPeriodValidation::StaticClass(), u"Save.", u"Speichern", true,
       u"'Speichern' has no '.' string", u"Speichern."},
      {"period_extra", TPeriodValidation::StaticClass(), u"Save", u"Speichern.", true,
       u"'Speichern.' has extra '.' string", u"Speichern"},
      {"period_inside_text", TPeriodValidation::StaticClass(), u"e.g. now.", u"z.B. jetzt", false, u"", u""},
      {"period_of_three_periods", TPeriodValidation::StaticClass(), u"Open...", u"\u00d6ffnen", false, u"", u""},
      {"periods_missing", TPeriodsValidation::StaticClass(), u"Open...", u"\u00d6ffnen", true,
       u"'\u00d6ffnen' has no '...' string", u"\u00d6ffnen..."},
      // Texts past sixteen units: the scans that take several units a step.
      {"periods_missing_long", TPeriodsValidation::StaticClass(), u"Choose the folder to open it in...",
       u"W\u00e4hlen Sie den Ordner zum \u00d6ffnen", true,
       u"'W\u00e4hlen Sie den Ordner zum \u00d6ffnen' has no '...' string",
       u"W\u00e4hlen Sie den Ordner zum \u00d6ffnen..."},
      {"periods_first_not_last_long", TPeriodsValidation::StaticClass(), u"Wait... then open the file...",
       u"Warten Sie und \u00f6ffnen Sie die Datei", false, u"", u""},
      {"newline_lost_long", TNewLineValidation::StaticClass(), u"The first line of text\nand the second one here",
       u"Die erste Zeile und die zweite Zeile hier", true,
       u"'Die erste Zeile und die zweite Zeile hier...' contains different amount of new line characters than the "
       u"native string",
       u""},
      {"tab_missing_long", TTabValidation::StaticClass(), u"Column one of the table\tColumn two",
       u"Spalte eins der Tabelle Spalte zwei", true,
       u"Native string 'Column one of the table\tColumn two' has a tab, but it is missing of the translation "
       u"'Spalte eins der Tabelle Spalte zwei'.",
       u""},
      {"period_japanese_missing", TPeriodValidation::StaticClass(), u"Save.", u"\u4fdd\u5b58", true,
       u"'\u4fdd\u5b58' has no '\u3002' string", u"\u4fdd\u5b58\u3002", 1},
      {"period_japanese_ascii_ending", TPeriodValidation::StaticClass(), u"Save.", u"\u4fdd\u5b58.", false, u"", u"",
       1},
      {"period_japanese_extra", TPeriodValidation::StaticClass(), u"Save", u"\u4fdd\u5b58\u3002", true,
       u"'\u4fdd\u5b58\u3002' has extra '\u3002' string", u"\u4fdd\u5b58", 1},
      {"period_thai_text", TPeriodValidation::StaticClass(), u"Save.", u"\u0e1a\u0e31\u0e19\u0e17\u0e36\u0e01", true,
       u"'\u0e1a\u0e31\u0e19\u0e17\u0e36\u0e01' has no '.' string", u"\u0e1a\u0e31\u0e19\u0e17\u0e36\u0e01."},
      {"colon_missing", TColonValidation::StaticClass(), u"Name:", u"Name", true, u"'Name' has no ':' string",
       u"Name:"},
      {"colon_japanese_full_width", TColonValidation::StaticClass(), u"Name:", u"\u540d\u524d", true,
       u"'\u540d\u524d' has no '\uff1a' string", u"\u540d\u524d\uff1a", 1},
      {"hotkey_missing", THotkeyCountValidation::StaticClass(), u"&File", u"Datei", true,
       u"'&File' has a translation of 'Datei' but it does not have a hotkey", u"&Datei"},
      {"hotkey_missing_parenthesised", THotkeyCountValidation::StaticClass(), u"&File", u"\u30d5\u30a1\u30a4\u30eb(F)",
       true, u"'&File' has a translation of '\u30d5\u30a1\u30a4\u30eb(F)' but it does not have a hotkey",
       u"\u30d5\u30a1\u30a4\u30eb(&F)", 1},
      {"hotkey_extra_keeps_double_ampersand", THotkeyCountValidation::StaticClass(), u"File", u"&Datei && Co", true,
       u"Translation '&Datei && Co' has a hotkey, but native string 'File' does not.", u"Datei && Co"},
      {"hotkey_double_ampersand_is_none", THotkeyCountValidation::StaticClass(), u"A && B", u"A und B", false, u"", u""},
      {"hotkey_trailing_ampersand_is_none", THotkeyCountValidation::StaticClass(), u"Save&", u"Speichern", false, u"",
       u""},
      // An "&" before a space marks no hotkey, as Windows draws it.
      {"hotkey_ampersand_before_space_is_none", THotkeyCountValidation::StaticClass(), u"Tom & Jerry",
       u"Tom und Jerry", false, u"", u""},
      {"hotkey_missing_beside_ampersand_before_space", THotkeyCountValidation::StaticClass(), u"&File", u"Datei & Co",
       true, u"'&File' has a translation of 'Datei & Co' but it does not have a hotkey", u"&Datei & Co"},
      {"hotkey_extra_after_ampersand_before_space", THotkeyCountValidation::StaticClass(), u"Tom & Jerry",
       u"Tom & &Jerry", true, u"Translation 'Tom & &Jerry' has a hotkey, but native string 'Tom & Jerry' does not.",
       u"Tom & Jerry"},
      {"hotkey_char_native_without_hotkey", THotkeyCharacterValidation::StaticClass(), u"Tom & Jerry",
       u"Tom & Jerry", false, u"", u""},
      {"hotkey_char_after_ampersand_before_space", THotkeyCharacterValidation::StaticClass(), u"&Play",
       u"Tom & &Jerry", false, u"", u""},
      {"hotkey_char_inside_word", THotkeyCharacterValidation::StaticClass(), u"&Open", u"\u00d6ff&nen", false, u"",
       u""},
      {"hotkey_char_blank", THotkeyCharacterValidation::StaticClass(), u"&Open", u"& \u00d6ffnen", true,
       u"The hotkey character ' ' of '& \u00d6ffnen' is invalid", u""},
      {"hotkey_char_tab_by_code", THotkeyCharacterValidation::StaticClass(), u"&Open", u"&\t\u00d6ffnen", true,
       u"The hotkey character '#9' of '&\t\u00d6ffnen' is invalid", u""},
      {"hotkey_char_underscore", THotkeyCharacterValidation::StaticClass(), u"&Open", u"&_Auf", true,
       u"The hotkey character '_' of '&_Auf' is invalid", u""},
      {"hotkey_position_translation_end", THotkeyPositionValidation::StaticClass(), u"&Open", u"\u00d6ffnen&", true,
       u"The hotkey position of the translation '\u00d6ffnen&' is invalid", u""},
      {"hotkey_position_native_end", THotkeyPositionValidation::StaticClass(), u"Open&", u"", true,
       u"The hotkey position of the native 'Open&' is invalid", u""},
      {"hotkey_position_fine", THotkeyPositionValidation::StaticClass(), u"&Open", u"\u00d6&ffnen", false, u"", u""},
  };
  // All cases share this node. Index gives each one its own row, R0, R1 and so on, so no case
  // meets the text or status left by an earlier one.
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  int Index = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Must come before Translate and Check, since both work on the current language.
    Document->SwitchLanguage(C.Language);
    TRow* Row = AddRow(*Node, u"R" + Utf8ToWide(std::to_string(Index++)), C.Native);
    Row->SetMessageString(C.Kind);
    // An empty translation leaves the row without a value instead of giving it an empty one.
    if (!C.Translation.empty()) Translate(*Row, C.Translation);
    Check(*Row, C.Class);
    TValidator& Validator = *Document->GetValidator();
    // Asserted because the lines below take result 0, which exists only when the rule reported
    // something.
    ASSERT_EQ(Validator.GetResultCount(), C.Broken ? 1 : 0);
    if (!C.Broken) continue;
    TValidation* Result = Validator.GetResult(0);
    EXPECT_EQ(Result->GetRow(), Row);
    EXPECT_EQ(Result->GetTarget(), Target);
    EXPECT_EQ(Result->GetMessage(), C.Message);
    EXPECT_EQ(Result->CanFix(), !C.Fixed.empty());
    if (C.Fixed.empty()) continue;
    // Taken just before the fix, so the steps of earlier cases, which remain on the stack, do not
    // matter.
    const int UndoBefore = Document->GetUndoStack().GetCount();
    Result->Fix();
    EXPECT_EQ(Translation(*Row), C.Fixed);
    EXPECT_TRUE(Result->Fixed);
    // Exactly one step must have been added; otherwise the Undo below would take back something
    // other than this fix.
    ASSERT_EQ(Document->GetUndoStack().GetCount(), UndoBefore + 1) << "a fix is an edit the user can undo";
    Document->GetUndoStack().Undo();
    EXPECT_EQ(Translation(*Row), C.Translation);
    Document->GetUndoStack().Redo();
    EXPECT_EQ(Translation(*Row), C.Fixed);
    // The fixed translation passes the same check.
    Check(*Row, C.Class);
    // Check has cleared the earlier results by now, so Result must not be used beyond this point.
    EXPECT_EQ(Validator.GetResultCount(), 0);
  }
}

// An empty native text and an integer row are skipped by each registered rule. The disabled row is
// tried only with the missing translation rule, which would report it if it were enabled, because
// it has no translation.
TEST_F(Validations, RowsThatAreNeverChecked) {
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  TRow* Empty = AddRow(*Node, u"Empty", u"");
  TRow* Disabled = AddRow(*Node, u"Disabled", u"Hello");
  Disabled->SetEnabled(false);
  // The integer link is made by hand under dsLoading, as AddRow does for string links.
  Document->SetState(dsLoading);
  auto* IntegerLink = static_cast<TIntegerLink*>(Node->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass()));
  IntegerLink->SetNative(40);
  Document->SetState(dsIdle);
  for (int I = 0; I < ValidationFactory().GetCount(); ++I) {
    const TQlClass& Class = *ValidationFactory().GetClass(I);
    Check(*Empty, Class);
    EXPECT_EQ(Document->GetValidator()->GetResultCount(), 0) << Class.Name << " on an empty native text";
    // The link may have no row, and then there is nothing to check.
    if (IntegerLink->GetRow()) {
      Check(*IntegerLink->GetRow(), Class);
      EXPECT_EQ(Document->GetValidator()->GetResultCount(), 0) << Class.Name << " on an integer row";
    }
  }
  Check(*Disabled, TTranslationValidation::StaticClass());
  EXPECT_EQ(Document->GetValidator()->GetResultCount(), 0) << "a row not to translate needs no translation";
}

// HasUnmatchedHotkey looks in one direction only: it is true when the first text has a hotkey and
// the second does not answer it. The second text answers with a hotkey of its own or with a
// doubled "&&", but not with an "&" that stands before a space.
TEST_F(Validations, HotkeyHelpers) {
  struct Row {
    const char* Name;
    WideString Text;
    WideString Other;
    bool Unmatched;
  };
  const Row Rows[] = {{"plain_hotkey", u"&File", u"Datei", true},
                      {"other_has_one", u"&File", u"Da&tei", false},
                      {"other_has_double", u"&File", u"A && B", false},
                      {"doubled", u"&&File", u"Datei", false},
                      {"trailing", u"File&", u"Datei", false},
                      {"before_space", u"Tom & Jerry", u"Tom und Jerry", false},
                      {"other_only_before_space", u"&File", u"Datei & Co", true},
                      {"after_one_before_space", u"Tom & &Jerry", u"Tom und Jerry", true},
                      {"none", u"File", u"Datei", false}};
  for (const Row& R : Rows) EXPECT_EQ(HasUnmatchedHotkey(R.Text, R.Other), R.Unmatched) << R.Name;
  // A single letter in parentheses at the end takes the mark, giving "File(&F)". Two letters, or a
  // lone parenthesis, do not fit that pattern, so the mark goes to the front. The empty text
  // simply becomes "&".
  EXPECT_EQ(THotkeyCountValidation::AddHotkey(u"File(F)"), u"File(&F)");
  EXPECT_EQ(THotkeyCountValidation::AddHotkey(u"File(FF)"), u"&File(FF)");
  EXPECT_EQ(THotkeyCountValidation::AddHotkey(u"("), u"&(");
  EXPECT_EQ(THotkeyCountValidation::AddHotkey(u""), u"&");
}

// Follows three rows through a run, an exclusion, Fix All, undo and a second run. A and B share
// the context Caption in different nodes, while C has the context Hint, which shows how far an
// exclusion reaches.
TEST_F(Validations, RunHonoursTypesAndExclusionsAndFixAllIsOneUndoStep) {
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  TNode* Other = Target->FindOrCreateNode(u"M", &TTestNode::StaticClass());
  TRow* A = AddRow(*Node, u"Caption", u" OK ");
  TRow* B = AddRow(*Other, u"Caption", u" Cancel ");  // same context within its node
  TRow* C = AddRow(*Node, u"Hint", u" Help ");
  // "x" has no outer blanks while each native text has one on either side, so each row breaks the
  // white space rule once.
  for (TRow* Row : {A, B, C}) Translate(*Row, u"x");
  TValidator& Validator = *Document->GetValidator();
  // Leaves just the white space rule switched on, which makes the number of results equal the
  // number of faulty rows.
  for (int I = 0; I < Validator.GetTypeCount(); ++I)
    Validator.GetType(I)->SetEnabled(Validator.GetType(I)->ValidationClass == &TWhiteSpaceValidation::StaticClass());
  Document->Validate();
  ASSERT_EQ(Validator.GetResultCount(), 3);

  // "Exclude" on A's result: A leaves the list, and later runs drop B too (same class, same context).
  EXPECT_EQ(Validator.GetResult(0)->GetRow(), B) << "node M is walked before node N";
  ASSERT_EQ(Validator.GetResult(1)->GetRow(), A);
  TQlPopupMenu Menu;
  Validator.GetResult(1)->FillPopupMenu(Menu);
  ASSERT_EQ(Menu.Items().Count(), 3);
  EXPECT_EQ(Menu.Items().GetItem(0)->Caption, u"Fix");
  EXPECT_EQ(Menu.Items().GetItem(0)->GetHelpKeyword(), "ValidationFix");
  EXPECT_EQ(Menu.Items().GetItem(1)->GetHelpKeyword(), "ValidationFixAll");
  EXPECT_EQ(Menu.Items().GetItem(2)->Caption, u"Exclude");
  EXPECT_EQ(Menu.Items().GetItem(2)->GetHelpKeyword(), "ValidationEnabled");
  EXPECT_TRUE(Menu.Items().GetItem(2)->Click());
  // Only the clicked result disappears at once. B's result stays listed until the next run
  // although the exclusion covers it.
  EXPECT_EQ(Validator.GetResultCount(), 2);
  ASSERT_EQ(Document->GetExcludedValidations()->GetCount(), 1);
  // The entry stores A's native " OK ", yet B, whose native is " Cancel ", is excluded by it as
  // well: the rule class and the context decide, not the native text.
  EXPECT_EQ(Document->GetExcludedValidations()->GetItem(0)->Native, u" OK ");

  // Fix All with B's result still listed from the run before the exclusion: B is excluded now
  // and keeps its translation; C is fixed; both fixes are one undo step.
  UI.Answer = true;
  // The stack is measured before Fix All, so the check below shows that the whole command added
  // one step.
  const int UndoBefore = Document->GetUndoStack().GetCount();
  // The command is started from B's own result, which is excluded. That result is skipped, and the
  // command still goes on to the others.
  Validator.GetResult(0)->FixAllCommand();
  EXPECT_EQ(UI.Questions.back(), u"Are you sure that you want to fix all items?");
  EXPECT_EQ(Translation(*A), u"x");
  EXPECT_EQ(Translation(*B), u"x") << "an excluded result is never fixed";
  // One blank on each side is taken over from the native " Help ".
  EXPECT_EQ(Translation(*C), u" x ");
  EXPECT_EQ(Document->GetUndoStack().GetCount(), UndoBefore + 1);
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Translation(*C), u"x");

  // The undo restored C's fault, and A and B are excluded now, so only C is reported.
  Document->Validate();
  ASSERT_EQ(Validator.GetResultCount(), 1);
  EXPECT_EQ(Validator.GetResult(0)->GetRow(), C);
  // A fixed result offers only "Exclude".
  Validator.GetResult(0)->Fix();
  // A second menu object is filled, because the first still holds the three entries made before.
  TQlPopupMenu After;
  Validator.GetResult(0)->FillPopupMenu(After);
  ASSERT_EQ(After.Items().Count(), 1);
  EXPECT_EQ(After.Items().GetItem(0)->Caption, u"Exclude");
}

// Settings for rules this program does not know must not be lost when a project passes through it.
// One unknown rule and one unknown exclusion are read in, saved, loaded, and saved a second time.
TEST_F(Validations, ExclusionsAndUnknownClassesSurviveSaveAndReload) {
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  AddRow(*Node, u"Caption", u"Hello");
  Document->GetExcludedValidations()->Add(&TPeriodValidation::StaticClass(), u"Caption", u"Hello");
  TValidator& Validator = *Document->GetValidator();
  Validator.FindType(&TTranslationValidation::StaticClass())->SetEnabled(true);
  Validator.FindType(&TTabValidation::StaticClass())->SetEnabled(false);
  // What a newer program wrote: a validation class this one does not have.
  auto Parsed = ParseXml(
      "<validator><types><type class=\"TFutureValidation\" enabled=\"1\"/></types></validator>");
  Validator.ReadFromTag(*Parsed.get()->Root());
  // The two flags are set again after the tag was read, so what gets saved does not depend on what
  // the reading did to them.
  Validator.FindType(&TTranslationValidation::StaticClass())->SetEnabled(true);
  Validator.FindType(&TTabValidation::StaticClass())->SetEnabled(false);
  auto Excluded = ParseXml("<excludedvalidations><item class=\"TFutureValidation\" context=\"X\"/></excludedvalidations>");
  // The entry read here joins the one added above instead of replacing it, and comes second. The
  // checks after the reload rely on that order.
  Document->GetExcludedValidations()->ReadFromTag(*Excluded.get()->Root());

  const AnsiString FileName = (Folder / "p.qpr").string();
  Document->SaveToFile(FileName);
  const std::string Saved = ReadBytes(FileName);
  // The saved text itself is searched, so the class and its flag must be written side by side in
  // this order.
  EXPECT_NE(Saved.find("class=\"TFutureValidation\" enabled=\"1\""), std::string::npos) << Saved;
  auto Reloaded = Load(FileName);
  const TValidator& Again = *Reloaded->GetValidator();
  EXPECT_TRUE(Again.FindType(&TTranslationValidation::StaticClass())->Enabled);
  EXPECT_FALSE(Again.FindType(&TTabValidation::StaticClass())->Enabled);
  // The unknown type is kept in a list of its own, apart from the types that have a class.
  ASSERT_EQ(Again.GetUnknownTypeCount(), 1);
  EXPECT_EQ(Again.GetUnknownType(0)->ClassName, "TFutureValidation");
  const TExcludedValidationList& List = *Reloaded->GetExcludedValidations();
  ASSERT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.GetItem(0)->ValidationClass, &TPeriodValidation::StaticClass());
  EXPECT_EQ(List.GetItem(0)->Context, u"Caption");
  EXPECT_EQ(List.GetItem(0)->Native, u"Hello");
  // An unknown exclusion has a null ValidationClass and is known by its ClassName alone, so code
  // that walks the list must allow for the null.
  EXPECT_EQ(List.GetItem(1)->ValidationClass, nullptr);
  EXPECT_EQ(List.GetItem(1)->ClassName, "TFutureValidation");
  // Saved again, the unknown entries are still there.
  Reloaded->SaveToFile(FileName);
  // This save starts from the reloaded document, so it shows that the unknown entries were kept on
  // loading and not just written once.
  const std::string Twice = ReadBytes(FileName);
  EXPECT_NE(Twice.find("class=\"TFutureValidation\" context=\"X\""), std::string::npos) << Twice;
  EXPECT_NE(Twice.find("class=\"TFutureValidation\" enabled=\"1\""), std::string::npos) << Twice;
}

// Menus are compared by caption and help keyword, and some entries are clicked to see the change
// on the node.
TEST_F(Validations, NodeTargetAndDocumentMenus) {
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  AddRow(*Node, u"Caption", u"Hello");
  // Status and priority are set before the menu is filled, because the check marks are set when
  // FillPopupMenu builds the entries.
  Node->SetStatus(rsNew);
  Node->SetPriority(tpHigh);
  TQlPopupMenu Menu;
  Node->FillPopupMenu(Menu);
  std::vector<std::pair<WideString, AnsiString>> Entries;
  for (int I = 0; I < Menu.Items().Count(); ++I)
    Entries.emplace_back(Menu.Items().GetItem(I)->Caption, Menu.Items().GetItem(I)->GetHelpKeyword());
  const std::vector<std::pair<WideString, AnsiString>> Expected = {
      {u"Clear New Status", "NodeClearNewStatus"}, {u"Status", "NodeStatus"},
      {u"Priority", "NodePriority"},              {u"Do Not Translate", "NodeDoNotTranslate"},
      {u"-", ""},                                 {u"Expand All", "NodeExpandAll"},
      {u"Collapse All", "NodeCollapseAll"},       {u"-", ""},
      {u"Trim Translations", "NodeTrimTranslations"}};
  // Compares the whole list at once, so an added, missing or moved entry fails. Separators have
  // the caption "-" and no help keyword.
  EXPECT_EQ(Entries, Expected);
  // Status entries carry their value as tag; the current one is checked, "Unused" disabled.
  const TQlMenuItem* Status = Menu.FindPath({u"Status"});
  ASSERT_EQ(Status->Count(), 4);
  EXPECT_TRUE(Status->GetItem(0)->Checked);
  EXPECT_FALSE(Status->GetItem(1)->Enabled);
  // The tag equals the position in the submenu, which is also the numeric value of the status that
  // the entry sets.
  EXPECT_EQ(Status->GetItem(3)->Tag, 3);
  EXPECT_TRUE(Menu.FindPath({u"Priority", u"High"})->Checked);
  Menu.FindPath({u"Priority", u"Low"})->Click();
  EXPECT_EQ(Node->GetPriority(), tpLow);
  Menu.FindPath({u"Status", u"Changed"})->Click();
  EXPECT_EQ(Node->GetStatus(), rsChanged);
  Menu.FindPath({u"Do Not Translate"})->Click();
  // The entry has the opposite sense of the property: choosing "Do Not Translate" switches Enabled
  // off.
  EXPECT_FALSE(Node->GetEnabled());
  // Trimming asks first; "No" changes nothing.
  UI.Answer = false;
  Menu.FindPath({u"Trim Translations"})->Click();
  EXPECT_EQ(UI.Questions.back(), u"Are you sure that you want to trim the translations?");

  TQlPopupMenu TargetMenu;
  Target->FillPopupMenu(TargetMenu);
  const TQlMenuItem& Root = TargetMenu.Items();
  // The entries below are addressed from the end of the menu, since what stands before them may
  // vary, so there must be enough of them.
  ASSERT_GE(Root.Count(), 3);
  EXPECT_EQ(Root.GetItem(Root.Count() - 2)->Caption, u"Scan");
  EXPECT_EQ(Root.GetItem(Root.Count() - 2)->GetHelpKeyword(), "ProjectScanMenu");
  EXPECT_EQ(Root.GetItem(Root.Count() - 1)->GetHelpKeyword(), "ProjectBuildLocalizedItemMenu");

  TQlPopupMenu DocumentMenu;
  Document->FillPopupMenu(DocumentMenu);
  const TQlMenuItem& Items = DocumentMenu.Items();
  EXPECT_EQ(Items.GetItem(Items.Count() - 1)->GetHelpKeyword(), "DocumentAddTarget")
      << "no target is selected without a view";
  // An exchanged project keeps the tree commands and the separator only.
  Document->SetExchanged(true);
  TQlPopupMenu Exchanged;
  Document->FillPopupMenu(Exchanged);
  // Both ends of the menu are separators, and the status submenu of a node is not offered.
  EXPECT_EQ(Exchanged.Items().GetItem(0)->Caption, u"-");
  EXPECT_EQ(Exchanged.Items().GetItem(Exchanged.Items().Count() - 1)->Caption, u"-");
  EXPECT_EQ(Exchanged.FindPath({u"Status"}), nullptr);
}

namespace {

// A peer tool's run, its output captured; StartError is set when the tool is not installed.
TProcessResult RunPeer(const char* Tool, std::vector<std::string> Arguments, const std::filesystem::path& Folder = {}) {
  return RunProcess({.Program = Tool, .Arguments = std::move(Arguments), .WorkingFolder = Folder, .Capture = true});
}

}  // namespace

// Prepares what a run needs to write a report. The report itself is switched on by each test
// through ReadValidator, or it is not written at all.
class ValidationReports : public Validations {
 protected:
  void SetUp() override {
    Validations::SetUp();
    RegisterReportResources();
    // A fixed time keeps the report independent of when the test runs.
    ReportClock = [] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); };
    // Only the name is set; no project file is written here. Relative report paths are resolved
    // against the folder of this name.
    Document->SetFileName((Folder / "project.qpr").string());
  }
  // Undoes this fixture's own additions first and only then lets the base destroy the document.
  void TearDown() override {
    ReportClock = nullptr;
    ClearModuleResources();
    Validations::TearDown();
  }
  // What a project file says about its report.
  void ReadValidator(const std::string& Attributes) {
    // The attributes are pasted into the tag unchanged, so callers must pass them quoted and
    // already valid as XML.
    auto Parsed = ParseXml("<validator " + Attributes + "/>");
    Document->GetValidator()->ReadFromTag(*Parsed.get()->Root());
  }
};

// Validates two targets with known faults, then checks the same report three ways: as well-formed
// XML, as a tree of tags with counts, and as the HTML page its stylesheet makes of it.
TEST_F(ValidationReports, ReportOfAValidatedProjectPassesXmllintAndXsltproc) {
  // The version call only probes whether each tool can be started. Without both of them the test
  // is skipped, not failed.
  if (RunPeer("xmllint", {"--version"}).StartError || RunPeer("xsltproc", {"--version"}).StartError)
    GTEST_SKIP() << "xmllint or xsltproc is not installed";
  // Two targets: three faults in the first, one in the second, and a row never translated.
  TNode* Node = Target->FindOrCreateNode(u"Form", &TTestNode::StaticClass());
  TRow* Hotkey = AddRow(*Node, u"File", u"&File");
  TRow* Period = AddRow(*Node, u"Save", u"Save.");
  TRow* Blank = AddRow(*Node, u"Ok", u" OK ");
  // Left without a translation, so only the missing translation rule has something to report for
  // it.
  AddRow(*Node, u"Never", u"Never translated");
  auto Second = QlCreate<TValFormatTarget>();
  Second->SetName(u"b.txt");
  TValFormatTarget* B = Second.release();
  B->SetDocument(Document.get());
  B->SetFileName("b.txt");
  TRow* Tab = AddRow(*B, u"Tab", u"a\tb");
  Translate(*Hotkey, u"Datei");
  Translate(*Period, u"Speichern");
  Translate(*Blank, u"OK");
  Translate(*Tab, u"a b");
  ReadValidator("generate=\"1\" view=\"0\" legend=\"1\" filename=\"reports/validation.xml\"");
  TValidator& Validator = *Document->GetValidator();
  // This rule is off in a new project, so the row without a translation would otherwise go
  // unreported.
  Validator.FindType(&TTranslationValidation::StaticClass())->SetEnabled(true);
  Document->Validate();
  // One fault per rule: the lost hotkey, the lost period, the lost blanks, the lost tab and the
  // missing translation. The figures checked below are built on this.
  ASSERT_EQ(Validator.GetResultCount(), 5);

  const std::filesystem::path Report = Folder / "reports" / "validation.xml";
  ASSERT_TRUE(std::filesystem::exists(Report));
  // The style files are placed beside the report, because the report refers to them by bare file
  // name.
  EXPECT_TRUE(std::filesystem::exists(Folder / "reports" / "ql60.css"));
  EXPECT_TRUE(std::filesystem::exists(Folder / "reports" / "ql60.xsl"));
  const std::string Text = ReadBytes(Report);
  EXPECT_NE(Text.find("<?xml-stylesheet version=\"1.0\" type=\"text/xsl\" href=\"ql60.xsl\"?>"), std::string::npos) << Text;

  const TProcessResult Lint = RunPeer("xmllint", {"--noout", Report.string()});
  EXPECT_EQ(Lint.ExitCode, 0) << Lint.ErrorOutput;

  // The structure: every type under the summary and under each target, every target under each type.
  auto Parsed = ParseXml(Text.substr(Text.find("?>", Text.find("?>") + 2) + 2));
  // ParseXml was given the text after the second "?>", beyond the XML declaration and the
  // stylesheet instruction. The inner search finds the first end mark, the outer one continues two
  // characters later, and the final 2 steps over the second mark.
  const TQlXmlTag* Root = Parsed.get()->Root();
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->Name(), u"qlstatistics");
  EXPECT_EQ(Root->Attributes().ReadString(u"type"), u"validate");
  EXPECT_EQ(Root->Attributes().ReadString(u"title"), u"Quillory Validation report");
  EXPECT_EQ(Root->Attributes().ReadString(u"css"), u"ql60.css");
  // The application's version text, as the options and the project file give it.
  EXPECT_EQ(Root->Attributes().ReadString(u"version"), u"6.2.21");
  const TQlXmlTag* Summary = Root->FindChild(u"summary");
  ASSERT_NE(Summary, nullptr);
  EXPECT_EQ(Summary->FindChild(u"name")->GetText(), u"project.qpr");
  EXPECT_EQ(Summary->FindChild(u"targetcount")->GetText(), u"2");
  EXPECT_EQ(Summary->FindChild(u"targetlanguage")->GetText(), Document->GetCurrentLanguage()->GetEnglishName());
  // Collects the direct children of one name, without descending further. Empty elements have a
  // kind of their own, so both kinds are accepted. The pointers lead into Parsed's tree and are
  // valid only as long as it exists.
  const auto Elements = [](const TQlXmlTag* Parent, WideStringView Name) {
    std::vector<const TQlXmlTag*> List;
    for (const auto& Child : Parent->Children())
      if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == Name) List.push_back(Child);
    return List;
  };
  const auto SummaryTypes = Elements(Summary->FindChild(u"validations"), u"validation");
  // Types without a fault are listed as well, so the list is as long as the validator's.
  ASSERT_EQ(static_cast<int>(SummaryTypes.size()), Validator.GetTypeCount());
  // Counts: 5 string rows in the project (4 + 1); faults by type.
  std::map<std::string, std::pair<std::string, std::string>> ByName;
  // Keeps each rule's two figures as text under its name, first the rows checked, then the faults,
  // for comparison with the XML here and with the HTML page below.
  for (const TQlXmlTag* Type : SummaryTypes)
    ByName[WideToUtf8(Type->Attributes().ReadString(u"name"))] = {WideToUtf8(Type->Attributes().ReadString(u"count")),
                                                                   WideToUtf8(Type->Attributes().ReadString(u"errorcount"))};
  EXPECT_EQ(ByName["Missing translation"], std::make_pair(std::string("5"), std::string("1")));
  EXPECT_EQ(ByName["Inconsistent hotkey"], std::make_pair(std::string("5"), std::string("1")));
  EXPECT_EQ(ByName["Missing period"], std::make_pair(std::string("5"), std::string("1")));
  EXPECT_EQ(ByName["Invalid amount of white spaces"], std::make_pair(std::string("5"), std::string("1")));
  EXPECT_EQ(ByName["Missing tab"], std::make_pair(std::string("5"), std::string("1")));
  EXPECT_EQ(SummaryTypes[0]->Attributes().ReadString(u"kind"), u"1");
  EXPECT_EQ(SummaryTypes[1]->Attributes().ReadString(u"kind"), u"2");
  const auto ReportTargets = Elements(Root->FindChild(u"targets"), u"target");
  ASSERT_EQ(ReportTargets.size(), 2u);
  EXPECT_EQ(ReportTargets[1]->FindChild(u"file")->GetText(), u"b.txt");
  const auto SecondTypes = Elements(ReportTargets[1]->FindChild(u"validations"), u"validation");
  ASSERT_EQ(static_cast<int>(SecondTypes.size()), Validator.GetTypeCount());
  // Index 4 is the missing tab rule in factory order. The second target has a single row and its
  // tab is lost, hence one row checked and one fault.
  EXPECT_EQ(SecondTypes[4]->Attributes().ReadString(u"count"), u"1");
  EXPECT_EQ(SecondTypes[4]->Attributes().ReadString(u"errorcount"), u"1");
  const auto TypeList = Elements(Root->FindChild(u"validations"), u"validation");
  ASSERT_EQ(static_cast<int>(TypeList.size()), Validator.GetTypeCount());
  // Each rule lists both targets, even one in which it found nothing.
  for (const TQlXmlTag* Type : TypeList) EXPECT_EQ(Elements(Type->FindChild(u"targets"), u"target").size(), 2u);
  ASSERT_NE(Root->FindChild(u"items"), nullptr);

  // The browser's view: xsltproc follows the report's own stylesheet instruction.
  const TProcessResult Page = RunPeer("xsltproc", {"validation.xml"}, Folder / "reports");
  ASSERT_EQ(Page.ExitCode, 0) << Page.ErrorOutput;
  const std::string& Html = Page.Output;
  EXPECT_NE(Html.find("<title>Quillory Validation report</title>"), std::string::npos) << Html;
  EXPECT_NE(Html.find("href=\"ql60.css\""), std::string::npos);
  EXPECT_NE(Html.find("Legend"), std::string::npos);
  // Every validation of the summary and of each target is a row with its figures.
  for (const auto& [Name, Figures] : ByName) {
    const std::string Row = "<td class=\"name\">" + Name + "</td>";
    size_t Count = 0;
    // Moving on by one character after each hit is enough to count them all, as the searched cell
    // cannot overlap itself.
    for (size_t At = Html.find(Row); At != std::string::npos; At = Html.find(Row, At + 1)) ++Count;
    EXPECT_EQ(Count, 3u) << Name << ": the summary and both targets";
    // The first hit belongs to the summary, which is where the figures in ByName were taken from.
    const size_t At = Html.find(Row);
    ASSERT_NE(At, std::string::npos) << Name;
    // Limits the search to the text just after the name, so that equal figures far down the page
    // do not count.
    const std::string Tail = Html.substr(At, 400);
    EXPECT_NE(Tail.find("<td class=\"number count\">" + Figures.first + "</td>"), std::string::npos) << Tail;
    EXPECT_NE(Tail.find("<td class=\"number errorcount\">" + Figures.second + "</td>"), std::string::npos) << Tail;
  }
}

// A report path that comes from the project file must end up inside the project's folder once dots
// and links are resolved. A path the user chose in the session may lie elsewhere. In neither case
// may the report or a style file replace the project or a target's file.
TEST_F(ValidationReports, ReportPathsFromAProjectStayInItsFolder) {
  // A sibling of the test folder, named after it so that test folders with different names do not
  // share one.
  const std::filesystem::path Outside = Folder.parent_path() / (Folder.filename().string() + "_outside");
  std::filesystem::create_directories(Outside);
  std::filesystem::create_directories(Folder / "linked");
  // The link's own path lies inside the project while the folder it leads to does not, which a
  // comparison of path text alone would not notice.
  std::filesystem::create_directory_symlink(Outside, Folder / "linked" / "away");
  WriteBytes(Folder / "plain.txt", "not a folder");
  WriteBytes(Folder / "project.qpr", "the project");
  WriteBytes(Folder / "a.txt", "the target's file");
  // A second target whose file sits where a style file would go.
  auto Styled = QlCreate<TValFormatTarget>();
  Styled->SetName(u"styles/ql60.css");
  TValFormatTarget* StyleTarget = Styled.release();
  StyleTarget->SetDocument(Document.get());
  StyleTarget->SetFileName((Folder / "styles" / "ql60.css").string());
  std::filesystem::create_directories(Folder / "styles");
  WriteBytes(Folder / "styles" / "ql60.css", "a target's style sheet");
  // A fault for the run to find, whatever becomes of the report.
  TNode* Node = Target->FindOrCreateNode(u"Form", &TTestNode::StaticClass());
  // One missing period gives each run exactly one result, which the refused cases look for after
  // the exception.
  Translate(*AddRow(*Node, u"Save", u"Save."), u"Speichern");
  struct Case {
    const char* Name;
    std::string Attribute;  // as the project file gives it
    std::string SetInSession;  // the user's own choice instead, "" for none
    // False means that Validate must throw an EReportPath.
    bool Written;
    // Where the report would land. It is empty when the path names a file that exists already; the
    // contents of those files are compared after the loop instead.
    std::filesystem::path Report;
  };
  // "sub/../report.xml" resolves to the project folder and is accepted. "linked/away/report.xml"
  // looks like an inner path but leads to Outside and is refused. "styles/report.xml" is refused
  // for its neighbour: ql60.css would have to be written over a target's file.
  const Case Cases[] = {
      {"relative_inside", "sub/report.xml", "", true, Folder / "sub" / "report.xml"},
      {"relative_climbing_out", "../" + Outside.filename().string() + "/report.xml", "", false, Outside / "report.xml"},
      {"dots_that_stay_inside", "sub/../report.xml", "", true, Folder / "report.xml"},
      {"absolute_outside", (Outside / "abs.xml").string(), "", false, Outside / "abs.xml"},
      {"link_leading_out", "linked/away/report.xml", "", false, Outside / "report.xml"},
      {"folder_is_a_file", "plain.txt/report.xml", "", false, Folder / "plain.txt" / "report.xml"},
      {"named_as_the_project", "project.qpr", "", false, {}},
      {"named_as_a_target_file", "a.txt", "", false, {}},
      {"user_choice_is_a_target_file", "sub/report.xml", (Folder / "a.txt").string(), false, {}},
      {"style_file_is_a_target_file", "styles/report.xml", "", false, Folder / "styles" / "report.xml"},
      {"user_choice_outside", "sub/report.xml", (Outside / "chosen.xml").string(), true, Outside / "chosen.xml"},
  };
  // The case user_choice_outside has to remain last. It puts the report and its style files into
  // Outside, where the refused cases require that no ql60.css or ql60.xsl exists.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Reading the tag sets the file name anew for each case, which also replaces a choice left by
    // the case before.
    ReadValidator("generate=\"1\" view=\"0\" filename=\"" + C.Attribute + "\"");
    // Setting FileName directly, after the tag was read, is what makes the path the user's own
    // choice.
    if (!C.SetInSession.empty()) Document->GetValidator()->FileName = C.SetInSession;
    if (C.Written) {
      EXPECT_NO_THROW(Document->Validate());
      EXPECT_TRUE(std::filesystem::is_regular_file(C.Report));
      EXPECT_TRUE(std::filesystem::exists(C.Report.parent_path() / "ql60.xsl"));
      continue;
    }
    try {
      Document->Validate();
      ADD_FAILURE() << "the report must be refused";
    } catch (const EReportPath& E) {
      EXPECT_NE(E.Message().find(u"no report was written"), WideString::npos) << WideToUtf8(E.Message());
    }
    // The run itself was made and its results are shown; only the report failed.
    EXPECT_EQ(Document->GetValidator()->GetResultCount(), 1);
    if (!C.Report.empty()) {
      EXPECT_FALSE(std::filesystem::is_regular_file(C.Report));
    }
    EXPECT_FALSE(std::filesystem::exists(Outside / "ql60.css")) << "nothing is written outside the project";
    EXPECT_FALSE(std::filesystem::exists(Outside / "ql60.xsl"));
  }
  // Each file keeps the bytes written before the loop, so no refused case emptied or replaced it
  // along the way.
  EXPECT_EQ(ReadBytes(Folder / "plain.txt"), "not a folder");
  EXPECT_EQ(ReadBytes(Folder / "project.qpr"), "the project");
  EXPECT_EQ(ReadBytes(Folder / "a.txt"), "the target's file");
  EXPECT_EQ(ReadBytes(Folder / "styles" / "ql60.css"), "a target's style sheet");
  // Outside lies beside the test folder, not in it, so the test removes it itself.
  std::filesystem::remove_all(Outside);
}

// Where the report's files land is decided when each is written: a link planted after the path
// was checked (here by the test's hook, between the check and the write) is never followed out
// of the project's folder.
TEST_F(ValidationReports, LinksPlantedAfterTheCheckAreNotFollowedOut) {
  const std::filesystem::path Outside = Folder.parent_path() / (Folder.filename().string() + "_planted");
  std::filesystem::create_directories(Outside);
  const std::filesystem::path Victim = Outside / "victim.txt";
  struct Case {
    const char* Name;
    std::function<void(const std::filesystem::path& Reports)> Plant;  // run just before the report is written
    // The run writes report.xml first, then ql60.css, then ql60.xsl. Planting at ql60.css
    // therefore finds the report already written and affects both style files, while planting at
    // report.xml affects the report itself.
    const char* PlantAt;       // the file whose write triggers the planting
    // A report that cannot be placed ends in an EReportPath. A style file that cannot be placed
    // leaves the report standing and counts as a warning.
    bool ReportWritten;
    // One for each style file not written: 1 when only ql60.xsl is a link, 2 when the whole folder
    // was swapped before both. A refused report gives 0, because the exception takes the place of
    // a warning.
    int Warnings;
  };
  // The functions hold references to Victim and Outside, which outlive the loop that calls them.
  const Case Cases[] = {
      {"link_at_the_report_name", [&](const std::filesystem::path& R) { std::filesystem::create_symlink(Victim, R / "report.xml"); },
       "report.xml", false, 0},
      {"report_folder_swapped_for_a_link", [&](const std::filesystem::path& R) {
         std::filesystem::rename(R, R.string() + "_moved");
         std::filesystem::create_directory_symlink(Outside, R);
       }, "report.xml", false, 0},
      {"link_at_a_style_file", [&](const std::filesystem::path& R) { std::filesystem::create_symlink(Victim, R / "ql60.xsl"); },
       "ql60.xsl", true, 1},
      {"report_folder_swapped_before_the_style_files", [&](const std::filesystem::path& R) {
         std::filesystem::rename(R, R.string() + "_moved");
         std::filesystem::create_directory_symlink(Outside, R);
       }, "ql60.css", true, 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteBytes(Victim, "precious");
    // Each case has a folder of its own, so the links and renamed folders of one case do not
    // disturb the next.
    const std::filesystem::path Reports = Folder / C.Name;
    std::filesystem::create_directories(Reports);
    // The hook refers to C and Reports of this turn of the loop, so it must be removed before they
    // go out of scope. It is called with each file about to be written and acts only on the one
    // the case names.
    ReportWriteHook = [&](const std::filesystem::path& File) {
      if (File.filename() == C.PlantAt) C.Plant(Reports);
    };
    ReadValidator(std::string("generate=\"1\" view=\"0\" filename=\"") + C.Name + "/report.xml\"");
    bool Refused = false;
    try {
      Document->Validate();
    } catch (const EReportPath& E) {
      Refused = true;
      EXPECT_NE(E.Message().find(u"no report was written"), WideString::npos) << WideToUtf8(E.Message());
    }
    // Reached after a refusal as well, since the exception is caught above.
    ReportWriteHook = nullptr;
    EXPECT_EQ(Refused, !C.ReportWritten);
    EXPECT_EQ(Task->Warnings(), C.Warnings) << "the run's own count";
    EXPECT_EQ(ReadBytes(Victim), "precious") << "nothing is written through the link";
    // Where the whole folder was swapped, a write that followed the link would have left one of
    // these names in Outside.
    for (const char* Name : {"report.xml", "ql60.css", "ql60.xsl"})
      EXPECT_FALSE(std::filesystem::exists(Outside / Name)) << Name;
    if (C.ReportWritten) {
      // After a swap Reports is itself a link, and the folder that received the report carries the
      // suffix "_moved". In the other case Reports is still the real folder.
      const std::filesystem::path Real = std::filesystem::is_symlink(Reports) ? std::filesystem::path(Reports.string() + "_moved") : Reports;
      EXPECT_TRUE(std::filesystem::is_regular_file(Real / "report.xml"));
    }
  }
  std::filesystem::remove_all(Outside);
}

// The style files beside the report are written there, never through a link planted in their
// place that leads out of the report's folder; a link that stays inside is written through.
TEST_F(ValidationReports, StyleFilesAreNotWrittenThroughLinksLeadingOut) {
  const std::filesystem::path Outside = Folder.parent_path() / (Folder.filename().string() + "_styles");
  std::filesystem::create_directories(Outside);
  struct Case {
    const char* Name;
    const char* Linked;  // the style file replaced by a link
    bool LeadsOut;
  };
  const Case Cases[] = {
      {"css_link_out", "ql60.css", true},
      {"xsl_link_out", "ql60.xsl", true},
      {"css_link_inside", "ql60.css", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path Reports = Folder / C.Name;
    std::filesystem::create_directories(Reports);
    // The link's destination lies outside or in the report folder itself, depending on the case,
    // and that is the only difference between css_link_out and css_link_inside.
    const std::filesystem::path Victim = (C.LeadsOut ? Outside : Reports) / (std::string(C.Name) + ".keep");
    WriteBytes(Victim, "precious");
    std::filesystem::create_symlink(Victim, Reports / C.Linked);
    ReadValidator(std::string("generate=\"1\" view=\"0\" filename=\"") + C.Name + "/report.xml\"");
    Document->Validate();
    EXPECT_TRUE(std::filesystem::is_regular_file(Reports / "report.xml"));
    if (C.LeadsOut) {
      EXPECT_EQ(ReadBytes(Victim), "precious") << "nothing is written through the link";
      // Only the linked style file is skipped, so there is one warning; the report and the other
      // style file are written as usual.
      EXPECT_EQ(Task->Warnings(), 1) << "the validation says so";
    } else {
      // Changed bytes show that the style sheet went into the file the link points to.
      EXPECT_NE(ReadBytes(Victim), "precious") << "a link inside the folder is written through";
      EXPECT_EQ(Task->Warnings(), 0);
    }
    // Picks the style file that was not replaced by a link, to show that trouble with one does not
    // stop the other.
    const char* Other = std::string(C.Linked) == "ql60.css" ? "ql60.xsl" : "ql60.css";
    EXPECT_TRUE(std::filesystem::is_regular_file(Reports / Other)) << "the other style file is written";
  }
  std::filesystem::remove_all(Outside);
}

TEST_F(ValidationReports, TextCounters) {
  struct Row {
    const char* Name;
    WideString Text;
    int Words, Chars, NonBlank;
  };
  // The word figures fit a count of one for a non-empty text plus one for each word that follows a
  // blank: " two  words " gives 1 + 2 = 3, "a b" gives 2, and three blanks give 1. That text has
  // 12 characters, of which 3 + 5 = 8 are not blank. Control characters count as blanks, a
  // no-break space does not, and Japanese text without spaces is one word.
  const Row Rows[] = {
      {"empty", u"", 0, 0, 0},
      {"one_word", u"word", 1, 4, 4},
      {"leading_blank_counts_once_more", u" two  words ", 3, 12, 8},
      {"control_characters_are_blanks", u"a\tb\r\nc", 3, 6, 3},
      {"only_blanks", u"   ", 1, 3, 0},
      {"no_break_space_is_not_blank", u"a\u00a0b", 1, 3, 3},
      {"japanese_without_spaces", u"\u4fdd\u5b58\u3059\u308b", 1, 4, 4},
      {"one_char_between_blanks", u"a b", 2, 3, 2},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(TXmlReport::CountWords(R.Text), R.Words) << R.Name;
    EXPECT_EQ(TXmlReport::CountChars(R.Text), R.Chars) << R.Name;
    EXPECT_EQ(TXmlReport::CountNonBlankChars(R.Text), R.NonBlank) << R.Name;
  }
}

TEST_F(ValidationReports, ProjectStylesheetInstructionIsWellFormed) {
  // The settings query supplies a stylesheet name, and saving the project then writes the matching
  // instruction into the file.
  SetDocumentSettingsQuery([] {
    TDocumentSettings Settings;
    Settings.DocumentStyleSheet = "project.xsl";
    return Settings;
  });
  const AnsiString FileName = (Folder / "styled.qpr").string();
  Document->SaveToFile(FileName);
  const std::string Text = ReadBytes(FileName);
  EXPECT_NE(Text.find("<?xml-stylesheet version=\"1.0\" type=\"text/xsl\" href=\"project.xsl\"?>"), std::string::npos)
      << Text;
  // The outside check is made only where xmllint can be started; the rest of the test does not
  // need it.
  if (const TProcessResult Lint = RunPeer("xmllint", {"--noout", FileName}); !Lint.StartError) {
    EXPECT_EQ(Lint.ExitCode, 0) << Lint.ErrorOutput;
  }
  // The added instruction must not keep the project from being read again.
  EXPECT_NO_THROW(Load(FileName));
}
