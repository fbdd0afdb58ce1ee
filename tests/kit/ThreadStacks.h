#pragma once
#include <cstdio>
#include <string>

namespace qxtest {

// Writes the stack of every other thread of this process to the stream, one
// frame a line as module+offset (and the symbol where dbghelp knows one), so
// that a hang can be read without a debugger. Each thread is suspended only
// while its registers are read: a hung thread's stack does not move, and the
// walk itself must not wait for a lock that a suspended thread holds.
void WriteThreadStacks(FILE* out);

// The same, as text.
std::string ThreadStacksText();

}  // namespace qxtest
