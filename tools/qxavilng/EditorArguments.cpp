#include "EditorArguments.h"

namespace avilng {

namespace {

const int64_t kMinIdentifier = INT32_MIN;
const int64_t kMaxIdentifier = UINT32_MAX;

}  // namespace

bool ParseIdentifier(const std::string& text, uint32_t* value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kMaxIdentifier)
            return false;   // stops before the product could overflow
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < kMinIdentifier)
        return false;
    // Two's complement: -1 and 4294967295 are the same identifier.
    *value = static_cast<uint32_t>(signedValue);
    return true;
}

bool ParseEditorNumbers(const std::vector<std::string>& numbers, EditorRequest* request, std::string* error)
{
    *request = EditorRequest();
    if (numbers.empty()) {
        *error = "the default language identifier is missing";
        return false;
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        uint32_t value = 0;
        if (!ParseIdentifier(numbers[i], &value)) {
            std::string which = i == 0 ? std::string("the default language identifier")
                                       : "the language identifier of track " + std::to_string(i);
            *error = which + " \"" + numbers[i] + "\" is not a whole number from -2147483648 to 4294967295";
            return false;
        }
        if (i == 0)
            request->defaultId = value;
        else
            request->trackIds.push_back(value);
    }
    return true;
}

}  // namespace avilng
