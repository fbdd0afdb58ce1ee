#pragma once
// Where the editor's message goes. The switcher starts the editor hidden, so
// a refusal that would go only to its invisible console is shown in a message
// box; from a command prompt or with redirected output the text is printed.
#include <string>

namespace avilng {

// utf8 ends in a newline; isRefusal asks for the message box where nothing
// would be seen otherwise.
void ShowMessage(const std::string& utf8, bool isRefusal);

}  // namespace avilng
