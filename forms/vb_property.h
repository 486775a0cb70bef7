// The parsed value of one property line of a Visual Basic form text. Values stay text; the
// accessors convert on demand, colours in Visual Basic's "&H...&" notation.
#pragma once

#include <cstdint>

#include "core/ql_string.h"

namespace ql {

// Value kinds.
inline constexpr uint8_t vbkBoolean = 0;
inline constexpr uint8_t vbkColor = 1;
inline constexpr uint8_t vbkString = 2;
inline constexpr uint8_t vbkNumber = 3;
inline constexpr uint8_t vbkQuotedString = 4;

class TVbProperty {
 public:
  // The name without the group path and its dot.
  AnsiString GetLocalName() const;
  const AnsiString& GetName() const { return Name; }
  void SetName(const AnsiString& Value) { Name = Value; }

  AnsiString Name;  // holds the group path when there is one ("Font.Name")
  WideString Value;
  WideString Comment;
  uint8_t Kind = vbkNumber;
  AnsiString GroupPath;
};

}  // namespace ql
