/*
 * Reads the embedded resources and the assembly name out of the metadata tables of a .NET image.
 * ReadMetadata goes from the CLI header through the stream headers to the table stream, works out
 * the row width of each table and from that where each table starts. The tables are packed without
 * gaps, so one wrong width would shift those that follow. The extent of the tables is checked
 * there once, and the two public readers rely on it when they compute row offsets. Damaged
 * metadata that is detected here ends in EPeError through Fail.
 */
#include "platform/pe_cli.h"

#include <array>

namespace ql::pe {

namespace {

[[noreturn]] void Fail(const std::string& What) { throw EPeError("Invalid .NET metadata: " + What); }

// The table numbers of ECMA-335, which double as bit positions in the 64-bit mask of present
// tables; hence TableCount. Numbers above tGenericParamConstraint have no row layout here and are
// refused when they have rows.
enum : int {
  tModule = 0x00, tTypeRef = 0x01, tTypeDef = 0x02, tFieldPtr = 0x03, tField = 0x04, tMethodPtr = 0x05,
  tMethodDef = 0x06, tParamPtr = 0x07, tParam = 0x08, tInterfaceImpl = 0x09, tMemberRef = 0x0A, tConstant = 0x0B,
  tCustomAttribute = 0x0C, tFieldMarshal = 0x0D, tDeclSecurity = 0x0E, tClassLayout = 0x0F, tFieldLayout = 0x10,
  tStandAloneSig = 0x11, tEventMap = 0x12, tEventPtr = 0x13, tEvent = 0x14, tPropertyMap = 0x15,
  tPropertyPtr = 0x16, tProperty = 0x17, tMethodSemantics = 0x18, tMethodImpl = 0x19, tModuleRef = 0x1A,
  tTypeSpec = 0x1B, tImplMap = 0x1C, tFieldRva = 0x1D, tEncLog = 0x1E, tEncMap = 0x1F, tAssembly = 0x20,
  tAssemblyProcessor = 0x21, tAssemblyOs = 0x22, tAssemblyRef = 0x23, tAssemblyRefProcessor = 0x24,
  tAssemblyRefOs = 0x25, tFile = 0x26, tExportedType = 0x27, tManifestResource = 0x28, tNestedClass = 0x29,
  tGenericParam = 0x2A, tMethodSpec = 0x2B, tGenericParamConstraint = 0x2C, TableCount = 64
};

// Tables and Strings are views into the image's bytes, so a TMetadata must not outlive them.
struct TMetadata {
  std::string_view Tables;   // the "#~" stream
  std::string_view Strings;  // the "#Strings" heap
  std::array<uint32_t, TableCount> Rows{};
  std::array<uint32_t, TableCount> RowSize{};
  std::array<uint32_t, TableCount> Start{};  // offset of each table in Tables
  uint32_t StringIndex = 2, GuidIndex = 2, BlobIndex = 2;
};

// Row numbers start at 1, so a table of 65535 rows still fits its last row into two bytes, while
// 65536 rows need four.
uint32_t Index(const TMetadata& M, int Table) { return M.Rows[Table] < 0x10000 ? 2 : 4; }

// A coded index keeps the kind of its target table in the low Bits bits, leaving 16 - Bits for the
// row. With two such bits 16383 rows still fit in two bytes and 16384 need four. The largest table
// of the list decides, so leaving one out could make the index too narrow.
uint32_t Coded(const TMetadata& M, std::initializer_list<int> Tables, int Bits) {
  uint32_t Max = 0;
  for (const int T : Tables)
    if (T >= 0) Max = std::max(Max, M.Rows[T]);
  return Max < (1u << (16 - Bits)) ? 2 : 4;
}

// Needs the row counts and the heap index widths to be set beforehand, since both decide how wide
// the columns are. With two-byte indexes throughout, a Module row is 2 + 2 + 3 * 2 = 10 bytes and
// a ManifestResource row 8 + 2 + 2 = 12.
void ComputeRowSizes(TMetadata& M) {
  const uint32_t S = M.StringIndex, G = M.GuidIndex, B = M.BlobIndex;
  const uint32_t TypeDefOrRef = Coded(M, {tTypeDef, tTypeRef, tTypeSpec}, 2);
  const uint32_t ResolutionScope = Coded(M, {tModule, tModuleRef, tAssemblyRef, tTypeRef}, 2);
  const uint32_t MemberRefParent = Coded(M, {tTypeDef, tTypeRef, tModuleRef, tMethodDef, tTypeSpec}, 3);
  const uint32_t HasConstant = Coded(M, {tField, tParam, tProperty}, 2);
  const uint32_t HasCustomAttribute =
      Coded(M, {tMethodDef, tField, tTypeRef, tTypeDef, tParam, tInterfaceImpl, tMemberRef, tModule, tDeclSecurity,
                tProperty, tEvent, tStandAloneSig, tModuleRef, tTypeSpec, tAssembly, tAssemblyRef, tFile,
                tExportedType, tManifestResource, tGenericParam, tGenericParamConstraint, tMethodSpec},
            5);
  const uint32_t CustomAttributeType = Coded(M, {tMethodDef, tMemberRef}, 3);
  const uint32_t HasFieldMarshal = Coded(M, {tField, tParam}, 1);
  const uint32_t HasDeclSecurity = Coded(M, {tTypeDef, tMethodDef, tAssembly}, 2);
  const uint32_t HasSemantics = Coded(M, {tEvent, tProperty}, 1);
  const uint32_t MethodDefOrRef = Coded(M, {tMethodDef, tMemberRef}, 1);
  const uint32_t MemberForwarded = Coded(M, {tField, tMethodDef}, 1);
  const uint32_t Implementation = Coded(M, {tFile, tAssemblyRef, tExportedType}, 2);
  const uint32_t TypeOrMethodDef = Coded(M, {tTypeDef, tMethodDef}, 1);
  auto& R = M.RowSize;
  R[tModule] = 2 + S + 3 * G;
  R[tTypeRef] = ResolutionScope + 2 * S;
  R[tTypeDef] = 4 + 2 * S + TypeDefOrRef + Index(M, tField) + Index(M, tMethodDef);
  R[tFieldPtr] = Index(M, tField);
  R[tField] = 2 + S + B;
  R[tMethodPtr] = Index(M, tMethodDef);
  R[tMethodDef] = 4 + 2 + 2 + S + B + Index(M, tParam);
  R[tParamPtr] = Index(M, tParam);
  R[tParam] = 2 + 2 + S;
  R[tInterfaceImpl] = Index(M, tTypeDef) + TypeDefOrRef;
  R[tMemberRef] = MemberRefParent + S + B;
  R[tConstant] = 2 + HasConstant + B;
  R[tCustomAttribute] = HasCustomAttribute + CustomAttributeType + B;
  R[tFieldMarshal] = HasFieldMarshal + B;
  R[tDeclSecurity] = 2 + HasDeclSecurity + B;
  R[tClassLayout] = 2 + 4 + Index(M, tTypeDef);
  R[tFieldLayout] = 4 + Index(M, tField);
  R[tStandAloneSig] = B;
  R[tEventMap] = Index(M, tTypeDef) + Index(M, tEvent);
  R[tEventPtr] = Index(M, tEvent);
  R[tEvent] = 2 + S + TypeDefOrRef;
  R[tPropertyMap] = Index(M, tTypeDef) + Index(M, tProperty);
  R[tPropertyPtr] = Index(M, tProperty);
  R[tProperty] = 2 + S + B;
  R[tMethodSemantics] = 2 + Index(M, tMethodDef) + HasSemantics;
  R[tMethodImpl] = Index(M, tTypeDef) + 2 * MethodDefOrRef;
  R[tModuleRef] = S;
  R[tTypeSpec] = B;
  R[tImplMap] = 2 + MemberForwarded + S + Index(M, tModuleRef);
  R[tFieldRva] = 4 + Index(M, tField);
  R[tEncLog] = 8;
  R[tEncMap] = 4;
  R[tAssembly] = 4 + 8 + 4 + B + 2 * S;
  R[tAssemblyProcessor] = 4;
  R[tAssemblyOs] = 12;
  R[tAssemblyRef] = 8 + 4 + B + 2 * S + B;
  R[tAssemblyRefProcessor] = 4 + Index(M, tAssemblyRef);
  R[tAssemblyRefOs] = 12 + Index(M, tAssemblyRef);
  R[tFile] = 4 + S + B;
  R[tExportedType] = 8 + 2 * S + Implementation;
  R[tManifestResource] = 8 + S + Implementation;
  R[tNestedClass] = 2 * Index(M, tTypeDef);
  R[tGenericParam] = 4 + TypeOrMethodDef + S;
  R[tMethodSpec] = MethodDefOrRef + B;
  R[tGenericParamConstraint] = Index(M, tGenericParam) + TypeDefOrRef;
}

uint32_t Read(std::string_view D, uint64_t At, uint32_t Size) { return Size == 2 ? Get16(D, At) : Get32(D, At); }

std::string HeapString(const TMetadata& M, uint32_t Offset) {
  if (Offset >= M.Strings.size()) Fail("string index outside the heap");
  const size_t End = M.Strings.find('\0', Offset);
  if (End == std::string_view::npos) Fail("unterminated string");
  return std::string(M.Strings.substr(Offset, End - Offset));
}

// Reads the CLI header and the metadata streams; Resources receives the resources directory.
TMetadata ReadMetadata(const TPeImage& Image, std::string_view& Resources) {
  const TPeDirectory Clr = Image.Directory(DirClr);
  if (Clr.Rva == 0) Fail("no CLI header");
  std::string_view Header;
  if (!Image.BytesAtRva(Clr.Rva, 72, Header)) Fail("CLI header outside the file");
  const uint32_t MetaRva = Get32(Header, 8), MetaSize = Get32(Header, 12);
  const uint32_t ResRva = Get32(Header, 24), ResSize = Get32(Header, 28);
  Resources = {};
  // An image without resources has size 0 here and keeps the empty view; a resource row that
  // claims data in this file then fails in ReadCliResources.
  if (ResSize && !Image.BytesAtRva(ResRva, ResSize, Resources)) Fail("resources outside the file");
  std::string_view Meta;
  if (!Image.BytesAtRva(MetaRva, MetaSize, Meta) || MetaSize < 20) Fail("metadata outside the file");
  if (Get32(Meta, 0) != 0x424A5342) Fail("no metadata signature");
  const uint32_t VersionLength = Get32(Meta, 12);
  // Widened to 64 bits before adding, so a length close to 2^32 does not wrap around and pass the
  // check.
  if (!Fits(Meta, 16, uint64_t(VersionLength) + 4)) Fail("metadata header cut short");
  uint64_t At = 16 + uint64_t(VersionLength);
  const uint16_t StreamCount = Get16(Meta, At + 2);
  At += 4;
  TMetadata M;
  bool HaveTables = false;
  for (uint16_t I = 0; I < StreamCount; ++I) {
    if (!Fits(Meta, At, 8)) Fail("stream header cut short");
    const uint32_t Offset = Get32(Meta, At), Size = Get32(Meta, At + 4);
    At += 8;
    const size_t NameEnd = Meta.find('\0', At);
    if (NameEnd == std::string_view::npos || NameEnd - At > 32) Fail("bad stream name");
    const std::string_view Name = Meta.substr(At, NameEnd - At);
    // The name's zero byte counts toward the padding to four: a "#~" at 8 ends at 10, and (10 + 4)
    // & ~3 gives 12 for the next header.
    At = (NameEnd + 4) & ~uint64_t(3);
    if (!Fits(Meta, Offset, Size)) Fail("stream outside the metadata");
    const std::string_view Stream = Meta.substr(Offset, Size);
    if (Name == "#~" || Name == "#-") {
      M.Tables = Stream;
      HaveTables = true;
    } else if (Name == "#Strings") {
      M.Strings = Stream;
    }
  }
  if (!HaveTables || !Fits(M.Tables, 0, 24)) Fail("no table stream");
  const uint8_t HeapSizes = static_cast<uint8_t>(M.Tables[6]);
  M.StringIndex = HeapSizes & 1 ? 4 : 2;
  M.GuidIndex = HeapSizes & 2 ? 4 : 2;
  M.BlobIndex = HeapSizes & 4 ? 4 : 2;
  const uint64_t Valid = uint64_t(Get32(M.Tables, 8)) | uint64_t(Get32(M.Tables, 12)) << 32;
  uint64_t Pos = 24;
  for (int T = 0; T < TableCount; ++T) {
    // Row counts are stored only for tables whose bit is set. With three bits set they take 12
    // bytes, and the first table begins at 36.
    if (!(Valid >> T & 1)) continue;
    if (!Fits(M.Tables, Pos, 4)) Fail("row counts cut short");
    M.Rows[T] = Get32(M.Tables, Pos);
    Pos += 4;
  }
  if (HeapSizes & 0x40) Pos += 4;  // extra data of edit-and-continue images
  // The row size of these tables stays 0, so their rows would pass the extent check below without
  // being counted.
  for (int T = tGenericParamConstraint + 1; T < TableCount; ++T)
    if (M.Rows[T]) Fail("unknown metadata table");
  ComputeRowSizes(M);
  for (int T = 0; T < TableCount; ++T) {
    M.Start[T] = static_cast<uint32_t>(std::min<uint64_t>(Pos, UINT32_MAX));
    // Multiplied in 64 bits, since rows times row size can exceed 32 bits.
    const uint64_t Bytes = uint64_t(M.Rows[T]) * M.RowSize[T];
    if (!Fits(M.Tables, Pos, Bytes)) Fail("table outside the stream");
    Pos += Bytes;
  }
  return M;
}

}  // namespace

bool IsCliImage(const TPeImage& Image) { return Image.Directory(DirClr).Rva != 0; }

std::vector<TCliResource> ReadCliResources(const TPeImage& Image) {
  std::string_view Resources;
  const TMetadata M = ReadMetadata(Image, Resources);
  const uint32_t S = M.StringIndex;
  // A row is offset, flags, name and implementation, so taking off 8 and the name index leaves the
  // width of the last column, 2 or 4.
  const uint32_t ImplSize = M.RowSize[tManifestResource] - 8 - S;
  std::vector<TCliResource> Result;
  for (uint32_t Row = 0; Row < M.Rows[tManifestResource]; ++Row) {
    const uint64_t At = M.Start[tManifestResource] + uint64_t(Row) * M.RowSize[tManifestResource];
    const uint32_t Offset = Get32(M.Tables, At);
    TCliResource Res;
    Res.Flags = Get32(M.Tables, At + 4);
    Res.Name = HeapString(M, Read(M.Tables, At + 8, S));
    if (Read(M.Tables, At + 8 + S, ImplSize) != 0) continue;  // kept in another file
    if (!Fits(Resources, Offset, 4)) Fail("resource offset outside the resources");
    // Each resource is its length in four bytes and then its data; the offset counts from the
    // start of the resources directory.
    const uint32_t Length = Get32(Resources, Offset);
    if (!Fits(Resources, uint64_t(Offset) + 4, Length)) Fail("resource runs past the resources");
    Res.Data = Resources.substr(uint64_t(Offset) + 4, Length);
    Result.push_back(std::move(Res));
  }
  return Result;
}

std::string ReadCliAssemblyName(const TPeImage& Image) {
  std::string_view Resources;
  const TMetadata M = ReadMetadata(Image, Resources);
  // A module without an assembly manifest has no row here and gives an empty name.
  if (M.Rows[tAssembly] == 0) return {};
  // Passes over the hash algorithm, version and flags, 16 bytes, and the public key index: with
  // two-byte blob indexes the name is at 18.
  const uint64_t At = M.Start[tAssembly] + 4 + 8 + 4 + M.BlobIndex;
  return HeapString(M, Read(M.Tables, At, M.StringIndex));
}

}  // namespace ql::pe
