// lz_stream.cpp: the packed program's stream: a parse that prices every field in bits and keeps,
// for each position, the cheapest ways into it with different last distances (a match at the last
// distance costs a few bits, and compiled code repeats distances a lot), over every earlier match
// of two bytes or more (a DOS program's image is small enough for the search to be all but
// exhaustive), and its reader.
#include "tools/dos_pack/lz_stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace dos_pack {

namespace {

// An image of at most MaxCount bytes keeps every count and distance within 16 bits.
constexpr size_t MinMatch = 2, MaxCount = 0xFFFF, ByteBits = 8, WordBits = 16, WordWrap = 0x10000;
// A distance's high part is a count of 1 to 256, which the stub takes into a byte.
constexpr size_t HighCounts = WordWrap >> ByteBits;
// Earlier places looked at for each match: all of them but for the commonest pairs of bytes in a
// program's image; the bound keeps long runs of one byte from taking quadratic time.
constexpr size_t MaxLooks = 1024;
// Lengths tried for each match beyond its longest: all the short ones; longer ones are all but
// always taken whole.
constexpr size_t LengthsTried = 64;
// A match this long is taken whole: the parse passes by the positions it covers, which in a long
// run of one byte would each try it again.
constexpr size_t LongMatch = 256;
// Ways into a position kept, each with its own last distance and state.
constexpr size_t Ways = 64;
constexpr uint32_t None = std::numeric_limits<uint32_t>::max();
// The last distance before any match: none, farther back than any output reaches.
constexpr uint32_t NoDistance = None;

size_t GammaBits(size_t value) {
    size_t bits = 1;
    while (value > 1) value >>= 1, bits += 2;
    return bits;
}
// Beyond this distance, whose high part takes 7 bits, a match of two bytes takes 17, more than its
// bytes as literals: there the shortest match is one of three.
constexpr size_t FarDistance = 1792;
size_t ShortestMatch(size_t distance) { return distance > FarDistance ? MinMatch + 1 : MinMatch; }
// A distance's fields: the count of its high part, then the low byte of the distance negated.
size_t HighPart(size_t distance) { return ((distance - 1) >> ByteBits) + 1; }
size_t DistanceBits(size_t distance) { return GammaBits(HighPart(distance)) + ByteBits; }
// The lengths tried of a match: each up to LengthsTried, then its longest.
size_t NextLength(size_t length, size_t longest) { return length < LengthsTried || length == longest ? length + 1 : longest; }

// A way into a position: the cheapest parse found up to there that ends in its state and
// distance, and the step it ends in. A run of literals is priced without its count until it
// ends, so that of two runs into one position the one that began cheaper stays, however long it
// grows: the count of a run cut in two costs more than that of the whole.
struct Way {
    uint32_t cost = None;    // in bits, without the count of the literals it ends in
    uint32_t distance = 0;   // the last match's
    uint32_t length = 0;     // the step's: a match's length, or the literals' run up to here
    uint32_t from = 0;       // the way the step starts from, as position * Ways + its slot
    bool literal = false;    // the step is a literal byte: the state behind literals

    Way() = default;
    Way(size_t cost, size_t distance, size_t length, size_t from, bool literal)
        : cost(uint32_t(cost)), distance(uint32_t(distance)), length(uint32_t(length)), from(uint32_t(from)), literal(literal) {}
    size_t Ended() const { return cost + (literal ? GammaBits(length) : 0); }
};

// The way of the least cost with its run of literals ended.
size_t Cheapest(const Way* ways) {
    size_t best = 0;
    for (size_t slot = 1; slot < Ways && ways[slot].cost != None; ++slot)
        if (ways[slot].Ended() < ways[best].Ended()) best = slot;
    return best;
}

// The ways into one position, cheapest first, at most one for each state and distance.
void Offer(Way* ways, const Way& way) {
    if (ways[Ways - 1].cost <= way.cost) return;   // as dear as the dearest kept: most offers
    size_t at = 0;
    while (at < Ways && ways[at].cost <= way.cost) {
        if (ways[at].distance == way.distance && ways[at].literal == way.literal) return;   // as cheap already
        ++at;
    }
    if (at == Ways) return;
    size_t end = at;   // the slot the new way frees: a dearer one of its state and distance, or the last
    while (end + 1 < Ways && ways[end].cost != None &&
           !(ways[end].distance == way.distance && ways[end].literal == way.literal))
        ++end;
    std::move_backward(ways + at, ways + end, ways + end + 1);
    ways[at] = way;
}

class BitWriter {
public:
    void Bit(bool bit) {
        if (used_ == WordBits) bitWord_ = out_.size(), out_ += std::string(2, '\0'), used_ = 0;
        // The word's top bit first: its high byte, the second, first.
        const size_t at = bitWord_ + (used_ < ByteBits ? 1 : 0);
        if (bit) out_[at] = char(uint8_t(out_[at]) | 0x80 >> used_ % ByteBits);
        ++used_;
    }
    void Gamma(size_t value) {
        size_t top = 0;
        while (value >> (top + 1)) ++top;
        for (size_t i = top; i-- > 0;) Bit(false), Bit(value >> i & 1);
        Bit(true);
    }
    void Byte(uint8_t byte) { out_ += char(byte); }
    const std::string& Out() const { return out_; }

private:
    std::string out_;
    size_t bitWord_ = 0, used_ = WordBits;
};

}  // namespace

std::string LzPack(const std::string& bytes) {
    const size_t n = bytes.size();
    if (n > MaxCount) throw std::length_error("the stream's counts are 16-bit");
    // Earlier positions with the same two bytes, nearest first: a chain through `previous`.
    std::vector<uint32_t> latest(0x10000, None), previous(n);
    auto pair = [&](size_t p) { return size_t(uint8_t(bytes[p])) | size_t(uint8_t(bytes[p + 1])) << 8; };
    auto chain = [&](size_t p) {
        previous[p] = latest[pair(p)];
        latest[pair(p)] = uint32_t(p);
    };
    auto matching = [&](size_t p, size_t distance) {
        size_t length = 0;
        while (p + length < n && bytes[p + length] == bytes[p + length - distance]) ++length;
        return length;
    };
    std::vector<Way> ways((n + 1) * Ways);
    ways[0] = {0, NoDistance, 0, 0, false};
    for (size_t p = 0; p < n; ++p) {
        Way* here = &ways[p * Ways];
        for (size_t slot = 0; slot < Ways && here[slot].cost != None; ++slot) {
            const Way& w = here[slot];
            const size_t from = p * Ways + slot;
            // One more literal: its byte, and the flag where a run begins.
            Offer(&ways[(p + 1) * Ways], {w.cost + ByteBits + (w.literal ? 0 : 1), w.distance,
                                          w.literal ? w.length + 1 : 1, from, true});
            if (!w.literal || w.distance > p) continue;
            const size_t longest = matching(p, w.distance), ended = w.Ended();
            for (size_t length = 1; length <= longest; length = NextLength(length, longest))
                Offer(&ways[(p + length) * Ways], {ended + 1 + GammaBits(length), w.distance, length, from, false});
        }
        if (p + MinMatch > n) continue;
        // Matches at new distances start from the cheapest way in: their cost and the state they
        // leave do not depend on the way. Every distance is tried, not only the nearest of each
        // length: a farther one may be the one a later match repeats.
        const size_t key = pair(p), cheapest = Cheapest(here), start = here[cheapest].Ended();
        size_t looked = 0, longestOfAll = 0;
        for (size_t at = latest[key]; at != None && looked++ < MaxLooks; at = previous[at]) {
            const size_t distance = p - at, longest = matching(p, distance);
            longestOfAll = std::max(longestOfAll, longest);
            const size_t base = start + 1 + DistanceBits(distance);
            const size_t shortest = ShortestMatch(distance);
            for (size_t length = shortest; length <= longest; length = NextLength(length, longest))
                Offer(&ways[(p + length) * Ways],
                      {base + GammaBits(length - shortest + 1), distance, length, p * Ways + cheapest, false});
            if (p + longest == n) break;   // none can be longer
        }
        chain(p);
        if (longestOfAll < LongMatch) continue;
        for (size_t covered = p + 1; covered < p + longestOfAll && covered + MinMatch <= n; ++covered) chain(covered);
        p += longestOfAll - 1;
    }

    // Back from the cheapest way into the end, the steps in reverse; then written forward.
    std::vector<const Way*> steps;
    for (size_t at = n * Ways + Cheapest(&ways[n * Ways]); at >= Ways; at = ways[at].from) steps.push_back(&ways[at]);
    BitWriter out;
    bool literals = false;
    size_t last = NoDistance, p = 0;
    for (auto s = steps.rbegin(); s != steps.rend();) {
        if ((*s)->literal) {
            size_t run = 0;
            while (s != steps.rend() && (*s)->literal) ++run, ++s;
            out.Bit(false);
            out.Gamma(run);
            for (size_t i = 0; i < run; ++i) out.Byte(uint8_t(bytes[p + i]));
            p += run, literals = true;
            continue;
        }
        const size_t length = (*s)->length, distance = (*s)->distance;
        if (literals && distance == last) {
            out.Bit(false);
            out.Gamma(length);
        } else {
            out.Bit(true);
            out.Gamma(HighPart(distance));
            out.Byte(uint8_t(WordWrap - distance));
            out.Gamma(length - ShortestMatch(distance) + 1);
        }
        p += length, last = distance, literals = false;
        ++s;
    }
    out.Bit(true);   // the end: a new distance whose word is 0
    out.Gamma(HighCounts);
    out.Byte(0);
    return out.Out();
}

std::optional<std::string> LzUnpack(const std::string& stream, size_t size) {
    size_t in = 0, bits = 0, left = 0;
    auto byte = [&](size_t& value) {
        if (in >= stream.size()) return false;
        value = uint8_t(stream[in++]);
        return true;
    };
    auto bit = [&](size_t& value) {
        if (left == 0) {
            size_t high = 0;
            if (!byte(bits) || !byte(high)) return false;
            bits |= high << ByteBits, left = WordBits;
        }
        value = bits >> --left & 1;
        return true;
    };
    auto gamma = [&](size_t& value) {
        size_t flag = 0, next = 0;
        for (value = 1;;) {
            if (!bit(flag)) return false;
            if (flag) return true;
            if (value > MaxCount >> 1 || !bit(next)) return false;
            value = value << 1 | next;
        }
    };
    std::string out;
    size_t last = NoDistance;
    for (bool literals = false;;) {
        size_t flag = 0, count = 0, length = 0;
        if (!bit(flag)) return std::nullopt;
        if (!flag && !literals) {
            if (!gamma(count) || in + count > stream.size() || out.size() + count > size) return std::nullopt;
            out.append(stream, in, count);
            in += count, literals = true;
            continue;
        }
        if (!flag) {
            if (!gamma(length)) return std::nullopt;
        } else {
            size_t high = 0, low = 0;
            if (!gamma(high) || high > HighCounts || !byte(low)) return std::nullopt;
            const size_t word = ((WordWrap - high) & 0xFF) << ByteBits | low;   // as the stub makes it
            if (word == 0) return out.size() == size && in == stream.size() ? std::optional<std::string>(out) : std::nullopt;
            last = WordWrap - word;
            if (!gamma(length)) return std::nullopt;
            length += ShortestMatch(last) - 1;
            if (length > MaxCount) return std::nullopt;
        }
        if (last > out.size() || out.size() + length > size) return std::nullopt;
        for (size_t from = out.size() - last, i = 0; i < length; ++i) out += out[from + i];
        literals = false;
    }
}

}  // namespace dos_pack
