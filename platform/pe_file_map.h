// Read-only memory mapping of a whole file, and the write of a file through a temporary file
// beside it that is renamed over it, so a failed write never leaves a half-written file.
#pragma once

#include <filesystem>
#include <string_view>

namespace ql::pe {

class TMappedFile {
 public:
  TMappedFile() = default;
  // Raises EPeError naming the file and the reason when it cannot be opened or mapped. An empty
  // file maps to an empty view.
  explicit TMappedFile(const std::filesystem::path& FileName);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::string_view Data() const { return {static_cast<const char*>(FBase), FSize}; }

 private:
  void* FBase = nullptr;
  size_t FSize = 0;
};

// Writes Bytes to a new temporary file in FileName's folder, gives it the mode of the file it
// replaces (when there is one) and renames it over FileName. Raises EPeError naming the file
// and the reason; the temporary file is removed then.
void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Bytes);

}  // namespace ql::pe
