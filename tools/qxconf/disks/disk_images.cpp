// disk_images.cpp: writes the planned disks as floppy images with mtools, the same bytes from the
// same inputs: file dates kept, the volume labels dated by the release, the serial from the content.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "tools/qxconf/disks/disks.h"
#include "tools/qxconf/support/dates.h"
#include "tools/qxconf/support/interrupt.h"
#include "tools/qxconf/support/progress.h"

namespace {

const std::string Mtools = "is mtools installed?";

// FNV-1a over the label and each file's name, date and bytes: a serial that only the content sets.
uint32_t SerialOf(const std::string& label, const Disk& disk) {
    uint32_t hash = 2166136261u;
    auto mix = [&](const std::string& bytes) {
        for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    };
    mix(label);
    for (const DiskFile& file : disk.files) {
        struct stat status;
        std::string bytes = ReadWhole(file.source);
        mix(file.name + '\0' + std::to_string(stat(file.source.c_str(), &status) == 0 ? status.st_mtime : 0) + '\0');
        mix(bytes);
    }
    return hash;
}

std::string HexSerial(uint32_t serial) {
    char text[9];
    snprintf(text, sizeof text, "%08X", serial);
    return text;
}

}  // namespace

void ClampDates(std::vector<Disk>& disks, const std::string& scratch) {
    for (size_t d = 0; d < disks.size(); ++d)
        for (DiskFile& file : disks[d].files) {
            struct stat status;
            StopIfInterrupted();
            if (stat(file.source.c_str(), &status) != 0 || ClampedDate(status.st_mtime) == status.st_mtime) continue;
            std::string copy = scratch + "/" + std::to_string(d + 1) + "-" + file.name;
            std::ofstream out(copy, std::ios::binary);
            if (!(out << ReadWhole(file.source)).flush()) throw Refusal(copy + ": cannot be written");
            time_t date = ClampedDate(status.st_mtime);
            struct timespec times[2] = {{date, 0}, {date, 0}};
            utimensat(AT_FDCWD, copy.c_str(), times, 0);
            file.source = copy;
        }
}

std::string VolumeLabel(const std::string& label, size_t disk, const std::string& where) {
    std::string full = Upper(label) + std::to_string(disk);
    std::string problem = DosLabelProblem(full);
    if (!problem.empty()) throw Refusal(where + "label \"" + label + "\": with the disk number behind it, " + full + " " + problem);
    return full;
}

time_t ReleaseDate(const std::vector<Disk>& disks, time_t programDate) {
    time_t epoch;
    if (SourceDateEpoch(epoch)) return epoch;
    time_t newest = programDate;
    for (const Disk& disk : disks)
        for (const DiskFile& file : disk.files) {
            struct stat status;
            if (!file.source.empty() && stat(file.source.c_str(), &status) == 0) newest = std::max(newest, status.st_mtime);
        }
    return newest;
}

void WriteImages(const std::string& folder, const std::string& out, const Format& format, const std::string& label, time_t date,
                 const std::vector<Disk>& disks, Json& made) {
    setenv("MTOOLS_NO_VFAT", "1", 1);   // short names only, as DOS 3 knows them
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    setenv("SOURCE_DATE_EPOCH", std::to_string(date).c_str(), 1);   // mformat dates the label by it
    for (size_t i = 0; i < disks.size(); ++i) {
        std::string name = "/DISK" + std::to_string(i + 1) + ".IMG", image = folder + name, volume = VolumeLabel(label, i + 1, "");
        std::string serial = HexSerial(SerialOf(volume, disks[i]));
        Output({"mformat", "-i", image, "-C", "-f", format.mformatSize, "-N", serial, "-v", volume, "::"}, Mtools);
        Json names = Json::array();
        for (const DiskFile& file : disks[i].files) {
            Output({"mcopy", "-m", "-i", image, file.source, "::/" + file.name}, Mtools);
            names.push_back(file.name);
        }
        TellWritten(out + name, disks[i].files.size());
        made["images"].push_back({{"image", out + name}, {"label", volume}, {"serial", serial.substr(0, 4) + "-" + serial.substr(4)},
                                  {"files", names}, {"free", uintmax_t(format.clusters - disks[i].clusters) * format.clusterBytes}});
    }
}
