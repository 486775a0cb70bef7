// PE files as modules loaded for their data (mapped read-only, resources looked up by type and
// name) and resource updates: every resource of a file added, replaced or deleted by type, name
// and language, then the file written again with its resource section laid out anew.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_file_map.h"
#include "platform/pe_image.h"
#include "platform/pe_resources.h"

namespace ql::pe {

// A PE file loaded as data: nothing in it runs. Raises EPeError naming the file when it cannot
// be mapped or is no PE image.
class TPeModule {
 public:
  explicit TPeModule(const std::filesystem::path& FileName);

  const std::filesystem::path& FileName() const { return FFileName; }
  const TPeImage& Image() const { return *FImage; }
  const TPeResourceTree& Tree() const { return FTree; }
  // Why the root resource directory could not be read (the tree is empty then); empty when it
  // could.
  const std::string& TreeError() const { return FTreeError; }

  // The resource (Type, Name), nullptr when there is none. Of its languages the first present
  // of those the loader tries is taken (PreferredLanguages of the user's interface language when
  // the module was loaded), else the first listed. Names and types given by text are compared
  // exactly first, then without regard to ASCII case, as the loader does.
  const TPeResLanguage* Find(const TPeResId& Type, const TPeResId& Name) const;
  // Of the languages of Name, the one Find reads; nullptr when it lists none.
  const TPeResLanguage* ReadLanguage(const TPeResName& Name) const;

 private:
  std::filesystem::path FFileName;
  TMappedFile FFile;
  std::unique_ptr<TPeImage> FImage;
  TPeResourceTree FTree;
  std::string FTreeError;
  bool FTypesSorted = false;
  std::vector<bool> FNamesSorted;  // per type
  std::vector<uint16_t> FLanguages;  // PreferredLanguages
};

// The languages the loader looks for, in order, when a resource is asked for by type and name
// alone: neutral, the user's interface language UILanguage, its language with the neutral and
// the default sublanguage, then English (United States, then neutral). A resource in none of them
// is read in the first language listed.
std::vector<uint16_t> PreferredLanguages(uint16_t UILanguage);

// The image with its resources replaced by Entries. A resource section that the new resources
// fit into is rewritten in place; one that is the last section grows or shrinks; otherwise the
// resources go into a new last section. Bytes after the last section (an overlay) are kept, but an
// Authenticode certificate at the end of the file is dropped (its signature no longer matches) and
// the security directory cleared. The image size and checksum are computed again. Raises
// EPeError when the image cannot take the new resources (no room for another section header,
// alignments that are no powers of two).
std::string ReplaceImageResources(std::string_view Image, const std::vector<TPeResourceEntry>& Entries);
std::string ReplaceImageResources(std::string_view Image, const std::vector<const TPeResourceEntry*>& Entries);

// One update of a file's resources: read at the start, written only by Commit.
class TPeResourceUpdate {
 public:
  // Reads FileName and, unless DeleteExisting, every resource in it. Raises EPeError naming the
  // file when it is no PE image or its resource tree is damaged (a damaged tree is not rewritten).
  TPeResourceUpdate(std::filesystem::path FileName, bool DeleteExisting);

  // Adds or replaces (Type, Name, Language) with Data; with Delete removes it (nothing happens
  // when there is no such resource).
  void Update(const TPeResId& Type, const TPeResId& Name, uint16_t Language, std::string_view Data, bool Delete);
  // Writes the updated file through a temporary file beside it. Raises EPeError.
  void Commit();

  // The resources the file will hold, in directory order.
  std::vector<TPeResourceEntry> Entries() const;

 private:
  // Adds or replaces the entry (its code page 0).
  TPeResourceEntry& Put(const TPeResId& Type, const TPeResId& Name, uint16_t Language, std::string_view Data);

  struct TKeyLess {
    bool operator()(const TPeResourceEntry* A, const TPeResourceEntry* B) const;
  };

  std::filesystem::path FFileName;
  std::string FImage;
  // Keyed by type, name and language (pointers into the owned entries' own fields).
  std::map<const TPeResourceEntry*, std::unique_ptr<TPeResourceEntry>, TKeyLess> FEntries;
};

}  // namespace ql::pe
