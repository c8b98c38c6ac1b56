// nrv2b.cpp: NRV2B streams: libucl packs them (its decoder for the 8086 is some 80 bytes, and the
// stream within 2% of gzip -9's on our program); the reader here is the stub's, step for step.
#include "tools/dos_pack/nrv2b.h"

#include <ucl/ucl.h>

#include <stdexcept>

namespace dos_pack {

std::string Nrv2bPack(const std::string& bytes) {
    static const bool ready = ucl_init() == UCL_E_OK;
    if (!ready) throw std::runtime_error("libucl does not start");
    // libucl's own bound for what an incompressible input grows to.
    std::string stream(bytes.size() + bytes.size() / 8 + 256, '\0');
    ucl_uint size = ucl_uint(stream.size());
    int result = ucl_nrv2b_99_compress(reinterpret_cast<const ucl_bytep>(bytes.data()), ucl_uint(bytes.size()),
                                       reinterpret_cast<ucl_bytep>(&stream[0]), &size, nullptr, 10, nullptr, nullptr);
    if (result != UCL_E_OK) throw std::runtime_error("libucl fails to pack: " + std::to_string(result));
    stream.resize(size);
    // The stub stops at the end mark's 17th bit: what follows it is never read.
    while (!stream.empty() && Nrv2bUnpack(stream.substr(0, stream.size() - 1), bytes.size()) == bytes) stream.pop_back();
    return stream;
}

namespace {

// The stub's registers: SI in the stream, DL the bit buffer with a 1 bit behind its last bit.
struct Reader {
    const std::string& stream;
    size_t at = 0;
    uint8_t bits = 0x80;
    bool over = false;

    bool Byte(uint8_t& byte) {
        if (at >= stream.size()) return !(over = true);
        byte = uint8_t(stream[at++]);
        return true;
    }
    unsigned Bit() {
        unsigned out = bits >> 7;
        bits = uint8_t(bits << 1);
        if (bits == 0) {
            uint8_t next = 0;
            Byte(next);
            out = next >> 7;
            bits = uint8_t(next << 1 | 1);
        }
        return out;
    }
};

}  // namespace

std::optional<std::string> Nrv2bUnpack(const std::string& stream, size_t limit) {
    Reader in{stream};
    std::string out;
    uint16_t last = 1;
    for (;;) {
        while (in.Bit()) {
            uint8_t byte = 0;
            if (!in.Byte(byte) || out.size() >= limit) return std::nullopt;
            out += char(byte);
        }
        uint32_t code = 1;
        do {
            code = code * 2 + in.Bit();
            if (code > 0xFFFF) return in.over ? std::nullopt : std::optional<std::string>(out);
        } while (!in.Bit());
        if (code != 2) {
            uint8_t low = 0;
            in.Byte(low);
            last = uint16_t((code - 3) << 8 | low) + 1;
        }
        unsigned length = in.Bit();
        length = length * 2 + in.Bit();
        if (length == 0) {
            length = 1;
            do length = length * 2 + in.Bit();
            while (!in.Bit());
            length += 2;
        }
        length += 1 + (last > 0xD00);
        if (in.over || last > out.size() || out.size() + length > limit) return std::nullopt;
        for (size_t from = out.size() - last; length > 0; --length) out += out[from++];
    }
}

}  // namespace dos_pack
