#include "core/named_pictures.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "core/streams.h"

// The embedded files (see core/CMakeLists.txt).
extern const ql::TNamedPictureData QlNamedPictures[];
extern const std::size_t QlNamedPictureCount;

namespace ql {

namespace {

struct TNamedPictures {
  std::mutex Lock;
  bool Registered = false;
  // Decoded when first asked for; an entry stays empty when its bytes do not load.
  std::vector<std::unique_ptr<TQlPicture>> Loaded;
};

TNamedPictures& Pictures() {
  static TNamedPictures State;
  return State;
}

// Resource names are found without regard to case.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    // Only ASCII letters are folded, independent of the locale; other bytes must match exactly.
    if (X >= 'a' && X <= 'z') X = char(X - 'a' + 'A');
    if (Y >= 'a' && Y <= 'z') Y = char(Y - 'a' + 'A');
    if (X != Y) return false;
  }
  return true;
}

}  // namespace

void RegisterNamedPictures() {
  TNamedPictures& State = Pictures();
  const std::lock_guard Guard(State.Lock);
  State.Registered = true;
  // Clearing before resizing makes a repeated registration start with empty slots, which destroys
  // pictures handed out earlier.
  State.Loaded.clear();
  State.Loaded.resize(QlNamedPictureCount);
}

void UnregisterNamedPictures() {
  TNamedPictures& State = Pictures();
  const std::lock_guard Guard(State.Lock);
  State.Registered = false;
  State.Loaded.clear();
}

std::size_t NamedPictureCount() { return QlNamedPictureCount; }

const char* NamedPictureName(std::size_t Index) {
  return Index < QlNamedPictureCount ? QlNamedPictures[Index].Name : nullptr;
}

// The cache keeps ownership: callers must not delete the result, and it is valid only until the
// next registration or unregistration.
TQlPicture* LoadNamedBitmap(std::string_view Name) {
  TNamedPictures& State = Pictures();
  const std::lock_guard Guard(State.Lock);
  if (!State.Registered) return nullptr;
  for (size_t I = 0; I < QlNamedPictureCount; ++I) {
    const TNamedPictureData& Data = QlNamedPictures[I];
    if (!SameName(Name, Data.Name)) continue;
    if (!State.Loaded[I]) {
      TMemoryStream Stream(AnsiString(reinterpret_cast<const char*>(Data.Bytes), Data.Size));
      auto Picture = std::make_unique<TQlPicture>();
      // The slot is filled only after a successful load, so a failed picture is decoded again at
      // the next request.
      if (!Picture->TryLoadFromStream(Stream)) return nullptr;
      State.Loaded[I] = std::move(Picture);
    }
    return State.Loaded[I].get();
  }
  return nullptr;
}

}  // namespace ql
