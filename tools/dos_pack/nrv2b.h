// nrv2b.h: the stream of a packed DOS program: NRV2B with an 8-bit bit buffer, packed by libucl
// and read back as platform/dos/unpack.asm reads it.
#pragma once
#include <optional>
#include <string>

namespace dos_pack {

// The best NRV2B stream of `bytes` that libucl makes (its level 10), less the end mark's bytes
// that the stub never reads.
std::string Nrv2bPack(const std::string& bytes);

// The bytes `stream` unpacks to, read as the stub reads it: 16-bit offsets, the end at an offset
// code past 16 bits. Nothing when the stream ends early, a match reaches before the output's start,
// or the output would pass `limit` bytes.
std::optional<std::string> Nrv2bUnpack(const std::string& stream, size_t limit);

}  // namespace dos_pack
