# Script mode: turns one file into a C++ source that holds its bytes unchanged.
# Called by the build as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_file.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
# A trailing zero keeps an empty file a valid array; it is not counted in the size.
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} at build time. Do not edit.\n"
    "#include <cstddef>\n"
    "extern const unsigned char ${SYMBOL}_bytes[] = {${bytes}0x00};\n"
    "extern const std::size_t ${SYMBOL}_size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
