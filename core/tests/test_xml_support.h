// Helpers shared by the XML tests: parse bytes, write to bytes, and print a tree compactly.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/ql_string.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql::xmltest {

// The element an object writes, as UTF-8 text without the XML declaration.
inline std::string ToXml(const TQlXmlObject& Object, WideStringView Name = {}) {
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.WriteEncoding = false;
  Xml.BeginWriteStream(Stream);
  Object.SaveToXml(Xml, Name);
  Xml.EndWrite();
  std::string Text = Stream.DataString();
  size_t Start = Text.find("?>");
  if (Start != std::string::npos) Text.erase(0, Text.find('<', Start));
  return Text;
}

// A parsed XML text and its first element.
struct TParsedXml {
  std::unique_ptr<TQlXmlFile> File;
  const TQlXmlTag& Root() const {
    for (int I = 0; I < File->NodeCount(); ++I) {
      const TQlXmlTag* Node = File->GetNode(I);
      if (Node->Kind == xkElement || Node->Kind == xkEmptyElement) return *Node;
    }
    throw std::runtime_error("no element");
  }
};

inline TParsedXml ParseXml(const std::string& Text) {
  TParsedXml Parsed{std::make_unique<TQlXmlFile>()};
  TMemoryStream Stream("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Text);
  Parsed.File->LoadFromStream(Stream);
  return Parsed;
}

// Object saved as the element Name, without the XML declaration's line and without CRs.
inline std::string SavedXml(const TQlXmlObject& Object, WideStringView Name) {
  TMemoryStream Out;
  TQlXmlFile File;
  File.BeginWriteStream(Out);
  Object.SaveToXml(File, Name);
  File.EndWrite();
  std::string Text = Out.DataString();
  std::erase(Text, '\r');
  return Text.substr(Text.find('\n') + 1);
}

inline std::string Quoted(const WideString& S) {
  std::string R = "\"";
  for (char C : WideToUtf8(S)) {
    if (C == '\n') R += "\\n";
    else if (C == '\r') R += "\\r";
    else if (C == '\t') R += "\\t";
    else if (C == '"') R += "\\\"";
    else R += C;
  }
  return R + "\"";
}

// One node and its subtree: name(a=v,...)"text"{children}; other kinds carry a mark:
// #text _white-space !comment C cdata ?declaration D doctype P instruction %script; a "/" after
// the name marks an element read from an empty-element tag.
inline std::string Dump(const TQlXmlTag& T) {
  std::string R;
  switch (T.Kind) {
    case xkText: return "#" + Quoted(T.Text());
    case xkWhiteSpace: return "_" + Quoted(T.Text());
    case xkComment: return "!" + Quoted(T.Text());
    case xkCData: return "C" + Quoted(T.Text());
    case xkDocType: return "D" + Quoted(T.Text());
    case xkProcessingInstruction: return "P" + Quoted(T.Text());
    case xkScript: return "%" + Quoted(T.Text());
    case xkDeclaration: R = "?"; break;
    default: R = WideToUtf8(T.Name()) + (T.Kind == xkEmptyElement ? "/" : ""); break;
  }
  if (T.Attributes().Count()) {
    R += "(";
    for (int I = 0; I < T.Attributes().Count(); ++I) {
      const TQlXmlAttribute* A = T.Attributes().GetItem(I);
      if (I) R += ",";
      R += WideToUtf8(A->Name()) + "=" + WideToUtf8(A->GetValue());
    }
    R += ")";
  }
  if (!T.Text().empty()) R += Quoted(T.Text());
  if (T.GetChildCount()) {
    R += "{";
    for (int I = 0; I < T.GetChildCount(); ++I) R += (I ? " " : "") + Dump(*T.GetChild(I));
    R += "}";
  }
  return R;
}

inline std::string DumpNodes(const TQlXmlFile& F) {
  std::string R;
  for (int I = 0; I < F.NodeCount(); ++I) R += (I ? " " : "") + Dump(*F.GetNode(I));
  return R;
}

// Parses Bytes with the given options; returns the load result.
inline bool Parse(TQlXmlFile& F, const std::string& Bytes, TQlXmlOptions Options) {
  F.Options = Options;
  TMemoryStream S(Bytes);
  return F.LoadFromStream(S, false);
}

inline std::string ReadFileBytes(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

inline void WriteFileBytes(const std::filesystem::path& P, const std::string& Bytes) {
  std::ofstream Out(P, std::ios::binary);
  Out << Bytes;
}

inline std::filesystem::path DataDir() { return std::filesystem::path(QL_TEST_DATA) / "xml"; }

// A private folder under the temporary folder, removed with the object.
struct TTempDir {
  std::filesystem::path Path;
  TTempDir() {
    std::string Tmpl = (std::filesystem::temp_directory_path() / "qlxmlXXXXXX").string();
    Path = ::mkdtemp(Tmpl.data());
  }
  ~TTempDir() {
    std::error_code Ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
    for (auto& E : std::filesystem::directory_iterator(Path, Ec))
      std::filesystem::permissions(E.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Ec);
    std::filesystem::remove_all(Path, Ec);
  }
};

}  // namespace ql::xmltest
