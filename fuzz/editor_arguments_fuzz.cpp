// The tag editor's command-line numbers. The input holds the arguments one
// per line; each is checked against the C library's parsing of the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "tools/qxavilng/EditorArguments.h"

namespace {

// A whole decimal number from -2147483648 to 4294967295, as the argument's
// contract reads.
bool ExpectedIdentifier(const std::string& text, uint32_t* value)
{
    size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (digits == text.size())
        return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    long long v = std::strtoll(text.c_str(), nullptr, 10);   // saturates far outside the range
    if (v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> numbers;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        numbers.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    std::vector<uint32_t> expected;
    size_t firstBad = numbers.size();
    for (size_t i = 0; i < numbers.size(); ++i) {
        uint32_t want = 0, got = 0xA5A5A5A5;
        bool ok = ExpectedIdentifier(numbers[i], &want);
        FUZZ_CHECK(avilng::ParseIdentifier(numbers[i], &got) == ok);
        if (ok)
            FUZZ_CHECK(got == want);
        else if (firstBad == numbers.size())
            firstBad = i;
        expected.push_back(want);
    }

    avilng::EditorRequest request;
    std::string error;
    bool parsed = avilng::ParseEditorNumbers(numbers, &request, &error);
    FUZZ_CHECK(parsed == (firstBad == numbers.size()));
    if (parsed) {
        FUZZ_CHECK(request.defaultId == expected[0]);
        FUZZ_CHECK(request.trackIds.size() == numbers.size() - 1);
        for (size_t i = 1; i < numbers.size(); ++i)
            FUZZ_CHECK(request.trackIds[i - 1] == expected[i]);
    } else {
        // The message quotes the first argument that is not a number.
        FUZZ_CHECK(error.find("\"" + numbers[firstBad] + "\"") != std::string::npos);
    }

    FUZZ_CHECK(!avilng::ParseEditorNumbers({}, &request, &error) && !error.empty());
    return 0;
}
