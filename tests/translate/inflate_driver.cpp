// inflate_driver.cpp: the inflater and CRC-32 run over a request the test leaves at a fixed address.
#include "extractor/extractor.h"

namespace {

// What the test writes before the run and reads back after it; the addresses are the same in the
// MSP430 build and the translated one.
struct Request {
    uint16_t input, inputLength, chunk;     // the deflate stream, and how much each fetch gives
    uint16_t crcInput, crcLength;           // bytes for one UpdateCrc call of their own
    uint32_t outputCrc, outputLength;       // of the inflated bytes, as put received them
    uint32_t crc;                           // UpdateCrc of the crc bytes, from 0
    uint8_t result;
};
constexpr uint16_t RequestAddress = 0xF800;

Inflater inflater;
uint16_t taken;

Request& TheRequest() { return *reinterpret_cast<Request*>(RequestAddress); }

uint16_t Fetch(void*, const uint8_t*& bytes) {
    Request& request = TheRequest();
    uint16_t left = uint16_t(request.inputLength - taken);
    uint16_t count = left < request.chunk ? left : request.chunk;
    bytes = reinterpret_cast<const uint8_t*>(request.input + taken);
    taken = uint16_t(taken + count);
    return count;
}

bool Put(void*, const uint8_t* bytes, uint16_t count) {
    Request& request = TheRequest();
    request.outputCrc = UpdateCrc(request.outputCrc, bytes, count);
    request.outputLength += count;
    return true;
}

}  // namespace

extern "C" void TestEntry() {
    Request& request = TheRequest();
    request.crc = UpdateCrc(0, reinterpret_cast<const uint8_t*>(request.crcInput), request.crcLength);
    InflateIo io{nullptr, Fetch, Put};
    request.result = inflater.Inflate(io);
}
