// config_codec.cpp: reading a configuration block item by item, its split into fields, the
// attributes a start derives, and the composition of a new configuration text. Platform-free:
// qxconf runs it too.
#include "rules/config_codec.h"

namespace {

struct ItemReader {
    const uint8_t* block;
    uint16_t size;
    bool inRecord;
    uint16_t position;
} reader;

constexpr uint8_t EndByte = 0xFF;   // both bytes of the end word

// Past the end of the source every byte reads as the end of a record.
uint8_t ByteAt(uint16_t at) { return at < reader.size ? reader.block[at] : 0; }

bool AtEndWord() {
    uint32_t at = reader.position;
    return at + 2 > reader.size || (reader.block[at] == EndByte && reader.block[at + 1] == EndByte);
}

// Moves past the next comma or 00h from `at`, and leaves the record if it was the 00h.
void PassDelimiter(uint16_t at) {
    while (ByteAt(at) != ',' && ByteAt(at) != 0) ++at;
    if (ByteAt(at) == 0) reader.inRecord = false;
    reader.position = uint16_t(at + 1);
}

}  // namespace

void UseItemSource(const uint8_t* block, uint16_t size) { reader = {block, size, false, 0}; }

STARTUP bool ReadItem(Text& target) {
    if (!reader.inRecord) {
        if (AtEndWord()) {
            ReleaseText(target);
            return RunOutcome(ErrorEndOfBlock);
        }
        reader.position = uint16_t(reader.position + 2);
        reader.inRecord = true;
    }
    uint16_t at = reader.position;
    while (ByteAt(at) == ' ') ++at;
    uint8_t first = ByteAt(at);
    uint16_t start = at, length = 0;
    if (first == 0 || first == ',') {
        PassDelimiter(at);
    } else if (first == '"') {
        start = ++at;
        while (ByteAt(at) != '"' && ByteAt(at) != 0) ++at;
        length = uint16_t(at - start);
        PassDelimiter(ByteAt(at) == '"' ? uint16_t(at + 1) : at);
    } else {
        while (ByteAt(at) != ',' && ByteAt(at) != 0) ++at;
        length = uint16_t(at - start);
        while (length > 0 && ByteAt(uint16_t(start + length - 1)) == ' ') --length;
        PassDelimiter(at);
    }
    target = Text(reader.block + start, length);
    return RunOutcome(0);
}

STARTUP void SplitConfig(const Text& configText, ConfigFields& fields) {
    uint16_t length = LengthOf(configText);
    uint16_t separators = 0, fieldStart = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (configText[i] != FieldSeparator) continue;
        ++separators;
        if (separators <= FieldCount)
            fields[Field(separators - 1)] = MidOf(configText, uint16_t(fieldStart + 1), uint16_t(i - fieldStart));
        fieldStart = uint16_t(i + 1);
    }
}

static int16_t AttributeOf(const Text& colour) {
    int16_t value = int16_t(ParseNumber(colour));
    return value == 0 ? 7 : value;
}

STARTUP LoadedConfig LoadConfig(const uint8_t* block, uint16_t size) {
    UseItemSource(block, size);
    Text marker, configText;
    ReadItem(marker);
    ReadItem(configText);
    LoadedConfig loaded;
    SplitConfig(configText, loaded.fields);
    loaded.screenAttribute = AttributeOf(loaded.fields[ScreenColor]);
    loaded.boxAttribute = AttributeOf(loaded.fields[HiliteColor]);
    return loaded;
}

Text ComposeConfig(const ConfigFields& fields) {
    static const char separator[] = {char(FieldSeparator), 0};
    Text rest(separator);
    for (uint8_t f = DiskCount; f < FieldCount; ++f) rest = Concat(Concat(rest, fields[Field(f)]), separator);
    Text composed = Concat(fields[CompletionMessage], UpperOf(rest));
    uint16_t length = LengthOf(composed);
    if (length < ConfigTextSize) {
        TextBuilder spaces(uint16_t(ConfigTextSize - length));
        __builtin_memset(spaces.Bytes(), ' ', spaces.Capacity());
        composed = Concat(composed, spaces.Finish());
    }
    return composed;
}
