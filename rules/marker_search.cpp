// marker_search.cpp: the marker searched for in bytes already in memory, for the host's callers.
#include "rules/config_block.h"

uint32_t MarkerEndIn(const uint8_t* bytes, uint32_t length) {
    static const char marker[] = CONFIG_MARKER_HEAD CONFIG_MARKER_TAIL;
    MarkerSearch search = {reinterpret_cast<const uint8_t*>(marker), ConfigMarkerLength, 0};
    for (uint32_t at = 0; at < length;)
        if (MarkerTaken(search, bytes[at++])) return at;
    return 0;
}
