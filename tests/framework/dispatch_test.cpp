// Selector dispatch, the host's memory suites and descriptors, through the framework's seams.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "framework/host/descriptors.h"
#include "framework/host/host_memory.h"
#include "framework/host/plugin_app.h"
#include "tests/framework/fake_host.h"

namespace {

class ThrowingApp : public CPluginApp {
public:
    int kind = 0;
    int16_t Prepare(void*, intptr_t*) override {
        if (kind == 1) throw std::bad_alloc();
        if (kind == 2) throw CJException(keErrOutOfMemory);
        if (kind == 3) throw std::runtime_error("anything");
        return 7;
    }
};

TEST(Dispatch, OtherSelectorsLeaveTheResultAndExceptionsNeverLeave) {
    ThrowingApp app;
    test::FakeHost host(2, 2, keModeGrey, 1);
    int16_t result = 55;
    app.Dispatch(6, host.record.data(), nullptr, &result);
    app.Dispatch(-1, host.record.data(), nullptr, &result);
    EXPECT_EQ(result, 55);
    EXPECT_FALSE(app.Initialised());  // nothing starts for a selector it does not know
    const int16_t expected[] = {7, keHostOutOfMemory, keHostOutOfMemory, keHostCancelled};
    for (int kind = 0; kind < 4; ++kind) {
        app.kind = kind;
        app.Dispatch(keSelectorPrepare, host.record.data(), nullptr, &result);
        EXPECT_EQ(result, expected[kind]) << kind;
    }
    app.Dispatch(keSelectorContinue, nullptr, nullptr, &result);
    EXPECT_EQ(result, keHostCancelled);
}

TEST(Dispatch, StartAsksForTheWholeImageAndContinueEmptiesTheRectangles) {
    CPluginApp app;
    test::FakeHost host(3, 2, keModeRGB, 3);
    CFilterRecord record = host.Record();
    record.SetInRect({}), record.SetOutRect({});
    int16_t result = 1;
    app.Dispatch(keSelectorStart, host.record.data(), nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record.InRect(), (HostRect{0, 0, 2, 3}));
    EXPECT_EQ(record.MaskRect(), (HostRect{0, 0, 2, 3}));
    EXPECT_EQ(record.InHiPlane(), 2);
    EXPECT_EQ(record.OutHiPlane(), 2);
    EXPECT_EQ(record.AutoMask(), 0);
    host.Point();
    app.Dispatch(keSelectorContinue, host.record.data(), nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record.InRect(), HostRect{});
    EXPECT_EQ(record.OutRect(), HostRect{});
    EXPECT_EQ(record.MaskRect(), HostRect{});
    // Nothing selected: -128, and the rectangles stay as Start set them.
    app.Dispatch(keSelectorStart, host.record.data(), nullptr, &result);
    host.SetMask(0);
    app.Dispatch(keSelectorContinue, host.record.data(), nullptr, &result);
    EXPECT_EQ(result, keHostCancelled);
    EXPECT_EQ(record.InRect(), (HostRect{0, 0, 2, 3}));
}

void* NoLock(HostHandle, uint8_t) { return nullptr; }
HostHandle NewNothing(int32_t) { return nullptr; }
void DisposeNothing(HostHandle) {}
int32_t SizeNothing(HostHandle) { return 0; }
int16_t SetSizeNothing(HostHandle, int32_t) { return 0; }

TEST(HostMemory, SuiteWithoutLockIsNotUsedAndFallbackHandlesWork) {
    HandleProcs procs{1, 8, NewNothing, DisposeNothing, SizeNothing, SetSizeNothing, nullptr, nullptr, nullptr, nullptr};
    EXPECT_FALSE(HostHandleProcsUsable(&procs));
    procs.lockProc = NoLock;
    EXPECT_TRUE(HostHandleProcsUsable(&procs));
    procs.version = 2;
    EXPECT_FALSE(HostHandleProcsUsable(&procs));
    EXPECT_FALSE(HostHandleProcsUsable(nullptr));

    HostHandle handle = HostNewHandle(nullptr, 24);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(HostMemoryError(), 0);
    auto* bytes = static_cast<unsigned char*>(HostLockHandle(nullptr, handle, true));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0);
    HostDisposeHandle(nullptr, handle);
    FallbackDisposeHandle(nullptr);
    EXPECT_EQ(HostMemoryError(), keHostNilHandle);

    // The parameter block lives in the data slot from the first lock on.
    intptr_t slot = 0;
    int16_t word = 9;
    int record = 0;
    ParameterBlock* block = LockParameterBlock(&word, &record, nullptr, &slot, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(slot, 0);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(block->record, &record);
    EXPECT_EQ(LockParameterBlock(&word, &record, nullptr, &slot, nullptr), block);
    HostDisposeHandle(nullptr, reinterpret_cast<HostHandle>(slot));
}

// A host that, as editors do, marks the keys it delivered in the caller's list.
struct MarkingHost {
    static inline std::vector<DescriptorKey> seen;
    static inline int opens = 0;
    static DescriptorToken Open(HostHandle, DescriptorKey* keys) {
        ++opens;
        seen.clear();
        for (DescriptorKey* k = keys; *k; ++k) seen.push_back(*k);
        static DescriptorKey* list;
        list = keys;
        return &list;
    }
    static uint8_t GetKey(DescriptorToken token, DescriptorKey* key, DescriptorType*, int32_t*) {
        DescriptorKey* keys = *static_cast<DescriptorKey**>(token);
        for (; *keys; ++keys)
            if (*keys != 1) {
                *key = *keys;
                *keys = 1;  // written into the list
                return 1;
            }
        return 0;
    }
    static int16_t GetInteger(DescriptorToken, int32_t* value) { return *value = 5, 0; }
    static int16_t GetBoolean(DescriptorToken, uint8_t* value) { return *value = 1, 0; }
    static int16_t Close(DescriptorToken) { return keHostMissingParameter; }
};

TEST(Descriptors, EveryReadGetsAFreshKeyList) {
    ReadDescriptorProcs read{0, 18, MarkingHost::Open, MarkingHost::Close, MarkingHost::GetKey,
                             MarkingHost::GetInteger, nullptr, nullptr, MarkingHost::GetBoolean, {}};
    WriteDescriptorProcs write{};
    PIDescriptorParameters parameters{0, 0, 0, nullptr, &write, &read};
    EXPECT_FALSE(HostDescriptorSuitesAvailable(&parameters));  // no write routines
    write = {0, 16, [] { return DescriptorToken(nullptr); }, [](DescriptorToken, HostHandle*) { return int16_t(0); },
             [](DescriptorToken, DescriptorKey, int32_t) { return int16_t(0); }, nullptr, nullptr,
             [](DescriptorToken, DescriptorKey, uint8_t) { return int16_t(0); }, {}};
    EXPECT_TRUE(HostDescriptorSuitesAvailable(&parameters));
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<DescriptorKey> delivered;
        const int16_t error = ReadDescriptor(&parameters, nullptr, {FourCharCode("keyS"), FourCharCode("keyB")},
                                             [&](DescriptorKey key, ReadDescriptorProcs&, DescriptorToken) {
                                                 delivered.push_back(key);
                                             });
        EXPECT_EQ(error, 0);  // missing keys are not an error
        EXPECT_EQ(MarkingHost::seen, (std::vector<DescriptorKey>{0x6B657953, 0x6B657942})) << pass;
        EXPECT_EQ(delivered.size(), 2u) << pass;
    }
    EXPECT_FALSE(WriteDescriptor(&parameters, nullptr, [](WriteDescriptorProcs&, DescriptorToken) {}));
}

// Descriptors are the host's handles: a read or a write gives the old one back through the host's
// dispose routine even when its suite is otherwise unusable (no getSize here), and leaves it to the
// host when there is no dispose routine, never freeing it as global memory of the module's own.
struct CountingHandles {
    static inline std::vector<HostHandle> disposed;
    static void Dispose(HostHandle handle) { disposed.push_back(handle); }
};

TEST(Descriptors, OldDescriptorGoesBackToTheHostOnly) {
    ReadDescriptorProcs read{0, 18, MarkingHost::Open, MarkingHost::Close, MarkingHost::GetKey,
                             MarkingHost::GetInteger, nullptr, nullptr, MarkingHost::GetBoolean, {}};
    static int writeToken = 0;
    WriteDescriptorProcs write{0, 16, [] { return DescriptorToken(&writeToken); },
                               [](DescriptorToken, HostHandle* handle) { return *handle = nullptr, int16_t(0); },
                               [](DescriptorToken, DescriptorKey, int32_t) { return int16_t(0); }, nullptr, nullptr,
                               [](DescriptorToken, DescriptorKey, uint8_t) { return int16_t(0); }, {}};
    int hostDescriptor = 0;  // not global memory: a handle of the host's own kind
    struct Case {
        const char* what;
        HandleProcs procs;
        bool hasSuite;
        bool disposedByHost;
    };
    const Case cases[] = {
        {"whole suite", {1, 8, NewNothing, CountingHandles::Dispose, SizeNothing, SetSizeNothing, NoLock, nullptr, nullptr, nullptr}, true, true},
        {"suite without getSize", {1, 8, NewNothing, CountingHandles::Dispose, nullptr, SetSizeNothing, NoLock, nullptr, nullptr, nullptr}, true,
         true},
        {"suite without dispose", {1, 8, NewNothing, nullptr, SizeNothing, SetSizeNothing, NoLock, nullptr, nullptr, nullptr}, true, false},
        {"suite of another version", {2, 8, NewNothing, CountingHandles::Dispose, SizeNothing, SetSizeNothing, NoLock, nullptr, nullptr, nullptr},
         true, false},
        {"no suite", {}, false, false},
    };
    for (const Case& c : cases) {
        for (const bool reading : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (reading ? ", read" : ", write"));
            CountingHandles::disposed.clear();
            PIDescriptorParameters parameters{0, 0, 1, &hostDescriptor, &write, &read};
            const HandleProcs* procs = c.hasSuite ? &c.procs : nullptr;
            if (reading)
                ReadDescriptor(&parameters, procs, {FourCharCode("keyS")}, [](DescriptorKey, ReadDescriptorProcs&,
                                                                               DescriptorToken) {});
            else
                EXPECT_TRUE(WriteDescriptor(&parameters, procs, [](WriteDescriptorProcs&, DescriptorToken) {}));
            EXPECT_EQ(CountingHandles::disposed,
                      c.disposedByHost ? std::vector<HostHandle>{&hostDescriptor} : std::vector<HostHandle>{});
            EXPECT_EQ(parameters.descriptor, nullptr);
            EXPECT_EQ(hostDescriptor, 0);  // nothing wrote through it
        }
    }
}

}  // namespace
