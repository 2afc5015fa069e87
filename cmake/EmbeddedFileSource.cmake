# cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DFUNCTION=<name> -P EmbeddedFileSource.cmake
# Writes a source that defines `extern "C" const char* <name>(std::size_t* size)`, the file's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}.new
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace {\n"
  "constexpr char kBytes[${size} + 1] = {${bytes} '\\0'};\n"
  "}  // namespace\n"
  "extern \"C\" const char* ${FUNCTION}(std::size_t* size) {\n"
  "    *size = ${size};\n"
  "    return kBytes;\n"
  "}\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
