// disk_labels_test.cpp: the labels qxconf gives a copy release's disks are the ones the
// installation asks for: its disks, put into drive A: of the simulated PC with their labels, are
// taken in turn, and disk 1 again at 'Insert DISK 2' is refused.
#include <filesystem>
#include <fstream>

#include "qxconf_run.h"

namespace {

using namespace qxconf_run;

struct ImageDisk {
    std::string label;
    std::map<std::string, std::string> files;
};

// The label and the files of a floppy image, as mtools reads them.
ImageDisk Read(const std::string& image) {
    ImageDisk disk;
    std::string said = Shell("mlabel -s -i " + image + " ::"), lead = " Volume label is ";
    if (said.compare(0, lead.size(), lead) == 0) disk.label = said.substr(lead.size(), said.find_last_not_of(" \n") + 1 - lead.size());
    std::string names = Shell("mdir -b -i " + image + " ::");
    for (size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string name = names.substr(at + 3, end - at - 3);   // behind "::/"
        disk.files[name] = Shell("mtype -i " + image + " ::" + name);
    }
    return disk;
}

void Put(const std::string& folder, const ImageDisk& disk) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    for (const auto& [name, bytes] : disk.files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    sim::NextRun().labels['A'] = disk.label;
}

TEST_F(QxconfTest, TheInstallationTakesTheDisksByTheLabelsQxconfGives) {
    harness::Folder product, a, c;
    for (char n : {'1', '2', '3'}) product.Write(std::string("PART") + n + ".DAT", std::string(150000, n));
    const std::string out = work.path() + "/out";
    ASSERT_EQ(Qxconf(scratch, {"disks", file, "--size", "360K", "--out", out, "--product", product.path(), "--label", "QX DEMO "}).status, 0);
    const ImageDisk disk1 = Read(out + "/DISK1.IMG"), disk2 = Read(out + "/DISK2.IMG");
    EXPECT_EQ(disk1.label, "QX DEMO 1");
    EXPECT_EQ(disk2.label, "QX DEMO 2");
    ASSERT_EQ(disk2.files.count("PART3.DAT"), 1u);

    harness::FreshSetup();
    sim::Setup& setup = sim::NextRun();
    setup.drives['A'] = {a.path()};
    setup.drives['C'] = {c.path()};
    c.Write("COMMAND.COM", "interpreter");
    Put(a.path(), disk1);
    harness::LoadProgramImage(disk1.files.at("INSTALL.COM"));
    // Disk 1 is put in again at the first ask, disk 2 at the second.
    std::string folder = a.path();
    setup.beforeKey[2] = [folder, disk1] { Put(folder, disk1); };
    setup.beforeKey[3] = [folder, disk2] { Put(folder, disk2); };
    harness::Type("\ry\r\r");
    ASSERT_TRUE(sim::StartProgram()) << sim::Machine().abort;
    std::string output = sim::Output();
    EXPECT_NE(output.find(" ERROR!  This is not DISK 2.\r\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Installation Completed!"), std::string::npos) << output;
    std::map<std::string, std::string> installed;
    for (const auto& each : {disk1, disk2}) installed.insert(each.files.begin(), each.files.end());
    std::map<std::string, std::string> arrived;
    for (const auto& [name, bytes] : harness::Contents(c.path() + "/QX")) arrived[name] = bytes;
    EXPECT_EQ(arrived, installed);
}

}  // namespace
