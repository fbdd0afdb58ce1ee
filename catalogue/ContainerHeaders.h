#pragma once
// The headers of a file that is neither AVI nor RIFF, by its kind: Matroska
// and WebM, QuickTime and MP4. Portable, as the readers it calls, but built
// with the module, without exceptions: the readers' objects live here.
#include <cstddef>
#include <cstdint>

#include "catalogue/parse/AudioStreamFacts.h"
#include "catalogue/parse/ByteSource.h"

// Reports the file's audio streams in file order and its content tags, from
// the reader that its first bytes ('head') call for. False when no reader
// knows the file or the one that does cannot read it: nothing is reported
// then.
bool ReadContainerHeaders(const ByteSource& file, const uint8_t* head, size_t headBytes, AudioStreamFound onStream,
                          ContentTagFound onTag, void* context);
