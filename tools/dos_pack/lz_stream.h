// lz_stream.h: the stream of a packed DOS program: LZ77 in whole bytes, which the 8086 stub
// (platform/dos/unpack.asm) reads at a few instructions a token and one a byte.
//
// Tokens, each a byte MMMM O LLL, then:
//   the literal count: LLL when below 7, else 7 plus the next byte, or the word behind a byte 255;
//   that many literal bytes;
//   the match's distance: O = 0: one byte b, 256 - b back; O = 1: the distance negated, a word,
//   where the last token has 0, the stream's end;
//   its length less 3: MMMM when below 15, else 15 plus the next byte, or the word behind a 255.
#pragma once
#include <optional>
#include <string>

namespace dos_pack {

// The shortest stream of `bytes` in this form (an optimal parse).
std::string LzPack(const std::string& bytes);

// The `size` bytes `stream` unpacks to, read as the stub reads it; nothing when the stream ends
// early or has bytes left over, a match reaches before the output's start, a token runs past
// `size` bytes or the end comes before them.
std::optional<std::string> LzUnpack(const std::string& stream, size_t size);

}  // namespace dos_pack
