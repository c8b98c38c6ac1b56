// lz_stream.h: the stream of a packed DOS program: LZ77 in bits and bytes, which the 8086 stub
// (platform/dos/unpack.asm) reads with a bit register it refills a word at a time.
//
// Bits come from bit words, little-endian, most significant bit first; a bit word is the stream's
// next two bytes when a bit is needed and the last bit word is used up, so bit words and whole
// bytes interleave.
// A count is Elias-gamma coded, its bits interleaved: for each bit below its top bit, from the
// highest, a 0 and then that bit; then a 1. The counts are 16-bit.
//
// The stream starts as behind a match. Behind a match, a bit: 0: literals, a count and that many
// bytes; 1: a match at a new distance. Behind literals, a bit: 0: a match at the last match's
// distance (none before the first match), its length a count; 1: a match at a new distance.
// A new distance d, which the stub takes as the word -d: a count that is the high byte of d - 1
// plus 1, then the low byte of -d; the word 0 (a count of 256, a byte 0) is the stream's end;
// else the match's length less 1, a count, or less 2 where d is beyond 1792.
#pragma once
#include <optional>
#include <string>

namespace dos_pack {

// The shortest stream of `bytes` in this form that the parse finds (one that prices every field in
// bits and follows the last distance through a few of the cheapest ways into each position).
std::string LzPack(const std::string& bytes);

// The `size` bytes `stream` unpacks to, read as the stub reads it; nothing when the stream ends
// early or has bytes left over, a count or a match's length does not fit 16 bits or a distance's
// high byte 8, a match reaches before the output's start, literals or a match run past `size`
// bytes or the end comes before them.
std::optional<std::string> LzUnpack(const std::string& stream, size_t size);

}  // namespace dos_pack
