#include "tests/kit/TrackPattern.h"

namespace qxtest {

namespace {

const long kHeaderBytes = 5;

BYTE PatternByte(int track, long sequence, long position)
{
    return static_cast<BYTE>(track * 59 + sequence * 13 + position * 7 + (position >> 8));
}

}  // namespace

void FillTrackPattern(BYTE* to, long length, int track, long sequence)
{
    for (long i = 0; i < length; i++) {
        if (i == 0)
            to[i] = static_cast<BYTE>(track);
        else if (i < kHeaderBytes)
            to[i] = static_cast<BYTE>(static_cast<unsigned long>(sequence) >> (8 * (i - 1)));
        else
            to[i] = PatternByte(track, sequence, i);
    }
}

std::vector<BYTE> TrackPattern(int track, long sequence, long length)
{
    std::vector<BYTE> bytes(static_cast<size_t>(length > 0 ? length : 0));
    if (!bytes.empty())
        FillTrackPattern(bytes.data(), length, track, sequence);
    return bytes;
}

bool ReadTrackPattern(const std::vector<BYTE>& bytes, long length, int* track, long* sequence)
{
    if (length < kHeaderBytes || static_cast<long>(bytes.size()) != length)
        return false;
    int t = bytes[0];
    unsigned long s = 0;
    for (long i = 1; i < kHeaderBytes; i++)
        s |= static_cast<unsigned long>(bytes[static_cast<size_t>(i)]) << (8 * (i - 1));
    if (bytes != TrackPattern(t, static_cast<long>(s), length))
        return false;
    *track = t;
    *sequence = static_cast<long>(s);
    return true;
}

}  // namespace qxtest
