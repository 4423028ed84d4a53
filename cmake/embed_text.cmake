# Writes a C++ source that holds a file's bytes, so the program carries the file wherever it goes.
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DFUNCTION=NAME -DHEADER=HEADER.h [-DLABEL=TEXT] -P embed_text.cmake
# The source defines `std::string_view NAME()`, declared in HEADER; LABEL names the file in its
# first line (default: the file's name).
if(NOT DEFINED LABEL)
  get_filename_component(LABEL "${INPUT}" NAME)
endif()
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line, so a compiler error or a debugger shows something readable.
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
string(REPEAT "'....'," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from ${LABEL} at build time; edit that file instead.
#include \"${HEADER}\"

namespace {
const char kBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return {kBytes, ${size}}; }
")
# Rewrites the source only when it changed, so a touched but unchanged file rebuilds nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
