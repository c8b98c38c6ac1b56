// answer_numbers.h: the numbers the installation run reads as they were meant: the disk count, the
// space needed and the two colours; one rule over plain bytes, and the words that name it, for
// setup's answers and qxconf's values alike.
#pragma once
#include <stdint.h>

// A number is digits alone, from the rule's lowest to its highest, or nothing, which the run
// reads as its default: one disk, no space check, colour 7.
#define MOST_DISKS 99
#define MOST_SPACE_NEEDED 2147483647
#define HIGHEST_COLOUR 255

// The disk count the run takes from `parsed`, what ParseNumber reads in DiskCount: its low 16 bits,
// 0 as one disk; below 1, no disk.
int16_t DiskCountOf(int32_t parsed);

// The sentence that says why the `length` bytes at `value` are not such a number, at most 66
// characters; nullptr when they are.
const char* DiskCountFault(const uint8_t* value, uint16_t length);     // 1 to MOST_DISKS
const char* SpaceNeededFault(const uint8_t* value, uint16_t length);   // 0 to MOST_SPACE_NEEDED
// 0 to HIGHEST_COLOUR, and its characters show: their colour is not the background's, as the run
// takes the attribute (0 as 7; the top bit blinks, leaving the background eight colours).
const char* ColourFault(const uint8_t* value, uint16_t length);
