#pragma once
#include "BaseFilter.h"
#include "BasePin.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/FileSourceName.h"
#include <memory>
#include <string>
#include <vector>

namespace qxtest {

struct ByteFileSourceOptions {
    // What GetCurFile reports; empty makes it fail, as a reader with no file does.
    std::wstring fileName;
    // The "file" that the pin's reader serves.
    std::vector<BYTE> bytes;
    std::wstring pinName = L"Output";
    bool offersReader = true;
    // IAsyncReader::Length fails when false, so that a caller cannot learn the size.
    bool reportsLength = true;
    // A read that reaches past the file's end fails (E_FAIL, nothing copied)
    // instead of being served in part with S_FALSE.
    bool refusesReadsPastEnd = false;
};

// A file reader that stands for File Source (Async): IFileSourceFilter and one
// output pin with IAsyncReader over bytes held in memory. Only the
// synchronous reads are served; the pin never connects.
class ByteFileSource : public CBaseFilter {
public:
    static ComRef<ByteFileSource> Create(const ByteFileSourceOptions& options);
    ~ByteFileSource() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;

    // SyncRead calls so far, as (position, length).
    std::vector<std::pair<LONGLONG, LONG>> Reads() const;
    // Of those, the ones that reached past the length that Length reports.
    int ReadsPastLength() const;
    bool ReportsLength() const { return m_options.reportsLength; }

private:
    class ReaderPin;

    explicit ByteFileSource(const ByteFileSourceOptions& options);

    CCritSec m_lock;
    ByteFileSourceOptions m_options;
    FileSourceName m_fileSource;
    std::unique_ptr<ReaderPin> m_pin;
};

}  // namespace qxtest
