#pragma once
#include <windows.h>

namespace qxbench {

// Committed private memory of this process, as "private bytes" counts it:
// every committed page that no file backs and no other process shares.
SIZE_T PrivateBytes();

// Bytes in blocks handed out by every heap of the process: finer than private
// bytes, which grow by whole heap segments.
SIZE_T HeapBytesInUse();

}  // namespace qxbench
