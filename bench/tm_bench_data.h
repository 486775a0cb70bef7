// Generated data of the translation-memory benchmarks: English user-interface sentences over a
// vocabulary whose word frequencies fall off as in real catalogues (a few words in many
// segments, most words rare), their pseudo-German translations, the TMX file that holds them, and
// look-up texts: sources of the memory (exact) and edited copies of them (fuzzy: a word changed,
// added or dropped, an ending). Everything is UTF-8 and depends on nothing but the standard
// library, so any memory back-end's benchmark can use it. The same seed gives the same data.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace qlbench {

struct TTmBenchPair {
  std::string Source;  // English
  std::string Target;  // pseudo-German
};

namespace tmdata {

inline const char* const CommonWords[] = {
    "the",      "file",     "open",     "save",      "to",        "of",        "and",       "a",
    "in",       "is",       "not",      "cannot",    "be",        "project",   "window",    "close",
    "print",    "settings", "options",  "edit",      "view",      "help",      "new",       "select",
    "all",      "items",    "delete",   "find",      "replace",   "next",      "previous",  "document",
    "found",    "import",   "export",   "database",  "memory",    "recent",    "tools",     "language",
    "translation", "cancel", "apply",   "changes",   "user",      "name",      "password",  "folder",
    "error",    "warning",  "message",  "connection", "server",   "update",    "version",   "download",
    "install",  "remove",   "add",      "list",      "table",     "column",    "row",       "field",
    "value",    "default",  "custom",   "enable",    "disable",   "show",      "hide",      "text",
    "font",     "color",    "size",     "width",     "height",    "left",      "right",     "top",
    "bottom",   "page",     "image",    "picture",   "button",    "menu",      "dialog",    "toolbar",
    "status",   "progress", "search",   "results",   "filter",    "sort",      "order",     "group",
    "format",   "encoding", "character", "line",     "paragraph", "selection", "clipboard", "copy",
    "paste",    "cut",      "undo",     "redo",      "zoom",      "preview",   "account",   "address",
    "contact",  "calendar", "event",    "reminder",  "task",      "note",      "attachment", "mail",
    "send",     "receive",  "reply",    "forward",   "inbox",     "archive",   "backup",    "restore",
    "network",  "proxy",    "port",     "host",      "certificate", "security", "privacy",  "permission",
    "access",   "denied",   "allowed",  "failed",    "successful", "completed", "running",  "stopped",
};

// Syllables for the rare words, so that the vocabulary is large as a real one is.
inline const char* const Syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je", "ki", "lo", "mu", "na", "pe",
                                        "qui", "ro", "sa", "te", "vi", "wo", "xe", "za", "bre", "cla", "dro",
                                        "fle", "gri", "pla", "str", "tion", "ment", "ing", "er", "al"};

inline std::vector<std::string> Vocabulary(size_t Size, std::mt19937& Random) {
  std::vector<std::string> Words(std::begin(CommonWords), std::end(CommonWords));
  std::unordered_set<std::string> Seen(Words.begin(), Words.end());
  while (Words.size() < Size) {
    std::string W;
    const int N = 2 + static_cast<int>(Random() % 3);
    for (int I = 0; I < N; ++I) W += Syllables[Random() % std::size(Syllables)];
    if (Seen.insert(W).second) Words.push_back(W);
  }
  return Words;
}

// Ranks drawn with probability about 1/(rank + 2): the common words first.
class TZipf {
 public:
  explicit TZipf(size_t Count) {
    double Sum = 0;
    FCumulative.reserve(Count);
    for (size_t I = 0; I < Count; ++I) FCumulative.push_back(Sum += 1.0 / double(I + 2));
  }
  size_t operator()(std::mt19937& Random) const {
    const double X = std::uniform_real_distribution<double>(0, FCumulative.back())(Random);
    return size_t(std::lower_bound(FCumulative.begin(), FCumulative.end(), X) - FCumulative.begin());
  }

 private:
  std::vector<double> FCumulative;
};

// A deterministic stand-in translation of a word: other letters, a German-looking ending.
inline std::string TranslateWord(const std::string& Word) {
  std::string T(Word.rbegin(), Word.rend());
  for (char& C : T)
    if (C == 'c') C = 'k';
    else if (C == 'y') C = 'j';
  return T + (T.size() % 2 ? "en" : "e");
}

inline std::string TranslateSentence(const std::string& Source) {
  std::string Result, Word;
  auto Flush = [&] {
    if (!Word.empty()) Result += TranslateWord(Word);
    Word.clear();
  };
  for (char C : Source) {
    if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) {
      Word += C;
    } else {
      Flush();
      Result += C;
    }
  }
  Flush();
  if (!Result.empty() && Result[0] >= 'a' && Result[0] <= 'z') Result[0] = char(Result[0] - 32);
  return Result;
}

inline std::string Sentence(std::mt19937& Random, const std::vector<std::string>& Words, const TZipf& Zipf) {
  std::string S;
  const int N = 3 + static_cast<int>(Random() % 10);
  for (int I = 0; I < N; ++I) {
    if (I) S += ' ';
    S += Words[Zipf(Random)];
  }
  S[0] = char(S[0] - 32);
  switch (Random() % 8) {
    case 0: S += "..."; break;
    case 1: S += ":"; break;
    case 2: S += "."; break;
    case 3: S += "?"; break;
    default: break;
  }
  return S;
}

inline std::string XmlEscaped(const std::string& Text) {
  std::string R;
  for (char C : Text) switch (C) {
      case '&': R += "&amp;"; break;
      case '<': R += "&lt;"; break;
      case '>': R += "&gt;"; break;
      default: R += C;
    }
  return R;
}

}  // namespace tmdata

// Count pairs with distinct sources (compared ignoring case, as memories do).
inline std::vector<TTmBenchPair> MakeTmPairs(size_t Count, uint32_t Seed = 20261216) {
  std::mt19937 Random(Seed);
  const std::vector<std::string> Words = tmdata::Vocabulary(12000, Random);
  const tmdata::TZipf Zipf(Words.size());
  std::unordered_set<std::string> Seen;
  std::vector<TTmBenchPair> Pairs;
  Pairs.reserve(Count);
  while (Pairs.size() < Count) {
    std::string S = tmdata::Sentence(Random, Words, Zipf);
    std::string Key = S;
    for (char& C : Key) C = char(std::tolower(static_cast<unsigned char>(C)));
    if (!Seen.insert(Key).second) continue;
    std::string T = tmdata::TranslateSentence(S);
    Pairs.push_back({std::move(S), std::move(T)});
  }
  return Pairs;
}

// A TMX 1.4 file of the pairs as translate-toolkit's po2tmx writes one.
inline void WriteTmx(const std::string& FileName, const std::vector<TTmBenchPair>& Pairs,
                     const std::string& SourceLanguage = "en", const std::string& TargetLanguage = "de") {
  std::ofstream Out(FileName, std::ios::binary);
  if (!Out) throw std::runtime_error("cannot write " + FileName);
  Out << "<?xml version='1.0' encoding='utf-8'?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"UTF-8\" "
         "adminlang=\"en\" srclang=\""
      << SourceLanguage << "\" datatype=\"PlainText\"/>\n  <body>\n";
  for (const TTmBenchPair& P : Pairs)
    Out << "    <tu>\n      <tuv xml:lang=\"" << SourceLanguage << "\"><seg>" << tmdata::XmlEscaped(P.Source)
        << "</seg></tuv>\n      <tuv xml:lang=\"" << TargetLanguage << "\"><seg>" << tmdata::XmlEscaped(P.Target)
        << "</seg></tuv>\n    </tu>\n";
  Out << "  </body>\n</tmx>\n";
  if (!Out) throw std::runtime_error("cannot write " + FileName);
}

// Count sources of the pairs, spread over the whole list.
inline std::vector<std::string> ExactQueries(const std::vector<TTmBenchPair>& Pairs, size_t Count,
                                             uint32_t Seed = 7) {
  std::mt19937 Random(Seed);
  std::vector<std::string> Queries;
  for (size_t I = 0; I < Count; ++I) Queries.push_back(Pairs[Random() % Pairs.size()].Source);
  return Queries;
}

// Count edited copies of sources of the pairs with six words or more: one word replaced by
// another, a word added, a word dropped, or an ending added to a word. Such edits keep most of the
// words, so the memory holds a good fuzzy match (70 % and above) for each.
inline std::vector<std::string> FuzzyQueries(const std::vector<TTmBenchPair>& Pairs, size_t Count,
                                             uint32_t Seed = 11) {
  std::mt19937 Random(Seed);
  std::vector<std::string> Queries;
  while (Queries.size() < Count) {
    const std::string& Source = Pairs[Random() % Pairs.size()].Source;
    std::vector<std::string> Words;
    std::string W;
    for (char C : Source) {
      if (C == ' ') {
        Words.push_back(W);
        W.clear();
      } else {
        W += C;
      }
    }
    Words.push_back(W);
    if (Words.size() < 6) continue;
    const size_t At = 1 + Random() % (Words.size() - 2);
    switch (Random() % 4) {
      case 0: Words[At] = tmdata::CommonWords[Random() % std::size(tmdata::CommonWords)]; break;
      case 1: Words.insert(Words.begin() + long(At), tmdata::CommonWords[Random() % 40]); break;
      case 2: Words.erase(Words.begin() + long(At)); break;
      default: Words[At] += "s"; break;
    }
    std::string Q;
    for (size_t I = 0; I < Words.size(); ++I) Q += (I ? " " : "") + Words[I];
    Queries.push_back(std::move(Q));
  }
  return Queries;
}

}  // namespace qlbench
