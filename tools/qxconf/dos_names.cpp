// dos_names.cpp: host names and labels judged by the one DOS-name rule (rules/dos_name.h), with the
// rule's reason and what in the name it is about. A host name is UTF-8: DOS would show other
// characters for its bytes from 80h up, so those are refused before the rule.
#include "rules/dos_name.h"
#include "tools/qxconf/disks.h"

namespace {

const uint8_t* BytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool HasHighBytes(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

const char HighBytes[] = "is a UTF-8 name (it holds bytes from 80h up), which DOS would show as other characters; give it an ASCII name";

std::string Shown(unsigned char c) { return c < 0x20 || c == 0x7F ? "a control character" : "'" + std::string(1, char(c)) + "'"; }

}  // namespace

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string DosNameProblem(const std::string& name) {
    if (HasHighBytes(name)) return HighBytes;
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
    if (HasHighBytes(label)) return HighBytes;
    std::string upper = Upper(label);
    if (IsDosLabel(BytesOf(upper), uint16_t(std::min<size_t>(upper.size(), UINT16_MAX)))) return "";
    return "is no volume label: 1 to " + std::to_string(LabelLimit) +
           " of the characters a DOS name holds or spaces, no dot, and no space first";
}
