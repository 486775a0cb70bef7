#include "targets/xml-source-device/palm_forms.h"

#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/typed_links.h"
#include "forms/dialog_pictures.h"
#include "targets/xml-source-device/palm_nodes.h"

namespace ql {

namespace {

// The node's row of the preferred depth, else its first row; nullptr for a node without rows.
TRow* BitmapRow(const TNode& Node) {
  const WideString Depth = Utf8ToWide(std::to_string(PalmPreferredBitmapDepth));
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Node.GetRow(I)->GetLink() && Node.GetRow(I)->GetLink()->GetName() == Depth) return Node.GetRow(I);
  return Node.GetRowCount() > 0 ? Node.GetRow(0) : nullptr;
}

void ShareBitmap(const TNode& Folder, const WideString& Name, TLink* Link) {
  if (!Link || Name.empty()) return;
  const TNode* Node = Folder.FindNode(Name, &TPalmIconBitmapNode::StaticClass(), false);
  TRow* Row = Node ? BitmapRow(*Node) : nullptr;
  if (Row && Link->GetRow() != Row) Link->ShareRow(Row);
}

void BindPictures(const TGraph& Parent, const TNode& Folder) {
  for (int I = 0; I < Parent.GetChildCount(); ++I) {
    const TGraph* Child = Parent.GetChild(I);
    if (const auto* Button = dynamic_cast<const TRadPictureButton*>(Child))
      ShareBitmap(Folder, Utf8ToWide(std::to_string(Button->GetTag())), Button->GetImageLink());
    else if (const auto* Bitmap = dynamic_cast<const TRadBitmapPicture*>(Child))
      ShareBitmap(Folder, Bitmap->GetBitmapName(), Bitmap->GetBitmapLink());
    BindPictures(*Child, Folder);
  }
}

}  // namespace

TPalmForm::TPalmForm() {
  SetDefaultBorderIcons(0);
  SetDefaultBorderStyle(bsSingle);
}

int32_t TPalmForm::GetDefaultBorderWidth() const { return GetFormBorderStyle() == bsDialog ? 2 : 0; }

void TPalmForm::Loaded() {
  TRadForm::Loaded();
  const TTarget* Target = GetTarget();
  if (!Target) return;
  for (int I = 0; I < Target->GetNodeCount(); ++I) {
    const TNode* Folder = Target->GetNode(I);
    // The bitmaps folder, not the application icons (its subclass).
    if (&Folder->ClassType() == &TPalmIconBitmapFolder::StaticClass()) BindPictures(*this, *Folder);
  }
}

TPalmAlert::TPalmAlert() { SetDefaultBorderStyle(bsDialog); }

}  // namespace ql
