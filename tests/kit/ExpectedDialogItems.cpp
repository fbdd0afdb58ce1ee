#include "tests/kit/ExpectedDialogItems.h"
#include <gtest/gtest.h>
#include <string>

namespace qxtest {

void ExpectDialogItems(const DialogTemplate& dialog, const ExpectedDialogItem* items, size_t count)
{
    ASSERT_EQ(count, dialog.items.size());
    for (size_t i = 0; i < count; i++) {
        const ExpectedDialogItem& want = items[i];
        const DialogItem& got = dialog.items[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + want.className + (want.text ? " " : "") +
                     (want.text ? want.text : "") + ")");
        EXPECT_EQ(want.id, got.id);
        EXPECT_EQ(want.className, got.className);
        if (want.text)
            EXPECT_EQ(want.text, got.text);
        else
            EXPECT_FALSE(got.text.empty());
        EXPECT_EQ(want.style, got.style);
        EXPECT_EQ(want.x, got.x);
        EXPECT_EQ(want.y, got.y);
        EXPECT_EQ(want.cx, got.cx);
        EXPECT_EQ(want.cy, got.cy);
    }
}

}  // namespace qxtest
