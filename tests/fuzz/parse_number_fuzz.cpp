// Fuzz target: ParseNumber and FormatNumber: the decimal form, spaces, the end of the scan and the
// wrap-around, checked against their definitions one byte at a time.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RequireEmptyTextSpace();
    FuzzedDataProvider in(data, size);

    int32_t n = in.ConsumeIntegral<int32_t>();
    REQUIRE(fuzz::Str(FormatNumber(n)) == std::to_string(n));
    REQUIRE(ParseNumber(FormatNumber(n)) == n);
    REQUIRE(ParseNumber(FormatNumber(int16_t(n))) == int16_t(n));

    // A number grows digit by digit modulo 2^32 and ignores spaces wherever they stand.
    std::string number(in.ConsumeIntegralInRange<size_t>(0, 3), ' ');
    bool negative = in.ConsumeBool();
    if (negative) number += '-';
    uint32_t expected = 0;
    REQUIRE(ParseNumber(fuzz::Bytes(number)) == 0);
    for (size_t count = in.ConsumeIntegralInRange<size_t>(0, 40); count > 0; --count) {
        uint8_t pick = in.ConsumeIntegralInRange<uint8_t>(0, 10);
        if (pick == 10) {
            number += ' ';
        } else {
            number += char('0' + pick);
            expected = expected * 10 + pick;
        }
        REQUIRE(ParseNumber(fuzz::Bytes(number)) == int32_t(negative ? 0u - expected : expected));
    }

    // Whatever stands behind a byte that ends the scan is ignored; extra spaces change nothing.
    std::string text = in.ConsumeRandomLengthString(200);
    int32_t value = ParseNumber(fuzz::Bytes(text));
    char stop = char(in.ConsumeIntegral<uint8_t>());
    if (!IsDigit(stop) && stop != ' ' && stop != '-')
        REQUIRE(ParseNumber(fuzz::Bytes(text + stop + in.ConsumeRandomLengthString(50))) == value);
    std::string spaced;
    for (char c : text) {
        if (in.ConsumeBool()) spaced += ' ';
        spaced += c;
    }
    REQUIRE(ParseNumber(fuzz::Bytes(spaced)) == value);
    return 0;
}
