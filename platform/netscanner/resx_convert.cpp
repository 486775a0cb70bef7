#include "platform/netscanner/resx_convert.h"

#include <charconv>
#include <cstring>
#include <map>
#include <vector>

#include <pugixml.hpp>

#include "platform/net_resources_format.h"

namespace ql::netscan {

namespace {

using netres::TNetResource;

constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view BinaryMime = "application/x-microsoft.net.object.binary.base64";
constexpr std::string_view OldBinaryMime = "text/microsoft-urt/binary-serialized/base64";
constexpr std::string_view ByteArrayMime = "application/x-microsoft.net.object.bytearray.base64";
constexpr std::string_view DrawingLibrary =
    "System.Drawing, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b03f5f7f11d50a3a";

std::string Trimmed(std::string_view S) {
  const size_t A = S.find_first_not_of(" \t\r\n");
  if (A == std::string_view::npos) return {};
  return std::string(S.substr(A, S.find_last_not_of(" \t\r\n") - A + 1));
}

// The type name without its assembly part: "System.Int32" of "System.Int32, mscorlib".
std::string BareType(std::string_view Type) { return Trimmed(Type.substr(0, Type.find(','))); }

template <class T>
std::string Little(T Value) {
  std::string Out(sizeof(T), '\0');
  std::memcpy(Out.data(), &Value, sizeof(T));  // this machine is little-endian, as the format
  return Out;
}

template <class T>
std::string ParseNumber(const std::string& Text, const std::string& Name) {
  T Value{};
  const std::string S = Trimmed(Text);
  const auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), Value);
  if (Ec != std::errc() || End != S.data() + S.size() || S.empty())
    throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
  return Little(Value);
}

struct TPrimitive {
  const char* Type;
  int32_t Code;
};
constexpr TPrimitive Primitives[] = {
    {"System.Boolean", netres::rtBoolean}, {"System.Char", netres::rtChar},     {"System.Byte", netres::rtByte},
    {"System.SByte", netres::rtSByte},     {"System.Int16", netres::rtInt16},   {"System.UInt16", netres::rtUInt16},
    {"System.Int32", netres::rtInt32},     {"System.UInt32", netres::rtUInt32}, {"System.Int64", netres::rtInt64},
    {"System.UInt64", netres::rtUInt64},   {"System.Single", netres::rtSingle}, {"System.Double", netres::rtDouble},
};

std::string PrimitiveData(int32_t Code, const std::string& Text, const std::string& Name) {
  switch (Code) {
    case netres::rtBoolean: {
      std::string Lower = Trimmed(Text);
      for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      if (Lower != "true" && Lower != "false") throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
      return std::string(1, Lower == "true" ? '\1' : '\0');
    }
    case netres::rtChar: {
      const std::u16string Wide = netres::Utf16FromUtf8(Text);
      if (Wide.size() != 1) throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
      return Little(static_cast<uint16_t>(Wide[0]));
    }
    case netres::rtByte: return ParseNumber<uint8_t>(Text, Name);
    case netres::rtSByte: return ParseNumber<int8_t>(Text, Name);
    case netres::rtInt16: return ParseNumber<int16_t>(Text, Name);
    case netres::rtUInt16: return ParseNumber<uint16_t>(Text, Name);
    case netres::rtInt32: return ParseNumber<int32_t>(Text, Name);
    case netres::rtUInt32: return ParseNumber<uint32_t>(Text, Name);
    case netres::rtInt64: return ParseNumber<int64_t>(Text, Name);
    case netres::rtUInt64: return ParseNumber<uint64_t>(Text, Name);
    case netres::rtSingle: return ParseNumber<float>(Text, Name);
    case netres::rtDouble: return ParseNumber<double>(Text, Name);
    default: throw EConvert("Unsupported type of resource \"" + Name + "\"");
  }
}

template <class T>
T Get(const std::string& Data) {
  T Value{};
  std::memcpy(&Value, Data.data(), std::min(sizeof(T), Data.size()));
  return Value;
}

template <class T>
std::string NumberText(T Value) {
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

// The text of a primitive value as the framework's converters write it.
std::string PrimitiveText(const TNetResource& Res) {
  switch (Res.TypeCode) {
    case netres::rtBoolean: return Get<uint8_t>(Res.Data) ? "True" : "False";
    case netres::rtChar: return netres::Utf8FromUtf16(std::u16string(1, static_cast<char16_t>(Get<uint16_t>(Res.Data))));
    case netres::rtByte: return NumberText(Get<uint8_t>(Res.Data));
    case netres::rtSByte: return NumberText(Get<int8_t>(Res.Data));
    case netres::rtInt16: return NumberText(Get<int16_t>(Res.Data));
    case netres::rtUInt16: return NumberText(Get<uint16_t>(Res.Data));
    case netres::rtInt32: return NumberText(Get<int32_t>(Res.Data));
    case netres::rtUInt32: return NumberText(Get<uint32_t>(Res.Data));
    case netres::rtInt64: return NumberText(Get<int64_t>(Res.Data));
    case netres::rtUInt64: return NumberText(Get<uint64_t>(Res.Data));
    case netres::rtSingle: return NumberText(Get<float>(Res.Data));
    case netres::rtDouble: return NumberText(Get<double>(Res.Data));
    default: return {};
  }
}

// A serialized object whose members are all 32-bit integers (points, sizes, enumerations).
struct TSimpleObject {
  std::string ClassName;
  std::string Library = "mscorlib";
  std::vector<std::pair<std::string, int32_t>> Members;
};

bool ReadSimpleObject(std::string_view D, TSimpleObject& Object) {
  size_t At = 0;
  auto Byte = [&](uint8_t& V) {
    if (At >= D.size()) return false;
    V = static_cast<uint8_t>(D[At++]);
    return true;
  };
  auto Int = [&](int32_t& V) {
    if (D.size() - At < 4 || At > D.size()) return false;
    std::memcpy(&V, D.data() + At, 4);
    At += 4;
    return true;
  };
  auto Str = [&](std::string& S) {
    uint32_t Length = 0;
    for (int Shift = 0;; Shift += 7) {
      uint8_t B = 0;
      if (Shift > 28 || !Byte(B)) return false;
      Length |= static_cast<uint32_t>(B & 0x7F) << Shift;
      if (!(B & 0x80)) break;
    }
    if (Length > D.size() - At) return false;
    S.assign(D.substr(At, Length));
    At += Length;
    return true;
  };
  uint8_t Kind = 0;
  int32_t Skip = 0;
  if (!Byte(Kind) || Kind != 0 || D.size() < 17) return false;
  At = 17;
  if (!Byte(Kind)) return false;
  if (Kind == 12) {
    if (!Int(Skip) || !Str(Object.Library) || !Byte(Kind)) return false;
  }
  if (Kind != 4 && Kind != 5) return false;
  int32_t Count = 0;
  if (!Int(Skip) || !Str(Object.ClassName) || !Int(Count) || Count < 1 || Count > 8) return false;
  Object.Members.resize(static_cast<size_t>(Count));
  for (auto& Member : Object.Members)
    if (!Str(Member.first)) return false;
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t Type = 0;
    if (!Byte(Type) || Type != 0) return false;  // primitives only
  }
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t Primitive = 0;
    if (!Byte(Primitive) || Primitive != 8) return false;  // Int32
  }
  if (Kind == 5 && !Int(Skip)) return false;
  for (auto& Member : Object.Members)
    if (!Int(Member.second)) return false;
  uint8_t End = 0;
  return Byte(End) && End == 11 && At == D.size();
}

void PutInt(std::string& Out, int32_t Value) { Out += Little(Value); }

void PutString(std::string& Out, std::string_view Text) {
  for (auto Length = static_cast<uint32_t>(Text.size());; Length >>= 7) {
    Out += static_cast<char>((Length & 0x7F) | (Length >= 0x80 ? 0x80 : 0));
    if (Length < 0x80) break;
  }
  Out += Text;
}

// A System.Drawing.Bitmap serialized as the framework serializes one: its image file as the
// member "Data", a byte array.
std::string SerializedBitmap(std::string_view Image) {
  std::string Out;
  Out += '\0';  // stream header: root object 1, header -1, version 1.0
  PutInt(Out, 1), PutInt(Out, -1), PutInt(Out, 1), PutInt(Out, 0);
  Out += '\x0c';  // the library, id 2
  PutInt(Out, 2), PutString(Out, DrawingLibrary);
  Out += '\x05';  // the class with its member types, id 1
  PutInt(Out, 1), PutString(Out, "System.Drawing.Bitmap"), PutInt(Out, 1), PutString(Out, "Data");
  Out += "\x07\x02";  // a primitive array of bytes
  PutInt(Out, 2);
  Out += '\x09';  // the member refers to object 3
  PutInt(Out, 3);
  Out += '\x0f';  // object 3: the bytes
  PutInt(Out, 3), PutInt(Out, static_cast<int32_t>(Image.size()));
  Out += '\x02';
  Out += Image;
  Out += '\x0b';
  return Out;
}

void AddData(pugi::xml_node Root, const std::u16string& Name, const std::string& Type, const std::string& MimeType,
             const std::string& Value, bool PreserveSpace) {
  pugi::xml_node Data = Root.append_child("data");
  Data.append_attribute("name") = netres::Utf8FromUtf16(Name).c_str();
  if (!Type.empty()) Data.append_attribute("type") = Type.c_str();
  if (!MimeType.empty()) Data.append_attribute("mimetype") = MimeType.c_str();
  if (PreserveSpace) Data.append_attribute("xml:space") = "preserve";
  Data.append_child("value").text() = Value.c_str();
}

void AddHeader(pugi::xml_node Root, const char* Name, const char* Value) {
  pugi::xml_node Header = Root.append_child("resheader");
  Header.append_attribute("name") = Name;
  Header.append_child("value").text() = Value;
}

}  // namespace

std::string Base64Encode(std::string_view Bytes) {
  std::string Out;
  Out.reserve((Bytes.size() + 2) / 3 * 4);
  for (size_t I = 0; I < Bytes.size(); I += 3) {
    uint32_t V = static_cast<uint8_t>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 2]);
    Out += Base64Chars[(V >> 18) & 63];
    Out += Base64Chars[(V >> 12) & 63];
    Out += I + 1 < Bytes.size() ? Base64Chars[(V >> 6) & 63] : '=';
    Out += I + 2 < Bytes.size() ? Base64Chars[V & 63] : '=';
  }
  return Out;
}

std::string Base64Decode(std::string_view Text) {
  std::string Out;
  uint32_t V = 0;
  int Bits = 0;
  for (const char C : Text) {
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') continue;
    if (C == '=') break;
    const char* P = std::strchr(Base64Chars, C);
    if (!P || C == '\0') throw EConvert("Invalid base64 text");
    V = (V << 6) | static_cast<uint32_t>(P - Base64Chars);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Out += static_cast<char>((V >> Bits) & 0xFF);
    }
  }
  return Out;
}

std::string CompileResx(const std::string& ResxFile) {
  pugi::xml_document Doc;
  const pugi::xml_parse_result Parsed = Doc.load_file(ResxFile.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!Parsed) throw EConvert("Cannot read \"" + ResxFile + "\": " + Parsed.description());
  const pugi::xml_node Root = Doc.document_element();
  std::vector<TNetResource> Resources;
  for (const pugi::xml_node Data : Root.children("data")) {
    TNetResource Res;
    const std::string Name = Data.attribute("name").value();
    Res.Name = netres::Utf16FromUtf8(Name);
    const std::string Type = Data.attribute("type").value();
    const std::string Mime = Data.attribute("mimetype").value();
    const std::string Value = Data.child("value").text().get();
    const std::string Bare = BareType(Type);
    if (Mime == ByteArrayMime) {
      // What the forms designer stores for images: the file's bytes, made into the object here.
      if (Bare == "System.Byte[]") {
        // No converter makes an array from bytes: the generator stores a null reference.
        Res.TypeCode = netres::rtNull;
      } else if (Bare == "System.Drawing.Bitmap") {
        Res.TypeCode = netres::rtUserType;
        Res.TypeName = "System.Drawing.Bitmap, " + std::string(DrawingLibrary);
        Res.Data = SerializedBitmap(Base64Decode(Value));
      } else {
        throw EConvert("Resource \"" + Name + "\" of type \"" + Bare +
                       "\" needs the framework's resource generator; set it in the .NET options");
      }
    } else if (!Mime.empty()) {
      if (Mime != BinaryMime && Mime != OldBinaryMime)
        throw EConvert("Unsupported mime type \"" + Mime + "\" of resource \"" + Name + "\"");
      Res.Data = Base64Decode(Value);
      if (!netres::SerializedTypeName(Res.Data, Res.TypeName))
        throw EConvert("Unreadable serialized object of resource \"" + Name + "\"");
      Res.TypeCode = netres::rtUserType;
    } else if (Type.empty() || Bare == "System.String") {
      Res.TypeCode = netres::rtString;
      Res.Text = netres::Utf16FromUtf8(Value);
    } else if (Bare == "System.Resources.ResXNullRef" || Bare == "System.Windows.Forms.Design.ResXNullRef") {
      Res.TypeCode = netres::rtNull;
    } else if (Bare == "System.Byte[]") {
      Res.TypeCode = netres::rtByteArray;
      Res.Data = Base64Decode(Value);
    } else {
      Res.TypeCode = -1;
      for (const TPrimitive& P : Primitives)
        if (Bare == P.Type) Res.TypeCode = P.Code;
      if (Res.TypeCode < 0)
        throw EConvert("Resource \"" + Name + "\" of type \"" + Bare +
                       "\" needs the framework's resource generator; set it in the .NET options");
      Res.Data = PrimitiveData(Res.TypeCode, Value, Name);
    }
    Resources.push_back(std::move(Res));
  }
  try {
    return netres::WriteNetResources(std::move(Resources));
  } catch (const netres::ENetResourcesError& E) {
    throw EConvert(E.what());
  }
}

std::string ResourcesToResx(std::string_view Bytes) {
  std::vector<TNetResource> Resources;
  try {
    Resources = netres::ReadNetResources(Bytes);
  } catch (const netres::ENetResourcesError& E) {
    throw EConvert(E.what());
  }
  pugi::xml_document Doc;
  pugi::xml_node Declaration = Doc.append_child(pugi::node_declaration);
  Declaration.append_attribute("version") = "1.0";
  Declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node Root = Doc.append_child("root");
  AddHeader(Root, "resmimetype", "text/microsoft-resx");
  AddHeader(Root, "version", "2.0");
  AddHeader(Root, "reader",
            "System.Resources.ResXResourceReader, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
            "PublicKeyToken=b77a5c561934e089");
  AddHeader(Root, "writer",
            "System.Resources.ResXResourceWriter, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
            "PublicKeyToken=b77a5c561934e089");
  for (const TNetResource& Res : Resources) {
    switch (Res.TypeCode) {
      case netres::rtString:
        AddData(Root, Res.Name, {}, {}, netres::Utf8FromUtf16(Res.Text), true);
        break;
      case netres::rtNull:
        AddData(Root, Res.Name, "System.Resources.ResXNullRef, System.Windows.Forms", {}, {}, false);
        break;
      case netres::rtByteArray:
      case netres::rtStream:
        AddData(Root, Res.Name, "System.Byte[], mscorlib", {}, Base64Encode(Res.Data), false);
        break;
      default:
        if (Res.TypeCode >= netres::rtUserType) {
          TSimpleObject Object;
          if (ReadSimpleObject(Res.Data, Object)) {
            const std::string Type = Object.ClassName + ", " + Object.Library;
            const auto& M = Object.Members;
            if (M.size() == 2 && (Object.ClassName == "System.Drawing.Point" || Object.ClassName == "System.Drawing.Size")) {
              AddData(Root, Res.Name, Type, {}, std::to_string(M[0].second) + ", " + std::to_string(M[1].second), false);
              break;
            }
            if (M.size() == 1 && M[0].first == "value__") {
              AddData(Root, Res.Name, Type, {}, std::to_string(M[0].second), false);
              break;
            }
          }
          AddData(Root, Res.Name, {}, std::string(BinaryMime), Base64Encode(Res.Data), false);
        } else if (const std::string Text = PrimitiveText(Res); !Text.empty()) {
          for (const TPrimitive& P : Primitives)
            if (P.Code == Res.TypeCode) AddData(Root, Res.Name, std::string(P.Type) + ", mscorlib", {}, Text, false);
        }
        // Decimals, dates and time spans have no use in forms and are left out.
        break;
    }
  }
  struct TWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* Data, size_t Size) override { Out.append(static_cast<const char*>(Data), Size); }
  } Writer;
  Doc.save(Writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return Writer.Out;
}

}  // namespace ql::netscan
