// Entities of markup: the nodes copied at each reference are those reading the replacement in
// place makes, with the same white space, forms, counts, failures and written-back bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml_entity_markup.h"
#include "core/xml_file.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

// Lists the bytes in order as decimal numbers, each closed by a dot, so bytes 0 and 12 give
// "0.12."; without the dot, 1 followed by 2 could not be told from 12.
std::string Forms(const TQlXmlEntityForms& F) {
  std::string R;
  for (uint8_t B : F) R += std::to_string(B) + ".";
  return R;
}

// Every field of one node that the reader sets, its owner checked.
void DumpNode(const TQlXmlTag& T, const TQlXmlTag* Owner, std::string& R) {
  // Opens the bracket that DumpAll closes after the children, so a child stands inside its
  // parent's brackets. The owner is compared by address but never printed, as addresses differ
  // between two readings of one document; only a mismatch leaves a mark in the text.
  R += "[" + std::to_string(T.Kind) + " " + WideToUtf8(T.Name()) + " " + Quoted(T.Text()) + " L" +
       Quoted(T.LeadingSpace()) + " T" + Quoted(T.TrailingSpace()) + " N" + Quoted(T.SpaceAfterName()) + " E" +
       Quoted(T.SpaceInEndTag()) + " o" + std::to_string(T.Occurrence) + " h" + std::to_string(T.HasTextChild) +
       " e" + std::to_string(T.Enabled) + " n" + std::to_string(T.Ordinal) +
       " m" + std::to_string(T.Attributes().EntityMode) + (T.Owner() == Owner ? "" : " OWNER?");
  // Attributes are dumped in their stored order with quote kind, entity forms and each stretch of
  // white space, so two attributes with equal values but different source spelling give different
  // dumps.
  for (const TQlXmlAttribute* A : T.Attributes().Items())
    R += " (" + WideToUtf8(A->Name()) + "=" + Quoted(A->GetValue()) + " q" + std::to_string(A->QuoteKind) + " f" +
         Forms(A->EntityForms) + " L" + Quoted(A->LeadingSpace()) + " T" + Quoted(A->TrailingSpace()) + " B" +
         Quoted(A->SpaceBeforeEquals()) + " A" + Quoted(A->SpaceAfterEquals()) + " S" + Quoted(A->SpaceAfter()) +
         (A->Owner() == &T ? ")" : " OWNER?)");
}

// A node and its subtree. The recursion keeps its frame small, as documents nest thousands deep.
void DumpAll(const TQlXmlTag& T, const TQlXmlTag* Owner, std::string& R) {
  DumpNode(T, Owner, R);
  // Each child must name the node it was reached from as its owner, so the address of T goes down
  // with the call. The one string R is appended to throughout, so no level of the recursion holds
  // text of its own.
  for (const TQlXmlTag* C : T.Children()) DumpAll(*C, &T, R);
  R += "]";
}

// What one reading of a document leaves behind, flattened into strings so that two readings can be
// compared with one ==. Tree and Table are filled even when reading fails; Written stays empty
// then, and Failure is empty when the reading succeeds.
struct TOutcome {
  std::string Tree, Written, Failure, Table;
  bool operator==(const TOutcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and calls it when an EXPECT_EQ on two
// outcomes fails, so it must stay in the namespace of TOutcome. Without it the report would show
// raw bytes instead of the four strings.
void PrintTo(const TOutcome& O, std::ostream* S) {
  *S << "tree " << O.Tree << "\nwritten " << O.Written << "\nfailure " << O.Failure << "\ntable " << O.Table;
}

// Reads Bytes, copying markup or not, and writes the tree back.
TOutcome Read(const std::string& Bytes, TQlXmlOptions Options, bool Copies, uint64_t Limit) {
  // The switch is set by a free function and not on F, so it outlives this call: it is set before
  // anything is parsed and turned on again once the parse is over.
  SetXmlEntityMarkupCopies(Copies);
  TOutcome O;
  TQlXmlFile F;
  // The limit belongs to the entity table of this one file and has to be in place before Parse,
  // since the declarations are read, and counted, during the parse.
  F.Entities().ExpansionLimit = Limit;
  try {
    Parse(F, Bytes, Options);
  } catch (const Exception& E) {
    // A failure is kept as text and not rethrown, so the switch is still turned back on below and
    // the message itself becomes part of the comparison.
    O.Failure = WideToUtf8(E.Message());
  }
  SetXmlEntityMarkupCopies(true);
  // Runs after a failure too: the nodes made up to the point of failure must be the same in both
  // readings. Top nodes are expected to have no owner, hence the nullptr.
  for (int I = 0; I < F.NodeCount(); ++I) DumpAll(*F.GetNode(I), nullptr, O.Tree);
  // State of the table that the tree does not show: which reference forms were met, which will be
  // written, how many characters were expanded, and whether the file counts as truncated. A copy
  // that skipped any of this bookkeeping would differ here even with an equal tree.
  O.Table = Forms(F.Entities().FormsSeen) + " " + Forms(F.Entities().OutputForms) + " " +
            std::to_string(F.Entities().ExpandedChars) + " " + std::to_string(F.Truncated) + " ";
  // One letter for each entity in table order, "u" when it was used. A copied reference has to
  // mark the entities inside its value as used just as reading the value does.
  for (int I = 0; I < F.Entities().Count(); ++I) O.Table += F.Entities().GetItem(I)->Used ? "u" : "-";
  // Only a document that was read without failure is saved. The bytes written show differences in
  // white space and reference forms that may matter only on output.
  if (O.Failure.empty()) {
    TTempDir Dir;
    F.SaveToFile(Dir.Path / "out.xml");
    O.Written = ReadFileBytes(Dir.Path / "out.xml");
  }
  return O;
}

// One document and what to expect of it. No tree is given, because the reading in place supplies
// the expected outcome. Limit comes last with a default, so a row names it only when it means to
// run into it.
struct TMarkupRow {
  const char* Name;
  const char* Subset;  // declarations of the document type
  const char* Body;
  bool Copied;  // the markup is copied at least once (under every option)
  uint64_t Limit = XmlDefaultExpansionLimit;  // declared values count too
};

// Most rows refer to an entity more than once, as copies need nodes to copy from. Limits are
// chosen to fall inside a chosen step: in limit_met_by_text_between the declared values take 10 +
// 7 = 17 characters, the first &e; with its &f; brings 34, the second &e; 41, and its &f; would
// make 51, over 50. When a value is edited, its row's limit has to be worked out again.
const TMarkupRow MarkupRows[] = {
    {"middle_of_texts", "<!ENTITY e \"a<b/>c\">", "<r>x&e;y&e;z</r>", true},
    {"start_and_end", "<!ENTITY e \"a<b/>c\">", "<r>&e;</r><!-- --><s>&e;&e;</s>", true},
    {"markup_only", "<!ENTITY e \"<b/>\">", "<r>&e;&e;<c/>&e;</r>", true},
    {"white_space_around", "<!ENTITY e \" <b> v </b> \">", "<r> &e; &e;\r\n  &e;\n</r>", true},
    {"white_space_between_nodes", "<!ENTITY e \"<b/>\n <c/> x <d/>\t\">", "<r>\n  &e;\n  &e;\n</r>", true},
    {"nested_after_markup", "<!ENTITY f \"t\"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;&e;</r>", true},
    {"nested_inside_markup", "<!ENTITY f \"t&amp;u\"><!ENTITY e \"<i>&f;</i>&f;\">", "<r>&e; &e;</r>", true},
    {"nested_before_markup", "<!ENTITY f \" t \"><!ENTITY e \"&f;<b>&f;</b>\">", "<r>&e;&e;</r>", true},
    {"nested_markup_entities", "<!ENTITY g \"<c k='1'/>\"><!ENTITY e \"<b>&g;</b>&g;\">", "<r>&e;x&e;</r>", true},
    {"attributes", "<!ENTITY e \"<b k=&#34;v&#34; j = 'w&amp;x'  l='&#62;'/>\">", "<r>&e;&e;</r>", true},
    {"attribute_forms_met_later", "<!ENTITY e \"<b k='a&amp;b'/>\">", "<r>&e;<c k='&#38;&gt;'/>&e;&#62;&e;</r>",
     true},
    {"attribute_with_entity", "<!ENTITY f \"v\"><!ENTITY e \"<b k='&f;' j=&#34; &f; &#34;/>\">", "<r>&e;&e;</r>", true},
    {"forms_of_texts", "<!ENTITY e \"<b>'&#34;&gt;&#x3E;</b>&#38;amp;\">", "<r>&e;&e;</r>", true},
    {"character_references", "<!ENTITY e \"<b>&#233;&#x20AC;&#38;#60;</b>&#38;#xE9;\">", "<r>&e;&e;</r>", true},
    {"cdata_comment_instruction_script", "<!ENTITY e \"<![CDATA[<x>&e;]]><!--c--><?pi d?><%s%>\">",
     "<r>&e;&e;</r>", true},
    {"deep", "<!ENTITY e \"<b><c><d k='1'>v</d><d/>w</c></b>\">", "<r><s>&e;</s>&e;</r>", true},
    {"two_entities", "<!ENTITY e \"<b/>\"><!ENTITY g \"x<c>y</c>\">", "<r>&e;&g;&e;&g;&amp;&e;</r>", true},
    {"text_folds_into_element", "<!ENTITY e \"<b>v</b>\">", "<r><s>&e;</s><t>a&e;</t></r>", true},
    {"only_child_text_stays", "<!ENTITY e \"<b/>\">", "<r>t&e;</r><s>&e;t</s>", true},
    {"entity_in_attribute_value", "<!ENTITY e \"a<b/>c\">", "<r k=\"&e;\">&e;</r>", true},
    {"outside_the_root", "<!ENTITY e \"<b/>\">", "&e;<r>&e;</r>&e;", true},
    {"unbalanced_open", "<!ENTITY e \"<b>\">", "<r>&e;x</b>&e;y</b></r>", false},
    {"unbalanced_close", "<!ENTITY e \"</b>\">", "<r><b>&e;x</r>", false},
    {"open_tag", "<!ENTITY e \"<b\">", "<r>&e; k='v'/></r>", false},
    {"odd_empty_tag", "<!ENTITY e \"<b/ >\">", "<r>&e;&e;</r>", false},
    {"skipped_markup", "<!ENTITY e \"<!x>y<b/>\">", "<r>&e;&e;</r>", false},
    {"declaration", "<!ENTITY e \"<?xml version='1.0'?>\">", "<r>&e;</r>", false},
    {"unquoted_value", "<!ENTITY e \"<b k=v/>\">", "<r>&e;</r>", false},
    {"gt_in_value", "<!ENTITY e \"<b k='>'/>x>y\">", "<r>&e;&e;</r>", true},
    {"self_reference", "<!ENTITY e \"<x/>&#38;e;\">", "<r>&e;</r>", true},
    {"loop_inside_markup", "<!ENTITY a \"<b>&b;</b>\"><!ENTITY b \"x&a;\">", "<r>&a;</r>", false},
    {"unknown_inside_markup", "<!ENTITY e \"<b>&nope;</b>\">", "<r>&e;</r>", false},
    {"unknown_after_markup", "<!ENTITY e \"<b/>\">", "<r>&e;&e;&nope;</r>", false},
    {"bad_character_reference", "<!ENTITY e \"<b>&#38;#xZZ;</b>\">", "<r>a\nb\n&e;</r>", false},
    {"bad_character_reference_later", "<!ENTITY e \"<b/>\">", "<r>&e;<c>&#xZZ;</c></r>", true},
    {"text_between_with_space", "<!ENTITY e \"<b/> x \">", "<r>&e;&e;&e;</r>", true},
    {"text_between_with_nbsp", "<!ENTITY e \"<b/>\xC2\xA0x\">", "<r>&e;&e;</r><s>&e;y&e;</s>", true},
    {"text_between_with_quote", "<!ENTITY e \"<b/>it's\">", "<r>&e;&e;</r>", true},
    {"text_between_white_space_only", "<!ENTITY f \" \"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;&e;</r>", true},
    {"text_between_two_levels", "<!ENTITY h \"t\"><!ENTITY f \"&h;\"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;</r>",
     true},
    {"text_between_character_reference", "<!ENTITY e \"<b/>&#38;#65;\">", "<r>&e;&e;</r>", true},
    {"limit_met_by_text_between", "<!ENTITY f \"0123456789\"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;&e;&e;</r>", true,
     50},
    {"limit_met_by_markup", "<!ENTITY f \"0123456789\"><!ENTITY e \"<b>&f;</b>\">", "<r>&e;&e;&e;&e;&e;</r>", true,
     85},
    {"limit_met_by_references", "<!ENTITY e \"<b/>\">", "<r>&e;&e;&e;&e;<c/>&e;&e;&e;</r>", true, 25},
    // One reference many times over up to the next "<".
    {"repeated_between_texts", "<!ENTITY e \"a<b/>c\">", "<r> x &e;&e;&e;&e;&e; y </r>", true},
    {"repeated_then_reference", "<!ENTITY f \"t\"><!ENTITY e \"a<b/>c\">", "<r>&e;&e;&e;&f;</r><s>&e;&e;&f</s>", true},
    {"repeated_then_unterminated", "<!ENTITY e \"a<b/>c\">", "<r>&e;&e;&e</r>", true},
    {"repeated_inside_a_value", "<!ENTITY e \"a<b/>c\"><!ENTITY g \"&e;&e;&e;\">", "<r>&g;&g;x&g;</r>", true},
    {"repeated_outside_the_root", "<!ENTITY e \"a<b/>c\">", "&e;&e;&e;<r>&e;&e;</r>&e;&e;", true},
    {"repeated_outside_the_root_only", "<!ENTITY e \"<b/>\">", "&e;&e;&e;<r/>", false},
    {"repeated_mismatched_end_tag", "<!ENTITY e \"x<b></c>y\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_elements_and_texts", "<!ENTITY e \"<b k='1'>v<c/></b>w<d/>\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_nested_between", "<!ENTITY f \"u\"><!ENTITY g \"&f;\"><!ENTITY e \"<b/>&g;\">", "<r>&e;&e;&e;&e;</r>",
     true},
    {"repeated_nothing_between", "<!ENTITY e \"<b/><c/>\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_space_between", "<!ENTITY e \" <b/>\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_special_between", "<!ENTITY e \"<b/>&#38;amp;\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_empty_between", "<!ENTITY f \"\"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;&e;</r>", true},
    {"repeated_cut_by_limit", "<!ENTITY e \"a<b/>c\">", "<r>&e;&e;&e;&e;&e;&e;</r>", false, 40},
    {"repeated_limit_met_between", "<!ENTITY f \"0123456789\"><!ENTITY e \"<b/>&f;\">", "<r>&e;&e;&e;&e;&e;</r>",
     true, 90},
    // The same with input text after each reference.
    {"repeated_text_after_each", "<!ENTITY e \"a<b/>c\">", "<r>&e;.&e;.&e;.&e;.</r>", true},
    {"repeated_text_after_each_but_last", "<!ENTITY e \"a<b/>c\">", "<r>&e;--&e;--&e;--&e;x</r>", true},
    {"repeated_text_after_markup_only", "<!ENTITY e \"<b/>\">", "<r>&e;xy&e;xy&e;xy</r>", true},
    {"repeated_text_after_then_reference", "<!ENTITY f \"t\"><!ENTITY e \"<b/>\">", "<r>&e;x&e;x&e;&f;</r>", true},
    {"repeated_text_after_then_unterminated", "<!ENTITY e \"a<b/>c\">", "<r>&e;x&e;x&e</r>", true},
    {"repeated_text_after_differs", "<!ENTITY e \"a<b/>c\">", "<r>&e;x&e;y&e;x</r>", true},
    {"repeated_text_after_special", "<!ENTITY e \"<b/>\">", "<r>&e;>&e;>&e;'&e;'</r>", true},
    {"repeated_text_after_space", "<!ENTITY e \"<b/>\">", "<r>&e; &e; &e;\n&e;\n&e; x&e; x</r>", true},
    {"repeated_text_after_nested_between", "<!ENTITY f \"u\"><!ENTITY e \"<b/>&f;\">", "<r>&e;.&e;.&e;.</r>", true},
    {"repeated_text_after_outside_the_root", "<!ENTITY e \"a<b/>c\">", "&e;.&e;.&e;.<r>&e;.&e;.</r>&e;.&e;", true},
    {"repeated_text_after_cut_by_limit", "<!ENTITY e \"a<b/>c\">", "<r>&e;.&e;.&e;.&e;.&e;.&e;.</r>", false, 40},
    {"repeated_text_after_limit_met_between", "<!ENTITY f \"0123456789\"><!ENTITY e \"<b/>&f;\">",
     "<r>&e;z&e;z&e;z&e;z&e;z</r>", true, 90},
    {"repeated_reference_after_each", "<!ENTITY f \"t\"><!ENTITY e \"a<b/>c\">", "<r>&e;&f;&e;&f;&e;&f;&e;</r>", true},
    {"repeated_reference_after_each_and_last", "<!ENTITY f \"t\"><!ENTITY e \"a<b/>c\">", "<r>&e;&f;&e;&f;&e;&f;x</r>", true},
    {"repeated_reference_after_last_cut_by_limit", "<!ENTITY f \"0123456789\"><!ENTITY e \"a<b/>c\">",
     "<r>&e;&f;&e;&f;</r>", false, 31},
    {"repeated_references_and_text_after_each", "<!ENTITY f \"t\"><!ENTITY g \"\"><!ENTITY e \"<b/>\">",
     "<r>&e;x&f;&g;y&e;x&f;&g;y&e;x&f;&g;y</r>", true},
    {"repeated_unknown_after_each", "<!ENTITY e \"<b/>\">", "<r>&e;&nope;&e;&nope;</r>", false},
    {"repeated_unterminated_name_after_each", "<!ENTITY x \"X\"><!ENTITY e \"<b/>\">", "<r>&e;&x&e;&x&e;</r>", false},
    {"repeated_markup_entity_after_each", "<!ENTITY f \"<c/>\"><!ENTITY e \"<b/>\">", "<r>&e;&f;&e;&f;&e;&f;</r>", true},
    {"repeated_special_after_each", "<!ENTITY f \"'\"><!ENTITY e \"<b/>\">", "<r>&e;&f;&e;&f;&e;</r>", true},
    {"repeated_predefined_after_each", "<!ENTITY e \"<b/>\">", "<r>&e;&amp;&e;&amp;&e;&#65;&e;&#65;&e;</r>", true},
    {"repeated_reference_after_outside_the_root", "<!ENTITY f \"t\"><!ENTITY e \"a<b/>c\">",
     "&e;&f;&e;&f;&e;<r>&e;&f;&e;&f;&e;</r>", true},
    {"repeated_reference_after_cut_by_limit", "<!ENTITY f \"0123456789\"><!ENTITY e \"a<b/>c\">",
     "<r>&e;&f;&e;&f;&e;&f;&e;&f;</r>", false, 50},
    {"repeated_reference_after_limit_met_between", "<!ENTITY h \"0123456789\"><!ENTITY f \"t\"><!ENTITY e \"<b/>&h;\">",
     "<r>&e;&f;&e;&f;&e;&f;&e;&f;&e;</r>", true, 60},
    {"repeated_text_after_in_a_value", "<!ENTITY e \"a<b/>c\"><!ENTITY g \"&e;.&e;.&e;\">", "<r>&g;&g;x&g;</r>", true},
};

class MarkupTest : public testing::TestWithParam<TMarkupRow> {};

// Reads each row's document twice, first with copying off and then with it on, and asks for equal
// outcomes. The first reading is the measure, so a change in how the reader works needs no new
// expectations here as long as both ways change together.
TEST_P(MarkupTest, CopiesAsReadingInPlace) {
  const TMarkupRow& Row = GetParam();
  const std::string Doc = std::string("<!DOCTYPE r [") + Row.Subset + "]>" + Row.Body;
  // Neither white space option, each alone, and both, since they decide which text nodes exist
  // around the copied markup. A braced list in a range for needs one element type, so the 0 and
  // the or-ed pair are cast.
  for (TQlXmlOptions Options : {TQlXmlOptions(0), xoSplitWhiteSpace, TQlXmlOptions(xoSplitWhiteSpace | xoPreserveWhiteSpace),
                                xoPreserveWhiteSpace}) {
    SCOPED_TRACE(testing::Message() << "options " << int(Options));
    const TOutcome InPlace = Read(Doc, Options, false, Row.Limit);
    // The copy count runs on across readings and tests, so only its growth says anything; it is
    // taken after the reading in place and right before the copying one.
    const uint64_t Before = XmlEntityMarkupCopyCount();
    const TOutcome Copied = Read(Doc, Options, true, Row.Limit);
    EXPECT_EQ(Copied, InPlace);
    // A false Copied only drops the check that copies were made. It does not claim that there were
    // none, and such a row still has to give equal outcomes.
    if (Row.Copied) {
      EXPECT_GT(XmlEntityMarkupCopyCount(), Before);
    }
  }
}

// The row names become the test names, so they must be unique within the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Xml, MarkupTest, testing::ValuesIn(MarkupRows),
                         [](const testing::TestParamInfo<TMarkupRow>& I) { return std::string(I.param.Name); });

// Many references in one element: counted through the reader's map of occurrences, and the
// nesting limit of the document met inside copied markup.
TEST(XmlEntityMarkup, WideAndDeepDocuments) {
  // Each of the 300 rounds adds one reference, and each round whose number divides by 7 also a
  // written <b/>, 43 of them. The b elements of r therefore number 343, copied and written ones
  // mixed, and their occurrences must count through both kinds.
  std::string Wide = "<!DOCTYPE r [<!ENTITY e \"a<b/><c>t</c>\">]><r>";
  for (int I = 0; I < 300; ++I) Wide += I % 7 ? "&e;" : "<b/>x&e;";
  Wide += "</r>";
  // The entity is two levels deep and every d holds one reference. With the outermost d as level 1
  // and a limit of L, the last d is at level L - 1, so its b just fits at L and its c is one too
  // deep. The d before it still fits with both, which puts the failure inside the markup of the
  // last reference.
  std::string Deep = "<!DOCTYPE r [<!ENTITY e \"<b><c></c></b>\">]>";
  for (int I = 0; I < XmlMaxDepth - 1; ++I) Deep += "<d>&e;";
  for (TQlXmlOptions Options : {TQlXmlOptions(0), xoSplitWhiteSpace}) {
    for (const std::string* Doc : {&Wide, &Deep}) {
      const TOutcome InPlace = Read(*Doc, Options, false, XmlDefaultExpansionLimit);
      const TOutcome Copied = Read(*Doc, Options, true, XmlDefaultExpansionLimit);
      EXPECT_EQ(Copied, InPlace);
    }
  }
  // Equal outcomes would also come from two readings that both met no limit or failed for another
  // reason, so the message is checked to name the depth limit.
  EXPECT_NE(Read(Deep, 0, true, XmlDefaultExpansionLimit).Failure.find("4096"), std::string::npos);
}

// One reference many times over in an element that counts its children by name from some
// child on: before the run, inside it, or not at all.
TEST(XmlEntityMarkup, RepeatedReferencesInWideElements) {
  // The values differ in what stands between two neighbouring copies: joined texts, nothing, a
  // nested reference, a comment and white space, or several elements of the same names, which
  // raise the count of a name more than once for each copy.
  const char* Subsets[] = {"<!ENTITY e \"a<b/>c\">", "<!ENTITY e \"<b/><c>t</c>\">",
                           "<!ENTITY f \"t\"><!ENTITY e \"<b/>&f;\">", "<!ENTITY e \"<b/><!--x--> \">",
                           "<!ENTITY e \"<b/>x<b/>t\">", "<!ENTITY e \"<b/>a longer text<c/>\">",
                           "<!ENTITY e \"<b/><c/><b/><c/><b/><c/><b/><c/><b/><c/><b/><c/><b/><c/><b/><c/><b/>\">"};
  for (const char* Subset : Subsets) {
    for (int Before : {0, 20, 47, 48, 60}) {
      for (int Count : {2, 30, 100}) {
        std::string Doc = std::string("<!DOCTYPE r [") + Subset + "<!ENTITY p \"q\">]><r>";
        // Children before the run, c and b in turn: 47 of them are 24 c and 23 b. The copies use
        // these names too, so their occurrences have to go on from these counts.
        for (int I = 0; I < Before; ++I) Doc += I % 2 ? "<b/>" : "<c>t</c>";
        // Three runs follow one another. With Count 2 the body goes on as "&e;&e;", then
        // "&e;.&e;.", then "&e;&p;&e;&p;", so a run also ends where the pattern after the
        // reference changes and not only at a tag.
        for (int I = 0; I < Count; ++I) Doc += "&e;";
        // Input text or a plain reference after each reference too.
        for (int I = 0; I < Count; ++I) Doc += "&e;.";
        for (int I = 0; I < Count; ++I) Doc += "&e;&p;";
        // A written b after the runs shows whether the count of that name was left right, and the
        // last two references go on from it.
        Doc += "<b/>x&e;&e;</r>";
        for (TQlXmlOptions Options : {TQlXmlOptions(0), TQlXmlOptions(xoSplitWhiteSpace | xoPreserveWhiteSpace)}) {
          SCOPED_TRACE(testing::Message() << Subset << " before " << Before << " count " << Count << " options "
                                          << int(Options));
          const TOutcome InPlace = Read(Doc, Options, false, XmlDefaultExpansionLimit);
          const uint64_t Copies = XmlEntityMarkupCopyCount();
          EXPECT_EQ(Read(Doc, Options, true, XmlDefaultExpansionLimit), InPlace);
          // The document holds 3 * Count + 2 references to e, so the bound leaves room for five
          // that are not copied: at least 87 copies out of 92 for Count 30. A silent fall back to
          // reading in place would keep the outcomes equal and be seen only here.
          EXPECT_GE(XmlEntityMarkupCopyCount(), Copies + 3 * Count - 3);
        }
      }
    }
  }
}

// Long runs of copies of one to five nodes in a wide element: their blocks are cut many at a time
// and the runs cross the ends of the arena's slabs, at every place of a copy.
TEST(XmlEntityMarkup, LongRunsOfCopiesAcrossSlabEnds) {
  // The values differ in the number of nodes, so a slab can end after a different node of a copy
  // in each.
  const char* Subsets[] = {"<!ENTITY e \"<b/>\">", "<!ENTITY e \"a<b/>c\">", "<!ENTITY e \"<b/>t<c/>\">",
                           "<!ENTITY e \"<b/>t<c/>u<b/>\">"};
  for (const char* Subset : Subsets) {
    for (int Before : {0, 1, 2}) {
      for (int Count : {745, 3001}) {
        std::string Doc = std::string("<!DOCTYPE r [") + Subset + "]><r>";
        // These elements take room ahead of the run and so shift the place where its first copy
        // starts.
        for (int I = 0; I < Before; ++I) Doc += "<x>a text longer than seven</x>";
        for (int I = 0; I < Count; ++I) Doc += "&e;";
        // An ordinary element right after the run: what is read next must follow the last copy
        // correctly.
        Doc += "<y/></r>";
        SCOPED_TRACE(testing::Message() << Subset << " before " << Before << " count " << Count);
        const TOutcome InPlace = Read(Doc, 0, false, XmlDefaultExpansionLimit);
        const uint64_t Copies = XmlEntityMarkupCopyCount();
        EXPECT_EQ(Read(Doc, 0, true, XmlDefaultExpansionLimit), InPlace);
        // One reference may be read without a copy, the rest must be copied: 744 of 745, or 3000
        // of 3001.
        EXPECT_GE(XmlEntityMarkupCopyCount(), Copies + uint64_t(Count) - 1);
      }
    }
  }
}

// The nesting limit met by a reference in the text between two copies.
TEST(XmlEntityMarkup, NestingLimitMetBetweenCopies) {
  // A chain in which c0 refers to c1 and so on up to c63, which holds the markup and then &f;.
  // Entered at c0, f is the 65th level and over the limit of 64; entered at c1 it is the 64th and
  // still allowed.
  std::string Doc = "<!DOCTYPE r [<!ENTITY f \"t\"><!ENTITY c63 \"<b/>&f;\">";
  for (int I = 62; I >= 0; --I) Doc += "<!ENTITY c" + std::to_string(I) + " \"&c" + std::to_string(I + 1) + ";\">";
  const std::string Deep = Doc + "]><r>&c0;&c0;</r>";
  const std::string Shallow = Doc + "]><r>&c1;&c1;</r>";
  for (const std::string* D : {&Deep, &Shallow}) {
    const TOutcome InPlace = Read(*D, 0, false, XmlDefaultExpansionLimit);
    const uint64_t Before = XmlEntityMarkupCopyCount();
    EXPECT_EQ(Read(*D, 0, true, XmlDefaultExpansionLimit), InPlace);
    // Asked of both documents, so the failing one also has to reach a copy and not merely fail
    // before any is made.
    EXPECT_GT(XmlEntityMarkupCopyCount(), Before);
  }
  // The two documents differ by one level, so this check and the next pin the limit from both
  // sides: one level less must be read without any failure.
  EXPECT_NE(Read(Deep, 0, true, XmlDefaultExpansionLimit).Failure.find("64"), std::string::npos);
  EXPECT_EQ(Read(Shallow, 0, true, XmlDefaultExpansionLimit).Failure, "");
}

// The piece of a value that copies stand for, and values they never stand for.
TEST(XmlEntityMarkup, FindsTheMarkupOfAValue) {
  // Begin and End are offsets in units, End one past the last. The piece goes from the first "<"
  // to just after the ">" of the last tag, with text between tags inside and text around them
  // outside: in " <b>v</b> <c/> " that is 1 to 14. A ">" within quotes ends no tag, while a "<"
  // within quotes, an unclosed or surplus tag, or an unquoted value gives no piece.
  const struct {
    const char16_t* Value;
    int Begin, End;  // -1: none
  } Rows[] = {
      {u"a<b/>c", 1, 5},
      {u"<b k='>' j=\"<\"/>", -1, -1},
      {u"<b k='>'/>x>y", 0, 10},
      {u" <b>v</b> <c/> ", 1, 14},
      {u"<!--<x>--><![CDATA[<]]><?p ?><%%>t", 0, 33},
      {u"plain text", -1, -1},
      {u"<b>", -1, -1},
      {u"</b><b>", -1, -1},
      {u"<b></b></b>", -1, -1},
      {u"<b/ >", -1, -1},
      {u"<b?>", -1, -1},
      {u"<!DOCTYPE x>", -1, -1},
      {u"<!ELEMENT x ANY>", -1, -1},
      {u"<?xml version='1.0'?>", -1, -1},
      {u"<b k=v/>", -1, -1},
      {u"<b k='v/>", -1, -1},
      {u"< b/>", -1, -1},
      {u"<!--x", -1, -1},
      {u"<b a\u00A0k='1'\n/>", 0, 13},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(WideToUtf8(Row.Value));
    size_t Begin = 0, End = 0;
    const bool Found = FindEntityMarkup(Row.Value, Begin, End);
    EXPECT_EQ(Found, Row.Begin >= 0);
    // Offsets are compared only when both sides found a piece; the -1 of a row without one would
    // turn into a huge size_t.
    if (Found && Row.Begin >= 0) {
      EXPECT_EQ(Begin, size_t(Row.Begin));
      EXPECT_EQ(End, size_t(Row.End));
    }
  }
}

// Decode's result, failures and counts, with where each value went; and the plain texts
// replaced the same way.
TEST(XmlEntityMarkup, DecodesAsDecodeDoes) {
  // Besides ordinary references these hold a name that runs over a second "&", a name cut off by
  // the end, an empty name, an undeclared name and a lone "&". The six &long; make 60 characters,
  // more than the limit of 50 set below.
  const char16_t* Texts[] = {u"&e;", u"a&e;b&long;&amp;&e;", u"&#65;&e;&#x42;&lt;&x;", u"&&e;", u"&e;&long",
                             u"&#;", u"&;x", u"&nope;&e;", u"plain", u"&long;&long;&long;&long;&long;&long;", u"&x;&e;&"};
  for (TQlXmlEntityKinds Kinds : {TQlXmlEntityKinds(XmlExpandInternal), TQlXmlEntityKinds(XmlExpandInternal | XmlExpandExternal)}) {
    for (const char16_t* Text : Texts) {
      SCOPED_TRACE(testing::Message() << WideToUtf8(Text) << " kinds " << int(Kinds));
      // Fills the given table and decodes Text with one of the two functions. Both calls add the
      // same entities in the same order, or the row of used marks would not be comparable. Marks
      // may be null when Marked is false, as it is followed only for DecodeMarked.
      auto Run = [&](bool Marked, std::string& Result, std::vector<TQlXmlReplacement>* Marks, TQlXmlEntities& Table) {
        Table.AddNew(u"e", u"<b/>", xekInternal);
        Table.AddNew(u"long", u"0123456789", xekInternal);
        Table.AddNew(u"x", u"X", xekExternal);
        Table.ExpansionLimit = 50;
        try {
          Result = WideToUtf8(Marked ? DecodeMarked(Table, Text, Kinds, *Marks) : Table.Decode(Text, Kinds));
        } catch (const Exception& E) {
          // The failure becomes the result, and the count and used marks are appended to it as
          // well, so both functions must also have got equally far before failing.
          Result = "failed: " + WideToUtf8(E.Message());
        }
        Result += " " + std::to_string(Table.ExpandedChars);
        for (int I = 0; I < Table.Count(); ++I) Result += Table.GetItem(I)->Used ? "u" : "-";
      };
      TQlXmlEntities Plain, Marking;
      std::string Expected, Got;
      std::vector<TQlXmlReplacement> Marks;
      Run(false, Expected, nullptr, Plain);
      Run(true, Got, &Marks, Marking);
      EXPECT_EQ(Got, Expected);
      // Tests for the prefix, as rfind from position 0 can match only there. A failed text has no
      // decoded string in which to look up the marks.
      if (Expected.rfind("failed", 0) == 0) continue;
      // Decodes once more only after the comparison, so whatever this does to the count and used
      // marks of Plain no longer matters.
      const WideString Decoded = Plain.Decode(Text, Kinds);
      // Offsets refer to the decoded text, not to the source. In "a&e;b&long;&amp;&e;" the first
      // value is at 1, the long one at 6, and the last at 21, as the &amp; stays in place as five
      // units.
      for (const TQlXmlReplacement& R : Marks)
        EXPECT_EQ(WideStringView(Decoded).substr(R.Offset, R.Entity->Value.size()), WideStringView(R.Entity->Value));
      // Only the texts whose values hold no markup are plain.
      WideString Out;
      uint64_t Chars = 0;
      TQlXmlEntities Again;
      // A fresh table, free of the counts made above and with the default limit. The entities are
      // added in another order, which look-up by name does not notice.
      Again.AddNew(u"long", u"0123456789", xekInternal);
      Again.AddNew(u"x", u"X", xekExternal);
      Again.AddNew(u"e", u"<b/>", xekInternal);
      const bool Replaced = ReplacePlainReferences(Again, Text, Kinds, Out, Chars);
      // A reference to e brings in markup. Predefined and character references are refused too,
      // even though Decode leaves them as written for these kinds.
      const bool Expect = WideString(Text).find(u"&e;") == WideString::npos &&
                          WideString(Text).find(u"&amp;") == WideString::npos &&
                          WideString(Text).find(u"&#") == WideString::npos && WideString(Text).find(u"&lt;") == WideString::npos;
      EXPECT_EQ(Replaced, Expect);
      if (Replaced) {
        // Out is compared only after a true result; nothing is asked of it when the replacement
        // was refused.
        EXPECT_EQ(Out, Again.Decode(Text, Kinds));
      }
    }
  }
}

}  // namespace
