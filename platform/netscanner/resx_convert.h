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

// Strings, the primitive types, byte arrays, null references and binary-serialized objects;
// a value that needs a type converter of the framework raises EConvert naming it.
std::string CompileResx(const std::string& ResxFile);
// Strings, primitives, byte arrays, points, sizes and enumerations as text; other objects as
// their base64 serialized form.
std::string ResourcesToResx(std::string_view Resources);

std::string Base64Encode(std::string_view Bytes);
// White space is skipped; any other character outside the alphabet raises EConvert.
std::string Base64Decode(std::string_view Text);

}  // namespace ql::netscan
