// The kit's memory allocator and its samples against the documented
// behaviour of IMemAllocator and IMediaSample2: the states of Commit,
// Decommit and GetBuffer, a waiter that Decommit or a returned buffer
// releases, memory that goes with the last sample back after a Decommit,
// alignment and prefix, sample properties both ways, and who owns an
// attached media type.
#include "MediaType.h"
#include "MemAllocator.h"
#include "tests/kit/CaseWatchdog.h"
#include "tests/kit/ComRef.h"
#include "tests/kit/HResult.h"
#include "tests/kit/MediaTypes.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/SwitcherFixture.h"
#include "tests/kit/TaskAllocatorSpy.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qxtest {
namespace {

// Only a hang takes this long.
const DWORD kCaseDeadlineMs = 20000;

// The defaults ask for no alignment beyond 1 and no prefix, so a test that names a count and a
// size gets the plainest layout. The order here, size before alignment and prefix, differs from
// that of LayoutCase.
ALLOCATOR_PROPERTIES Props(long buffers, long size, long align = 1, long prefix = 0)
{
    ALLOCATOR_PROPERTIES p = {};
    p.cBuffers = buffers;
    p.cbBuffer = size;
    p.cbAlign = align;
    p.cbPrefix = prefix;
    return p;
}

// Works just while a test is current, since current_test_info() is null otherwise. googletest sets
// it before it constructs the fixture, so the member initialiser of watch_ may call this. For a
// parameterised test the name carries the case too, as in
// "Kit/AllocatorStates.FollowTheDocumentedEdges/AlignmentIsPositive".
std::string CaseName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Gives each test a fresh, uncommitted allocator and checks afterwards that no object outlived it.
// An outstanding sample keeps its allocator alive, so a test must have dropped its samples when
// its body ends; local ComRefs do that before TearDown runs.
class MemoryAllocator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_HR(S_OK, com_.Result());
        // Counted before Create, so that the allocator itself shows as a difference until its last
        // reference goes.
        objectsBefore_ = CUnknown::ActiveObjects();
        ASSERT_HR(S_OK, CMemAllocator::Create(allocator_.Put()));
    }

    void TearDown() override
    {
        // The member would otherwise be released with the fixture object, after TearDown, and the
        // comparison below would count a live allocator.
        allocator_.Reset();
        EXPECT_EQ(objectsBefore_, CUnknown::ActiveObjects()) << "an allocator outlived its last reference";
    }

    // The cast holds because allocator_ is filled by CMemAllocator::Create alone. It gives access
    // to HoldsMemory(), which IMemAllocator does not have. Not to be dereferenced once a test has
    // reset allocator_.
    CMemAllocator* Own() const { return static_cast<CMemAllocator*>(allocator_.Get()); }

    // Takes a copy because SetProperties wants a pointer it may write through. The granted values
    // are dropped here; AllocatorLayout calls SetProperties itself to look at them.
    HRESULT Set(ALLOCATOR_PROPERTIES wanted)
    {
        ALLOCATOR_PROPERTIES granted = {};
        return allocator_->SetProperties(&wanted, &granted);
    }

    // A sample of a committed allocator of one buffer.
    ComRef<IMediaSample> OneSample(long size = 64)
    {
        // The checks below are EXPECT, since a fatal ASSERT cannot be used in a function that
        // returns a value. A failure therefore shows as an empty reference, which callers test
        // before going on. While the result is held the allocator has nothing left to hand out, so
        // another GetBuffer without AM_GBF_NOWAIT would block.
        ComRef<IMediaSample> sample;
        EXPECT_HR(S_OK, Set(Props(1, size)));
        EXPECT_HR(S_OK, allocator_->Commit());
        EXPECT_HR(S_OK, allocator_->GetBuffer(sample.Put(), nullptr, nullptr, 0));
        return sample;
    }

    // Declared first and so destroyed last: a reference still in allocator_ is released while COM
    // is initialised.
    ScopedCom com_;
    CaseWatchdog watch_{CaseName(), kCaseDeadlineMs};
    LONG objectsBefore_ = 0;
    ComRef<IMemAllocator> allocator_;
};

// ---- states ----

enum class Op { Set2, Set1, Commit, Decommit, Get, GetNoWait, ReleaseHeld, SetBadAlign, SetOddAlign };

// One call and what must hold right after it. Set2 asks for two buffers of 100 bytes and Set1 for
// one of 50, so the later steps of a case depend on which of them came first.
struct Step {
    Op op;
    HRESULT expected;
    // What HoldsMemory() must say after the step, also when the call was refused.
    bool memoryAfter;
};

// The steps of a case run in order on one allocator. The label becomes the end of the test's name,
// so it must be unique in the table and made of letters, digits and underscores.
struct StateCase {
    const char* label;
    std::vector<Step> steps;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of StateCase.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.label;
}

// Take MemoryGoesWithTheLastSampleAfterDecommit: both buffers are out when Decommit succeeds, so
// the memory stays; the first release leaves one out and the memory still stays; the second frees
// it. In CommitAfterDecommitKeepsTheBuffersOut the new Commit makes no second buffer beside the
// one still out, so a GetBuffer that does not wait times out until that one returns. The
// properties survive a Decommit: GetBufferAfterDecommit commits again without setting them.
const StateCase kStateCases[] = {
    {"CommitNeedsProperties", {{Op::Commit, VFW_E_SIZENOTSET, false}, {Op::Set2, S_OK, false},
                               {Op::Commit, S_OK, true}, {Op::Commit, S_OK, true}}},
    {"GetBufferBeforeCommit", {{Op::Set2, S_OK, false}, {Op::Get, VFW_E_NOT_COMMITTED, false},
                               {Op::GetNoWait, VFW_E_NOT_COMMITTED, false}}},
    {"GetBufferAfterDecommit", {{Op::Set2, S_OK, false}, {Op::Commit, S_OK, true}, {Op::Decommit, S_OK, false},
                                {Op::Get, VFW_E_NOT_COMMITTED, false}, {Op::Decommit, S_OK, false},
                                {Op::Commit, S_OK, true}, {Op::Get, S_OK, true}}},
    {"NoWaitWithEveryBufferOut", {{Op::Set1, S_OK, false}, {Op::Commit, S_OK, true}, {Op::Get, S_OK, true},
                                  {Op::GetNoWait, VFW_E_TIMEOUT, true}, {Op::ReleaseHeld, S_OK, true},
                                  {Op::GetNoWait, S_OK, true}}},
    {"MemoryGoesWithTheLastSampleAfterDecommit",
     {{Op::Set2, S_OK, false}, {Op::Commit, S_OK, true}, {Op::Get, S_OK, true}, {Op::Get, S_OK, true},
      {Op::Decommit, S_OK, true}, {Op::ReleaseHeld, S_OK, true}, {Op::ReleaseHeld, S_OK, false}}},
    {"CommitAfterDecommitKeepsTheBuffersOut",
     {{Op::Set1, S_OK, false}, {Op::Commit, S_OK, true}, {Op::Get, S_OK, true}, {Op::Decommit, S_OK, true},
      {Op::Commit, S_OK, true}, {Op::GetNoWait, VFW_E_TIMEOUT, true}, {Op::ReleaseHeld, S_OK, true},
      {Op::GetNoWait, S_OK, true}}},
    {"SetPropertiesWhileCommitted", {{Op::Set2, S_OK, false}, {Op::Commit, S_OK, true},
                                     {Op::Set1, VFW_E_ALREADY_COMMITTED, true}, {Op::Get, S_OK, true},
                                     {Op::Set1, VFW_E_ALREADY_COMMITTED, true}}},
    {"SetPropertiesWithBuffersOut", {{Op::Set2, S_OK, false}, {Op::Commit, S_OK, true}, {Op::Get, S_OK, true},
                                     {Op::Decommit, S_OK, true}, {Op::Set1, VFW_E_BUFFERS_OUTSTANDING, true},
                                     {Op::ReleaseHeld, S_OK, false}, {Op::Set1, S_OK, false}}},
    // Any positive alignment is granted, as the platform's allocator does: 12
    // is the block of 16-bit 5.1 audio.
    {"AlignmentIsPositive", {{Op::SetBadAlign, VFW_E_BADALIGN, false}, {Op::Commit, VFW_E_SIZENOTSET, false},
                             {Op::SetOddAlign, S_OK, false}, {Op::Commit, S_OK, true}}},
};

class AllocatorStates : public MemoryAllocator, public ::testing::WithParamInterface<StateCase> {};

// Walks one row of the table, checking result and memory after each step, so that a failure names
// the step where the states part. Samples still held at the end go back when the vector is
// destroyed, before TearDown counts objects.
TEST_P(AllocatorStates, FollowTheDocumentedEdges)
{
    std::vector<ComRef<IMediaSample>> held;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        // Each operation overwrites this. An Op added without a case below would fail its check
        // instead of passing on a stale success.
        HRESULT hr = E_UNEXPECTED;
        ComRef<IMediaSample> sample;
        switch (step.op) {
        case Op::Set2: hr = Set(Props(2, 100)); break;
        case Op::Set1: hr = Set(Props(1, 50)); break;
        case Op::SetBadAlign: hr = Set(Props(1, 50, 0)); break;
        case Op::SetOddAlign: hr = Set(Props(1, 50, 12)); break;
        case Op::Commit: hr = allocator_->Commit(); break;
        case Op::Decommit: hr = allocator_->Decommit(); break;
        case Op::Get:
        case Op::GetNoWait:
            // With flags of 0 the call blocks when all buffers are out, so a row must use
            // GetNoWait at that point or the case hangs until the watchdog's deadline.
            hr = allocator_->GetBuffer(sample.Put(), nullptr, nullptr, step.op == Op::GetNoWait ? AM_GBF_NOWAIT : 0);
            // The out pointer and the result must agree: a sample on success, null on failure.
            EXPECT_EQ(SUCCEEDED(hr), sample.Get() != nullptr) << "step " << index;
            if (sample)
                held.push_back(std::move(sample));
            break;
        case Op::ReleaseHeld:
            // Guards back() and pop_back(), which are undefined on an empty vector. It trips when
            // a row releases more samples than it took.
            ASSERT_FALSE(held.empty()) << "step " << index;
            held.back().Reset();
            held.pop_back();
            // Giving a sample back yields no HRESULT, so the table lists S_OK for these steps.
            hr = S_OK;
            break;
        }
        EXPECT_HR(step.expected, hr) << "step " << index;
        EXPECT_EQ(step.memoryAfter, Own()->HoldsMemory()) << "memory after step " << index;
        index++;
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, AllocatorStates, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- a waiter ----

struct Waiter {
    // Borrowed without a reference: the fixture's allocator_ keeps it alive while the thread runs.
    IMemAllocator* allocator;
    HRESULT result = E_UNEXPECTED;
    // A raw pointer that owns a reference when GetBuffer succeeds; the test has to release it. The
    // thread writes this and result, and the test reads them after waiting on the thread's handle,
    // so no lock guards them.
    IMediaSample* sample = nullptr;

    // Static, as CreateThread takes a plain function. The context is the Waiter itself, which must
    // stay in place until the thread ends.
    static DWORD WINAPI Run(void* context)
    {
        auto* self = static_cast<Waiter*>(context);
        self->result = self->allocator->GetBuffer(&self->sample, nullptr, nullptr, 0);
        return 0;
    }
};

// The two ways out of a blocked GetBuffer and what the waiter must then be told.
struct WakeCase {
    const char* label;
    bool byDecommit;  // else by the held buffer coming back
    HRESULT expected;
};

void PrintTo(const WakeCase& c, std::ostream* os)
{
    *os << c.label;
}

class AllocatorWaiter : public MemoryAllocator, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(AllocatorWaiter, ReturnsWhenReleased)
{
    // Takes the allocator's one buffer, so the waiter's GetBuffer finds none free and has to
    // block.
    ComRef<IMediaSample> held = OneSample();
    ASSERT_TRUE(held);
    Waiter waiter{allocator_.Get()};
    HANDLE thread = CreateThread(nullptr, 0, &Waiter::Run, &waiter, 0, nullptr);
    ASSERT_TRUE(thread);
    // The waiter has no buffer to take, so it is still waiting.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread, 200));
    // On Decommit the held sample is still out, so the waiter must be released with an error
    // although no buffer came back. In the other case the returned buffer itself goes to the
    // waiter.
    if (GetParam().byDecommit)
        EXPECT_HR(S_OK, allocator_->Decommit());
    else
        held.Reset();
    // The 10 seconds, together with the 200 ms above, stay under the 20 seconds of
    // kCaseDeadlineMs, so a stuck waiter is reported here with its message rather than by the
    // watchdog.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000)) << "the waiter was not released";
    CloseHandle(thread);
    EXPECT_HR(GetParam().expected, waiter.result);
    EXPECT_EQ(SUCCEEDED(waiter.result), waiter.sample != nullptr);
    if (waiter.sample)
        waiter.sample->Release();
    // Still holds the buffer in the Decommit case; in the other it is empty by now. Both samples
    // must be back before the last check, since one still out would keep the memory after the
    // Decommit.
    held.Reset();
    EXPECT_HR(S_OK, allocator_->Decommit());
    EXPECT_FALSE(Own()->HoldsMemory());
}

const WakeCase kWakeCases[] = {
    {"Decommit", true, VFW_E_NOT_COMMITTED},
    {"BufferBack", false, S_OK},
};

INSTANTIATE_TEST_SUITE_P(Kit, AllocatorWaiter, ::testing::ValuesIn(kWakeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// An outstanding sample keeps its allocator, and the allocator's memory, alive.
TEST_F(MemoryAllocator, ASampleOutlivesTheLastReferenceToItsAllocator)
{
    ComRef<IMediaSample> sample = OneSample();
    ASSERT_TRUE(sample);
    // Drops the test's own reference while the allocator is still committed. From here the sample
    // is what keeps both the allocator and its memory.
    allocator_.Reset();
    BYTE* data = nullptr;
    ASSERT_HR(S_OK, sample->GetPointer(&data));
    // Writes the whole buffer, so that memory freed too early is really touched.
    memset(data, 0x5a, static_cast<size_t>(sample->GetSize()));
    EXPECT_LT(objectsBefore_, CUnknown::ActiveObjects());
    sample.Reset();
    EXPECT_EQ(objectsBefore_, CUnknown::ActiveObjects());
}

// ---- alignment and prefix ----

struct LayoutCase {
    // The order of the braces in kLayouts: {16, 3, 100} is alignment 16, a prefix of 3 bytes and a
    // buffer of 100.
    long align, prefix, size;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << "align " << c.align << " prefix " << c.prefix << " size " << c.size;
}

class AllocatorLayout : public MemoryAllocator, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AllocatorLayout, EveryBufferIsAlignedWithItsPrefixBeforeIt)
{
    const LayoutCase c = GetParam();
    // Three buffers give the middle one a neighbour on both sides for the overlap check.
    const long count = 3;
    ALLOCATOR_PROPERTIES wanted = Props(count, c.size, c.align, c.prefix), granted = {};
    ASSERT_HR(S_OK, allocator_->SetProperties(&wanted, &granted));
    // The grant must match the request exactly, without rounding: a size of 17 with alignment 4
    // stays 17.
    EXPECT_EQ(count, granted.cBuffers);
    EXPECT_EQ(c.size, granted.cbBuffer);
    EXPECT_EQ(c.align, granted.cbAlign);
    EXPECT_EQ(c.prefix, granted.cbPrefix);
    ALLOCATOR_PROPERTIES read = {};
    ASSERT_HR(S_OK, allocator_->GetProperties(&read));
    // The structure is four longs with no padding between them, so comparing its bytes compares
    // its values.
    EXPECT_EQ(0, memcmp(&granted, &read, sizeof(read)));
    ASSERT_HR(S_OK, allocator_->Commit());

    // All samples are held at once. Were one returned inside the loop, the next GetBuffer might
    // hand out the same buffer and the overlap check would prove nothing.
    std::vector<ComRef<IMediaSample>> samples(count);
    std::vector<BYTE*> data(count);
    for (long i = 0; i < count; i++) {
        ASSERT_HR(S_OK, allocator_->GetBuffer(samples[i].Put(), nullptr, nullptr, 0));
        ASSERT_HR(S_OK, samples[i]->GetPointer(&data[i]));
        // The alignment is that of the data pointer and not of the prefix: for {16, 3, 100} the
        // data starts on a multiple of 16 and the prefix 3 bytes before it. A remainder is used,
        // not a bit mask, because 12 and 6 are not powers of two.
        EXPECT_EQ(0u, reinterpret_cast<UINT_PTR>(data[i]) % static_cast<UINT_PTR>(c.align)) << "buffer " << i;
        EXPECT_EQ(c.size, samples[i]->GetSize());
        // The prefix and the buffer are the caller's to write.
        memset(data[i] - c.prefix, 0x10 + static_cast<int>(i), static_cast<size_t>(c.prefix + c.size));
    }
    // A second pass, after all the writing: an overlap shows when a later fill has replaced part
    // of an earlier one. For {16, 3, 100} each buffer must still have 103 equal bytes, 0x10, 0x11
    // or 0x12 by its index.
    for (long i = 0; i < count; i++) {
        std::vector<BYTE> expected(static_cast<size_t>(c.prefix + c.size), static_cast<BYTE>(0x10 + i));
        EXPECT_EQ(0, memcmp(expected.data(), data[i] - c.prefix, expected.size())) << "buffer " << i << " overlaps";
    }
}

// Covers sizes that are no multiple of the alignment (17 with 4), alignments that are no power of
// two (12 and 6) and a prefix longer than its buffer (100 before 10).
const LayoutCase kLayouts[] = {
    {1, 0, 100}, {4, 0, 17}, {16, 3, 100}, {64, 8, 1000}, {4096, 100, 10}, {12, 5, 100}, {6, 0, 17},
};

INSTANTIATE_TEST_SUITE_P(Kit, AllocatorLayout, ::testing::ValuesIn(kLayouts));

// ---- sample properties ----

AM_SAMPLE2_PROPERTIES Read(IMediaSample* sample, DWORD size = sizeof(AM_SAMPLE2_PROPERTIES))
{
    // Zeroed first, so the fields beyond a shorter size stay 0, which the partial read further
    // down relies on. A pMediaType in the result is lent by the sample: callers must not free it
    // or use it after the sample's type changes.
    AM_SAMPLE2_PROPERTIES props = {};
    ComRef<IMediaSample2> two = ComRef<IMediaSample>::Share(sample).As<IMediaSample2>(IID_IMediaSample2);
    EXPECT_TRUE(two);
    if (two) {
        EXPECT_HR(S_OK, two->GetProperties(size, reinterpret_cast<BYTE*>(&props)));
    }
    return props;
}

TEST_F(MemoryAllocator, AFreshSampleHasNoTimesFlagsOrType)
{
    ComRef<IMediaSample> sample = OneSample(64);
    ASSERT_TRUE(sample);
    REFERENCE_TIME start = 0, stop = 0;
    EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    LONGLONG mediaStart = 0, mediaStop = 0;
    EXPECT_HR(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
    EXPECT_HR(S_FALSE, sample->IsSyncPoint());
    EXPECT_HR(S_FALSE, sample->IsPreroll());
    EXPECT_HR(S_FALSE, sample->IsDiscontinuity());
    // Starts as a value that is neither null nor a real type, so the null check below proves that
    // GetMediaType wrote to it even though it answers S_FALSE.
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_HR(S_FALSE, sample->GetMediaType(&type));
    EXPECT_EQ(nullptr, type);
    // One byte over the 64 of the buffer is refused; exactly 64 is the upper limit that passes.
    EXPECT_HR(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(65));
    EXPECT_HR(S_OK, sample->SetActualDataLength(64));
    EXPECT_EQ(64, sample->GetActualDataLength());
}

TEST_F(MemoryAllocator, PropertiesRoundTripThroughIMediaSample2)
{
    ComRef<IMediaSample> sample = OneSample(64);
    ASSERT_TRUE(sample);
    BYTE* data = nullptr;
    ASSERT_HR(S_OK, sample->GetPointer(&data));

    // Set through IMediaSample, read through IMediaSample2.
    REFERENCE_TIME start = 1000, stop = 2000;
    ASSERT_HR(S_OK, sample->SetTime(&start, &stop));
    ASSERT_HR(S_OK, sample->SetSyncPoint(TRUE));
    ASSERT_HR(S_OK, sample->SetDiscontinuity(TRUE));
    ASSERT_HR(S_OK, sample->SetActualDataLength(40));
    AM_SAMPLE2_PROPERTIES props = Read(sample.Get());
    // cbData reports how many bytes were filled, here the whole structure.
    EXPECT_EQ(sizeof(props), props.cbData);
    EXPECT_EQ(static_cast<DWORD>(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT |
                                 AM_SAMPLE_DATADISCONTINUITY),
              props.dwSampleFlags);
    EXPECT_EQ(1000, props.tStart);
    EXPECT_EQ(2000, props.tStop);
    EXPECT_EQ(40, props.lActual);
    EXPECT_EQ(data, props.pbBuffer);
    EXPECT_EQ(64, props.cbBuffer);
    EXPECT_EQ(static_cast<DWORD>(AM_STREAM_MEDIA), props.dwStreamId);
    EXPECT_EQ(nullptr, props.pMediaType);
    // A shorter read fills only what it asks for.
    AM_SAMPLE2_PROPERTIES part = Read(sample.Get(), offsetof(AM_SAMPLE2_PROPERTIES, tStart));
    EXPECT_EQ(offsetof(AM_SAMPLE2_PROPERTIES, tStart), part.cbData);
    EXPECT_EQ(40, part.lActual);
    // The sample's start is 1000, but a read that ends before tStart leaves the zero from Read().
    EXPECT_EQ(0, part.tStart);

    // Set through IMediaSample2, read through IMediaSample.
    ComRef<IMediaSample2> two = sample.As<IMediaSample2>(IID_IMediaSample2);
    ASSERT_TRUE(two);
    // The flags are replaced as a whole, not merged: the sync point set earlier disappears because
    // its bit is missing here. The buffer fields keep the values just read, so the call is
    // accepted.
    props.dwSampleFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_PREROLL;
    props.tStart = 5000;
    props.lActual = 10;
    props.dwTypeSpecificFlags = 7;
    ASSERT_HR(S_OK, two->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));
    // AM_SAMPLE_STOPVALID is not among the new flags, so the 2000 still in tStop is ignored and
    // the stop time comes back as start plus one, 5001.
    EXPECT_HR(VFW_S_NO_STOP_TIME, sample->GetTime(&start, &stop));
    EXPECT_EQ(5000, start);
    EXPECT_EQ(5001, stop);
    EXPECT_HR(S_OK, sample->IsPreroll());
    EXPECT_HR(S_FALSE, sample->IsSyncPoint());
    EXPECT_EQ(10, sample->GetActualDataLength());
    EXPECT_EQ(7u, Read(sample.Get()).dwTypeSpecificFlags);

    // A prefix of the structure changes only what it covers.
    AM_SAMPLE2_PROPERTIES head = {};
    // Covers cbData and the two flag fields, and stops before lActual.
    head.cbData = offsetof(AM_SAMPLE2_PROPERTIES, lActual);
    head.dwSampleFlags = AM_SAMPLE_SPLICEPOINT;
    ASSERT_HR(S_OK, two->SetProperties(head.cbData, reinterpret_cast<const BYTE*>(&head)));
    EXPECT_HR(S_OK, sample->IsSyncPoint());
    // tStart was not covered, yet the time is gone, because the new flags lack
    // AM_SAMPLE_TIMEVALID. The length, beyond the prefix, is still 10.
    EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
    EXPECT_EQ(10, sample->GetActualDataLength());

    // The buffer stays the allocator's.
    AM_SAMPLE2_PROPERTIES moved = Read(sample.Get());
    moved.pbBuffer = data + 1;
    EXPECT_HR(E_INVALIDARG, two->SetProperties(sizeof(moved), reinterpret_cast<const BYTE*>(&moved)));
    // Read anew before each attempt, so that one wrong field at a time is the cause of the
    // refusal: a shifted pointer, a size of 128 instead of 64, then a length of 65 in a buffer of
    // 64.
    moved = Read(sample.Get());
    moved.cbBuffer = 128;
    EXPECT_HR(E_INVALIDARG, two->SetProperties(sizeof(moved), reinterpret_cast<const BYTE*>(&moved)));
    moved = Read(sample.Get());
    moved.lActual = 65;
    EXPECT_HR(E_INVALIDARG, two->SetProperties(sizeof(moved), reinterpret_cast<const BYTE*>(&moved)));

    LONGLONG mediaStart = 3, mediaStop = 4;
    ASSERT_HR(S_OK, sample->SetMediaTime(&mediaStart, &mediaStop));
    // Cleared so that the 3 and 4 below must come from the sample.
    mediaStart = mediaStop = 0;
    EXPECT_HR(S_OK, sample->GetMediaTime(&mediaStart, &mediaStop));
    EXPECT_EQ(3, mediaStart);
    EXPECT_EQ(4, mediaStop);
    // Null pointers are the way to take the media time away again.
    ASSERT_HR(S_OK, sample->SetMediaTime(nullptr, nullptr));
    EXPECT_HR(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
}

// A buffer taken again starts fresh, whatever its last holder set.
TEST_F(MemoryAllocator, ASampleTakenAgainForgetsItsLastUse)
{
    // The allocator has this one buffer, so the GetBuffer after the reset can only hand out the
    // same one again.
    ComRef<IMediaSample> sample = OneSample(64);
    ASSERT_TRUE(sample);
    REFERENCE_TIME start = 1, stop = 2;
    LONGLONG mediaStart = 1, mediaStop = 2;
    CMediaType pcm = PcmType(44100, 2, 16);
    sample->SetTime(&start, &stop);
    sample->SetMediaTime(&mediaStart, &mediaStop);
    sample->SetPreroll(TRUE);
    sample->SetActualDataLength(3);
    sample->SetMediaType(&pcm);
    // Must come before the next GetBuffer, which would otherwise wait for the buffer this test
    // holds itself.
    sample.Reset();
    ASSERT_HR(S_OK, allocator_->GetBuffer(sample.Put(), nullptr, nullptr, 0));
    AM_SAMPLE2_PROPERTIES props = Read(sample.Get());
    EXPECT_EQ(0u, props.dwSampleFlags);
    // The length goes back to the full buffer size, not to 0 and not to the 3 its last holder set.
    EXPECT_EQ(64, props.lActual);
    EXPECT_EQ(nullptr, props.pMediaType);
    EXPECT_HR(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&mediaStart, &mediaStop));
}

// ---- media type ownership ----

TEST_F(MemoryAllocator, AnAttachedTypeIsTheSamplesOwnCopy)
{
    ComRef<IMediaSample> sample = OneSample();
    ASSERT_TRUE(sample);
    const CMediaType mono = PcmType(22050, 1, 16);
    CMediaType other = PcmType(48000, 2, 16);
    // Started after mono and other are built, so that whatever they hold stays out of a count that
    // must come to 0 while both still exist.
    TaskAllocatorSpy& spy = TaskAllocatorSpy::Instance();
    ASSERT_HR(S_OK, spy.Start());
    {
        // The caller's type is the caller's: changing or freeing it leaves the sample's alone.
        AM_MEDIA_TYPE* mine = CreateMediaType(&mono);
        ASSERT_TRUE(mine);
        ASSERT_HR(S_OK, sample->SetMediaType(mine));
        // Changes the caller's format block in place. Had the sample copied just the outer
        // structure and shared pbFormat, the comparison with mono below would see 8000 instead of
        // 22050.
        reinterpret_cast<WAVEFORMATEX*>(mine->pbFormat)->nSamplesPerSec = 8000;
        DeleteMediaType(mine);

        AM_MEDIA_TYPE* first = nullptr;
        AM_MEDIA_TYPE* second = nullptr;
        ASSERT_HR(S_OK, sample->GetMediaType(&first));
        ASSERT_HR(S_OK, sample->GetMediaType(&second));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second) << "each caller gets a copy of its own";
        // The format blocks must differ too, or the second DeleteMediaType would free the first
        // one's block again.
        EXPECT_NE(first->pbFormat, second->pbFormat);
        EXPECT_TRUE(CMediaType(*first) == mono);
        DeleteMediaType(first);
        DeleteMediaType(second);

        // IMediaSample2 lends the sample's own type, the same each time.
        AM_SAMPLE2_PROPERTIES props = Read(sample.Get());
        EXPECT_TRUE(props.dwSampleFlags & AM_SAMPLE_TYPECHANGED);
        ASSERT_TRUE(props.pMediaType);
        // Two reads giving the same pointer show that nothing was allocated for the caller, so
        // there is nothing to free, unlike with GetMediaType.
        EXPECT_EQ(props.pMediaType, Read(sample.Get()).pMediaType);
        EXPECT_TRUE(CMediaType(*props.pMediaType) == mono);

        // A type set through IMediaSample2 is copied as well.
        props.pMediaType = &other;
        ComRef<IMediaSample2> two = sample.As<IMediaSample2>(IID_IMediaSample2);
        ASSERT_HR(S_OK, two->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props)));
        AM_SAMPLE2_PROPERTIES after = Read(sample.Get());
        ASSERT_TRUE(after.pMediaType);
        // The sample must not keep the caller's pointer, since other belongs to this test.
        EXPECT_NE(static_cast<AM_MEDIA_TYPE*>(&other), after.pMediaType);
        EXPECT_TRUE(CMediaType(*after.pMediaType) == other);
        EXPECT_LT(0u, spy.Outstanding()) << "the sample's copy is in task memory";

        // Detached: no type, nothing left of it.
        ASSERT_HR(S_OK, sample->SetMediaType(nullptr));
        EXPECT_EQ(nullptr, Read(sample.Get()).pMediaType);
        EXPECT_EQ(0u, spy.Outstanding()) << spy.Describe();
        // A type still attached when the sample goes back goes with it.
        ASSERT_HR(S_OK, sample->SetMediaType(&other));
        // The allocator stays alive and committed, so the type has to be freed on the sample's
        // return and not with the allocator.
        sample.Reset();
    }
    EXPECT_EQ(0u, spy.Outstanding()) << spy.Describe();
    spy.Stop();
}

// ---- the switcher's output ----

HMODULE ModuleOfCode(void* object)
{
    // An object's first field is its table of methods, in the code of its module.
    void* methods = *static_cast<void**>(object);
    // Stays null when the lookup fails. Two failed lookups would compare equal, so the first test
    // below checks the switcher's module for null before comparing.
    HMODULE module = nullptr;
    // With the from-address flag the second argument is an address and not a name, hence the cast.
    // The other flag leaves the module's reference count alone, so no FreeLibrary is due.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(methods), &module);
    return module;
}

using SwitcherOutputAllocator = SwitcherTest;

// The output's buffers are the module's own, so that the copy of an
// accepted sample takes no trip through the platform's allocator.
TEST_F(SwitcherOutputAllocator, ThePeerIsGivenAnAllocatorOfTheModulesOwn)
{
    CaseWatchdog watch(CaseName(), kCaseDeadlineMs);
    TestSource* source = AddSource({PcmType(44100, 2, 16)});
    ASSERT_TRUE(source);
    ASSERT_HR(S_OK, AddSwitcherToGraph());
    ASSERT_HR(S_OK, ConnectToFreeInput(source, 0));
    TestSink* sink = AddSink();
    ASSERT_HR(S_OK, ConnectOutput(sink));
    ComRef<IMemAllocator> given;
    ASSERT_HR(S_OK, sink->Input()->GetAllocator(given.Put()));
    HMODULE module = ModuleOfCode(switcher_.Get());
    ASSERT_TRUE(module);
    EXPECT_EQ(module, ModuleOfCode(given.Get()));
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_HR(S_OK, given->GetProperties(&props));
    // Lower bounds rather than exact numbers: the test asks for usable buffers and leaves their
    // count and size to the switcher.
    EXPECT_LE(1, props.cBuffers);
    EXPECT_LE(1, props.cbBuffer);
}


// Puts the switcher between a source with three tracks and a sink that keeps the last sample it
// took. A test calls Build first, then pauses the graph and pushes samples through with SendNext.
// Since Build uses fatal checks, which leave just Build itself, callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
class SwitcherOutputToHoldingSink : public SwitcherTest {
protected:
    // Tracks of different buffer sizes: the last one's are the largest.
    void Build(bool onlyItsOwn, int tracksBeforeOutput)
    {
        // At two bytes a sample these tracks carry 44100, 176400 and 192000 bytes a second.
        source_ = TestSource::Create({PcmType(22050, 1, 16), PcmType(44100, 2, 16), PcmType(48000, 2, 16)},
                                     InsistsOnItsAllocators());
        ASSERT_TRUE(source_);
        ASSERT_HR(S_OK, AddFilter(source_.Get(), L"Own allocators"));
        // A renderer-like sink that keeps the last sample it took until told
        // to let go, and that may refuse every allocator but the one it offers.
        TestSinkOptions holding;
        holding.holdsLastSample = true;
        holding.takesOnlyItsOwnAllocator = onlyItsOwn;
        sink_ = TestSink::Create(holding);
        ASSERT_TRUE(sink_);
        ASSERT_HR(S_OK, AddFilter(sink_.Get(), L"Holding sink"));
        ASSERT_HR(S_OK, AddSwitcherToGraph());
        // Connects the first tracks before the output exists. A count below three leaves a track
        // over, which a test can connect once the output has settled on its buffers.
        for (int i = 0; i < tracksBeforeOutput; i++)
            ASSERT_HR(S_OK, ConnectToFreeInput(source_->PinRef(i).Get())) << "track " << i;
        ComRef<IPin> in = ComRef<IPin>::Share(sink_->Input());
        // ConnectDirect puts no other filter in between, so the allocator is settled between the
        // switcher and this sink.
        ASSERT_HR(S_OK, Graph().Builder()->ConnectDirect(Output().Get(), in.Get(), nullptr));
    }

    ComRef<IMemAllocator> SinkAllocator()
    {
        ComRef<IMemAllocator> allocator;
        EXPECT_HR(S_OK, sink_->Input()->GetAllocator(allocator.Put()));
        return allocator;
    }

    void TearDown() override
    {
        // Empty when Build stopped early. The held sample goes back first, then this fixture's
        // references, and the base class takes its part down last.
        if (sink_)
            sink_->Input()->LetGo();
        source_.Reset();
        sink_.Reset();
        SwitcherTest::TearDown();
    }

    ComRef<TestSource> source_;
    ComRef<TestSink> sink_;
};

// A peer that takes only its own allocator gets it, and samples still pass.
TEST_F(SwitcherOutputToHoldingSink, APeerThatRefusesOursKeepsItsOwn)
{
    CaseWatchdog watch(CaseName(), kCaseDeadlineMs);
    ASSERT_NO_FATAL_FAILURE(Build(true, 1));
    ComRef<IMemAllocator> given = SinkAllocator();
    ASSERT_TRUE(given);
    // The sink's allocator comes from code outside the switcher's module, so the two modules must
    // differ.
    EXPECT_NE(ModuleOfCode(switcher_.Get()), ModuleOfCode(given.Get()));
    watch.Step("pause");
    ASSERT_HR(S_OK, Graph().Pause());
    EXPECT_HR(S_OK, source_->Pin(0)->SendNext());
    EXPECT_EQ(1, sink_->Input()->Received());
    sink_->Input()->LetGo();
    watch.Step("stop");
    EXPECT_HR(S_OK, Graph().Stop());
}

// Buffers held by the peer across a stop, and an input with larger buffers
// connected meanwhile: the next start gives the peer a new allocator of ours
// of the larger size, and the held buffer stays valid until it goes back.
TEST_F(SwitcherOutputToHoldingSink, ALargerInputWhileThePeerHoldsABufferGetsANewAllocatorOfOurs)
{
    CaseWatchdog watch(CaseName(), kCaseDeadlineMs);
    ASSERT_NO_FATAL_FAILURE(Build(false, 2));
    ComRef<IMemAllocator> first = SinkAllocator();
    ASSERT_TRUE(first);
    EXPECT_EQ(ModuleOfCode(switcher_.Get()), ModuleOfCode(first.Get()));
    watch.Step("first pause");
    ASSERT_HR(S_OK, Graph().Pause());
    ASSERT_HR(S_OK, source_->Pin(0)->SendNext());
    // The buffer must really be out across the stop. As the state cases show, an allocator with a
    // buffer out refuses new properties, so the old one cannot just be enlarged.
    ASSERT_TRUE(sink_->Input()->Holds());
    watch.Step("first stop");
    ASSERT_HR(S_OK, Graph().Stop());

    // Connected while the graph is stopped and after the output chose its allocator, so the larger
    // size comes into play at the second pause.
    ASSERT_HR(S_OK, ConnectToFreeInput(source_->PinRef(2).Get()));
    watch.Step("second pause");
    ASSERT_HR(S_OK, Graph().Pause());
    ComRef<IMemAllocator> second = SinkAllocator();
    ASSERT_TRUE(second);
    // first is still referenced here, so its address cannot have been reused and different
    // pointers mean different allocators.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(ModuleOfCode(switcher_.Get()), ModuleOfCode(second.Get()));
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_HR(S_OK, second->GetProperties(&props));
    EXPECT_LE(source_->Pin(2)->SampleBytes(), props.cbBuffer);
    // Dropped while the sink still holds a sample from it: that sample keeps the old allocator and
    // its memory alive.
    first.Reset();
    // The largest track passes whole into the new buffers.
    ComRef<IAMStreamSelect> select = switcher_.As<IAMStreamSelect>(IID_IAMStreamSelect);
    ASSERT_TRUE(select);
    // A player counts the entries before it enables one.
    DWORD count = 0;
    ASSERT_HR(S_OK, select->Count(&count));
    ASSERT_EQ(3u, count);
    // The index counts from 0, so 2 is the track connected last, the one with the largest buffers.
    ASSERT_HR(S_OK, select->Enable(2, AMSTREAMSELECTENABLE_ENABLE));
    // The sink has already received a sample from the first run, so the check is on the increase.
    long before = sink_->Input()->Received();
    EXPECT_HR(S_OK, source_->Pin(2)->SendNext());
    EXPECT_EQ(before + 1, sink_->Input()->Received());
    sink_->Input()->LetGo();
    watch.Step("second stop");
    EXPECT_HR(S_OK, Graph().Stop());
}

}  // namespace
}  // namespace qxtest
