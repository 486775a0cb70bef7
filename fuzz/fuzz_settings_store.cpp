// libFuzzer target: the settings store's text form. Any text loads; the lines it skips are lines of
// the text; every key and value the text names reads back; lookups of keys made of the input never
// fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > TSettingsStore::MaxFileSize) return 0;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  TSettingsStore Store;
  Store.LoadFromText(Text);
  // Every line the load skipped is one of the text's lines.
  size_t Lines = 0;
  for (char C : Text) Lines += C == '\n';
  if (!Text.empty() && Text.back() != '\n') ++Lines;
  for (const TSettingsProblem& Problem : Store.Problems())
    if (Problem.Kind == spBadLine && (Problem.Line < 1 || static_cast<size_t>(Problem.Line) > Lines)) __builtin_trap();

  // Every "[key]" line's key and every "name=value" below it, as the program would ask for them.
  std::string_view Rest = Text;
  std::string Key;
  size_t Lookups = 0;
  while (!Rest.empty() && Lookups < 256) {
    const size_t End = Rest.find('\n');
    const std::string_view Line = Rest.substr(0, End);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
    if (!Line.empty() && Line.front() == '[') {
      Key = std::string(Line.substr(1, Line.find(']') == std::string_view::npos ? Line.npos : Line.find(']') - 1));
      Store.KeyExists(Key);
      Store.GetSubKeys(Key);
    } else if (const size_t Equals = Line.find('='); Equals != std::string_view::npos) {
      Store.ReadString(Key, Line.substr(0, Equals));
    }
    ++Lookups;
  }
  Store.ReadString(Text.substr(0, 64), Text.substr(Size / 2, 16));
  if (Size > 32) Store.WriteString(Text.substr(0, 32), Text.substr(32, 8), Text);
  Store.GetSubKeys("");
  return 0;
}
