// packed_program_test.cpp: the packed program's stream read back as the stub reads it, over inputs
// that reach each of its fields and their edges and over the installer's image, streams written
// field by field that the reader must read or refuse, and the packed file's layout: its header, the
// stub's words, the configuration block where the window begins, and what the packer refuses.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "rules/config_block.h"
#include "tools/dos_pack/lz_stream.h"
#include "tools/dos_pack/packed_program.h"

namespace {

using dos_pack::LzPack;
using dos_pack::LzUnpack;

std::string Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

// Words from a few kinds, as code and tables are: many short matches at many distances.
std::string CodeLike(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const std::string words[] = {"\x66\x89\xC3", "\xE8\x12\x00", "PRESS ENTER", "\x00\x00", "\xB3", "Installation"};
    std::string bytes;
    while (bytes.size() < size) bytes += random() % 4 ? words[random() % 6] : std::string(1, char(random()));
    return bytes.substr(0, size);
}

uint16_t WordAt(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The installer's linked image, without its MZ header and its configuration block, as it is packed.
std::string InstallerImage() {
    const std::string linked = ReadAll(LINKED_INSTALL_PATH);
    return linked.size() < 32 + ConfigFileTail ? "" : linked.substr(32, linked.size() - 32 - ConfigFileTail);
}

struct LzCase {
    const char* name;
    std::string bytes;
    size_t most;   // the stream's bytes at most
};
void PrintTo(const LzCase& c, std::ostream* out) { *out << c.name; }

std::vector<LzCase> LzCases() {
    const std::string far = Random(300, 1), near = Random(200, 2), again = Random(400, 13);
    std::string changed = again;   // a byte in every 20 changed: between them, matches at one distance
    for (size_t i = 10; i < changed.size(); i += 20) changed[i] = char(changed[i] ^ 1);
    const std::string image = InstallerImage(), pool = Random(256, 3);
    std::string pairs;   // each a match of 11 bits, where its two bytes take 16 as literals
    std::mt19937 random(17);
    for (int i = 0; i < 100; ++i) pairs += pool.substr(random() % 255, 2);
    return {
        {"nothing", "", 5},   // the end: 18 bits, in two bit words, and a byte
        {"one byte", "x", 6},
        {"a match at the end", "abcabc", 9},
        {"matches of the shortest length, two bytes each from anywhere in 256", pool + pairs, 256 + 100 * 11 / 8 + 12},
        {"one byte repeated, in one match with a count of 16 bits", std::string(60000, '\0'), 11},
        {"literal runs either side of a count's widths, 255, 256, 511 and 512 bytes",
         Random(255, 4) + "abcabc" + Random(256, 5) + "abcabc" + Random(511, 6) + "abcabc" + Random(512, 7), 1560},
        {"incompressible, one run", Random(20000, 8), 20008},
        {"the longest image, incompressible: a count of 65,535", Random(0xFFFF, 15), 0xFFFF + 9},
        {"a distance of 256 with no high part, 257 with one", near + Random(56, 9) + near + Random(57, 10) + near, 328},
        {"a match from the segment's far end", far + Random(64900, 11) + far, 65214},
        {"matches at the last distance between changed bytes", again + Random(100, 14) + changed, 570},
        {"code-like", CodeLike(17000, 12), 4000},
        {"the installer's image", image, image.size() * 2 / 3},
    };
}

// One test a case, so that the long ones run in test shards of their own.
class LzStream : public testing::TestWithParam<LzCase> {};

TEST_P(LzStream, UnpacksToWhatWasPacked) {
    const LzCase& c = GetParam();
    std::string stream = LzPack(c.bytes);
    EXPECT_LE(stream.size(), c.most);
    EXPECT_EQ(LzUnpack(stream, c.bytes.size()), c.bytes);
    EXPECT_EQ(LzUnpack(stream, c.bytes.size() + 1), std::nullopt) << "the end before the size";
    EXPECT_EQ(LzUnpack(stream.substr(0, stream.size() - 1), c.bytes.size()), std::nullopt) << "a stream cut short";
    EXPECT_EQ(LzUnpack(stream + "x", c.bytes.size()), std::nullopt) << "a byte behind the end";
    if (c.bytes.empty()) return;
    EXPECT_EQ(LzUnpack(stream, c.bytes.size() - 1), std::nullopt) << "the output must stay within its size";
}

// The case's name in gtest's letters: its words joined by underscores.
std::string CaseName(const testing::TestParamInfo<LzCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(uint8_t(*c))) name += *c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    return name;
}
INSTANTIATE_TEST_SUITE_P(Cases, LzStream, testing::ValuesIn(LzCases()), CaseName);

TEST(LzStream, TooLongAnImageIsRefused) { EXPECT_THROW(LzPack(std::string(0x10000, 'x')), std::length_error); }

// A stream written field by field, as the stub reads it: bits, from a text of 0s and 1s, into
// little-endian bit words, top bit first, taken where a bit is needed and the last is used up;
// whole bytes between them.
class Fields {
public:
    Fields& Bits(const std::string& bits) {
        for (char bit : bits) {
            if (used_ == 16) at_ = out_.size(), out_ += std::string(2, '\0'), used_ = 0;
            const size_t byte = at_ + (used_ < 8 ? 1 : 0);
            if (bit == '1') out_[byte] = char(uint8_t(out_[byte]) | 0x80 >> used_ % 8);
            ++used_;
        }
        return *this;
    }
    Fields& Bytes(const std::string& bytes) {
        out_ += bytes;
        return *this;
    }
    // A count: for each bit below its top, a 0 and the bit; then a 1.
    Fields& Count(size_t value) {
        size_t top = 0;
        while (value >> (top + 1)) ++top;
        while (top-- > 0) Bits(value >> top & 1 ? "01" : "00");
        return Bits("1");
    }
    Fields& Literals(const std::string& bytes) { return Bits("0").Count(bytes.size()).Bytes(bytes); }
    Fields& Repeat(size_t length) { return Bits("0").Count(length); }
    Fields& Match(size_t distance, size_t length) {
        return Bits("1").Count(((distance - 1) >> 8) + 1).Bytes(std::string(1, char(-distance & 0xFF)))
            .Count(length - (distance > 1792 ? 2 : 1));
    }
    std::string End() { return Bits("1").Count(0x100).Bytes(std::string(1, '\0')).out_; }

private:
    std::string out_;
    size_t at_ = 0, used_ = 16;
};

TEST(LzStream, ReadsEachFieldAsTheStubDoesAndRefusesWhatItCannotRead) {
    const std::string before = Random(300, 16), big(0x10000, 'x'), far = Random(2100, 18);
    struct Case {
        const char* name;
        std::string stream;
        size_t size;
        std::optional<std::string> bytes;
    } cases[] = {
        {"literals, a match, a literal, a match at the last distance",
         Fields().Literals("ab").Match(2, 4).Literals("c").Repeat(2).End(), 9, "abababcbc"},
        {"a distance with its high byte", Fields().Literals(before).Match(0x102, 2).End(), 302,
         before + before.substr(300 - 0x102, 2)},
        {"a count of 16 bits", Fields().Literals(big.substr(1)).End(), 0xFFFF, big.substr(1)},
        {"the farthest distance with matches of 2 bytes", Fields().Literals(far).Match(1792, 2).End(), 2102,
         far + far.substr(2100 - 1792, 2)},
        {"the nearest distance with matches of 3 bytes at the least, its length counted from 3",
         Fields().Literals(far).Match(1793, 3).End(), 2103, far + far.substr(2100 - 1793, 3)},
        {"a match at the last distance before any match", Fields().Literals("ab").Repeat(1).End(), 3, std::nullopt},
        {"a distance before the output's start", Fields().Literals("ab").Match(3, 2).End(), 4, std::nullopt},
        {"a distance's high part past 8 bits, which the stub would take as the distance 254",
         Fields().Literals(before).Bits("1").Count(0x101).Bytes(std::string(1, '\x02')).Count(1).End(), 302, std::nullopt},
        {"a count past 16 bits", Fields().Literals(big).End(), big.size(), std::nullopt},
        {"a match's length past 16 bits", Fields().Literals("x").Match(1, 0x10000).End(), 0x10001, std::nullopt},
        {"a far match's length past 16 bits", Fields().Literals(far).Match(1793, 0x10000).End(), 0x10000 + 2100,
         std::nullopt},
        {"literals past the size", Fields().Literals("abc").End(), 2, std::nullopt},
        {"a match past the size", Fields().Literals("ab").Match(2, 4).End(), 5, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(LzUnpack(c.stream, c.size), c.bytes) << c.name;
}

// A linked program as install.ld lays it out: the MZ header, the image ending in the block.
std::string Linked(const std::string& body, uint16_t stackTop, uint16_t entry = 0) {
    std::string block(ConfigFileTail, ' ');
    block.replace(ConfigRecordHead, ConfigMarkerLength, CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL);
    std::string image = body + block, header(32, '\0');
    const uint16_t words[] = {0x5A4D, uint16_t((32 + image.size()) % 512), uint16_t((32 + image.size() + 511) / 512), 0, 2,
                              uint16_t((stackTop - image.size() + 15) / 16), 0xFFFF, 0, stackTop, 0, entry, 0, 0x1C, 0};
    for (size_t i = 0; i < std::size(words); ++i) header[2 * i] = char(words[i]), header[2 * i + 1] = char(words[i] >> 8);
    return header + image;
}

TEST(PackedProgram, PutsTheBlockAtTheWindowStartAndTheStubFirst) {
    const std::string stub = ReadAll(UNPACK_STUB_PATH), body = CodeLike(17000, 7);
    ASSERT_GT(stub.size(), 16u);
    const std::string linked = Linked(body, 0xD000, 0x20);
    const dos_pack::Packed packed = dos_pack::PackProgram(linked, stub);
    const std::string& file = packed.file;
    const size_t module = file.size() - 32, blockAt = file.size() - ConfigBlockFromEnd;

    EXPECT_EQ(file.substr(0, 2), "MZ");
    EXPECT_EQ(WordAt(file, 4) * 512u - (512 - WordAt(file, 2)) % 512, file.size());
    EXPECT_EQ(WordAt(file, 8), 2) << "header paragraphs";
    EXPECT_EQ(WordAt(file, 0x14), WordAt(stub, 0)) << "DOS enters the stub";
    EXPECT_EQ(WordAt(file, 0x16), 0);
    EXPECT_GE(WordAt(file, 0x10), 0xD000) << "the program's stack top stays inside what DOS gives";
    EXPECT_GE(module + WordAt(file, 0x0A) * 16u, WordAt(file, 0x10));
    EXPECT_EQ(file.substr(blockAt, ConfigFileTail), linked.substr(linked.size() - ConfigFileTail));

    const size_t copy = WordAt(file, 32 + 2), head = WordAt(file, 32 + 4), tail = module - head - ConfigFileTail;
    EXPECT_EQ(32 + head, blockAt);
    EXPECT_EQ(WordAt(file, 32 + 6), ConfigFileTail);
    EXPECT_EQ(WordAt(file, 32 + 8), (head + 1) / 2) << "the head in words";
    EXPECT_EQ(WordAt(file, 32 + 10), (tail + 1) / 2) << "the tail in words";
    EXPECT_GE(copy * 16u, linked.size() - 32) << "the copy lies behind the whole image";
    EXPECT_EQ(WordAt(file, 32 + 12), linked.size() - 32 - ConfigFileTail) << "the block's link address";
    EXPECT_EQ(WordAt(file, 32 + 14), copy * 16u + stub.size());
    EXPECT_EQ(WordAt(file, 32 + 16), 0x20) << "the program's entry";

    std::string stream = file.substr(32 + stub.size(), head - stub.size()) + file.substr(blockAt + ConfigFileTail);
    EXPECT_EQ(LzUnpack(stream, body.size()), body);
}

TEST(PackedProgram, PacksTheInstallerAsTheBuildDid) {
    const std::string stub = ReadAll(UNPACK_STUB_PATH), linked = ReadAll(LINKED_INSTALL_PATH);
    ASSERT_GT(linked.size(), 32u);
    EXPECT_EQ(dos_pack::PackProgram(linked, stub).file, ReadAll(INSTALL_COM_PATH)) << "packing repeats";
}

TEST(PackedProgram, RefusesWhatTheStubCannotUnpackInPlace) {
    const std::string stub = ReadAll(UNPACK_STUB_PATH);
    std::string noBlock = Linked(CodeLike(17000, 8), 0xD000);
    noBlock[noBlock.size() - ConfigFileTail + ConfigRecordHead] = 'X';
    std::string relocated = Linked(CodeLike(17000, 8), 0xD000);
    relocated[6] = 1;
    struct Case {
        const char* name;
        std::string linked;
        std::string message;
    } cases[] = {
        {"no block at the image's end", noBlock, "does not end in the configuration block"},
        {"relocations", relocated, "without relocations"},
        {"too little to fill the window", Linked(CodeLike(3000, 9), 0xD000), "too short to fill the window"},
        {"incompressible", Linked(Random(17000, 10), 0xD000), "does not make the program smaller"},
        {"no room for the copy", Linked(CodeLike(58000, 11), 0xFF00), "does not fit the segment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            dos_pack::PackProgram(c.linked, stub);
            ADD_FAILURE() << "packed";
        } catch (const dos_pack::Refusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos) << refusal.what();
        }
    }
}

}  // namespace
