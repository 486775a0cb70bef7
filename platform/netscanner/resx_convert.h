// The conversions of the .NET support library: a ".resx" compiled into ".resources" bytes, the
// ".resources" of an assembly written back as ".resx" text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ql::netscan {

class EConvert : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strings, the primitive types with decimals and time spans, byte arrays, null references and
// binary-serialized objects (those of a type the format has a code for, dates and streams among
// them, take that code); a value that needs a type converter of the framework raises EConvert
// naming it.
std::string CompileResx(const std::string& ResxFile);
// Every entry: strings, primitives, decimals, time spans, byte arrays, points, sizes and
// enumerations as text where the text reads back as the same value; dates, streams, the values
// a text would change and other objects as their base64 serialized form.
std::string ResourcesToResx(std::string_view Resources);

std::string Base64Encode(std::string_view Bytes);
// White space is skipped; any other character outside the alphabet raises EConvert.
std::string Base64Decode(std::string_view Text);

}  // namespace ql::netscan
