#pragma once
#include "tests/kit/DialogTemplate.h"
#include <cstddef>

namespace qxtest {

// One control of a dialog resource as a test expects it.
struct ExpectedDialogItem {
    int id;
    const char* className;
    const char* text;  // null: the product's own lines, only required to be there
    DWORD style;
    short x, y, cx, cy;
};

// The template holds exactly these controls, in this order, each with its id,
// class, text, style, place and size.
void ExpectDialogItems(const DialogTemplate& dialog, const ExpectedDialogItem* items, size_t count);

template <size_t N>
void ExpectDialogItems(const DialogTemplate& dialog, const ExpectedDialogItem (&items)[N])
{
    ExpectDialogItems(dialog, items, N);
}

}  // namespace qxtest
