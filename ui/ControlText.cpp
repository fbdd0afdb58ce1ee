#include "ui/ControlText.h"
#include "catalogue/AnsiText.h"
#include <new>

namespace {

// LB_GETTEXT and CB_GETLBTEXT take no buffer size: an item longer than the
// buffer is read into one of its own and cut.
void ReadItem(HWND control, LONG index, UINT lengthMessage, UINT textMessage, char* text)
{
    text[0] = '\0';
    LRESULT length = SendMessageA(control, lengthMessage, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return;
    if (length < TRACK_TEXT_CHARS) {
        if (SendMessageA(control, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)) < 0)
            text[0] = '\0';
        return;
    }
    char* whole = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!whole)
        return;
    if (SendMessageA(control, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(whole)) >= 0) {
        whole[length] = '\0';
        CopyAnsiText(text, whole, TRACK_TEXT_CHARS);
    }
    delete[] whole;
}

}  // namespace

void ReadListLine(HWND list, LONG index, char* text)
{
    ReadItem(list, index, LB_GETTEXTLEN, LB_GETTEXT, text);
}

void ReadComboEntry(HWND combo, LONG index, char* text)
{
    ReadItem(combo, index, CB_GETLBTEXTLEN, CB_GETLBTEXT, text);
}
