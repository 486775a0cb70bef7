// The converter's peer: pugixml loading a file into its tree and saving the tree to a new file,
// as a program of its own (what a user of pugixml waits for).
//   pugixml_load_save [--times] IN OUT
// --times prints "times", then the processor seconds of the load and of the save.
#include <cstdio>
#include <cstring>
#include <ctime>

#include <pugixml.hpp>

namespace {

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// The save alone, for callgrind's --toggle-collect='*SaveOnly*'.
[[gnu::noinline]] bool SaveOnly(const pugi::xml_document& Doc, const char* FileName) { return Doc.save_file(FileName); }

}  // namespace

int main(int argc, char** argv) {
  const bool Times = argc == 4 && std::strcmp(argv[1], "--times") == 0;
  if (argc != 3 && !Times) {
    std::fprintf(stderr, "usage: pugixml_load_save [--times] IN OUT\n");
    return 2;
  }
  const char* In = argv[argc - 2];
  const char* Out = argv[argc - 1];
  const double Start = CpuSeconds();
  pugi::xml_document Doc;
  const pugi::xml_parse_result Result = Doc.load_file(In);
  if (!Result) {
    std::fprintf(stderr, "%s: %s\n", In, Result.description());
    return 1;
  }
  const double Loaded = CpuSeconds();
  if (!SaveOnly(Doc, Out)) return 1;
  if (Times) std::printf("times %.6f %.6f\n", Loaded - Start, CpuSeconds() - Loaded);
  return 0;
}
