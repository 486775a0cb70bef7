// The document's translation-memory commands: translating a project from the active memory (with
// its overwrite modes and question) and storing a project's translations in it. Questions go
// through an interface whose default answers need no display.
#pragma once

#include "core/ql_string.h"
#include "tm/document_memory_services.h"
#include "tm/translation_memories.h"

namespace ql {

class TDocument;
class TTranslation;
class TRow;

enum TTmOverwriteAnswer { oaYes, oaNo, oaNoToAll, oaYesToAll };

class ITmUserQuestions {
 public:
  virtual ~ITmUserQuestions() = default;
  // "Do you want to overwrite ..." with Yes, No, No to All, Yes to All; Yes unless answered.
  virtual TTmOverwriteAnswer AskOverwrite(const WideString& Current, const WideString& Context, const WideString& Found) {
    (void)Current, (void)Context, (void)Found;
    return oaYes;
  }
  // A look-up failure shown to the user; nothing without a display.
  virtual void ShowMessage(const WideString& Text) { (void)Text; }
};

// The process's questions (the defaults unless a user interface installed its own).
ITmUserQuestions& TmUserQuestions();
void SetTmUserQuestions(ITmUserQuestions* Questions);

// One run of translating a project from a memory.
class TTmDocumentTranslator {
 public:
  TTmDocumentTranslator(TDocument& Document, TTranslationMemories& Memories);
  // Every language for -1; the number of translations made.
  int TranslateUsingMemory(int LanguageIndex);
  void BeginMemoryTranslation(int StepCount, int LanguageIndex);
  void TranslateRowFromMemory(TRow& Row, bool Step);
  void EndMemoryTranslation();
  int GetTranslatedCount() const { return FTranslated; }
  TTranslationOverwrite GetOverwrite() const { return FOverwrite; }

 private:
  void TranslateNode(class TNode& Node);
  void TranslateTranslation(TRow& Row, TTranslation& Translation, const WideString& Context);
  bool LookupAndApply(TRow& Row, TTranslation& Translation, const WideString& Native, const WideString& Current,
                      const WideString& Context, const WideString& LookupText);
  bool Lookup(const WideString& Text, TRow& Row, TTranslation& Translation, WideString& Found, double& Percent);

  TDocument& FDocument;
  TTranslationMemories& FMemories;
  TTranslationMemory* FMemory = nullptr;
  int FLanguageIndex = -1;
  int FMatchCount = 5;
  int FTranslated = 0;
  TTranslationOverwrite FOverwrite = toNever;
  bool FAbort = false;
  bool FNoUniqueMatch = false;
};

// Fills the empty translations of string rows through the machine translators, target by
// target (the pair of the target's native language and the project language), every language
// for -1; the translators' count of translations. Cancel stops the walk at the next row.
int TranslateUsingMachineTranslation(TDocument& Document, class TMachineTranslators& Translators, int LanguageIndex);

// Adds the project's translations to the active memory (opened when needed); the number added.
int SaveToTranslationMemory(TDocument& Document, TTranslationMemories& Memories);

// The options' memories with the active one open. For translating (CreateIfMissing false) the
// active one opens as OpenActive opens it, the first one standing in when it cannot; for filling
// it (CreateIfMissing) the active one is made when it does not exist. Raises the message that
// says how to set a memory up when there is none, and the memory's own reason when it does not
// open.
TTranslationMemories& OpenActiveMemory(bool CreateIfMissing);

}  // namespace ql
