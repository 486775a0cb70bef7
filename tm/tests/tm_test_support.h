// Writing a stored object to XML text and reading it back, for the settings tests.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql::tmtest {

// The XML text of Object written as one element named Name (byte-order mark and declaration dropped, "\n" line breaks).
inline std::string WriteXml(const TQlXmlObject& Object, WideStringView Name) {
  TMemoryStream Stream;
  TQlXmlFile Writer;
  Writer.BeginWriteStream(Stream);
  Object.SaveToXml(Writer, Name);
  Writer.EndWrite();
  std::string Text = Stream.DataString();
  if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
  if (Text.rfind("<?xml", 0) == 0) Text.erase(0, Text.find('\n') + 1);
  std::string Lines;  // line breaks as "\n"
  for (char C : Text)
    if (C != '\r') Lines += C;
  return Lines;
}

// Parses XML text; the caller reads Root().
inline std::unique_ptr<TQlXmlFile> ParseXml(const std::string& Text) {
  auto File = std::make_unique<TQlXmlFile>();
  TMemoryStream Stream(Text);
  File->LoadFromStream(Stream);
  if (!File->Root()) throw std::runtime_error("no root element in: " + Text);
  return File;
}

// Writes Source and reads the text into Target.
inline void RoundTrip(const TQlXmlObject& Source, TQlXmlObject& Target, WideStringView Name) {
  auto File = ParseXml(WriteXml(Source, Name));
  Target.ReadFromTag(*File->Root());
}

}  // namespace ql::tmtest
