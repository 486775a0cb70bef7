// Content item trees shown by the hot-spot editors, and the source-code target: a source text kept
// as a root source item whose children are its code and string pieces, one row per distinct string.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/file_targets.h"
#include "document/project_targets.h"

namespace ql {

class TSourceCode;
class TTarget;
class TSourceItem;

// Scans a source file into Root's pieces; while building writes Output with the translations.
void ScanSourceFile(TTarget& Target, TSourceItem& Root, const TSourceCode& Code, const AnsiString& Input,
                    const AnsiString& Output);
// The same over a text in memory: the text with its strings in LanguageIndex (-1: the current
// display text) while building, else ''.
WideString ScanSourceText(TTarget& Target, TSourceItem& Root, const TSourceCode& Code, const WideString& Text,
                          int LanguageIndex);

class TParentItem;

// What a content item tells the editor that shows it (the hot-spot editors of the user interface
// implement it; the engine never draws).
class IItemEditor {
 public:
  virtual ~IItemEditor() = default;
  // The shape of the shown tree changed (a tag was expanded or collapsed).
  virtual void ItemsChanged() = 0;
  // Row, one of Item's rows, became the grid's current row.
  virtual void ItemRowChanged(TParentItem& Item, TRow* Row) = 0;
  // Item is being freed: the editor lets go of it.
  virtual void ItemFreed(TParentItem& Item) = 0;
};

// An item with child items in insertion order; its name is the dotted path of its components.
class TParentItem : public TElement {
  QL_ABSTRACT_CLASS(TParentItem, TElement)

 public:
  ~TParentItem() override;
  WideString GetName() const override;
  int GetElementCount() const override;
  TElement* GetElement(int Index) const override;

  // New virtual operations, in slot order.
  virtual WideString GetPathName() const = 0;
  virtual void SetEditor(IItemEditor* Editor);
  virtual void SetParent(TParentItem* Item);
  virtual void ParentChanged() {}
  virtual void BeforeAddChild(TParentItem*) {}
  virtual void AfterAddChild(TParentItem*) {}

  int GetChildCount() const { return static_cast<int>(FChildren.size()); }
  TParentItem* GetChild(int Index) const { return FChildren.at(static_cast<size_t>(Index)); }
  TParentItem* GetParent() const { return FParent; }
  IItemEditor* GetEditor() const { return FEditor; }
  // The editor shows the item's row as the current one.
  void RowChanged(TRow* Row) override;

  int32_t Top = 0;

 protected:
  // The list a child joins and leaves; subclasses keep some kinds of children apart.
  virtual void AttachChild(TParentItem* Child);
  virtual void DetachChild(TParentItem* Child);
  // Frees the children of List, which no longer reach back to this item.
  static void FreeChildren(std::vector<TParentItem*>& List);

  std::vector<TParentItem*> FChildren;  // owned

 private:
  TParentItem* FParent = nullptr;  // not owned
  IItemEditor* FEditor = nullptr;  // not owned
};

// A source text (root) or one of its pieces: a code stretch or a string literal. The root owns
// one string link per distinct string, named by the escaped text.
class TSourceItem : public TParentItem {
  QL_CLASS(TSourceItem, TParentItem)

 public:
  WideString GetElementName() const override;  // "segments" for a root, "segment" for a piece
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCaseSensitive() const override { return true; }
  bool IsClassStored() const override { return false; }
  bool IsNameStored() const override { return false; }
  WideString GetPathName() const override;  // '' for an item with pieces, else its name

  // The settings of the source target, or of the nearest XML item's rule; nullptr for none.
  const TSourceCode* GetSourceCode() const;
  WideChar GetDefaultSeparator() const;
  TSourceItem* GetRoot();
  // '' for code; the string's display text (its own text without link).
  WideString GetLocalizedText() const;
  TStringLink* FindStringLink() const;

  // Operations of a root used by the scanners: the piece of that name found (and marked used)
  // or made; a string's link is the root's link of its escaped text.
  TSourceItem* FindPiece(const WideString& Name) const;
  TSourceItem* FindOrCreatePiece(const WideString& Name);
  void AddCode(const WideString& Name, const WideString& Code);
  TStringLink* AddString(const WideString& Name, const WideString& Value, int MaxPixels, int MaxChars, WideChar Quote,
                         const WideString& Comment);
  // '' for code; the translation in that language, or the native when it is empty.
  WideString GetTextForLanguage(int LanguageIndex) const;

  bool IsCode = false;
  WideString Text;
  WideChar Separator = 0;

 protected:
  void AttachChild(TParentItem* Child) override;
  void DetachChild(TParentItem* Child) override;

 private:
  // The pieces by name, made by the first search among many pieces and kept while pieces join;
  // a piece leaving drops it. A piece is named before it joins.
  mutable std::unique_ptr<std::unordered_map<WideString, TSourceItem*>> FPieceIndex;
};

// One file of a source-code target other than the target's own, named by its relative path.
class TSourceNode : public TDataNode {
  QL_CLASS(TSourceNode, TDataNode)

 public:
  TSourceNode();
  ~TSourceNode() override;
  AnsiString GetImage() const override { return "Source"; }
  AnsiString GetXliffDataType() const override { return "key"; }
  TElement* GetRootElement() const override { return FRoot.get(); }

 private:
  std::unique_ptr<TSourceItem> FRoot;
};

class TSourceTarget : public TFilesTarget {
  QL_CLASS(TSourceTarget, TFilesTarget)

 public:
  TSourceTarget();
  ~TSourceTarget() override;
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void FileNameChanged() override;
  AnsiString GetImage() const override { return "Source"; }
  AnsiString GetXliffDataType() const override;
  AnsiString GetKindName() const override { return "Source code file"; }
  int GetFileDataCount() const override;
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override { return 0; }
  TElement* GetRootElement() const override;
  // Placeholders in the style of the language: printf for C++, .NET for C#, Java for Java and
  // JavaScript, Delphi for Pascal; none for the others.
  int CountFormatItems(const WideString& Text) const override;
  void StartScanTask() override;
  void ProcessFile(const AnsiString& AFileName, int Mode) override;

  TSourceCode& GetSourceCode() const { return *FSourceCode; }
  void SetSourceCode(const TSourceCode& Value);
  TSourceItem& GetRoot() const { return *FRoot; }
  bool GetShowWysiwyg() const { return FShowWysiwyg; }
  void SetShowWysiwyg(bool Value);

 private:
  std::unique_ptr<TSourceCode> FSourceCode;
  std::unique_ptr<TSourceItem> FRoot;
  bool FShowWysiwyg = true;
  bool FReading = false;  // the stored settings, not the file's extension, choose the language
};

}  // namespace ql
