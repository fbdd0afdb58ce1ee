/*
 * Serves a byte vector through the pull interface of a DirectShow output pin and logs how it was
 * read. Create builds the filter first and its pin second, since the pin takes its name, lock and
 * data from the filter. SyncRead notes each request it has accepted as well formed, then copies
 * from the option bytes; Reads and ReadsPastLength later hand that log to the test. The filter's
 * one lock guards the log on both sides, so a test may look while another thread reads.
 */
#include "tests/kit/ByteFileSource.h"
#include <cstring>
#include <new>

namespace qxtest {

namespace {
const CLSID kClsidByteFileSource = {0x5b1f3e27, 0x94c4, 0x4a0e, {0x8d, 0x1b, 0x62, 0x0f, 0x7e, 0x3a, 0x41, 0xc9}};
}

class ByteFileSource::ReaderPin : public CBasePin, public IAsyncReader {
public:
    ReaderPin(ByteFileSource* filter, HRESULT* phr)
        : CBasePin(L"ByteReaderPin", filter, &filter->m_lock, phr, filter->m_options.pinName.c_str(), PINDIR_OUTPUT),
          m_owner(filter)
    {
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // With offersReader off the request goes on to the base class like that for any other
        // interface.
        if (riid == IID_IAsyncReader && m_owner->m_options.offersReader)
            return GetInterface(static_cast<IAsyncReader*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT CheckMediaType(const CMediaType* pmt) override
    {
        return pmt && pmt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }

    STDMETHODIMP RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    // Like a file reader: as much as the file holds, S_FALSE when that is less.
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override
    {
        if (!buffer)
            return E_POINTER;
        if (position < 0 || length < 0)
            return E_INVALIDARG;
        CAutoLock lock(&m_owner->m_lock);
        // Logged before the range check, so a refused read counts too; a null buffer or a negative
        // argument has already returned and leaves no trace.
        m_reads.emplace_back(position, length);
        const std::vector<BYTE>& bytes = m_owner->m_options.bytes;
        LONGLONG size = static_cast<LONGLONG>(bytes.size());
        // With 10 bytes held, a read of 4 at position 8 reaches 12 and is counted. It fails if
        // such reads are refused; otherwise available is 2, two bytes are copied and the result is
        // S_FALSE. From position 10 on, available is 0 and the buffer stays untouched.
        if (position + length > size) {
            ++m_readsPastLength;
            if (m_owner->m_options.refusesReadsPastEnd)
                return E_FAIL;
        }
        LONGLONG available = position < size ? size - position : 0;
        LONG copied = available < length ? static_cast<LONG>(available) : length;
        if (copied > 0)
            std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(copied));
        return copied == length ? S_OK : S_FALSE;
    }

    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override
    {
        if (!total || !available)
            return E_POINTER;
        if (!m_owner->m_options.reportsLength)
            return E_FAIL;
        *total = *available = static_cast<LONGLONG>(m_owner->m_options.bytes.size());
        return S_OK;
    }

    std::vector<std::pair<LONGLONG, LONG>> m_reads;
    int m_readsPastLength = 0;

private:
    // Not a counted reference: the filter owns the pin through m_pin, and a count held here would
    // keep both alive for ever.
    ByteFileSource* m_owner;
};

ByteFileSource::ByteFileSource(const ByteFileSourceOptions& options)
    : CBaseFilter(L"ByteFileSource", nullptr, &m_lock, kClsidByteFileSource),
      m_options(options),
      m_fileSource(static_cast<IBaseFilter*>(this), options.fileName)
{
}

// Defined here because unique_ptr can destroy ReaderPin only where the class is complete; the
// header merely declares it.
ByteFileSource::~ByteFileSource() = default;

ComRef<ByteFileSource> ByteFileSource::Create(const ByteFileSourceOptions& options)
{
    ByteFileSource* source = new (std::nothrow) ByteFileSource(options);
    if (!source)
        return {};
    // The failure returns below have no delete: they rely on ref to let go of the half-built
    // filter.
    ComRef<ByteFileSource> ref = ComRef<ByteFileSource>::Share(source);
    HRESULT hr = S_OK;
    source->m_pin.reset(new (std::nothrow) ReaderPin(source, &hr));
    if (!source->m_pin || FAILED(hr))
        return {};
    return ref;
}

STDMETHODIMP ByteFileSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(&m_fileSource), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* ByteFileSource::GetPin(int n)
{
    return n == 0 ? m_pin.get() : nullptr;
}

std::vector<std::pair<LONGLONG, LONG>> ByteFileSource::Reads() const
{
    // The lock object needs a non-const pointer, hence the cast. The vector is copied while the
    // lock is held, so the caller's copy does not change under later reads.
    CAutoLock lock(const_cast<CCritSec*>(&m_lock));
    return m_pin->m_reads;
}

int ByteFileSource::ReadsPastLength() const
{
    CAutoLock lock(const_cast<CCritSec*>(&m_lock));
    return m_pin->m_readsPastLength;
}

}  // namespace qxtest
