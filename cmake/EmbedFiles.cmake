# cmake -DOUTPUT=file.cpp -DHEADER=dir/name.hpp -DFILES="a;b;..." -P EmbedFiles.cmake
# Writes a C++ source that holds each file's bytes under its file name, for the table the
# header declares (page_files()). Run at build time, so editing a page rebuilds the program.
cmake_minimum_required(VERSION 3.20)
set(arrays "")
set(rows "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char k${index}[] = {${bytes}'\\0'};\n")
  string(APPEND rows "    {\"${name}\", std::string_view(k${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Generated from the page files at build time; edit those, not this.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace rivo::web {\n\nnamespace {\n")
string(APPEND text "${arrays}\nconstexpr PageFile kFiles[] = {\n${rows}};\n\n}  // namespace\n\n")
string(APPEND text "std::span<const PageFile> page_files() {\n    return kFiles;\n}\n\n")
string(APPEND text "}  // namespace rivo::web\n")
# Rewritten only when it changes, so an untouched page compiles nothing again.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
