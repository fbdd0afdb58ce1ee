#pragma once
// The language of a QuickTime or MP4 media header ('mdhd'), as an ISO
// 639-2/T code: either the three letters packed into its 16 bits, or the
// code of an old Macintosh language code (below 0x400).
#include <cstdint>

// Writes the three letters and returns true; false for 'und', for 0x7FFF
// (unspecified), for a Macintosh code without an ISO 639-2 code, and for a
// packed code whose letters are not all 'a'..'z'.
bool QuickTimeLanguageCode(uint16_t code, char letters[3]);
