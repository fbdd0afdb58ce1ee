#pragma once
// A file as the portable readers see it: exact reads at a position, bounded
// by the file's length.
#include <cstdint>

struct ByteSource {
    // Exactly 'length' bytes at 'position' into 'buffer'; false when the read fails.
    bool (*read)(void* context, uint64_t position, uint32_t length, uint8_t* buffer);
    void* context;
    // The file's length: no read reaches past it.
    uint64_t length;
};

// The name the AVI walk's callers know it by.
typedef ByteSource AviByteSource;
