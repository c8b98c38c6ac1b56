// lz_stream.cpp: the packed program's stream: an optimal parse over every earlier match of three
// bytes or more (a DOS program's image is small enough for the search to be all but exhaustive), and
// its reader.
#include "tools/dos_pack/lz_stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace dos_pack {

namespace {

constexpr size_t MinMatch = 3, LiteralField = 7, MatchField = 15, ByteMax = 255, NearMax = 256;
constexpr size_t MaxDistance = 0xFFFF, MaxCount = 0xFFFF;
// Earlier places looked at for each match: all of them in a program's image, where three bytes
// recur a few hundred times at most; the bound keeps long runs of one byte from taking quadratic time.
constexpr size_t MaxLooks = 4096;

// A parse's cost: its bytes first, then its tokens, each of which the stub pays for in
// instructions, so that of two parses of one size the one with fewer tokens wins.
constexpr size_t ByteCost = 64, TokenCost = ByteCost + 1;

// Bytes a count takes beyond its token field.
size_t Extension(size_t value, size_t field) {
    return value < field ? 0 : value - field < ByteMax ? 1 : 3;
}
size_t LiteralCost(size_t count) { return (count + Extension(count, LiteralField)) * ByteCost; }
size_t MatchCost(size_t length, size_t distance) {
    return ((distance <= NearMax ? 1 : 2) + Extension(length - MinMatch, MatchField)) * ByteCost;
}

void PutCount(std::string& out, size_t value, size_t field) {
    if (value < field) return;
    if (value - field < ByteMax) {
        out += char(value - field);
        return;
    }
    out += char(ByteMax);
    out += char(value & 0xFF);
    out += char(value >> 8);
}

// How the cheapest encoding of the bytes up to a position ends there: a token whose match
// (length 0 for the start) stands right in front of the position.
struct Arrival {
    size_t cost = std::numeric_limits<size_t>::max();
    size_t literals = 0, length = 0, distance = 0;
};

}  // namespace

std::string LzPack(const std::string& bytes) {
    const size_t n = bytes.size();
    if (n > MaxCount) throw std::length_error("the stream's counts are 16-bit");
    auto at = [&](size_t i) { return uint8_t(bytes[i]); };
    // Every earlier position with the same three bytes, nearest first.
    std::unordered_map<uint32_t, std::vector<uint32_t>> earlier;
    std::vector<Arrival> best(n + 1);
    best[0].cost = 0;
    // The cheapest token start for a literal run into position p, and the run's length: runs
    // that need the word for their count, all of one cost beyond their bytes, by a running minimum.
    constexpr size_t WordRun = LiteralField + ByteMax;
    size_t wordStart = std::numeric_limits<size_t>::max(), wordFrom = 0;
    auto literalsInto = [&](size_t p, size_t& run) {
        constexpr size_t None = std::numeric_limits<size_t>::max();
        if (p >= WordRun) {
            size_t i = p - WordRun;
            if (best[i].cost != None && (wordStart == None || best[i].cost + wordFrom * ByteCost < wordStart + i * ByteCost))
                wordStart = best[i].cost, wordFrom = i;
        }
        size_t cheapest = None;
        if (wordStart != None) cheapest = wordStart + TokenCost + LiteralCost(p - wordFrom), run = p - wordFrom;
        for (size_t r = 0; r <= p && r < WordRun; ++r) {
            if (best[p - r].cost == std::numeric_limits<size_t>::max()) continue;
            size_t cost = best[p - r].cost + TokenCost + LiteralCost(r);
            if (cost < cheapest) cheapest = cost, run = r;
        }
        return cheapest;
    };
    size_t lastRun = 0;
    for (size_t p = 0; p <= n; ++p) {
        size_t run = 0, start = literalsInto(p, run);
        if (p == n) lastRun = run;   // the last token: literals up to the end
        if (p + MinMatch > n) continue;
        uint32_t key = uint32_t(at(p) | at(p + 1) << 8 | at(p + 2) << 16);
        std::vector<uint32_t>& list = earlier[key];
        size_t nearLength = 0, nearDistance = 0, farLength = 0, farDistance = 0;
        size_t looked = 0;
        for (auto it = list.rbegin(); it != list.rend() && p - *it <= MaxDistance; ++it) {
            size_t distance = p - *it, length = MinMatch;
            while (p + length < n && length < MaxCount && bytes[p + length] == bytes[p + length - distance]) ++length;
            if (distance <= NearMax && length > nearLength) nearLength = length, nearDistance = distance;
            if (length > farLength) farLength = length, farDistance = distance;
            if (p + length == n || length == MaxCount || ++looked == MaxLooks) break;   // none can be longer
        }
        list.push_back(uint32_t(p));
        for (size_t length = MinMatch; length <= farLength; ++length) {
            size_t distance = length <= nearLength ? nearDistance : farDistance;
            size_t cost = start + MatchCost(length, distance);
            if (cost < best[p + length].cost) best[p + length] = {cost, run, length, distance};
        }
    }

    // Back from the end, the tokens in reverse; then written forward.
    struct Token {
        size_t start, literals, length, distance;
    };
    std::vector<Token> tokens = {{n - lastRun, lastRun, 0, 0}};
    for (size_t p = n - lastRun; p > 0;) {
        const Arrival& a = best[p];
        size_t matchStart = p - a.length;
        tokens.push_back({matchStart - a.literals, a.literals, a.length, a.distance});
        p = matchStart - a.literals;
    }
    std::string out;
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        bool last = t->length == 0, far = last || t->distance > NearMax;
        size_t m = last ? 0 : std::min(t->length - MinMatch, MatchField);
        out += char(m << 4 | (far ? 8 : 0) | std::min(t->literals, LiteralField));
        PutCount(out, t->literals, LiteralField);
        out.append(bytes, t->start, t->literals);
        if (last) {
            out.append(2, '\0');   // the distance 0: the end
            break;
        }
        if (far) {
            out += char(-t->distance & 0xFF);
            out += char(-t->distance >> 8 & 0xFF);
        } else {
            out += char(NearMax - t->distance);
        }
        PutCount(out, t->length - MinMatch, MatchField);
    }
    return out;
}

std::optional<std::string> LzUnpack(const std::string& stream, size_t size) {
    size_t in = 0;
    auto byte = [&](size_t& value) {
        if (in >= stream.size()) return false;
        value = uint8_t(stream[in++]);
        return true;
    };
    auto count = [&](size_t field, size_t& value) {
        if (value < field) return true;
        size_t b = 0, high = 0;
        if (!byte(b)) return false;
        if (b < ByteMax) return value = field + b, true;
        if (!byte(b) || !byte(high)) return false;
        return value = b | high << 8, true;
    };
    std::string out;
    for (;;) {
        size_t token = 0;
        if (!byte(token)) return std::nullopt;
        size_t literals = token & 7;
        if (!count(LiteralField, literals) || in + literals > stream.size() || out.size() + literals > size)
            return std::nullopt;
        out.append(stream, in, literals);
        in += literals;
        size_t distance = 0, low = 0, high = 0;
        if (token & 8) {
            if (!byte(low) || !byte(high)) return std::nullopt;
            distance = (0x10000 - (low | high << 8)) & 0xFFFF;
            if (distance == 0)
                return out.size() == size && in == stream.size() ? std::optional<std::string>(out) : std::nullopt;
        } else {
            if (!byte(low)) return std::nullopt;
            distance = NearMax - low;
        }
        size_t length = token >> 4;
        if (!count(MatchField, length)) return std::nullopt;
        length += MinMatch;
        if (distance == 0 || distance > out.size() || out.size() + length > size) return std::nullopt;
        for (size_t from = out.size() - distance, i = 0; i < length; ++i) out += out[from + i];
    }
}

}  // namespace dos_pack
