#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qxtest {

// Where a Matroska/WebM or QuickTime/MP4 file's structure has an edge: the
// start of every element or box header, one byte into it, the start of its
// data and its end, entering the elements that hold headers (not the media
// data: Cluster, mdat, moof), in order and each once. A file of neither kind
// has none.
std::vector<size_t> HeaderBoundaries(const std::vector<uint8_t>& file);

// The boundaries and a stride through the whole file, at most 'most' points
// (spread evenly over the boundaries when there are more), the whole length
// among them.
std::vector<size_t> CutPoints(const std::vector<uint8_t>& file, size_t most);

}  // namespace qxtest
