#include "EditorRun.h"

#include <cstdio>

#include "EditorArguments.h"

namespace avilng {

namespace {

const char kUsage[] =
    "usage: QXAVILNG \"file.avi\" default-language track-language...\n"
    "  Writes the language identifiers into the AVI file's stream headers: the\n"
    "  i-th track language into the i-th audio stream header, the default\n"
    "  language into the first video stream header (low 16 bits of each).\n"
    "  The identifiers are decimal LCIDs, e.g. 1033 for English (United States).\n";

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

EditorOutcome Refuse(int exitCode, const std::string& path, const std::string& why)
{
    EditorOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.message = "QXAVILNG: " + path + ": " + why + "; the file was not changed.\n";
    return outcome;
}

EditorOutcome DescribeOpenFailure(OpenFailure failure, const std::string& path, const std::string& detail)
{
    std::string suffix = detail.empty() ? std::string() : " (" + detail + ")";
    switch (failure) {
    case OpenFailure::NotFound:
        return Refuse(kExitNotFound, path, "no such file" + suffix);
    case OpenFailure::NotAFile:
        return Refuse(kExitNotWritable, path, "not a file" + suffix);
    case OpenFailure::ReadOnly:
        return Refuse(kExitNotWritable, path, "the file is read-only" + suffix);
    case OpenFailure::InUse:
        return Refuse(kExitInUse, path, "the file is in use by another program; close it and save again" + suffix);
    case OpenFailure::Denied:
        return Refuse(kExitNotWritable, path, "access to the file is denied" + suffix);
    case OpenFailure::None:
    case OpenFailure::Other:
        break;
    }
    return Refuse(kExitIoError, path, "the file cannot be opened" + suffix);
}

EditorOutcome DescribePatch(const PatchResult& result, const std::string& path, const EditorRequest& request)
{
    const AviHeaderLayout& layout = result.before;
    switch (result.status) {
    case PatchStatus::BadLayout:
        if (result.layoutError == LayoutError::ReadFailed)
            return Refuse(kExitIoError, path, DescribeLayoutError(result.layoutError));
        return Refuse(kExitNotAvi, path, std::string("not a valid AVI file: ") + DescribeLayoutError(result.layoutError));
    case PatchStatus::NoAudio:
        return Refuse(kExitCountMismatch, path, "the file has no audio stream");
    case PatchStatus::CountMismatch:
        return Refuse(kExitCountMismatch, path,
                      "the file has " + std::to_string(layout.audio.size()) + " audio stream(s), but " +
                          std::to_string(request.trackIds.size()) + " track language(s) were given");
    case PatchStatus::WriteFailed:
        return Refuse(kExitIoError, path, "writing the file failed; what had been written was put back");
    case PatchStatus::RestoreFailed: {
        EditorOutcome outcome;
        outcome.exitCode = kExitIoError;
        outcome.message = "QXAVILNG: " + path +
                          ": writing the file failed, and so did putting back the old languages; "
                          "its stream header languages may be partly changed.\n";
        return outcome;
    }
    case PatchStatus::Patched:
        break;
    }

    EditorOutcome outcome;
    std::string languages;
    for (uint32_t id : request.trackIds)
        languages += " " + Hex(LanguageWordOf(id));
    outcome.message = "QXAVILNG: " + path + ": " + std::to_string(request.trackIds.size()) +
                      " audio stream language(s)" + languages;
    if (layout.hasVideo)
        outcome.message +=
            ", default language " + Hex(LanguageWordOf(request.defaultId)) + " in the video stream header";
    outcome.message += result.wordsWritten == 0 ? "; the file already held them, nothing written.\n" : "; saved.\n";
    if (!layout.hasVideo) {
        outcome.message += "QXAVILNG: note: the file has no video stream, so the default track (language " +
                           Hex(LanguageWordOf(request.defaultId)) + ") is not stored.\n";
        outcome.hasNotes = true;
    }
    return outcome;
}

}  // namespace

EditorOutcome UsageOutcome(const std::string& problem)
{
    EditorOutcome outcome;
    outcome.exitCode = kExitUsage;
    outcome.message = "QXAVILNG: " + problem + "\n" + kUsage;
    return outcome;
}

EditorOutcome RunEditor(const std::string& displayPath, const std::vector<std::string>& numbers,
                        FileOpener& opener, const EditorTiming& timing)
{
    EditorRequest request;
    std::string error;
    if (!ParseEditorNumbers(numbers, &request, &error))
        return UsageOutcome(error);

    std::unique_ptr<ByteFile> file;
    std::string detail;
    OpenFailure failure = OpenFailure::Other;
    for (int attempt = 1;; ++attempt) {
        detail.clear();
        failure = opener.Open(&file, &detail);
        if (failure != OpenFailure::InUse || attempt >= timing.inUseAttempts)
            break;
        opener.Pause(timing.inUsePause);
    }
    if (failure != OpenFailure::None || !file)
        return DescribeOpenFailure(failure, displayPath, detail);

    PatchResult result = PatchAviLanguages(*file, request.defaultId, request.trackIds);
    file.reset();
    return DescribePatch(result, displayPath, request);
}

}  // namespace avilng
