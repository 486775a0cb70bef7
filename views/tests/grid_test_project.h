// A small project for the grid's tests: one target in English with three languages (German,
// French, Arabic written right to left), rows in nested nodes with every row status, translation
// statuses, a disabled row, a colour and an integer row, comments, a hidden translation, and a
// node of duplicate natives with agreeing and disagreeing translations.
#pragma once

#include <fstream>

#include "document/tests/test_document_classes.h"
#include "views/grid_col_factory.h"
#include "views/grid_columns.h"

namespace ql::gridtest {

inline constexpr char GridProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <lang id="fr_FR"/>
  <lang id="ar_SA"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <row name="Title" comment="Window title">
      <native>Open file</native>
      <lang id="de" status="3">Datei öffnen</lang>
      <lang id="fr_FR" status="2" percent="85">Ouvrir le fichier</lang>
      <lang id="ar_SA" status="3">فتح الملف</lang>
    </row>
    <row name="Empty" status="0">Nothing yet</row>
    <node name="Dup" class="TTestNode" priority="0">
      <row name="Ok1"><native>OK</native><lang id="de">OK</lang></row>
      <row name="Ok2"><native>OK</native><lang id="de">Okay</lang></row>
      <row name="Ok3"><native>OK</native></row>
      <row name="Yes1" status="1"><native>Yes</native><lang id="de">Ja</lang></row>
      <row name="Yes2"><native>Yes</native><lang id="de">Ja</lang></row>
    </node>
    <node name="Strings" class="TTestFolder">
      <node name="Dialog" class="TTestNode" priority="2">
        <row name="Cancel">
          <native>Cancel</native>
          <lang id="de" status="5" comment="checked">Abbrechen</lang>
        </row>
        <row name="Greeting" status="3">
          <native>Hello world</native>
          <old>Hello</old>
          <lang id="de" status="1">Hallo Welt, wie geht es dir heute an diesem schönen Tag</lang>
          <lang id="fr_FR" hidden="1"/>
        </row>
        <row name="Version" enabled="0">1.0</row>
        <row name="Colour" class="TColorLink">clRed</row>
        <row name="Width" class="TIntegerLink">75</row>
      </node>
    </node>
  </target>
</document>
)";

// Loads GridProject with the grid's classes registered, German current.
class GridProjectTest : public testdoc::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ResetGridColFactory();
    RegisterGridClasses();
  }
  void TearDown() override {
    Document.reset();
    ResetGridColFactory();
    DocumentTest::TearDown();
  }
  TDocument& LoadProject(const char* Text = GridProject) {
    const std::filesystem::path Path = Folder / "grid.qpr";
    std::ofstream(Path, std::ios::binary) << Text;
    Document = QlCreate<TDocument>();
    Document->LoadFromFile(Path.string());
    Document->SwitchLanguage(0);
    return *Document;
  }
  TNode& Target() { return *Document->GetNode(0); }

  std::unique_ptr<TDocument> Document;
};

}  // namespace ql::gridtest
