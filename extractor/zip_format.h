// zip_format.h: the ZIP records the packer writes and the extractor reads, byte for byte, and the
// mark that makes an entry one part of a file split across disks.
#pragma once
#include <stdint.h>

namespace zip {

// Record signatures, as the little-endian 32-bit word that opens each record.
constexpr uint32_t LocalSignature = 0x04034B50;
constexpr uint32_t CentralSignature = 0x02014B50;
constexpr uint32_t EndSignature = 0x06054B50;
// Zip64: the end record's values as 64-bit ones, and the locator of that record in front of the end record.
constexpr uint32_t Zip64EndSignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;

// Fixed sizes; each header is followed by its name, then its extra field (and, in the central
// directory, its comment).
constexpr uint16_t LocalHeaderSize = 30;
constexpr uint16_t CentralHeaderSize = 46;
constexpr uint16_t EndRecordSize = 22;
constexpr uint16_t Zip64EndSize = 56;       // without extensible data, which only a feature we do not read adds
constexpr uint16_t Zip64LocatorSize = 20;

// Offsets of the fields the two sides agree on.
namespace local {
constexpr uint16_t NameLength = 26, ExtraLength = 28;
}
namespace central {
constexpr uint16_t MadeBy = 4, Needed = 6, Flags = 8, Method = 10, Time = 12, Date = 14, Crc = 16,
                   PackedSize = 20, Size = 24, NameLength = 28, ExtraLength = 30, CommentLength = 32,
                   ExternalAttributes = 38, LocalOffset = 42;
}
namespace end {
constexpr uint16_t ThisDisk = 4, DirectoryDisk = 6, DiskEntries = 8, Entries = 10, DirectorySize = 12,
                   DirectoryOffset = 16, CommentLength = 20;
}
namespace zip64end {   // each count, size and offset 8 bytes wide, each disk number 4
constexpr uint16_t RecordSize = 4, ThisDisk = 16, DirectoryDisk = 20, DiskEntries = 24, Entries = 32,
                   DirectorySize = 40, DirectoryOffset = 48;
}
namespace locator {
constexpr uint16_t EndDisk = 4, EndOffset = 8, Disks = 16;
}

// A field that holds its largest value (FFFFh, FFFFFFFFh) in a Zip64 archive stands for the wider
// one its Zip64 record gives: the end record's in the Zip64 end record; a central entry's sizes and
// local header offset in its Zip64 extra field, in that order, each only when its field in the
// header holds that value (a first disk's number may follow, which a one-disk archive need not read).
constexpr uint16_t Zip64Word = 0xFFFF;
constexpr uint32_t Zip64Long = 0xFFFFFFFF;
constexpr uint16_t Zip64FieldId = 0x0001;

constexpr uint16_t MadeByDos = 20;       // version 2.0 on host 0 (FAT): the attributes are DOS attributes
constexpr uint16_t NeededVersion = 20;   // deflate
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t MethodStored = 0, MethodDeflated = 8;
constexpr uint8_t AttributeDirectory = 0x10;

// A file larger than the space left on a disk is cut into parts, one per disk, each an entry of its
// own with the file's name, its own deflate stream and the CRC-32 of its own bytes (so every disk's
// archive is a whole ZIP that any unzip lists and tests). The central directory entry of a part
// carries this extra field: where the part's bytes start in the whole file, the whole size, the
// CRC-32 of all the bytes before the part and that of all the bytes up to its end (the last part's
// is the whole file's), so that a part joins only the bytes it was cut from.
constexpr uint16_t PartMarkId = 0x5851;   // "QX"
constexpr uint16_t PartMarkSize = 16;     // data bytes behind the 4-byte id and size
namespace part {
constexpr uint16_t Offset = 4, WholeSize = 8, CrcBefore = 12, CrcThrough = 16;   // from the start of the field
}

// The comment of every disk's archive names the release the disk belongs to, in text that unzip
// shows: "QX release 0123456789ABCDEF disk 0002 of 0003", the release's identity (the same on every
// disk of it, another for any other release or version), then the disk's number and the count.
constexpr char ReleaseTag[] = "QX release ";
namespace release {
constexpr uint16_t Identity = 11, IdentityLength = 16, Disk = 33, Count = 41, NumberLength = 4, Size = 45;
constexpr char DiskWord[] = " disk ", OfWord[] = " of ";   // between the identity and the numbers
}

inline uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | uint16_t(p[1]) << 8); }
inline uint32_t Long(const uint8_t* p) { return uint32_t(Word(p)) | uint32_t(Word(p + 2)) << 16; }

}  // namespace zip
