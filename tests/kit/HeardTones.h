#pragma once
#include "tests/kit/ReceivedSample.h"
#include <gtest/gtest.h>
#include <vector>

namespace qxtest {

// What a capturing sink heard, as tones: the data of the samples joined in the
// order they arrived, cut into windows of equal length, each measured on its own.

std::vector<BYTE> JoinedData(const std::vector<ReceivedSample>& samples);
// The tone of every whole window of windowMs; a shorter rest at the end is left out.
std::vector<double> TonesPerWindow(const std::vector<BYTE>& pcm, const WAVEFORMATEX& format, unsigned windowMs);
// Every tone within the relative tolerance of the expected one, and at least one.
::testing::AssertionResult AllTonesNear(const std::vector<double>& tones, double expectedHz, double tolerance);
// Seconds of audio that many bytes of this format hold.
double SecondsOf(size_t bytes, const WAVEFORMATEX& format);

}  // namespace qxtest
