#pragma once
// The fuzz input as a whole file behind an ByteSource: reads past its
// length fail and are remembered, so that a target can check that a reader
// never asks for one; reads are counted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "catalogue/parse/ByteSource.h"

struct FuzzFile {
    const uint8_t* data;
    size_t size;
    bool readPastLength = false;
    long reads = 0;

    FuzzFile(const uint8_t* d, size_t s) : data(d), size(s) {}

    static bool Read(void* context, uint64_t position, uint32_t length, uint8_t* buffer)
    {
        FuzzFile* file = static_cast<FuzzFile*>(context);
        ++file->reads;
        if (position > file->size || length > file->size - position) {
            file->readPastLength = true;
            return false;
        }
        std::memcpy(buffer, file->data + position, length);
        return true;
    }
    ByteSource Source() { return {Read, this, size}; }
};
