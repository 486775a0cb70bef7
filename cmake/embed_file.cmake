# Writes OUTPUT, a C++ source defining SYMBOL (an aligned byte array) and SYMBOL_size with the
# bytes of INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_file.cmake
file(READ "${INPUT}" Hex HEX)
string(LENGTH "${Hex}" HexLength)
math(EXPR Size "${HexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" Bytes "${Bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n"
     "alignas(16) extern const unsigned char ${SYMBOL}[] = {\n${Bytes}\n};\n"
     "extern const std::size_t ${SYMBOL}_size = ${Size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
