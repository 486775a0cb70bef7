// Texts from outside files: format placeholders of every style, font value texts and .NET font texts.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "core/fonts.h"
#include "core/format_items.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t Mode = Data[0];
  WideString Text((Size - 1) / 2, u'\0');
  for (size_t I = 0; I < Text.size(); ++I) Text[I] = static_cast<WideChar>(Data[1 + 2 * I] | (Data[2 + 2 * I] << 8));
  try {
    TQlFormatItems Items;
    switch (Mode % 7) {
      case 0: TQlFormatItems::ParseDelphi(Items, Text); break;
      case 1: TQlFormatItems::ParseC(Items, Text); break;
      case 2: TQlFormatItems::ParseJava(Items, Text); break;
      case 3: TQlFormatItems::ParseNet(Items, Text); break;
      case 4: TQlFormatItems::HasDelphiItems(Text); TQlFormatItems::HasCItems(Text); break;
      case 5: { TValueFont Font; Font.SetValueText(Text); Font.GetValueText(); break; }
      default: { TValueFont Font; Font.SetNetFontString(Text); Font.GetNetFontString(); break; }
    }
  } catch (const Exception&) {
  }
  return 0;
}
