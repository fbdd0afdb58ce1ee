#pragma once
#include <string>

namespace qxtest {

// The Windows path of a file that tools/real-muxer-files.sh made with a real
// muxer (ffmpeg, GStreamer's avimux) in <build root>/real-muxers, which Wine
// shows on drive Z:. Empty when the build root is unknown (QX_BUILD unset).
// Tests that use them carry the line "// test-fixture: real-muxer-files".
std::wstring RealMuxerFile(const wchar_t* name);

}  // namespace qxtest
