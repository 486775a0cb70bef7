/*
 * Unpacks Java archives through libzip, scans what they hold and packs the result into a localized
 * archive. A scan works in a private temporary folder, where property bundles go to the bundle
 * scanner and pictures become links of one image node; when building, those steps change the
 * unpacked files and the same folder is then packed. The entry list filled while unpacking is
 * passed on to packing, which is how the original order survives. Archive errors travel as
 * exceptions, and the temporary folder is deleted on that way out too.
 */
#include "targets/dotnet-java-data/java_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "core/format_items.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "platform/client_library.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// libzip is reached only through the table made from this list, so a function has to be named here
// before LibZip() can call it.
#define QL_LIBZIP_FUNCTIONS(X) X(zip_close) X(zip_dir_add) X(zip_discard) X(zip_error_fini) \
  X(zip_error_init_with_code) X(zip_error_strerror) X(zip_fclose) X(zip_file_add) X(zip_file_get_error) \
  X(zip_file_get_external_attributes) X(zip_fopen_index) X(zip_fread) X(zip_get_error) X(zip_get_name) \
  X(zip_get_num_entries) X(zip_open) X(zip_open_from_source) X(zip_source_file) X(zip_source_file_create) \
  X(zip_source_free) X(zip_error_init)

QL_CLIENT_TABLE(TLibZipCalls, QL_LIBZIP_FUNCTIONS)

// libzip, loaded at the first archive opened or written.
const TLibZipCalls& LibZip() {
  return RequireClientLibrary<TLibZipCalls>("libzip.so.4",
                                            [](const std::string& Error) { return Exception(Utf8ToWide(Error)); });
}

// For zip_open, which reports a bare code and leaves no archive to ask. The text is copied before
// zip_error_fini, which frees the string inside Error.
WideString ZipErrorText(int Code) {
  zip_error_t Error;
  LibZip().zip_error_init_with_code(&Error, Code);
  const WideString Text = Utf8ToWide(LibZip().zip_error_strerror(&Error));
  LibZip().zip_error_fini(&Error);
  return Text;
}

// The error belongs to the open archive, so the text has to be taken before zip_discard.
WideString ZipErrorText(zip_t* Archive) {
  return Utf8ToWide(LibZip().zip_error_strerror(LibZip().zip_get_error(Archive)));
}

// The bytes in front of the archive proper (a launcher script before an executable jar), found
// from where the central directory ends and how long it is; 0 when there are none or no end
// record is found. An archive of 64-bit sizes gives 0 as well.
uint64_t ArchivePrefixSize(const fs::path& File) {
  std::error_code Ec;
  const uint64_t Size = fs::file_size(File, Ec);
  // The end record is 22 bytes long without its comment, so a shorter file cannot hold one.
  if (Ec || Size < 22) return 0;
  // The archive comment has a 16-bit length, so the record begins within the last 22 + 65535
  // bytes. Of a file of 100000 bytes the last 65557 are read, from offset 34443.
  const uint64_t TailSize = std::min<uint64_t>(Size, 22 + 65535);
  std::string Tail(static_cast<size_t>(TailSize), '\0');
  const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return 0;
  const ssize_t Read = ::pread(Fd, Tail.data(), Tail.size(), static_cast<off_t>(Size - TailSize));
  ::close(Fd);
  if (Read != static_cast<ssize_t>(Tail.size())) return 0;
  // Zip numbers are stored lowest byte first, so the loop starts at the highest one: the bytes 10
  // 02 00 00 (hex) give 0x210.
  const auto Le32 = [&](size_t At) {
    uint32_t Value = 0;
    for (size_t I = 4; I-- > 0;) Value = Value << 8 | static_cast<uint8_t>(Tail[At + I]);
    return Value;
  };
  // Searches backwards from the last place where a whole record fits, so the record nearest the
  // end of the file wins. The decrement in the condition makes the first At equal to Tail.size() -
  // 22 and still lets At reach 0.
  for (size_t At = Tail.size() - 22 + 1; At-- > 0;) {
    if (Tail.compare(At, 4, "PK\x05\x06") != 0) continue;
    const uint64_t End = Size - TailSize + At;  // where the end record begins
    const uint64_t DirectorySize = Le32(At + 12), DirectoryAt = Le32(At + 16);
    // 0xFFFFFFFF marks an offset kept in the 64-bit records. The second test keeps the unsigned
    // subtraction below from wrapping around.
    if (DirectoryAt == 0xFFFFFFFF || DirectorySize + DirectoryAt > End) return 0;
    // The directory ends where the end record begins, so whatever its size and offset do not
    // account for lies in front. With 100 bytes in front, a directory of 200 bytes at offset 678
    // ends at 978, and 978 - 200 - 678 gives 100.
    return End - DirectorySize - DirectoryAt;
  }
  return 0;
}

// Owns an archive opened for reading. It cannot be copied, because two owners would discard the
// same handle twice.
class TZipReader {
 public:
  explicit TZipReader(const AnsiString& FileName) {
    int Error = 0;
    const fs::path Path = ToSystemPath(FileName);
    FArchive = LibZip().zip_open(Path.c_str(), ZIP_RDONLY, &Error);
    // Offsets in an archive with bytes in front of it count from its own start, as Java and
    // other readers take them.
    if (!FArchive && Error == ZIP_ER_NOZIP)
      if (const uint64_t Prefix = ArchivePrefixSize(Path)) FArchive = OpenAfter(Path, Prefix);
    // Error still holds the code of the first zip_open, even when the second attempt behind the
    // prefix was the one that failed last.
    if (!FArchive) throw Exception(Format(res::SArchiveOpenError, {FileName, ZipErrorText(Error)}));
  }
  ~TZipReader() {
    // zip_discard closes without writing anything back.
    if (FArchive) LibZip().zip_discard(FArchive);
  }
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;
  zip_t* operator*() const { return FArchive; }

 private:
  // Opens the part of the file from Prefix to its end (length -1) as an archive of its own.
  // Returns null on failure, and the reason is dropped.
  static zip_t* OpenAfter(const fs::path& Path, uint64_t Prefix) {
    zip_error_t Error;
    LibZip().zip_error_init(&Error);
    zip_t* Archive = nullptr;
    if (zip_source_t* Source = LibZip().zip_source_file_create(Path.c_str(), Prefix, -1, &Error)) {
      Archive = LibZip().zip_open_from_source(Source, ZIP_RDONLY, &Error);
      // An opened archive takes over the source; after a failed open it still belongs to the
      // caller and must be freed here.
      if (!Archive) LibZip().zip_source_free(Source);
    }
    LibZip().zip_error_fini(&Error);
    return Archive;
  }

  zip_t* FArchive = nullptr;
};

// The entry's name split into folder parts, or false when it would leave the extraction folder.
bool SafeEntryParts(const AnsiString& Name, std::vector<AnsiString>& Parts) {
  Parts.clear();
  if (Name.empty() || Name[0] == '/' || Name[0] == '\\') return false;
  if (Name.size() >= 2 && Name[1] == ':') return false;  // a drive
  AnsiString Part;
  // Runs one step past the end with a pretended "/", so the last part is closed by the same code
  // as the others. Both separators count: "a/./b\c" gives a, b and c.
  for (size_t I = 0; I <= Name.size(); ++I) {
    const char C = I < Name.size() ? Name[I] : '/';
    if (C != '/' && C != '\\') {
      Part += C;
      continue;
    }
    // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
    if (Part == "..") return false;
    if (!Part.empty() && Part != ".") Parts.push_back(Part);
    Part.clear();
  }
  // A name such as "./" leaves no parts and is refused as well.
  return !Parts.empty();
}

// Archives made on Unix keep the file mode in the upper 16 bits of the external attributes:
// 0xA1FF0000 shifted down is 0120777, a symbolic link. An entry whose attributes cannot be read,
// or that comes from another system, does not count as a link.
bool IsLinkEntry(zip_t* Archive, zip_uint64_t Index) {
  zip_uint8_t System = 0;
  zip_uint32_t Attributes = 0;
  if (LibZip().zip_file_get_external_attributes(Archive, Index, 0, &System, &Attributes) != 0) return false;
  return System == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(Attributes >> 16));
}

// Unpacks one file entry in pieces of up to 64 KB. Total belongs to the caller and runs on from
// entry to entry, so MaxBytes limits the archive as a whole and not a single file.
void WriteEntryFile(zip_t* Archive, zip_uint64_t Index, const AnsiString& Name, const fs::path& Target,
                    uint64_t& Total, uint64_t MaxBytes, const AnsiString& ArchiveName) {
  zip_file_t* Entry = LibZip().zip_fopen_index(Archive, Index, 0);
  if (!Entry) throw Exception(Format(res::SArchiveReadError, {Name, ZipErrorText(Archive)}));
  // Every folder on the way was made by this extraction and no link is ever written, so the
  // file cannot end up elsewhere; O_NOFOLLOW keeps it that way.
  const int Fd = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (Fd < 0) {
    LibZip().zip_fclose(Entry);
    throw Exception(Format(res::SArchiveReadError, {Name, Utf8ToWide(std::strerror(errno))}));
  }
  char Buffer[65536];
  // Read and write errors are collected here instead of thrown at once, so that both handles are
  // closed in one place. The text is copied while Entry is still open, since zip_fclose ends the
  // life of its error.
  WideString Failure;
  for (;;) {
    const zip_int64_t Count = LibZip().zip_fread(Entry, Buffer, sizeof Buffer);
    if (Count < 0) {
      Failure = Utf8ToWide(LibZip().zip_error_strerror(LibZip().zip_file_get_error(Entry)));
      break;
    }
    if (Count == 0) break;
    // Counts the bytes that really come out of decompression, not a size stated in the archive.
    // The test comes before the write, so the piece that crosses the limit is not written;
    // reaching exactly MaxBytes is allowed.
    Total += static_cast<uint64_t>(Count);
    if (Total > MaxBytes) {
      ::close(Fd);
      LibZip().zip_fclose(Entry);
      throw Exception(Format(res::SArchiveTooLarge, {ArchiveName}));
    }
    // write may take fewer bytes than offered, so the rest is offered again; a call interrupted by
    // a signal is simply repeated.
    for (zip_int64_t Done = 0; Done < Count;) {
      const ssize_t Written = ::write(Fd, Buffer + Done, static_cast<size_t>(Count - Done));
      if (Written < 0) {
        if (errno == EINTR) continue;
        Failure = Utf8ToWide(std::strerror(errno));
        break;
      }
      Done += Written;
    }
    // The break in the write loop leaves only that loop; this one ends the reading.
    if (!Failure.empty()) break;
  }
  ::close(Fd);
  LibZip().zip_fclose(Entry);
  if (!Failure.empty()) throw Exception(Format(res::SArchiveReadError, {Name, Failure}));
}

// Children are sorted because a directory is listed in no particular order, and the packed archive
// should not depend on it. Links are skipped, so nothing outside Root is collected. The names use
// "/" like those in TArchiveEntry, which lets PackArchive recognize files it has already added.
void CollectFiles(const fs::path& Folder, const fs::path& Root, std::vector<AnsiString>& Names) {
  std::vector<fs::path> Children;
  std::error_code Ec;
  for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) Children.push_back(It->path());
  std::sort(Children.begin(), Children.end());
  for (const fs::path& Child : Children) {
    std::error_code Ec2;
    if (fs::is_symlink(Child, Ec2)) continue;
    if (fs::is_directory(Child, Ec2))
      CollectFiles(Child, Root, Names);
    else if (fs::is_regular_file(Child, Ec2))
      Names.push_back(fs::relative(Child, Root, Ec2).generic_string());
  }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileBytes(const AnsiString& File) {
  std::ifstream In(ToSystemPath(File), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The name inside the archive as the project names nodes and links: with "\" separators.
WideString StoredEntryName(const AnsiString& Name) {
  // "a/b.properties" becomes "a\b.properties". The result names nodes and links only; files are
  // opened by the unchanged name.
  WideString Result = Utf8ToWide(Name);
  std::replace(Result.begin(), Result.end(), u'/', u'\\');
  return Result;
}

}  // namespace

// ---- TPrivateTempFolder ---------------------------------------------------------------------

TPrivateTempFolder::TPrivateTempFolder(std::string_view Prefix) {
  std::string Template = AddTrailingBackslash(GetTempFolder()) + std::string(Prefix) + ".XXXXXX";
  std::replace(Template.begin(), Template.end(), '\\', '/');
  // mkdtemp replaces the six X in place, so it needs a writable, zero-terminated copy.
  std::vector<char> Buffer(Template.begin(), Template.end());
  Buffer.push_back('\0');
  if (!::mkdtemp(Buffer.data())) throw Exception(Format(res::STempFolderError, {Utf8ToWide(std::strerror(errno))}));
  FPath = Buffer.data();
}

TPrivateTempFolder::~TPrivateTempFolder() {
  if (!FPath.empty()) DeleteFolderTree(FPath);
}

// ---- archives -------------------------------------------------------------------------------

void ExtractArchive(const AnsiString& Archive, const AnsiString& Folder, std::vector<TArchiveEntry>& Entries,
                    const std::function<void(const AnsiString& Name)>& OnFile, uint64_t MaxBytes) {
  // Entries is added to, not cleared. Each entry is checked just before it is unpacked, so when
  // one is refused, those before it are already on disk and the caller has to dispose of Folder.
  TZipReader Zip(Archive);
  const fs::path Root(Folder);
  const zip_int64_t Count = LibZip().zip_get_num_entries(*Zip, 0);
  uint64_t Total = 0;
  std::vector<AnsiString> Parts;
  for (zip_int64_t I = 0; I < Count; ++I) {
    const auto Index = static_cast<zip_uint64_t>(I);
    const char* RawName = LibZip().zip_get_name(*Zip, Index, ZIP_FL_ENC_GUESS);
    if (!RawName) throw Exception(Format(res::SArchiveReadError, {Utf8ToWide(std::to_string(I)), ZipErrorText(*Zip)}));
    const AnsiString Name = RawName;
    if (!SafeEntryParts(Name, Parts)) throw Exception(Format(res::SArchiveEntryOutside, {Name}));
    if (IsLinkEntry(*Zip, Index)) throw Exception(Format(res::SArchiveEntryLink, {Name}));
    // A trailing separator is what marks a folder. Name.back() is valid here because
    // SafeEntryParts has refused the empty name.
    const bool IsFolder = Name.back() == '/' || Name.back() == '\\';
    AnsiString Clean;
    // Joins the checked parts again, without "." parts, doubled separators or a trailing one:
    // "./a\b/" becomes "a/b".
    for (const AnsiString& Part : Parts) Clean += (Clean.empty() ? "" : "/") + Part;

    fs::path Target = Root;
    for (const AnsiString& Part : Parts) Target /= Part;
    std::error_code Ec;
    // An archive need not hold entries for its folders, so the parents of a file are made here
    // too.
    fs::create_directories(IsFolder ? Target : Target.parent_path(), Ec);
    if (Ec) throw Exception(Format(res::SArchiveReadError, {Name, Utf8ToWide(Ec.message())}));
    Entries.push_back({Clean, IsFolder});
    if (IsFolder) continue;
    if (OnFile) OnFile(Clean);
    WriteEntryFile(*Zip, Index, Name, Target, Total, MaxBytes, Archive);
  }
}

void PackArchive(const AnsiString& Folder, const AnsiString& Archive, const std::vector<TArchiveEntry>& Order) {
  const fs::path Root(Folder);
  int Error = 0;
  // Nothing reaches the disk before zip_close, so a discard on the way leaves an existing archive
  // as it was.
  zip_t* Zip = LibZip().zip_open(ToSystemPath(Archive).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
  if (!Zip) throw Exception(Format(res::SArchiveWriteError, {Archive, ZipErrorText(Error)}));
  bool Empty = false;
  try {
    std::set<AnsiString> Added;
    const auto AddFile = [&](const AnsiString& Name) {
      // Each name is added once. A file of Order is therefore skipped when the folder listing
      // brings it up again, as is a name the original archive held twice.
      if (!Added.insert(Name).second) return;
      const fs::path Source = Root / fs::path(Name);
      // Only names the file as a source; its content is read in zip_close, so the files below
      // Folder must stay in place until then.
      zip_source_t* Data = LibZip().zip_source_file(Zip, Source.c_str(), 0, -1);
      if (!Data || LibZip().zip_file_add(Zip, Name.c_str(), Data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // zip_file_add takes over the source only when it succeeds.
        if (Data) LibZip().zip_source_free(Data);
        throw Exception(Format(res::SArchiveWriteError, {Archive, ZipErrorText(Zip)}));
      }
    };
    for (const TArchiveEntry& Entry : Order) {
      std::error_code Ec;
      if (Entry.Folder) {
        // The added "/" keeps the folder's key in Added apart from a file of the same name.
        if (Added.insert(Entry.Name + "/").second &&
            LibZip().zip_dir_add(Zip, Entry.Name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
          throw Exception(Format(res::SArchiveWriteError, {Archive, ZipErrorText(Zip)}));
      } else if (fs::is_regular_file(Root / fs::path(Entry.Name), Ec)) {
        AddFile(Entry.Name);
      }
    }
    std::vector<AnsiString> Files;
    CollectFiles(Root, Root, Files);
    // What is left to add here are files that were not in the original archive, such as newly
    // written localized bundles.
    for (const AnsiString& Name : Files) AddFile(Name);
    // Only noted here and handled after the try block, so that the handle is not discarded a
    // second time by the catch.
    Empty = Added.empty();
  } catch (...) {
    LibZip().zip_discard(Zip);
    throw;
  }
  if (Empty) {
    // The zip library writes nothing for an archive without entries (and removes one that was
    // there), so an empty original would build no localized archive at all: write the end
    // record of an empty archive, which is the whole of one.
    LibZip().zip_discard(Zip);
    // Apart from the signature all fields are zero: no entries, a directory of no length and no
    // comment.
    std::string EndRecord(22, '\0');
    EndRecord.replace(0, 4, "PK\x05\x06");
    WriteFileReplacing(ToSystemPath(Archive), EndRecord);
    return;
  }
  if (LibZip().zip_close(Zip) != 0) {
    // A failed zip_close leaves the archive open. Its error text has to be read first, and then
    // the handle still needs a discard.
    const WideString Text = ZipErrorText(Zip);
    LibZip().zip_discard(Zip);
    throw Exception(Format(res::SArchiveWriteError, {Archive, Text}));
  }
}

// ---- TJavaBinaryTarget ----------------------------------------------------------------------

void TJavaBinaryTarget::Assign(const TQlObject& Source) {
  // A source of another class hands over only what the base class copies. FExtractedFiles is left
  // out because it has a meaning only while a scan runs.
  TFileTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TJavaBinaryTarget*>(&Source)) {
    FKind = Other->FKind;
    Options = Other->Options;
    MainClass = Other->MainClass;
    Parameters = Other->Parameters;
  }
}

void TJavaBinaryTarget::Clear() {
  TFileTarget::Clear();
  FKind = jkSe;
  Options = {};
  MainClass.clear();
  Parameters.clear();
}

void TJavaBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFileTarget::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"kind", &JavaKindNames(), FKind, true, jkSe);
  WriteBundleOptions(Attributes, Options);
  Attributes.WriteString(u"mainclass", Utf8ToWide(MainClass), true, {});
  Attributes.WriteString(u"parameters", Utf8ToWide(Parameters), true, {});
}

void TJavaBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  // The kind is set before the base class reads the tag, because GetEncodingFamilies answers
  // according to it.
  FKind = static_cast<TJavaKind>(A.ReadEnum(u"kind", &JavaKindNames(), FKind));
  TFileTarget::ReadFromTag(Tag);
  Options = ReadBundleOptions(A);
  MainClass = WideToUtf8(A.ReadString(u"mainclass"));
  Parameters = WideToUtf8(A.ReadString(u"parameters"));
}

TTargetFileData TJavaBinaryTarget::GetFileData(int) const { return {res::SJavaArchiveFiles, u"jar"}; }

// Only the jkMe kind offers UTF-8; for the others the Unicode escape form is the one choice.
TQlEncodingFamilies TJavaBinaryTarget::GetEncodingFamilies() const {
  return FKind == jkMe ? EncodingFamilies({efUtf8, efUnicodeEscape}) : EncodingFamilies({efUnicodeEscape});
}

int TJavaBinaryTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(JavaFormatItems, Text);
}

void TJavaBinaryTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(JavaFormatItems, Text, Items);
}

// Setting the present kind again does not call Changed.
void TJavaBinaryTarget::SetKind(TJavaKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  Changed();
}

// The whole archive counts as one step, however many entries it has.
bool TJavaBinaryTarget::PrepareScan(int, int& StepCount) {
  StepCount = 1;
  return true;
}

// Unpacks everything first, then scans the entries in archive order, and packs the folder only
// after all of them when building. Localized stays empty in a plain scan.
void TJavaBinaryTarget::Scan(int) {
  TTask* Task = ScanTaskOf(*this);
  const bool Building = DocumentBuilds(*this);
  const AnsiString Localized = Building ? GetLocalizedFile().GetOwnerLocalizedFileName() : AnsiString();
  // A folder of our own for every scan: nothing else can be in it or point out of it.
  TPrivateTempFolder Temp("QlJava");
  std::vector<TArchiveEntry> Entries;
  FExtractedFiles.clear();
  try {
    // The callback runs before each file is written, so the kind and encoding are settled for all
    // entries before the first bundle is scanned.
    ExtractArchive(FileName, Temp.Path(), Entries, [this](const AnsiString& Name) {
      const WideString Stored = StoredEntryName(Name);
      // Stored has "\" separators, so the text searched for has them too. The second condition
      // avoids setting values the target already has.
      if (Stored.find(u"quillory\\microedition") != WideString::npos &&
          (FKind != jkMe || GetEncoding() != GetDefaultNativeEncoding())) {
        SetKind(jkMe);
        SetEncoding(GetDefaultNativeEncoding());
      }
      FExtractedFiles.push_back(Name);
    });

    // A bundle's localized copy may be another entry of the archive (Messages_fi beside
    // Messages, building Finnish): that entry is still read as it was unpacked, so that its rows
    // keep their texts, and then holds the localized copy again, as the build wrote it.
    std::map<AnsiString, std::string> Unpacked;
    // All bundles are copied before the first is scanned, because scanning one while building may
    // write the file of another.
    if (Building)
      for (const AnsiString& Name : FExtractedFiles)
        if (HasFileExt(Name, ".properties")) Unpacked[Name] = FileBytes((fs::path(Temp.Path()) / fs::path(Name)).string());

    for (const AnsiString& Name : FExtractedFiles) {
      const AnsiString File = (fs::path(Temp.Path()) / fs::path(Name)).string();
      const WideString Stored = StoredEntryName(Name);
      if (HasFileExt(Name, ".properties")) {
        TNode* Node = FindOrCreateNode(Stored, &TJavaNode::StaticClass());
        std::optional<std::string> Built;
        // A difference from the copy means that a bundle scanned earlier wrote its localized text
        // here. That text is set aside in Built, the original is put back for the scan, and Built
        // is written again afterwards; without the last step the archive would lose the
        // translation.
        if (Building)
          if (std::string Now = FileBytes(File); Now != Unpacked[Name]) {
            Built = std::move(Now);
            WriteFileReplacing(ToSystemPath(File), Unpacked[Name]);
          }
        ScanPropertiesBundle(*Node, File, Options, true, lfcIso, true);
        if (Built) WriteFileReplacing(ToSystemPath(File), *Built);
      } else if (IsPictureFile(File)) {
        auto* Images = dynamic_cast<TJavaImageNode*>(FindOrCreateNode(u"Images", &TJavaImageNode::StaticClass()));
        // When the cast to the image node fails, the picture is passed over and its file goes into
        // the archive unchanged.
        if (!Images) continue;
        try {
          if (Task) {
            if (Building)
              Task->WriteCreatingVersion(Utf8ToWide(File), CurrentLanguageName(*this));
            else
              Task->WriteOutputFile(Utf8ToWide(File));
          }
          Images->SetPicture(Stored, File);
          if (Task) Task->WriteOK();
        } catch (const ECancelException&) {
          // Cancelling ends the whole scan. Another Exception is reported for this picture alone,
          // and the loop goes on to the next file.
          throw;
        } catch (const Exception& E) {
          if (Task) Task->WriteException(E);
        }
      }
    }

    if (Building) {
      const AnsiString Dir = StoredFileDir(Localized);
      if (!Dir.empty()) CreateFolderPath(ToSystemPath(Dir).string());
      // Entries brings the original order; the localized bundles, which are not in it, follow at
      // the end.
      PackArchive(Temp.Path(), ToSystemPath(Localized).string(), Entries);
    }
  } catch (...) {
    // The names are dropped on both ways out, since the folder they refer to goes away with Temp.
    FExtractedFiles.clear();
    throw;
  }
  FExtractedFiles.clear();
}

// ---- TJavaImageNode -------------------------------------------------------------------------

TJavaImageNode::TJavaImageNode() { SetNameField(u"Images"); }

// The first link of that name decides. Returns null when it is not a picture link.
TPictureLink* TJavaImageNode::SetPicture(const WideString& Name, const AnsiString& FileName) {
  TPictureLink* Link = nullptr;
  for (int I = 0; I < GetLinkCount(); ++I) {
    if (GetLink(I)->GetName() != Name) continue;
    Link = dynamic_cast<TPictureLink*>(GetLink(I));
    if (!Link) return nullptr;  // a value of another kind under that name: left alone
    break;
  }
  if (!Link) {
    auto Created = QlCreate<TPictureLink>();
    Created->SetName(Name);
    Created->SetParent(this);
    Created->SetClassStored(true);
    Link = Created.release();  // the node's link list owns it now
  }
  TQlPicture Picture;
  // The native picture must be loaded before the translated one is saved, because both use the
  // same file. The other way round, the translation would become the native picture.
  Picture.LoadFromFile(ToSystemPath(FileName));
  Link->SetNative(Picture);
  // Without a translation the file keeps its original picture, and that is what gets packed.
  if (DocumentBuilds(*this) && Link->IsTranslated())
    if (const TQlPicture* Value = Link->GetValue()) Value->SaveToFile(ToSystemPath(FileName));
  return Link;
}

// ---- TJarFolder -----------------------------------------------------------------------------

void TJarFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFolder::WriteAttributes(Attributes);
  Attributes.WriteString(u"filename", Utf8ToWide(FileName), true, {});
}

// FileName is UTF-8 in memory and wide text in the XML. The attribute name must stay the same as
// in WriteAttributes.
void TJarFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TFolder::ReadFromTag(Tag);
  FileName = WideToUtf8(Tag.Attributes().ReadString(u"filename"));
}

}  // namespace ql
