// dos_names.cpp: host names and labels judged by the one DOS-name rule (rules/dos_name.h), with the
// rule's reason and what in the name it is about. A host name is UTF-8: DOS would show other
// characters for its bytes from 80h up, so those are refused before the rule.
#include "rules/dos_name.h"
#include "tools/qxconf/disks/disks.h"

namespace {

const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool HasHighBytes(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

// Whether the bytes are UTF-8: each lead byte followed by as many continuation bytes as it says.
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (more == 4 || (more > 0 && c < 0xC2)) return false;
        for (; more > 0; --more)
            if (i >= s.size() || (static_cast<unsigned char>(s[i++]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// DOS reads a name's bytes from 80h up as its code page's characters, which the host's are not.
std::string HighBytesProblem(const std::string& s) {
    return IsUtf8(s) ? "is a UTF-8 name: DOS would show its characters beyond ASCII as others of its code page; give it an ASCII name"
                     : "holds bytes from 80h up, which DOS would show as characters of its code page; give it an ASCII name";
}

std::string Shown(unsigned char c) { return c < 0x20 || c == 0x7F ? "a control character" : "'" + std::string(1, char(c)) + "'"; }

}  // namespace

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string DosNameProblem(const std::string& name) {
    if (HasHighBytes(name)) return HighBytesProblem(name);
    std::string upper = Upper(name);
    uint16_t length = uint16_t(std::min<size_t>(upper.size(), UINT16_MAX));
    NameFault fault = DosNameFault(BytesOf(upper), length);
    std::string reason = NameFaultReason(fault) ? NameFaultReason(fault) : "";
    if (fault == NameFault::Character)
        for (unsigned char c : upper)
            if (c != '.' && RefusedInName(c)) return reason + ": " + Shown(c);
    if (fault == NameFault::Device) return reason + " (" + upper.substr(0, upper.find('.')) + ")";
    return reason;
}

std::string DosLabelProblem(const std::string& label) {
    if (HasHighBytes(label)) return HighBytesProblem(label);
    std::string upper = Upper(label);
    if (IsDosLabel(BytesOf(upper), uint16_t(std::min<size_t>(upper.size(), UINT16_MAX)))) return "";
    return "is no volume label: 1 to " + std::to_string(LabelLimit) +
           " of the characters a DOS name holds or spaces, no dot, and no space first";
}
