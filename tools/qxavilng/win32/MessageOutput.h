#pragma once
// Where the editor's message goes. The switcher starts the editor hidden, so
// a message that would go only to its invisible console, and that the user
// must read (a refusal, or a save with notes of what it could not store), is
// shown in a message box; from a command prompt or with redirected output
// the text is printed. A plain report of a save stays silent when hidden.
#include <string>

namespace avilng {

enum class MessageKind {
    Report,    // everything asked was saved
    Note,      // saved, but not everything asked
    Refusal,   // nothing was saved
};

// utf8 ends in a newline.
void ShowMessage(const std::string& utf8, MessageKind kind);

}  // namespace avilng
