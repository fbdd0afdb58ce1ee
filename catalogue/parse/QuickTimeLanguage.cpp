/*
 * Turns the 16-bit language word into three lowercase letters. Values below 0x400 index one of the
 * two letter tables, the second counted from 128, and larger ones are unpacked five bits at a
 * time. The packed path writes letters as it goes, so they mean something only after true.
 */
#include "QuickTimeLanguage.h"

#include <cstring>

namespace {

// The Macintosh language codes 0-94 and 128-150, three letters each, as
// the QuickTime file format lists them by name; "   " where the language has
// no ISO 639-2 code of its own.
const char kMacLow[] =
    "engfradeuitanldswespadanpornorhebjpnarafinellislmlttur"  // 0-17
    "hrvzhourdhinthakorlitpolhunestlavsmifaofasruszhonldgle"  // 18-35
    "sqironcesslkslvyidsrpmkdbulukrbeluzbkazazeazehyekatron"  // 36-53
    "kirtgktukmonmonpuskurkassndbodnepsanmarbenasmgujpanori"  // 54-71
    "malkantamtelsinmyakhmlaovieindtglmsamsaamhtirormsomswa"  // 72-89
    "kinrunnyamlgepo";                                          // 90-94
const char kMacHigh[] =
    "cymeuscatlatquegrnaymtatuigdzojavsunglgafrbreikuglaglv"  // 128-145
    "gletonellkalaze";                                          // 146-150
const uint16_t kMacHighFirst = 128;
const uint16_t kUnspecified = 0x7FFF;

bool Copy(const char* table, size_t entries, uint16_t index, char letters[3])
{
    // The range test comes first, so code 100, past the 95 low entries, fails before the table is
    // read.
    if (index >= entries || table[index * 3] == ' ')
        return false;
    std::memcpy(letters, table + index * 3, 3);
    return true;
}

}  // namespace

bool QuickTimeLanguageCode(uint16_t code, char letters[3])
{
    if (code == kUnspecified)
        return false;
    if (code < 0x400) {
        if (code < kMacHighFirst)
            return Copy(kMacLow, (sizeof kMacLow - 1) / 3, code, letters);
        return Copy(kMacHigh, (sizeof kMacHigh - 1) / 3, static_cast<uint16_t>(code - kMacHighFirst), letters);
    }
    for (int i = 0; i < 3; ++i) {
        // The first letter sits highest: 0x15C7 gives 5, 14 and 7, hence "eng". Bit 15 is masked
        // off.
        unsigned value = (code >> (10 - 5 * i)) & 0x1Fu;
        if (value < 1 || value > 26)
            return false;
        letters[i] = static_cast<char>(0x60 + value);
    }
    return std::memcmp(letters, "und", 3) != 0;
}
