// dos_name.cpp: the one DOS-name rule: the name's shape, the bytes DOS refuses, the device list.
#include "rules/dos_name.h"

namespace {

constexpr uint16_t BaseLimit = 8, ExtensionLimit = 3;

// Besides control bytes and 7Fh: what DOS refuses in a name, and what the command interpreter
// takes as a separator, a switch, a concatenation or a redirection inside a command line.
const char RefusedBytes[] = " +,;=[]/\\\"*?:<>|";

bool SameWord(const uint8_t* name, uint16_t length, const char* word) {
    uint16_t i = 0;
    for (; i < length && word[i]; ++i)
        if (name[i] != uint8_t(word[i])) return false;
    return i == length && word[i] == 0;
}

}  // namespace

const char DeviceNames[] = "CON\0PRN\0AUX\0NUL\0COM1\0COM2\0COM3\0COM4\0LPT1\0LPT2\0LPT3\0CLOCK$\0CONFIG$\0";

bool RefusedInName(uint8_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    for (const char* r = RefusedBytes; *r; ++r)
        if (c == uint8_t(*r)) return true;
    return false;
}

bool InDeviceList(const uint8_t* name, uint16_t length) {
    for (const char* device = DeviceNames; *device;) {
        if (SameWord(name, length, device)) return true;
        while (*device++) {
        }
    }
    return false;
}

NameFault DosNameFault(const uint8_t* name, uint16_t length) {
    if (length == 0) return NameFault::Empty;
    if (length <= 2 && name[0] == '.' && name[length - 1] == '.') return NameFault::Dots;
    uint16_t dot = length, dots = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (name[i] == '.') {
            if (dots++ == 0) dot = i;
        } else if (RefusedInName(name[i])) {
            return NameFault::Character;
        }
    }
    // A dot with nothing behind it is no extension.
    uint16_t extension = uint16_t(length - dot - 1);
    if (dots > 1 || dot == 0 || dot > BaseLimit || (dots == 1 && (extension == 0 || extension > ExtensionLimit)))
        return NameFault::Shape;
    if (InDeviceList(name, dot)) return NameFault::Device;
    return NameFault::None;
}

const char* NameFaultReason(NameFault fault) {
    static const char* const reasons[] = {
        nullptr,
        "is empty",
        "is . or ..",
        "is no DOS name: a name of 1 to 8 characters, then optionally a dot and an extension of 1 to 3 characters",
        "holds a character DOS refuses in a name",
        "is the name of a DOS device, which DOS opens in place of a file whatever the extension",
    };
    static_assert(sizeof reasons / sizeof reasons[0] == uint8_t(NameFault::Device) + 1, "a reason for each fault");
    return reasons[uint8_t(fault)];
}

bool IsDosLabel(const uint8_t* label, uint16_t length) {
    if (length == 0 || length > LabelLimit || label[0] == ' ') return false;
    for (uint16_t i = 0; i < length; ++i)
        if (label[i] == '.' || (label[i] != ' ' && RefusedInName(label[i]))) return false;
    return true;
}
