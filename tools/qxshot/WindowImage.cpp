/*
 * Copies a window's rectangle from the screen into a memory bitmap, reads that back as 24-bit rows
 * and writes them behind the two BMP headers. The pixels are complete and the GDI objects released
 * before the file is created, so a failed capture leaves an existing file of that name untouched.
 */
#include "WindowImage.h"

#include <vector>

namespace {

// WriteFile can succeed with fewer bytes than asked, so a short write counts as failure too.
bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

bool SaveWindowImage(HWND window, const wchar_t* path) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    // From the screen, so that every child shows as drawn.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT takes in layered windows as well. Whatever covers the window on the screen is
    // copied with it.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back first.
    SelectObject(memory, old);

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;  // bottom-up, as BMP files store it
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 + 3 = 18, rounded
    // down to 16.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
    int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                          reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Checked after the clean-up, so this return leaves no GDI object behind.
    if (lines != height) return false;

    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42;  // "BM"
    // The headers take 14 and 40 bytes, so the pixels begin at offset 54.
    fileHeader.bfOffBits = sizeof fileHeader + sizeof header;
    fileHeader.bfSize = fileHeader.bfOffBits + static_cast<DWORD>(pixels.size());
    header.biSizeImage = static_cast<DWORD>(pixels.size());
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, &fileHeader, sizeof fileHeader) && WriteAll(file, &header, sizeof header) &&
              WriteAll(file, pixels.data(), static_cast<DWORD>(pixels.size()));
    CloseHandle(file);
    return ok;
}
