// An old project of many rows for the tests of two writers of one project at once.
#pragma once

#include <string>

namespace ql::test {

// 50 sections of an ini target with 100 keys each, a German translation to every row: large
// enough that two writes of it at once meet.
inline std::string ManyRowsProject() {
  std::string Project = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\">\n"
                        "<lang id=\"de\"/>\n<target name=\"app.ini\" class=\"TIniTarget\" filename=\"app.ini\">\n";
  for (int N = 0; N < 50; ++N) {
    Project += "<node name=\"Section" + std::to_string(N) + "\" class=\"TIniNode\">\n";
    for (int R = 0; R < 100; ++R)
      Project += "<row name=\"Key" + std::to_string(R) + "\"><native>Text " + std::to_string(N) + " " + std::to_string(R) +
                 "</native><lang id=\"de\" status=\"3\">Wort " + std::to_string(R) + "</lang></row>\n";
    Project += "</node>\n";
  }
  return Project + "</target>\n</document>\n";
}

}  // namespace ql::test
