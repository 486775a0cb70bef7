# Writes OUTPUT, a C++ source defining QlNamedPictures (name, bytes, size of every PNG file in
# FOLDER, by file name without ".png", in name order) and QlNamedPictureCount.
# Run as: cmake -DFOLDER=... -DOUTPUT=... -P embed_pictures.cmake
file(GLOB Files LIST_DIRECTORIES false "${FOLDER}/*.png")
list(SORT Files)
set(Arrays "")
set(Rows "")
set(Index 0)
foreach(File ${Files})
  get_filename_component(Name "${File}" NAME_WE)
  file(READ "${File}" Hex HEX)
  string(LENGTH "${Hex}" HexLength)
  math(EXPR Size "${HexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," Bytes "${Hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" Bytes "${Bytes}")
  string(APPEND Arrays "alignas(16) const unsigned char NamedPicture${Index}[] = {\n${Bytes}\n};\n")
  string(APPEND Rows "    {\"${Name}\", NamedPicture${Index}, ${Size}},\n")
  math(EXPR Index "${Index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${FOLDER}; do not edit.\n#include \"core/named_pictures.h\"\n\nnamespace {\n${Arrays}}  // namespace\n\n"
     "extern const ql::TNamedPictureData QlNamedPictures[] = {\n${Rows}};\n"
     "extern const std::size_t QlNamedPictureCount = ${Index};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
