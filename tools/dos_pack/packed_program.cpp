// packed_program.cpp: lays out a packed DOS program: the MZ header, the stub, the stream in front
// of the configuration block, the block, and the stream's last bytes, which fill the rest of the
// window setup searches, so that its one-byte reads find the marker at once.
#include "tools/dos_pack/packed_program.h"

#include <algorithm>
#include <cstdint>

#include "rules/config_block.h"
#include "tools/dos_pack/lz_stream.h"

namespace dos_pack {

namespace {

constexpr size_t HeaderBytes = 32;    // the 28 bytes of an MZ header, to whole paragraphs
constexpr size_t StubStack = 256;     // for the interrupts that come while the stub runs
constexpr size_t SegmentTop = 0xFFF0;

uint16_t WordAt(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

void PutWord(std::string& b, size_t at, size_t value) {
    b[at] = char(value & 0xFF);
    b[at + 1] = char(value >> 8 & 0xFF);
}

// The stub's words behind its entry offset, in unpack.asm's order.
enum StubWord { CopySegment = 1, HeadBytes, BlockBytes, HeadWords, TailWords, BlockTo, StreamAt, Entry, StubWords };

std::string Header(size_t module, size_t memory, size_t entry) {
    std::string h(HeaderBytes, '\0');
    const size_t words[] = {0x5A4D, (HeaderBytes + module) % 512, (HeaderBytes + module + 511) / 512, 0,
                            HeaderBytes / 16, (memory - module + 15) / 16, 0xFFFF, 0, memory, 0, entry, 0, 0x1C, 0};
    for (size_t i = 0; i < std::size(words); ++i) PutWord(h, 2 * i, words[i]);
    return h;
}

}  // namespace

Packed PackProgram(const std::string& linked, const std::string& stub) {
    if (linked.size() < HeaderBytes || WordAt(linked, 0) != 0x5A4D) throw Refusal("not an MZ file");
    size_t headerBytes = WordAt(linked, 8) * 16u;
    if (WordAt(linked, 6) != 0 || WordAt(linked, 0x0E) != 0 || WordAt(linked, 0x16) != 0)
        throw Refusal("the stub unpacks only a program of one segment without relocations");
    if (stub.size() < 2 * StubWords || WordAt(stub, 0) < 2 * StubWords || WordAt(stub, 0) >= stub.size())
        throw Refusal("the stub has not its words in front of its entry");
    const std::string image = linked.substr(headerBytes);
    const size_t stackTop = WordAt(linked, 0x10);
    if (image.size() < ConfigFileTail || image.compare(image.size() - ConfigFileTail + ConfigRecordHead,
                                                       ConfigMarkerLength, CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL) != 0)
        throw Refusal("the image does not end in the configuration block");
    const size_t blockTo = image.size() - ConfigFileTail;
    const std::string block = image.substr(blockTo);

    // The block starts the window: nothing the search reads before the block's marker can hold one.
    const std::string stream = LzPack(image.substr(0, blockTo));
    const size_t tail = ConfigBlockFromEnd - ConfigFileTail;
    if (stream.size() < tail) throw Refusal("the stream is too short to fill the window behind the block");
    const size_t head = stub.size() + stream.size() - tail;
    const size_t module = head + ConfigFileTail + tail;
    // The module must lie below the block's place, and its copy behind the image, in one segment.
    const size_t copySegment = (image.size() + 15) / 16;
    const size_t copyEnd = copySegment * 16 + module - ConfigFileTail + 1;   // the last word may take a byte more
    const size_t memory = std::max(stackTop, (copyEnd + StubStack + 1) & ~size_t(1));
    if (module > blockTo) throw Refusal("packing does not make the program smaller than its image");
    if (memory > SegmentTop) throw Refusal("the copy of the packed program does not fit the segment");

    std::string unpacker = stub;
    const size_t words[StubWords] = {WordAt(stub, 0), copySegment, head, ConfigFileTail, (head + 1) / 2, (tail + 1) / 2,
                                     blockTo, copySegment * 16 + stub.size(), WordAt(linked, 0x14)};
    for (size_t i = CopySegment; i < StubWords; ++i) PutWord(unpacker, 2 * i, words[i]);

    std::string file = Header(module, memory, WordAt(stub, 0)) + unpacker + stream.substr(0, stream.size() - tail) +
                       block + stream.substr(stream.size() - tail);
    if (LzUnpack(stream, blockTo) != image.substr(0, blockTo)) throw Refusal("the stream does not unpack to the image");
    return {file, image.size(), stub.size(), stream.size()};
}

}  // namespace dos_pack
