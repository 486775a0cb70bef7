// The layout editor's grid settings (element "grid" of the graph settings): whether the dots are
// shown, whether positions snap, and the steps in pixels. The editor view itself comes with the
// form editor.
#pragma once

#include <cstdint>

#include "core/ql_object.h"

namespace ql {

class TGraphGrid : public TQlXmlObject {
  QL_CLASS(TGraphGrid, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // the four values
  void Clear() override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool Visible = false;
  bool Snap = true;
  int32_t CX = 8;
  int32_t CY = 8;
};

}  // namespace ql
