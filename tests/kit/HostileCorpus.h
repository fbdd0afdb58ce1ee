#pragma once
// Damaged and unusual AVI files for the module and the tag editor, made from
// BuildAvi's output with fixed seeds, so that every run sees the same bytes.
// Each case says what is certain about it from the way it was made: whether
// the graph must render it or must refuse it (or may do either), and whether
// the tag editor must patch it, and where.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxtest {

enum class GraphOutcome {
    Renders,   // a well-formed movie: RenderFile succeeds and the run completes
    Fails,     // nothing a splitter can take: RenderFile fails
    Either,    // damaged: either is right, so long as it ends with an HRESULT
};

// A tag that the switcher's header scan makes, or must not make (empty value).
struct ExpectedTag {
    const wchar_t* name;
    const wchar_t* value;
};

struct HostileCase {
    std::string name;        // unique, ASCII; also the file name unless fileName is given
    std::string category;
    std::wstring fileName;   // empty: the name with ".avi"
    std::vector<uint8_t> bytes;

    GraphOutcome graph = GraphOutcome::Either;
    size_t audioStreams = 0;          // the streams the file was made with
    std::vector<ExpectedTag> tags;    // checked when the graph renders

    // The editor patches when the header list is whole; it then writes the
    // low words of its identifiers at these offsets and nowhere else.
    bool editorPatches = false;
    std::vector<size_t> audioWords;
    bool hasVideoWord = false;
    size_t videoWord = 0;

    // A fault this input is known to cause, still open (in the module or in
    // the platform); the case is skipped, not dropped, until it is fixed.
    const char* knownFault = nullptr;
};

std::vector<HostileCase> HostileCorpus();

}  // namespace qxtest
