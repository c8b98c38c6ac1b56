// main.cpp: dos_pack LINKED STUB OUTPUT: packs a linked DOS program behind the unpacking stub.
#include <cstdio>
#include <fstream>

#include "rules/config_block.h"
#include "tools/dos_pack/packed_program.h"
#include "tools/host/whole_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: dos_pack LINKED STUB OUTPUT\n");
        return 2;
    }
    try {
        dos_pack::Packed packed = dos_pack::PackProgram(ReadWholeFile(argv[1]), ReadWholeFile(argv[2]));
        std::ofstream out(argv[3], std::ios::binary);
        out.write(packed.file.data(), std::streamsize(packed.file.size()));
        if (!out.flush()) throw dos_pack::Refusal(std::string(argv[3]) + ": cannot be written");
        std::printf("packed: image %zu bytes, packed file %zu bytes: stub %zu, stream %zu, the header %zu, the block %zu\n",
                    packed.image, packed.file.size(), packed.stub, packed.stream,
                    packed.file.size() - packed.stub - packed.stream - ConfigFileTail, size_t(ConfigFileTail));
    } catch (const std::exception& refusal) {
        std::fprintf(stderr, "dos_pack: %s\n", refusal.what());
        std::remove(argv[3]);
        return 1;
    }
}
