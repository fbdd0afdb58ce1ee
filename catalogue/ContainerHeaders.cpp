#include "catalogue/ContainerHeaders.h"

#include "catalogue/parse/MatroskaHeaderRead.h"
#include "catalogue/parse/QuickTimeHeaderRead.h"

bool ReadContainerHeaders(const ByteSource& file, const uint8_t* head, size_t headBytes, AudioStreamFound onStream,
                          ContentTagFound onTag, void* context)
{
    if (MatroskaHeaderRead::LooksLikeMatroska(head, headBytes)) {
        MatroskaHeaderRead matroska;
        if (!matroska.Read(file))
            return false;
        matroska.ReportAudioStreams(onStream, context);
        matroska.ReportContentTags(onTag, context);
        return true;
    }
    if (QuickTimeHeaderRead::LooksLikeQuickTime(head, headBytes)) {
        QuickTimeHeaderRead quickTime;
        if (!quickTime.Read(file))
            return false;
        quickTime.ReportAudioStreams(onStream, context);
        quickTime.ReportContentTags(onTag, context);
        return true;
    }
    return false;
}
