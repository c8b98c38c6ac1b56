# embed.cmake: writes OUTPUT, a C++ source holding the bytes of INPUT as the array NAME and its
# size as NAMESize (cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed.cmake).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} by tools/embed.cmake.\n#include <cstddef>\n\n"
     "extern const unsigned char ${NAME}[] = {\n${bytes}};\nextern const size_t ${NAME}Size = ${size};\n")
