/*
 * Copies, compares, resets and stores the four grid values of the layout editor. ReadFromTag falls
 * back to the same values Clear sets, so a tag without attributes gives a fresh grid.
 */
#include "views/graph_grid.h"

#include "core/xml_tag.h"
#include "views/settings_io.h"

namespace ql {

void TGraphGrid::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class reaches only the base, and the four values here stay as they were.
  if (const auto* S = dynamic_cast<const TGraphGrid*>(&Source)) {
    Visible = S->Visible;
    Snap = S->Snap;
    CX = S->CX;
    CY = S->CY;
  }
}

bool TGraphGrid::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TGraphGrid*>(&Obj);
  return O && TQlXmlObject::Equals(Obj) && Visible == O->Visible && Snap == O->Snap && CX == O->CX && CY == O->CY;
}

void TGraphGrid::Clear() {
  TQlXmlObject::Clear();
  Visible = false;
  Snap = true;
  CX = CY = 8;
}

void TGraphGrid::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  // The last arguments repeat the defaults of Clear and ReadFromTag, so change them together.
  A.WriteBoolean(u"visible", Visible, true, false);
  A.WriteBoolean(u"snap", Snap, true, true);
  A.WriteInteger(u"cx", CX, true, 8);
  A.WriteInteger(u"cy", CY, true, 8);
}

void TGraphGrid::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Visible = A.ReadBoolean(u"visible", false);
  Snap = A.ReadBoolean(u"snap", true);
  CX = ReadInt32(A, u"cx", 8);
  CY = ReadInt32(A, u"cy", 8);
}

}  // namespace ql
