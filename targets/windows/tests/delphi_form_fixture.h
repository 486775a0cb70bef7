// Form streams read and built one at a time: a document of one German language (code page 1252)
// holding a Delphi binary target, whose form nodes take the streams, and Free Pascal's form
// converter (tests/data/forms/formconv.pas) to compare them with.
#pragma once

#include <cstdlib>
#include <string>

#include "core/streams.h"
#include "document/languages.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "vcl_vb_test_support.h"

namespace ql::vclvbtest {

class DelphiFormTest : public VclVbTest {
 public:
  void SetUp() override {
    VclVbTest::SetUp();
    SetGlobalOptions(QlCreate<TOptions>());
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->GetLanguage(0)->CodePage = 1252;  // a loaded project stores it
    Document->SelectLanguage(0);
    auto OwnTarget = QlCreate<TDelphiBinaryTarget>();
    Target = OwnTarget.get();
    Target->SetName(u"app.exe");
    Target->SetParent(Document.get());
    OwnTarget.release();
    // Neither scaling nor font changes: an untranslated build writes the stream as it was.
    Target->SetScaling(vsNone);
    Target->GetFonts().Change = fcNone;
  }
  void TearDown() override {
    Document->SetState(dsIdle);
    TDocument::Close(std::move(Document));
    VclVbTest::TearDown();
  }

  TVclFormNode* NewNode(const WideString& Name) {
    auto Own = QlCreate<TVclFormNode>();
    TVclFormNode* Result = Own.get();
    Result->SetName(Name);
    Result->SetParent(Target);
    Own.release();
    return Result;
  }

  // Reads Bytes (with signature) into the node's form; building, the localized stream.
  std::string ProcessStream(TVclFormNode& Node, const std::string& Bytes, bool Build) {
    TMemoryStream In(Bytes.substr(4));
    TMemoryStream Out;
    Out.WriteBytes("TPF0");
    Document->SetState(dsProcessing);
    Document->SetProcessMode(Build ? pmBuild : pmScan);
    struct TIdle {
      TDocument& D;
      ~TIdle() { D.SetState(dsIdle); }
    } Idle{*Document};
    Node.GetForm().ProcessFormStream(Build ? 1 : 0, In, Build ? &Out : nullptr);
    return Out.DataString();
  }

  std::unique_ptr<TDocument> Document;
  TDelphiBinaryTarget* Target = nullptr;
};

// The Free Pascal converter, built into Folder; empty without fpc.
inline std::string BuildFormConverter(const fs::path& Folder) {
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) return {};
  const fs::path Source = DataPath("forms/formconv.pas");
  const std::string Command = "fpc -O2 -FE'" + Folder.string() + "' '" + Source.string() + "' >/dev/null 2>&1";
  if (std::system(Command.c_str()) != 0) return {};
  return (Folder / "formconv").string();
}

}  // namespace ql::vclvbtest
