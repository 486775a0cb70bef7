// The core library's user-visible texts. Placeholders follow Format ("%s", "%0:d"...).
// Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- base ---
inline constexpr char16_t SFormatInvalid[] = u"Format '%s' invalid or incompatible with argument";

// --- code pages and locale tables ---

// --- string utilities, tokenizers, time stamps ---

// --- XML ---

// --- text files, files and processes, debug log ---

// --- stored objects, lists, task ---

// --- languages, fonts, translation vocabulary ---

// --- pictures and small utilities ---

}  // namespace ql::res
