#include <cstdio>
#include "app.h"
// "a comment that looks like a string"
/* a block comment with 'quotes' and "strings"
   over two lines */
static const char* kHello = "Hello, world";
static const char* kEscapes = "Tab\tquote\" back\\slash";
static const char* kJoined = "Joined " "across "
                             "lines";
static const char* kCodes = "\101\x42\u0043";
static const char kChar = 'e';
static const char* kEmpty = "";
static const char* kSkipped = "skip me";  // noqlz
static const char* kTwice = "Hello, world";  // qlz: shown twice maxchars=40
int main() {
  std::printf("%s|%s|%s|%s|%c|%s|%s|%s\n", kHello, kEscapes, kJoined, kCodes, kChar, kEmpty, kSkipped, kTwice);
  return 0;
}
