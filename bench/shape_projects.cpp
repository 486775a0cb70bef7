// Writes an old project (".qpr") of one shape for bench/convert_shapes.sh, with the target and
// node classes the converter program registers:
//   shape_projects FILE [--targets=N] [--rows=N] [--per-node=N] [--languages=N] [--text=BYTES]
//                       [--depth=N] [--kind=java|ini]
// N targets (default 1) of --rows rows each (default 1,000), --per-node rows to a node (default
// 500), each row translated into the first --languages of 50 languages (default 5); --text gives
// the length in bytes of every native text and translation (default: short captions); --depth
// nests that many nodes in one another with a target's rows in the innermost one. Java archives
// keep their rows' names as they are; ini files (the kind of a many-targets project) put the file's
// name before them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kLanguages[50] = {
    "de_DE", "fr_FR", "fi_FI", "ja_JP", "sv_SE", "es_ES", "it_IT", "nl_NL", "pt_BR", "pl_PL",
    "ru_RU", "zh_CN", "zh_TW", "ko_KR", "cs_CZ", "da_DK", "nb_NO", "hu_HU", "tr_TR", "el_GR",
    "he_IL", "ar_SA", "th_TH", "uk_UA", "ro_RO", "bg_BG", "hr_HR", "sk_SK", "sl_SI", "et_EE",
    "lv_LV", "lt_LT", "sr_RS", "vi_VN", "id_ID", "ms_MY", "hi_IN", "ca_ES", "eu_ES", "gl_ES",
    "is_IS", "ga_IE", "mt_MT", "af_ZA", "sw_KE", "fa_IR", "ur_PK", "bn_IN", "ta_IN", "pt_PT"};

struct TShape {
  long Targets = 1, Rows = 1000, PerNode = 500, Languages = 5, Text = 0, Depth = 0;
  bool Ini = false;
};

// A text of about Bytes bytes (at least the seed): words, a few accented letters, an escaped
// ampersand and a line break now and then, as long texts have.
void LongText(std::string& Out, const char* Seed, long Bytes) {
  static const char* const kWords[] = {"The ",     "file ",         "could ", "not ",          "be ",
                                       "saved ",   "caf\xC3\xA9 ",  "&amp; ", "r\xC3\xA9sum\xC3\xA9 ",
                                       "because ", "the ",          "disk ",  "is ",           "full.\r\n"};
  Out += Seed;
  for (size_t I = 0; long(Out.size()) < Bytes; ++I) Out += kWords[I % (sizeof kWords / sizeof *kWords)];
}

void Write(std::FILE* F, const std::string& S) { std::fwrite(S.data(), 1, S.size(), F); }

}  // namespace

int main(int argc, char** argv) {
  // An option where the file goes ("--help") is not taken for the file's name.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: shape_projects FILE [--targets=N] [--rows=N] [--per-node=N] [--languages=N]"
                         " [--text=BYTES] [--depth=N] [--kind=java|ini]\n");
    return 2;
  }
  TShape S;
  for (int I = 2; I < argc; ++I) {
    const char* A = argv[I];
    const auto Number = [A](const char* Name, long& Value) {
      const size_t N = std::strlen(Name);
      if (std::strncmp(A, Name, N) != 0) return false;
      Value = std::atol(A + N);
      return true;
    };
    if (Number("--targets=", S.Targets) || Number("--rows=", S.Rows) || Number("--per-node=", S.PerNode) ||
        Number("--languages=", S.Languages) || Number("--text=", S.Text) || Number("--depth=", S.Depth))
      continue;
    if (std::strcmp(A, "--kind=ini") == 0 || std::strcmp(A, "--kind=java") == 0) {
      S.Ini = A[7] == 'i';
      continue;
    }
    std::fprintf(stderr, "unknown option %s\n", A);
    return 2;
  }
  if (S.Languages < 0 || S.Languages > 50 || S.PerNode < 1) return 2;
  std::FILE* F = std::fopen(argv[1], "wb");
  if (!F) return 1;
  static char Buffer[1 << 20];
  std::setvbuf(F, Buffer, _IOFBF, sizeof Buffer);
  const char* const TargetClass = S.Ini ? "TIniTarget" : "TJavaBinaryTarget";
  const char* const NodeClass = S.Ini ? "TIniNode" : "TJavaNode";
  const char* const Extension = S.Ini ? ".ini" : ".jar";
  std::string Out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\r\n";
  for (long L = 0; L < S.Languages; ++L) Out += std::string("  <lang id=\"") + kLanguages[L] + "\"/>\r\n";
  Write(F, Out);
  std::string Text, Indent;
  char Line[256];
  for (long T = 0; T < S.Targets; ++T) {
    std::snprintf(Line, sizeof Line, "app%06ld%s", T, Extension);
    const std::string Name = Line;
    Out = "  <target name=\"" + Name + "\" class=\"" + TargetClass + "\" status=\"0\" filename=\"" + Name + "\">\r\n";
    Indent = "    ";
    for (long D = 0; D < S.Depth; ++D) {
      std::snprintf(Line, sizeof Line, "<node name=\"n%ld\" class=\"%s\" status=\"0\">\r\n", D, NodeClass);
      Out += Indent + Line;
      if (Indent.size() < 40) Indent += "  ";  // a deep chain stays narrow
    }
    Write(F, Out);
    for (long R = 0; R < S.Rows; ++R) {
      Out.clear();
      const bool NodeStarts = S.Depth == 0 && R % S.PerNode == 0;
      if (NodeStarts) {
        if (R > 0) Out += "    </node>\r\n";
        std::snprintf(Line, sizeof Line, "    <node name=\"Form%04ld\" class=\"%s\" status=\"0\">\r\n", R / S.PerNode,
                      NodeClass);
        Out += Line;
      }
      const std::string In = S.Depth ? Indent : "      ";
      // Names unique within their node (a chain's node holds all its rows). Past 9,999 rows in
      // a node they leave name order (Label10000 sorts between Label1000 and Label1001), so
      // the loader and the row order take their out-of-order paths for those rows: one40k is
      // not one10k's shape four times over.
      std::snprintf(Line, sizeof Line, "<row name=\"Label%04ld.Caption\" chars=\"%ld\" status=\"0\">\r\n",
                    S.Depth ? R : R % S.PerNode, 20 + R % 40);
      Out += In + Line;
      Text.clear();
      std::snprintf(Line, sizeof Line, "Caption number %ld &amp; more", R);
      if (S.Text > 0) LongText(Text, Line, S.Text); else Text = Line;
      Out += In + "  <native>" + Text + "</native>\r\n";
      for (long L = 0; L < S.Languages; ++L) {
        std::snprintf(Line, sizeof Line, "%s %ld r\xC3\xA9sum\xC3\xA9", kLanguages[L], R);
        Text.clear();
        if (S.Text > 0) LongText(Text, Line, S.Text); else Text = Line;
        std::snprintf(Line, sizeof Line, "  <lang id=\"%s\" status=\"%ld\"%s>", kLanguages[L], (R + L) % 6,
                      (R + L) % 7 == 0 ? " comment=\"check\"" : "");
        Out += In + Line + Text + "</lang>\r\n";
      }
      Out += In + "</row>\r\n";
      Write(F, Out);
    }
    Out.clear();
    if (S.Depth == 0 && S.Rows > 0) Out += "    </node>\r\n";
    for (long D = 0; D < S.Depth; ++D) Out += "    </node>\r\n";
    Out += "  </target>\r\n";
    Write(F, Out);
  }
  Write(F, "</document>\r\n");
  return std::fclose(F) == 0 ? 0 : 1;
}
