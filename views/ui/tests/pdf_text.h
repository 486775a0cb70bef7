// Printed PDF files read back with poppler's pdftotext.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace ql::test {

inline std::string PdfText(const std::filesystem::path& Pdf, std::vector<std::string> Extra = {}) {
  TProcessOptions Options;
  Options.Program = "pdftotext";
  Options.Arguments = std::move(Extra);
  Options.Arguments.push_back("-layout");
  Options.Arguments.push_back(Pdf.string());
  Options.Arguments.push_back("-");
  Options.Capture = true;
  std::string Text = RunProcess(Options).Output;
  // The fonts draw "fi", "ff", "fl" as ligatures, which pdftotext gives back as one character.
  for (const auto& [Ligature, Letters] : {std::pair<std::string, std::string>{"\uFB01", "fi"}, {"\uFB00", "ff"},
                                          {"\uFB02", "fl"}})
    for (size_t At = Text.find(Ligature); At != std::string::npos; At = Text.find(Ligature, At))
      Text.replace(At, Ligature.size(), Letters);
  return Text;
}

inline bool HavePdfToText() {
  TProcessOptions Options;
  Options.Program = "pdftotext";
  Options.Arguments = {"-v"};
  Options.DiscardOutput = true;
  return RunProcess(Options).StartError == 0;
}

}  // namespace ql::test
