// User-visible texts of the Visual Basic and MobileVB form readers, targets and tools.
#pragma once

#include "targets/windows/vcl_vb_strings.h"

namespace ql::res {

inline constexpr char16_t SNoBeginPropertyFound[] = u"No BeginProperty found";
inline constexpr char16_t SNoEndPropertyFound[] = u"No EndProperty found";
// Arguments are picked by their index, 0 for the file name and 1 for the line number, so a
// reworded text may swap them but must keep each index with its type letter.
inline constexpr char16_t SVbFormNoBegin[] = u"Invalid form file \"%0:s\": no \"Begin\" line where one is expected (line %1:d)";
inline constexpr char16_t SVbFormNoEnd[] = u"Invalid form file \"%0:s\": no \"End\" line where one is expected (line %1:d)";
inline constexpr char16_t SVbFormNoEqualSign[] = u"Invalid form file \"%0:s\": property line without \"=\" (line %1:d)";
// Argument 0 is the file copied from and argument 1 the path it should have gone to.
inline constexpr char16_t SVbSideFileNotCopied[] = u"Could not copy the binary data file \"%0:s\" to \"%1:s\".";
inline constexpr char16_t SVbSideFileOutside[] =
    u"The binary data file \"%0:s\" is not copied: its name leads out of the form's folder.";

// CompileVbProject shows this both for an empty path and for a path where no file exists, so the
// wording has to serve either case.
inline constexpr char16_t SNoVisualBasicPath[] =
    u"Can not compile the project: No Visual Basic executable pathname given. Choose Tools | Options -> Visual "
    u"Basic -> Tools to specify the pathname.";
// Kept apart from SNoVisualBasicPath because the two project targets read different options,
// EvbPath here and VbPath there.
inline constexpr char16_t SNoEmbeddedVisualBasicPath[] =
    u"Can not compile the project: No eMbedded Visual Basic executable pathname given. Choose Tools | Options -> "
    u"Visual Basic -> Tools to specify the pathname.";

inline constexpr char16_t SInvalidRppFile[] = u"Invalid .RPP file";
inline constexpr char16_t SInvalidRspFile[] = u"Invalid .RSP file";
inline constexpr char16_t SUnknownIgnot[] = u"Unknown ignot: CLSID=%s";
inline constexpr char16_t SIgnotNotImplemented[] = u"Ignot scanning not implemented for %s!";
inline constexpr char16_t SNoMobileVbCompiler[] =
    u"No MobileVB compiler set. Choose Tools | Options -> MobileVB to set the compiler.";
inline constexpr char16_t SMobileVbCompilerNotFound[] =
    u"MobileVB compiler '%s' not found. Choose Tools | Options -> MobileVB to set the compiler.";
inline constexpr char16_t SCompilingFiles[] = u"Compiling %s files ... ";
inline constexpr char16_t SLinkingFiles[] = u"Linking %s application file(s) ... ";
// The code is formatted as a number and the description as text: 2 and "x" give "Could not compile
// the files. Error code 2: x".
inline constexpr char16_t SCouldNotCompileFiles[] = u"Could not compile the files. Error code %0:d: %1:s";
inline constexpr char16_t SCouldNotLinkFiles[] = u"Could not link the files. Error code %0:d: %1:s";

}  // namespace ql::res
