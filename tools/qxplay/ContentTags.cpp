/*
 * Prints what the switcher reports about its source, in three parts: the file name, the language
 * tags of the stream headers and the media-content tags. The first two come through the control
 * interface, the last through the content interface. Tags that cannot be had are left out of the
 * lists, and an empty list is printed as "none".
 */
#include "ContentTags.h"

#include <cstdio>
#include <cwchar>

#include "Text.h"

namespace qxplay {

namespace {

struct ContentGetter {
    const char* name;
    HRESULT (STDMETHODCALLTYPE IAMMediaContent::*get)(BSTR*);
};

// The "none" message below states the number of entries as 13 in its text, so it must change along
// with this table.
const ContentGetter g_ContentGetters[] = {
    {"AuthorName", &IAMMediaContent::get_AuthorName},
    {"Title", &IAMMediaContent::get_Title},
    {"Rating", &IAMMediaContent::get_Rating},
    {"Description", &IAMMediaContent::get_Description},
    {"Copyright", &IAMMediaContent::get_Copyright},
    {"BaseURL", &IAMMediaContent::get_BaseURL},
    {"LogoURL", &IAMMediaContent::get_LogoURL},
    {"LogoIconURL", &IAMMediaContent::get_LogoIconURL},
    {"WatermarkURL", &IAMMediaContent::get_WatermarkURL},
    {"MoreInfoURL", &IAMMediaContent::get_MoreInfoURL},
    {"MoreInfoBannerImage", &IAMMediaContent::get_MoreInfoBannerImage},
    {"MoreInfoBannerURL", &IAMMediaContent::get_MoreInfoBannerURL},
    {"MoreInfoText", &IAMMediaContent::get_MoreInfoText},
};

// A tag through GetSourceProperty; false when the switcher has none of that name.
bool SourceTag(ISwitcherControl* control, const wchar_t* name, std::string& value) {
    // The call is given this local copy, not the constant name; lstrcpynW keeps at most 259
    // characters and the terminator.
    WCHAR buffer[260];
    lstrcpynW(buffer, name, 260);
    BSTR text = nullptr;
    // Only S_OK counts: another success code such as S_FALSE is treated as no tag.
    if (control->GetSourceProperty(buffer, &text) != S_OK) return false;
    value = Utf8(text ? text : L"");
    SysFreeString(text);
    return true;
}

}  // namespace

void PrintSourceAndTags(const SwitcherInterfaces& sw) {
    // Without the control interface nothing is printed, not even the media content.
    if (!sw.control) return;
    LPCWSTR path = nullptr;
    if (sw.control->GetSourceFileName(&path) == S_OK && path)
        std::printf("Source file (GetSourceFileName): %s\n", Utf8(path).c_str());
    else
        std::printf("Source file (GetSourceFileName): not found\n");

    // The stream headers' languages: one tag per audio header that has one,
    // and the audio track in the video's language.
    std::string line;
    std::string value;
    // A missing number is skipped and does not end the search: tags 1 and 3 alone give "INFO/IAS1
    // = ..., INFO/IAS3 = ...".
    for (int n = 1; n <= 64; ++n) {
        // The longest name, "INFO/IAS64", needs 11 characters with its terminator.
        wchar_t name[16];
        std::swprintf(name, 16, L"INFO/IAS%d", n);
        if (SourceTag(sw.control.Get(), name, value)) line += (line.empty() ? "" : ", ") + Utf8(name) + " = " + value;
    }
    if (SourceTag(sw.control.Get(), L"INFO/ICAS", value))
        line += (line.empty() ? "" : ", ") + std::string("INFO/ICAS = ") + value;
    std::printf("Source tags (GetSourceProperty): %s\n", line.empty() ? "none" : line.c_str());

    if (!sw.content) return;
    int found = 0;
    std::printf("Media content (IAMMediaContent):");
    for (const ContentGetter& getter : g_ContentGetters) {
        BSTR text = nullptr;
        if ((sw.content.Get()->*getter.get)(&text) != S_OK) continue;
        // found is still 0 at the first hit, so the comma appears from the second tag on.
        std::printf("%s %s \"%s\"", found++ ? "," : "", getter.name, Utf8(text ? text : L"").c_str());
        SysFreeString(text);
    }
    if (found == 0) std::printf(" none of the 13 tags (no filter of the graph published a media property bag)");
    std::printf("\n");
}

}  // namespace qxplay
