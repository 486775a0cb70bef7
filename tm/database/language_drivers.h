// The language drivers of Paradox and dBase tables known here: the code page each keeps its texts
// in, and the byte a dBase header names it by.
#pragma once

#include "core/ql_string.h"

namespace ql::tablefolder {

struct TDriver {
  const char* Name;
  int CodePage;
  int Ldid;
};

// The driver of that name (any case); nullptr when it is none of those known here.
const TDriver* FindLanguageDriver(const AnsiString& Name);

// The code page of a dBase header's language driver byte (1252 for one not known).
int CodePageOfLdid(int Ldid);

}  // namespace ql::tablefolder
