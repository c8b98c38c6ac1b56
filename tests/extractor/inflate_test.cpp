// inflate_test.cpp: the extractor's inflater against zlib's streams of every block type and level,
// fed in pieces of any size, and against malformed streams, each of which must end with its reason.
#include <gtest/gtest.h>

#include <memory>

#include "deflate_streams.h"
#include "extractor/extractor.h"

// Results as numbers in failure messages, not as the characters of their byte values.
void PrintTo(InflateResult result, std::ostream* out) { *out << int(result); }

namespace {

using streams::BitWriter;

// What one run gave. InflateStream adds to output and largestPut as chunks are accepted and sets
// result last, so output also holds the bytes delivered before a failure.
struct Inflation {
    InflateResult result;
    std::string output;
    size_t largestPut = 0;
};

// The state the two callbacks of InflateStream share through their void pointer: one moves at
// through input, the other appends to run. Both pointers are borrowed from that call.
struct Feed {
    const std::string* input;
    size_t at, piece;
    Inflation* run;
    size_t refuseAfter;   // put refuses once this much output has arrived
    int putsAfterRefusal = 0;
    bool refused = false;
};

// The inflater is static, so each stream is decoded by the object that earlier streams, malformed
// ones included, have left behind. Results hold only if Inflate starts afresh every time.
Inflation InflateStream(const std::string& input, size_t piece = 4096, size_t refuseAfter = SIZE_MAX) {
    static auto inflater = std::make_unique<Inflater>();
    Inflation run;
    Feed feed{&input, 0, piece, &run, refuseAfter};
    InflateIo io{&feed,
                 [](void* c, const uint8_t*& bytes) -> uint16_t {
                     auto& f = *static_cast<Feed*>(c);
                     // Once the input is used up n is 0, which tells the inflater that no more
                     // will come. The count goes back in 16 bits, so piece may be at most 65535:
                     // 65536 would turn into 0 and read as the end.
                     size_t n = std::min(f.piece, f.input->size() - f.at);
                     bytes = reinterpret_cast<const uint8_t*>(f.input->data() + f.at);
                     f.at += n;
                     return uint16_t(n);
                 },
                 [](void* c, const uint8_t* bytes, uint16_t count) {
                     auto& f = *static_cast<Feed*>(c);
                     if (f.refused) ++f.putsAfterRefusal;
                     // Sets refused and returns false in one expression. A chunk that would pass
                     // the limit is dropped whole and not cut to fit.
                     if (f.run->output.size() + count > f.refuseAfter) return !(f.refused = true);
                     f.run->output.append(reinterpret_cast<const char*>(bytes), count);
                     f.run->largestPut = std::max<size_t>(f.run->largestPut, count);
                     return true;
                 }};
    run.result = inflater->Inflate(io);
    EXPECT_EQ(feed.putsAfterRefusal, 0) << "no output is offered after a refusal";
    return run;
}

// Five kinds of data, ten levels, five strategies and three piece sizes make 750 runs. The
// repeated random block matches itself at a distance of 30000, still inside deflate's 32768-byte
// window.
TEST(Inflate, RoundTripsZlibStreamsOfEveryKind) {
    const std::vector<std::pair<const char*, std::string>> data = {
        {"empty", ""},
        {"prose", streams::Prose(150000, 1)},
        {"random", streams::Random(70000, 2)},
        {"zeros", std::string(200000, '\0')},
        {"random block repeated", [] { std::string r = streams::Random(30000, 3); return r + r + r; }()},
    };
    const struct {
        const char* name;
        int strategy;
    } strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED}, {"huffman only", Z_HUFFMAN_ONLY},
                      {"rle", Z_RLE}, {"fixed", Z_FIXED}};
    for (const auto& [what, plain] : data)
        for (int level = 0; level <= 9; ++level)
            for (const auto& c : strategies) {
                std::string packed = streams::Deflate(plain, level, c.strategy);
                // Single bytes make the inflater run out of input in the middle of codes and
                // length fields; 65535 is the largest count the input callback can return.
                for (size_t piece : {size_t(1), size_t(7), size_t(65535)}) {
                    Inflation run = InflateStream(packed, piece);
                    SCOPED_TRACE(std::string(what) + ", level " + std::to_string(level) + ", " + c.name + ", pieces of " +
                                 std::to_string(piece));
                    EXPECT_EQ(run.result, Inflated);
                    EXPECT_TRUE(run.output == plain) << run.output.size() << " bytes instead of " << plain.size();
                    EXPECT_LE(run.largestPut, size_t(Inflater::WindowSize));
                }
            }
}

// zlib's own inflater on a raw stream: what inflate() answered (Z_STREAM_END for a whole stream)
// and what it made of it.
struct ZlibInflation {
    int status;
    std::string output;
};
ZlibInflation ZlibInflate(const std::string& packed) {
    z_stream z{};
    inflateInit2(&z, -15);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int status = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return {status, out};
}

// The canonical code of each symbol from its length, as a deflate writer assigns them.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    uint32_t counts[16] = {}, next[16] = {};
    for (uint8_t l : lengths) ++counts[l];
    // Symbols of length 0 have no code; left in the count, they would shift the first code of
    // every length.
    counts[0] = 0;
    // The first code of a length follows the last of the length before, with a 0 bit added. For
    // lengths {2, 1, 3, 3} next is 0, 2 and 6 for 1, 2 and 3 bits, so the symbols get 10, 0, 110
    // and 111 in binary.
    for (int l = 1; l < 16; ++l) next[l] = (next[l - 1] + counts[l - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

// Codes of every length up to 15 bits, most of them past the tables' roots: a literal code of
// one code each of 1 to 8 bits and 128 of 15, a distance code of one each of 1 to 14 bits and two
// of 15; every symbol used, behind a window of stored bytes that every distance may reach into.
TEST(Inflate, CodesOfEveryLengthDecodeAsZlibDecodesThem) {
    std::vector<uint8_t> literals(286, 0), distances(30, 0);
    std::vector<uint16_t> longLiterals;
    for (uint16_t s = 256; s < 286; ++s) longLiterals.push_back(s);
    for (uint16_t s = 128; longLiterals.size() < 128; ++s) longLiterals.push_back(s);
    for (uint8_t l = 1; l <= 8; ++l) literals['A' + l - 1] = l;
    for (uint16_t s : longLiterals) literals[s] = 15;
    for (uint8_t l = 1; l <= 14; ++l) distances[l - 1] = l;
    distances[14] = distances[15] = 15;
    const std::vector<uint32_t> literalCodes = CanonicalCodes(literals), distanceCodes = CanonicalCodes(distances);

    BitWriter w;
    w.Stored(false, streams::Random(32768, 9));
    w.DynamicHeader(true, literals, distances);
    auto literal = [&](uint16_t s) { w.Code(literalCodes[s], literals[s]); };
    for (uint16_t s = 0; s < 256; ++s)
        if (literals[s]) literal(s);
    const uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (uint16_t n = 0; n < 29 * 16; ++n) {   // each length with each distance used
        uint16_t length = n % 29, distance = n / 29;
        literal(uint16_t(257 + length));
        w.Put((1u << lengthExtra[length]) - 1 - n % 2, lengthExtra[length]);
        w.Code(distanceCodes[distance], distances[distance]);
        int extra = distance < 4 ? 0 : distance / 2 - 1;
        w.Put(n % ((1u << extra) + 1), extra);
        literal('A' + n % 8);
    }
    literal(256);
    std::string stream = w.Finish();
    auto [status, expected] = ZlibInflate(stream);
    ASSERT_EQ(status, Z_STREAM_END) << "zlib takes the stream";
    for (size_t piece : {size_t(1), size_t(4096)}) {
        Inflation run = InflateStream(stream, piece);
        EXPECT_EQ(run.result, Inflated);
        EXPECT_TRUE(run.output == expected) << run.output.size() << " bytes instead of " << expected.size();
    }
}

// zlib never reaches back the whole window; a stream may.
TEST(Inflate, MatchesReachTheWholeWindowBackAndNoFurther) {
    std::string first = streams::Random(32768, 4);
    for (uint32_t distance : {32768u, 32769u}) {
        BitWriter w;
        // Deflate cannot express a distance above 32768, so both rounds write that one, and the
        // 32769 round stores only 32767 bytes. The match then starts one byte before the output
        // does.
        w.Stored(false, first.substr(0, 32767 + (distance == 32768)));
        w.Put(1, 1);
        w.Put(1, 2);
        w.Fixed(285);   // length 258
        w.Code(29, 5);  // distance 24577 + 13 extra bits
        w.Put(std::min(distance, 32768u) - 24577, 13);
        w.Fixed(256);
        Inflation run = InflateStream(w.Finish());
        if (distance == 32768) {
            EXPECT_EQ(run.result, Inflated);
            EXPECT_TRUE(run.output == first + first.substr(0, 258));
        } else {
            EXPECT_EQ(run.result, InflateBadDistance) << "one byte short of the reach";
        }
    }
}

// A stored block's length and complement are whole 16-bit words: the ends of their range, with the
// header read from a fresh byte and from bits a fixed block left in the buffer.
TEST(Inflate, StoredLengthsAtTheEndsOfSixteenBitsDecode) {
    std::string bytes = streams::Random(65535, 10);
    for (size_t length : {size_t(0), size_t(1), size_t(32767), size_t(32768), size_t(65534), size_t(65535)})
        for (bool behindLiteral : {false, true}) {
            SCOPED_TRACE("length " + std::to_string(length) + (behindLiteral ? ", behind a fixed block" : ""));
            BitWriter w;
            if (behindLiteral) {
                w.Put(0, 1);
                w.Put(1, 2);
                w.Fixed('q');
                w.Fixed(256);
            }
            w.Stored(true, bytes.substr(0, length));
            Inflation run = InflateStream(w.Finish());
            EXPECT_EQ(run.result, Inflated);
            EXPECT_TRUE(run.output == (behindLiteral ? "q" : "") + bytes.substr(0, length)) << run.output.size() << " bytes";
        }
}

// Every proper prefix, the empty one included, must be told apart from both a finished and a
// malformed stream. Level 0 puts the cuts into stored blocks, level 9 into packed data.
TEST(Inflate, EveryCutOfAStreamIsTruncated) {
    std::string plain = streams::Prose(3000, 5) + streams::Random(700, 6);
    for (int level : {0, 9}) {
        std::string packed = streams::Deflate(plain, level);
        for (size_t cut = 0; cut < packed.size(); ++cut)
            EXPECT_EQ(InflateStream(packed.substr(0, cut), 5).result, InflateTruncated) << "level " << level << ", cut at " << cut;
    }
}

// One literal 'A' and the end of block, each a 1-bit code; one distance code.
std::vector<uint8_t> TwoLiterals() {
    // The end of block is symbol 256, so 257 is the smallest table that holds it. In canonical
    // order 'A' gets code 0 and the end of block code 1.
    std::vector<uint8_t> literals(257, 0);
    literals['A'] = 1;
    literals[256] = 1;
    return literals;
}

TEST(Inflate, MalformedStreamsEndWithTheirReason) {
    const struct {
        const char* name;
        void (*write)(BitWriter&);
        InflateResult expected;
    } cases[] = {
        {"block type 3", [](BitWriter& w) { w.Put(1, 1), w.Put(3, 2); }, InflateBadBlockType},
        {"stored length against its complement",
         [](BitWriter& w) { w.Put(1, 1), w.Put(0, 2), w.Align(), w.Put(5, 16), w.Put(0xFFFF - 4, 16); },
         InflateBadStoredLength},
        {"match before the first byte", [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed(257), w.Code(0, 5); }, InflateBadDistance},
        {"match reaching one byte too far",
         [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed('x'), w.Fixed('y'), w.Fixed(257), w.Code(2, 5); },
         InflateBadDistance},
        {"length symbol 286", [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed(286); }, InflateBadSymbol},
        {"length symbol 287", [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed(287); }, InflateBadSymbol},
        {"distance symbol 30", [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed('x'), w.Fixed(257), w.Code(30, 5); }, InflateBadSymbol},
        {"distance symbol 31", [](BitWriter& w) { w.Put(1, 1), w.Put(1, 2), w.Fixed('x'), w.Fixed(257), w.Code(31, 5); }, InflateBadSymbol},
        {"287 literal/length codes", [](BitWriter& w) { w.Put(1, 1), w.Put(2, 2), w.Put(30, 5), w.Put(0, 5), w.Put(0, 4); }, InflateBadCodes},
        {"31 distance codes", [](BitWriter& w) { w.Put(1, 1), w.Put(2, 2), w.Put(0, 5), w.Put(30, 5), w.Put(0, 4); }, InflateBadCodes},
        {"over-subscribed code-length code",
         [](BitWriter& w) {
             w.Put(1, 1), w.Put(2, 2), w.Put(0, 5), w.Put(0, 5), w.Put(15, 4);
             for (int i = 0; i < 19; ++i) w.Put(1, 3);
         },
         InflateBadCodes},
        {"repeat of no length", [](BitWriter& w) { w.LengthCodeHeader(true, 257, 1), w.Length(16), w.Put(0, 2); }, InflateBadCodes},
        {"zeros past the last length",
         [](BitWriter& w) {
             w.LengthCodeHeader(true, 257, 1);
             for (int i = 0; i < 257; ++i) w.Length(0);   // 257 of the 258 lengths
             w.Length(17), w.Put(0, 3);                   // 3 more zeros
         },
         InflateBadCodes},
        {"no code for the end of block",
         [](BitWriter& w) {
             std::vector<uint8_t> literals(257, 0);
             literals['A'] = 1;
             w.DynamicHeader(true, literals, {1});
         },
         InflateBadCodes},
        {"over-subscribed literal code",
         [](BitWriter& w) {
             std::vector<uint8_t> literals = TwoLiterals();
             literals['B'] = 1;
             w.DynamicHeader(true, literals, {1});
         },
         InflateBadCodes},
    };
    for (const auto& c : cases) {
        BitWriter w;
        c.write(w);
        std::string stream = w.Finish() + std::string(64, '\0');   // no case may end for want of input
        EXPECT_EQ(InflateStream(stream).result, c.expected) << c.name;
    }
}

// A last dynamic block of the given code lengths (258 literal/length symbols, so that 257, a match
// of 3 bytes, may be one) whose symbols are `body`, each 257 followed by distance symbol 0 (1 back).
void Block(BitWriter& w, const std::vector<std::pair<uint16_t, uint8_t>>& literalLengths, const std::vector<uint8_t>& distances,
           const std::vector<uint16_t>& body) {
    std::vector<uint8_t> literals(258, 0);
    for (auto [symbol, length] : literalLengths) literals[symbol] = length;
    const std::vector<uint32_t> literalCodes = CanonicalCodes(literals), distanceCodes = CanonicalCodes(distances);
    w.DynamicHeader(true, literals, distances);
    for (uint16_t symbol : body) {
        w.Code(literalCodes[symbol], literals[symbol]);
        if (symbol == 257) w.Code(distanceCodes[0], distances[0]);
    }
}

// A code set that is incomplete is refused where it is read, whatever the stream then uses of it,
// but for a set of no codes and a literal/length or distance code of one symbol in one bit; the
// code-length code must be complete. Each stream ends as zlib's inflater ends it.
TEST(Inflate, IncompleteCodesAreRefusedAsZlibRefusesThem) {
    const struct {
        const char* name;
        void (*write)(BitWriter&);
        InflateResult expected;
        const char* output;
    } cases[] = {
        {"an incomplete literal code, only codes it holds used",
         [](BitWriter& w) { Block(w, {{'A', 2}, {256, 2}}, {1}, {'A', 256}); }, InflateBadCodes, ""},
        {"a lone literal code of two bits", [](BitWriter& w) { Block(w, {{256, 2}}, {1}, {256}); }, InflateBadCodes, ""},
        {"a lone literal code of one bit: the end of block", [](BitWriter& w) { Block(w, {{256, 1}}, {1}, {256}); }, Inflated, ""},
        {"a lone distance code of one bit",
         [](BitWriter& w) { Block(w, {{'A', 1}, {256, 2}, {257, 2}}, {1}, {'A', 257, 256}); }, Inflated, "AAAA"},
        {"a lone distance code of two bits, unused",
         [](BitWriter& w) { Block(w, {{'A', 1}, {256, 1}}, {2}, {'A', 256}); }, InflateBadCodes, ""},
        {"an incomplete distance code of two codes, unused",
         [](BitWriter& w) { Block(w, {{'A', 1}, {256, 1}}, {1, 2}, {'A', 256}); }, InflateBadCodes, ""},
        {"no distance code, literals only", [](BitWriter& w) { Block(w, {{'A', 1}, {256, 1}}, {0}, {'A', 'A', 256}); }, Inflated, "AA"},
        {"no distance code, a match",
         [](BitWriter& w) { Block(w, {{'A', 1}, {256, 2}, {257, 2}}, {0}, {'A', 257, 256}); }, InflateBadCodes, ""},
        {"an incomplete code-length code: all 19 of 5 bits",
         [](BitWriter& w) {
             w.Put(1, 1), w.Put(2, 2), w.Put(0, 5), w.Put(0, 5), w.Put(15, 4);
             for (int i = 0; i < 19; ++i) w.Put(5, 3);
             for (int i = 0; i < 258; ++i) w.Code(i == 'A' || i == 256, 5);   // 257 literal/length lengths and one distance length, symbol s the 5-bit s
             w.Code(0, 1), w.Code(1, 1);                                      // 'A', the end of block
         },
         InflateBadCodes, ""},
        {"a lone code-length code of one bit, the stream ending behind it",
         [](BitWriter& w) { w.Put(1, 1), w.Put(2, 2), w.Put(0, 5), w.Put(0, 5), w.Put(0, 4), w.Put(0, 9), w.Put(1, 3); },
         InflateBadCodes, ""},
    };
    for (const auto& c : cases) {
        BitWriter w;
        c.write(w);
        std::string stream = w.Finish();
        Inflation run = InflateStream(stream);
        auto [status, zlibOutput] = ZlibInflate(stream);
        EXPECT_EQ(run.result, c.expected) << c.name;
        EXPECT_EQ(status, c.expected == Inflated ? Z_STREAM_END : Z_DATA_ERROR) << c.name << ": zlib's verdict";
        if (c.expected == Inflated) {
            EXPECT_EQ(run.output, c.output) << c.name;
            EXPECT_EQ(zlibOutput, c.output) << c.name;
        }
    }
}

TEST(Inflate, AHandMadeDynamicBlockDecodes) {
    BitWriter w;
    // A distance code of one 1-bit symbol is incomplete, yet deflate allows it, so the inflater
    // must take it.
    w.DynamicHeader(true, TwoLiterals(), {1});
    for (int i = 0; i < 5; ++i) w.Code(0, 1);   // 'A'
    w.Code(1, 1);                               // end of block
    Inflation run = InflateStream(w.Finish());
    EXPECT_EQ(run.result, Inflated);
    EXPECT_EQ(run.output, "AAAAA");
}

// The first 32768 bytes stay under the limit of 40000 and the next chunk must pass it, so the
// expected output depends on Inflate handing over whole windows. InflateStream checks that nothing
// is offered after the refusal.
TEST(Inflate, RefusedOutputStopsTheStream) {
    std::string plain = streams::Prose(100000, 7);
    for (int level : {0, 9}) {
        Inflation run = InflateStream(streams::Deflate(plain, level), 4096, 40000);
        EXPECT_EQ(run.result, InflateRefused);
        EXPECT_EQ(run.output, plain.substr(0, 32768));
    }
}

TEST(Crc32, AgreesWithZlibInAnyPieces) {
    // The well-known check value of CRC-32 for these nine digits. As with zlib's crc32, the caller
    // starts from 0 and does no final inversion.
    EXPECT_EQ(UpdateCrc(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
    std::string data = streams::Random(100000, 8);
    uint32_t crc = 0;
    // Pieces of 1, 4, 13 and so on up to 29524 cover 44281 bytes. The next would be 88573, but
    // only 55719 are left, which still fits UpdateCrc's 16-bit count; much longer data would not.
    for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 1) {
        size_t n = std::min(piece, data.size() - at);
        crc = UpdateCrc(crc, reinterpret_cast<const uint8_t*>(data.data() + at), uint16_t(n));
    }
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

}  // namespace
