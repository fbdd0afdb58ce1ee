#pragma once
#include <windows.h>
#include <vector>

namespace qxtest {

// Bytes that name their track and sequence number throughout: a sample's
// first byte is its track, the next four its sequence number, and every
// later byte depends on both and on its position, so that a sample cut
// short, mixed with another or written over shows.
void FillTrackPattern(BYTE* to, long length, int track, long sequence);
std::vector<BYTE> TrackPattern(int track, long sequence, long length);

// Whether bytes are one whole pattern of the given length; its track and
// sequence number when they are.
bool ReadTrackPattern(const std::vector<BYTE>& bytes, long length, int* track, long* sequence);

}  // namespace qxtest
