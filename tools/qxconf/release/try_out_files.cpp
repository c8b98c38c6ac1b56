// try_out_files.cpp: the files beside the images that tell the end user how to install them: on a
// PC from real disks, in DOSBox-X or DOSBox Staging from the images, in DOSBox 0.74 from a folder.
#include <fstream>

#include "tools/qxconf/release/release.h"

namespace {

std::vector<std::string> ImageNames(const Json& made) {
    std::vector<std::string> names;
    for (const Json& image : made["images"]) {
        std::string path = image["image"].get<std::string>();
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
}

// DOS reads it too, so its lines end in CR LF.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    if (!out) throw Refusal(path + ": cannot be written");
}

}  // namespace

std::vector<std::string> InstallFromImages(const std::vector<std::string>& images, const std::string& driveC) {
    std::string mount = "imgmount a";
    for (const std::string& image : images) mount += " " + image;
    return {mount + " -t floppy", "mount c " + driveC, "a:", "install"};
}

std::vector<std::string> WriteTryOutFiles(const std::string& folder, const std::string& out, const Json& made) {
    size_t disks = made["images"].size();
    std::vector<std::string> names = ImageNames(made);
    std::string size = made["size"].get<std::string>(), images;
    for (const std::string& name : names) images += (images.empty() ? "" : " ") + name;
    const std::string readme = "/README.TXT", conf = "/dosbox.conf";
    WriteLines(folder + readme, {
        "Installing from " + std::to_string(disks) + (disks == 1 ? " disk" : " disks") + " of " + size + ": " + images,
        "",
        "On a PC: write each image to a " + size + " floppy disk, for example on Linux with",
        "    dd if=DISK1.IMG of=/dev/fd0 bs=512 conv=fsync",
        "or on DOS and Windows with a raw image writer. Put disk 1 into drive A:, type A: and",
        "press ENTER, then type INSTALL and press ENTER. Answer the questions; when the installer",
        "asks for the next disk, put it in and press ENTER.",
        "",
        "In DOSBox-X or DOSBox Staging: make an empty folder named c beside the images (it becomes",
        "drive C:), then start DOSBox from this folder with  dosbox-x -conf dosbox.conf  (or",
        "dosbox -conf dosbox.conf  for Staging). When the installer asks for the next disk, press",
        "Ctrl-F4 to change the disk, then ENTER.",
        "",
        "In DOSBox 0.74, which mounts only one floppy image at a time: copy the files of DISK1.IMG",
        "into a folder, mount it with  mount a FOLDER -t floppy , start A:INSTALL, and replace the",
        "folder's files by those of the next image when the installer asks for it.",
    });
    std::vector<std::string> lines = {"# dosbox.conf: installs from the images in DOSBox-X or DOSBox Staging; Ctrl-F4 changes the disk.",
                                      "[autoexec]"};
    for (const std::string& line : InstallFromImages(names, "c")) lines.push_back(line);
    WriteLines(folder + conf, lines);
    return {out + readme, out + conf};
}
