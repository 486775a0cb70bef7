// The checks that compare one string row's native text with its translation in the current
// language: missing translation, format placeholders, line breaks, blanks, tabs, symbols,
// sentence endings and hotkeys. Three families can fix what they find.
#pragma once

#include <cstdint>

#include "document/validation.h"

namespace ql {

class TLanguage;

class TRowValidation : public TValidation {
  QL_ABSTRACT_CLASS(TRowValidation, TValidation)

 public:
  void Assign(const TQlObject& Source) override;
  TTarget* GetTarget() const override;
  TRow* GetRow() const override { return Row; }
  void ValidateRow(TRow& ARow) override;
  // Writes the fixed translation through the document's undo stack.
  void Fix() override;
  void Show() override;

  virtual void CheckRow(bool& OK) = 0;
  virtual void FixText(WideString& Text);

  // Empty unless the row is a string row with a native field.
  WideString GetNativeText() const;
  WideString GetTranslationText() const;
  // The first line of the translation, at most 80 characters, always followed by "...".
  WideString GetTranslationPreview() const;
  TLanguage* GetNativeLanguage() const;
  TLanguage* GetCurrentLanguage() const;
  // Whether a fix may write this row's translation: the user excluded neither the result nor
  // the row from translation.
  bool MayFix() const;

  TRow* Row = nullptr;  // not owned

 protected:
  // The texts of the row under check. Every check reads them for every row: a field that keeps
  // its text is read where it keeps it (while the check runs), any other field's text is copied.
  WideStringView RowNative() const { return FNative; }
  WideStringView RowTranslation() const { return FTranslation; }
  // The same texts as strings, for calls that take one.
  const WideString& RowNativeString();
  const WideString& RowTranslationString();

 private:
  WideStringView FNative;  // into the field or FNativeCopy
  WideStringView FTranslation;
  WideString FNativeCopy;
  WideString FTranslationCopy;
};

class TTranslationValidation : public TRowValidation {
  QL_CLASS(TTranslationValidation, TRowValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  bool IsEnabledByDefault() const override { return false; }
  uint8_t GetKind() const override { return 0; }
  void CheckRow(bool& OK) override;
};

class TFormatValidation : public TRowValidation {
  QL_CLASS(TFormatValidation, TRowValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;
};

class TNewLineValidation : public TRowValidation {
  QL_CLASS(TNewLineValidation, TRowValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;
};

class TWhiteSpaceValidation : public TRowValidation {
  QL_CLASS(TWhiteSpaceValidation, TRowValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  bool CanFix() const override { return true; }
  void CheckRow(bool& OK) override;
  void FixText(WideString& Text) override;
};

class TTabValidation : public TRowValidation {
  QL_CLASS(TTabValidation, TRowValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;
};

class TSymbolValidation : public TRowValidation {
  QL_CLASS(TSymbolValidation, TRowValidation)

 public:
  void Assign(const TQlObject& Source) override;
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;

  char16_t Symbol = 0;
};

// Sentence endings: a native text that ends in one the translation lacks, or the other way round.
class TMissingStringValidation : public TRowValidation {
  QL_ABSTRACT_CLASS(TMissingStringValidation, TRowValidation)

 public:
  void Assign(const TQlObject& Source) override;
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  bool CanFix() const override { return true; }
  void CheckRow(bool& OK) override;
  void FixText(WideString& Text) override;

  virtual AnsiString GetMissingName() const = 0;
  virtual AnsiString GetExtraName() const = 0;
  virtual int GetEndingCount(const TLanguage* Language) const = 0;
  virtual WideString GetEnding(const TLanguage* Language, int Index) const = 0;

  // Text ends in the first of Language's endings it contains, and OtherText holds none of
  // OtherLanguage's endings.
  bool HasEnding(WideStringView Text, const TLanguage* Language, const TLanguage* OtherLanguage,
                 WideStringView OtherText) const;

  uint8_t Fault = 0;  // 0 missing ending, 1 extra ending
};

class TPeriodValidation : public TMissingStringValidation {
  QL_CLASS(TPeriodValidation, TMissingStringValidation)

 public:
  AnsiString GetMissingName() const override;
  AnsiString GetExtraName() const override;
  int GetEndingCount(const TLanguage* Language) const override;
  WideString GetEnding(const TLanguage* Language, int Index) const override;
};

class TPeriodsValidation : public TMissingStringValidation {
  QL_CLASS(TPeriodsValidation, TMissingStringValidation)

 public:
  AnsiString GetMissingName() const override;
  AnsiString GetExtraName() const override;
  int GetEndingCount(const TLanguage* Language) const override;
  WideString GetEnding(const TLanguage* Language, int Index) const override;
};

class TColonValidation : public TMissingStringValidation {
  QL_CLASS(TColonValidation, TMissingStringValidation)

 public:
  AnsiString GetMissingName() const override;
  AnsiString GetExtraName() const override;
  int GetEndingCount(const TLanguage* Language) const override;
  WideString GetEnding(const TLanguage* Language, int Index) const override;
};

class THotkeyValidation : public TRowValidation {
  QL_ABSTRACT_CLASS(THotkeyValidation, TRowValidation)
};

class THotkeyCountValidation : public THotkeyValidation {
  QL_CLASS(THotkeyCountValidation, THotkeyValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  bool CanFix() const override { return true; }
  void CheckRow(bool& OK) override;
  void FixText(WideString& Text) override;

  // «File(F)» becomes «File(&F)», anything else gets "&" in front.
  static WideString AddHotkey(const WideString& Text);
};

class THotkeyCharacterValidation : public THotkeyValidation {
  QL_CLASS(THotkeyCharacterValidation, THotkeyValidation)

 public:
  void Assign(const TQlObject& Source) override;
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;

  char16_t HotkeyChar = 0;
};

class THotkeyPositionValidation : public THotkeyValidation {
  QL_CLASS(THotkeyPositionValidation, THotkeyValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  uint8_t GetKind() const override { return 1; }
  void CheckRow(bool& OK) override;
};

// The first "&" of Text that may mark a hotkey: one before a character other than a space. An
// "&" before a space or at the end marks none, as Windows draws it; npos when there is none.
size_t HotkeyAmpersand(WideStringView Text);
// Text has a hotkey (that "&", not doubled) and Other has no "&" that may mark one.
bool HasUnmatchedHotkey(WideStringView Text, WideStringView Other);

// Registers the twelve row validations in their fixed order; the form validations follow them.
void RegisterRowValidations();

}  // namespace ql
