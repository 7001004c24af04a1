// libFuzzer target: the host's filter record, as a hostile or careless host fills it, through the
// filter application's selector dispatch (what ENTRYPOINT hands every call to) with the run
// without the dialog and the host image exchange behind it. One input is one load of the module:
// a series of calls, each after changes to the record: modes, planes, sizes, rectangles, strides
// (short, negative, huge), null and shared buffers, masks, handle and descriptor suites with
// replayed values, and selectors out of turn. Every buffer is exactly as large as its rectangle
// and stride make it, and the record exactly as large as the fields the filter may use, so the
// sanitizers see any byte read or written outside. The only answers are 0, -128, -108 and the
// host's own error codes; the input and the mask are never written; a selector outside 0..5
// leaves the result word as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "framework/host/host_memory.h"
#include "framework/parameters/registry.h"
#include "plugin/noise_filter_app.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint32_t Take(uint32_t range) {
        if (size == 0 || range <= 1) return 0;
        uint32_t v = data[0];
        if (range > 256 && size > 1) v = v << 8 | data[1], ++data, --size;
        ++data, --size;
        return v % range;
    }
    int16_t Int16() { return int16_t(Take(65536)); }
    bool More() const { return size > 0; }
};

// A buffer of exactly the bytes a host's rows span, and the address of its first row.
struct HostBuffer {
    std::unique_ptr<uint8_t[]> block;
    size_t bytes = 0;
    uint8_t* first = nullptr;
    std::vector<uint8_t> copy;  // what the block held after it was filled
    std::vector<bool> inRow;    // the byte is a sample of one of the rows

    void Make(int32_t width, int32_t height, int32_t sampleBytes, std::ptrdiff_t rowBytes, Reader& in) {
        constexpr std::ptrdiff_t kMostBytes = std::ptrdiff_t(1) << 23;
        const std::ptrdiff_t rowSamples = std::ptrdiff_t(std::max(width, 0)) * sampleBytes;
        std::ptrdiff_t low = 0, high = 0;
        if (width > 0 && height > 0 && rowSamples <= kMostBytes) {
            const std::ptrdiff_t last = std::ptrdiff_t(height - 1) * rowBytes;
            low = std::min<std::ptrdiff_t>(0, last);
            high = std::max<std::ptrdiff_t>(rowSamples, last + rowSamples);
            if (high - low > kMostBytes) low = 0, high = rowSamples;  // Stride gives such strides one row only
        }
        bytes = size_t(high - low);
        block = std::make_unique<uint8_t[]>(bytes);
        for (size_t i = 0; i < bytes; ++i) block[i] = uint8_t(in.More() ? in.Take(256) : i * 37);
        first = block.get() - low;
        copy.assign(block.get(), block.get() + bytes);
        inRow.assign(bytes, false);
        for (int32_t y = 0; bytes && y < height; ++y) {
            const std::ptrdiff_t start = std::ptrdiff_t(y) * rowBytes - low;
            if (start < 0 || start + rowSamples > std::ptrdiff_t(bytes)) break;  // one row lent only
            std::fill_n(inRow.begin() + start, rowSamples, true);
        }
    }
    bool Unchanged() const { return bytes == 0 || std::memcmp(block.get(), copy.data(), bytes) == 0; }
    // Bytes between the rows (a stride's padding) are not the filter's to write.
    bool OnlyRowsChanged() const {
        for (size_t i = 0; i < bytes; ++i)
            if (!inRow[i] && block[i] != copy[i]) return false;
        return true;
    }
};

// Handles of a suite that hosts lend: emulated ones, so that every handle the filter may get from
// the suite or from its own fallback can be freed at the end of the input.
std::set<HostHandle> g_handles;
HostHandle NewHandle(int32_t size) {
    HostHandle handle = FallbackNewHandle(std::min(size, int32_t(1 << 16)));
    if (handle) g_handles.insert(handle);
    return handle;
}
void DisposeHandle(HostHandle handle) {
    if (g_handles.erase(handle)) FallbackDisposeHandle(handle);
}
int32_t GetSize(HostHandle) { return 0; }
int16_t SetSize(HostHandle, int32_t) { return 0; }
void* LockHandle(HostHandle handle, uint8_t) { return g_handles.count(handle) ? FallbackLockHandle(handle) : nullptr; }

// Descriptor suites replaying what the input says: keys (known, unknown, repeated), values the
// host may or may not deliver, and the close routine's error.
struct Script {
    static inline Reader* in = nullptr;
    static inline DescriptorKey* keys = nullptr;
    static inline int16_t closeError = 0;
    static inline int getKeys = 0;
    static DescriptorToken Open(HostHandle, DescriptorKey* list) {
        keys = list;
        getKeys = 0;
        return in->Take(8) == 0 ? nullptr : &keys;
    }
    static uint8_t GetKey(DescriptorToken, DescriptorKey* key, DescriptorType*, int32_t*) {
        if (++getKeys > 12 || in->Take(5) == 0) return 0;
        size_t count = 0;
        while (keys[count]) ++count;
        if (count == 0 || in->Take(6) == 0) {
            *key = in->Take(65536) << 16 | in->Take(65536);
        } else {
            DescriptorKey& taken = keys[in->Take(uint32_t(count))];
            *key = taken;
            if (in->Take(2)) taken = FourCharCode("null");  // as hosts mark what they delivered
        }
        return 1;
    }
    static int16_t GetInteger(DescriptorToken, int32_t* value) {
        if (in->Take(6) == 0) return -1716;
        const int32_t choices[] = {0, 1, 3, 21, 50, 100, 101, -1, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()};
        *value = in->Take(2) ? choices[in->Take(10)] : int32_t(in->Take(65536) << 16 | in->Take(65536));
        return 0;
    }
    static int16_t GetBoolean(DescriptorToken, uint8_t* value) {
        if (in->Take(6) == 0) return -1716;
        *value = uint8_t(in->Take(256));
        return 0;
    }
    static int16_t Close(DescriptorToken) { return closeError; }
    static DescriptorToken OpenWrite() { return in->Take(6) == 0 ? nullptr : &keys; }
    static int16_t Put(DescriptorToken, DescriptorKey, int32_t) { return 0; }
    static int16_t PutBool(DescriptorToken, DescriptorKey, uint8_t) { return 0; }
    static int16_t CloseWrite(DescriptorToken, HostHandle* handle) {
        *handle = in->Take(3) ? NewHandle(16) : nullptr;
        return 0;
    }
};

// Where no window can be made the about box shows nothing; in the Windows build it would wait for
// a click, so the fuzzed module answers About as the base does without it.
class FuzzedApp : public CNoiseFilterApp {
public:
    using CNoiseFilterApp::CNoiseFilterApp;
#if defined(_WIN32)
    int16_t About(void*, intptr_t*) override { return keHostNoError; }
#endif
};

struct Host {
    explicit Host(Reader& reader) : in(reader) {}
    Reader& in;
    std::unique_ptr<uint8_t[]> record = std::make_unique<uint8_t[]>(kFilterRecordUsedBytes);
    HostBuffer input, output, mask;
    bool outputIsInput = false;
    HandleProcs usable{kHandleProcsVersion, kHandleProcsCount, NewHandle, DisposeHandle, GetSize, SetSize,
                       LockHandle, nullptr, nullptr, nullptr};
    HandleProcs broken{kHandleProcsVersion, kHandleProcsCount, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr};
    ReadDescriptorProcs read{0, kReadDescriptorProcsCount, Script::Open, Script::Close, Script::GetKey,
                             Script::GetInteger, nullptr, nullptr, Script::GetBoolean, {}};
    WriteDescriptorProcs write{0, kWriteDescriptorProcsCount, Script::OpenWrite, Script::CloseWrite, Script::Put,
                               nullptr, nullptr, Script::PutBool, {}};
    PIDescriptorParameters descriptors{0, 0, 0, nullptr, &write, &read};
    struct {
        void* window = nullptr;
    } platform;

    CFilterRecord Record() { return CFilterRecord(record.get()); }

    int32_t SampleBytes() {
        const int16_t mode = Record().ImageMode();
        return mode == keModeGrey16 || mode == keModeRGB48 ? 2 : 1;
    }
    int16_t Rect16() {
        const int16_t extremes[] = {0, 1, -1, 32767, -32768, 48, 49};
        return in.Take(6) == 0 ? extremes[in.Take(7)] : int16_t(int(in.Take(52)) - 2);
    }
    HostRect RandomRect() { return HostRect{Rect16(), Rect16(), Rect16(), Rect16()}; }
    // A stride for rows of that many bytes. A huge one only for a single row: a host that claims
    // more rows that far apart has the memory behind them, which no test can give.
    std::ptrdiff_t Stride(int32_t rowSamples, int32_t height) {
        switch (in.Take(8)) {
        case 0: return rowSamples - 1 - in.Take(4);  // short
        case 1: return -rowSamples - in.Take(8);     // negative
        case 2: return height == 1 ? std::numeric_limits<int32_t>::max() - in.Take(4) : rowSamples;
        case 3: return height == 1 ? std::numeric_limits<int32_t>::min() : -rowSamples;
        case 4: return rowSamples + in.Take(64);     // padded
        default: return rowSamples;
        }
    }
    // Buffers for the rectangles, planes and mode the record holds now, at the addresses and
    // strides (some of them wrong) that this call's host gives.
    void LendBuffers() {
        CFilterRecord r = Record();
        const int32_t planes = std::clamp<int32_t>(r.Planes(), 0, 64);
        const int32_t pixelBytes = planes * SampleBytes();
        // A rectangle too large to lend rows for shrinks to a row of at most 1024 pixels: a host
        // that claims more has the memory behind it.
        const auto lendable = [&](HostRect rect, int32_t bytesPerPixel) {
            constexpr int64_t kMostRectBytes = 1 << 22;
            if (int64_t(std::max(rect.Width(), 0)) * std::max(rect.Height(), 0) * bytesPerPixel <= kMostRectBytes)
                return rect;
            return HostRect{rect.top, rect.left, int16_t(rect.top + 1), int16_t(rect.left + std::min(rect.Width(), 1024))};
        };
        r.SetInRect(lendable(r.InRect(), pixelBytes));
        r.SetOutRect(lendable(r.OutRect(), pixelBytes));
        r.SetMaskRect(lendable(r.MaskRect(), 1));
        const HostRect inRect = r.InRect(), outRect = r.OutRect();
        const std::ptrdiff_t inStride = Stride(inRect.Width() * pixelBytes, inRect.Height());
        input.Make(inRect.Width(), inRect.Height(), pixelBytes, inStride, in);
        r.Set(kFilterRecordLayout.inData, in.Take(16) == 0 ? static_cast<const uint8_t*>(nullptr) : input.first);
        r.Set(kFilterRecordLayout.inRowBytes, int32_t(inStride));
        outputIsInput = in.Take(6) == 0;
        if (outputIsInput) {
            r.Set(kFilterRecordLayout.outData, input.first);
            r.Set(kFilterRecordLayout.outRowBytes, int32_t(inStride));
        } else {
            const std::ptrdiff_t outStride = Stride(outRect.Width() * pixelBytes, outRect.Height());
            output.Make(outRect.Width(), outRect.Height(), pixelBytes, outStride, in);
            r.Set(kFilterRecordLayout.outData, in.Take(16) == 0 ? static_cast<uint8_t*>(nullptr) : output.first);
            r.Set(kFilterRecordLayout.outRowBytes, int32_t(outStride));
        }
        const bool haveMask = in.Take(3) == 0;
        r.Set(kFilterRecordLayout.haveMask, uint8_t(haveMask ? 1 : in.Take(2) * in.Take(256)));
        if (haveMask || in.Take(4) == 0) {
            if (in.Take(3)) r.SetMaskRect(inRect);
            const HostRect maskRect = r.MaskRect();
            const std::ptrdiff_t maskStride = Stride(maskRect.Width(), maskRect.Height());
            mask.Make(maskRect.Width(), maskRect.Height(), 1, maskStride, in);
            // A mask the run sees: all, nothing, or part of the input selected.
            if (mask.bytes && in.Take(3) == 0) {
                std::memset(mask.block.get(), in.Take(2) ? 255 : 0, mask.bytes / (1 + in.Take(3)));
                mask.copy.assign(mask.block.get(), mask.block.get() + mask.bytes);
            }
            r.Set(kFilterRecordLayout.maskData, in.Take(10) == 0 ? static_cast<const uint8_t*>(nullptr) : mask.first);
            r.Set(kFilterRecordLayout.maskRowBytes, int32_t(maskStride));
        } else {
            mask = HostBuffer{};
            r.Set(kFilterRecordLayout.maskData, static_cast<const uint8_t*>(nullptr));
        }
    }
    // One change of the record between two calls.
    void Change() {
        CFilterRecord r = Record();
        switch (in.Take(11)) {
        case 0: {
            const int16_t modes[] = {keModeGrey, keModeRGB, keModeGrey16, keModeRGB48, 0, 2, 4, 7, 9, -1};
            r.Set(kFilterRecordLayout.imageMode, in.Take(8) ? modes[in.Take(10)] : in.Int16());
            break;
        }
        case 1: r.Set(kFilterRecordLayout.planes, int16_t(in.Take(10) ? int(in.Take(7)) - 1 : in.Int16())); break;
        case 2: r.Set(kFilterRecordLayout.imageSize, HostPoint{Rect16(), Rect16()}); break;
        case 3: {
            const HostPoint size = r.ImageSize();
            const HostRect whole{0, 0, size.v, size.h};
            r.SetInRect(in.Take(2) ? whole : RandomRect());
            r.SetOutRect(in.Take(3) ? r.InRect() : RandomRect());
            break;
        }
        case 4: r.SetMaskRect(RandomRect()); break;
        case 5:
            r.Set(kFilterRecordLayout.inLayerPlanes, int16_t(in.Take(5)));
            r.Set(kFilterRecordLayout.inTransparencyMask, int16_t(in.Take(3)));
            r.Set(kFilterRecordLayout.inLayerMasks, int16_t(int(in.Take(4)) - 1));
            break;
        case 6:
            r.Set(kFilterRecordLayout.isFloating, uint8_t(in.Take(2)));
            r.Set(kFilterRecordLayout.autoMask, uint8_t(in.Take(2)));
            break;
        case 7: {
            HandleProcs* suites[] = {nullptr, &usable, &broken};
            r.Set(kFilterRecordLayout.handleProcs, suites[in.Take(3)]);
            break;
        }
        case 8: {
            descriptors.playInfo = int16_t(in.Take(4));
            descriptors.readDescriptorProcs = in.Take(8) ? &read : nullptr;
            descriptors.writeDescriptorProcs = in.Take(8) ? &write : nullptr;
            const int16_t errors[] = {0, keHostMissingParameter, -1716, 1, -30000};
            Script::closeError = errors[in.Take(5)];
            r.Set(kFilterRecordLayout.descriptorParameters,
                  in.Take(6) ? &descriptors : static_cast<PIDescriptorParameters*>(nullptr));
            break;
        }
        case 9: r.Set(kFilterRecordLayout.platformData, in.Take(2) ? static_cast<void*>(&platform) : nullptr); break;
        default: break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    Script::in = &in;
    CMemoryRegistry registry;
    int messages = 0;
    {
        FuzzedApp app(registry, [&](std::string_view, std::string_view) { ++messages; });
        Host host(in);
        // A record as a well-behaved host starts it: a small RGB or grey image, whole rectangles.
        CFilterRecord r = host.Record();
        const int16_t width = int16_t(1 + in.Take(40)), height = int16_t(1 + in.Take(40));
        const bool grey = in.Take(2);
        const bool sixteen = in.Take(3) == 0;
        const int16_t mode = grey ? (sixteen ? keModeGrey16 : keModeGrey) : (sixteen ? keModeRGB48 : keModeRGB);
        const int16_t colour = grey ? 1 : 3;
        const int16_t planes = int16_t(colour + in.Take(3));
        r.Set(kFilterRecordLayout.imageMode, mode);
        r.Set(kFilterRecordLayout.planes, planes);
        r.Set(kFilterRecordLayout.imageSize, HostPoint{height, width});
        if (planes > colour) {
            r.Set(kFilterRecordLayout.inLayerPlanes, colour);
            r.Set(kFilterRecordLayout.inTransparencyMask, int16_t(1));
        }
        r.SetInRect({0, 0, height, width});
        r.SetOutRect({0, 0, height, width});
        r.Set(kFilterRecordLayout.descriptorParameters, &host.descriptors);
        r.Set(kFilterRecordLayout.platformData, static_cast<void*>(&host.platform));

        intptr_t dataSlot = 0;
        for (int call = 0; call < 24 && in.More(); ++call) {
            // The host's buffers always match what its record says of them.
            for (uint32_t changes = in.Take(4); changes > 0; --changes) host.Change();
            host.LendBuffers();
            // Mostly the host's order, sometimes any selector at all.
            const int16_t order[] = {keSelectorParameters, keSelectorPrepare, keSelectorStart, keSelectorContinue,
                                     keSelectorFinish};
            int16_t selector = order[call % 5];
            if (in.Take(4) == 0) selector = int16_t(int(in.Take(9)) - 1);
            if (in.Take(32) == 0) selector = in.Int16();
            constexpr int16_t kUntouched = 0x5A5A;
            int16_t result = kUntouched;
            const bool shortRecord = selector == keSelectorAbout && in.Take(2);
            // About gets a record that holds its platform data alone.
            void* aboutRecord[1] = {&host.platform};
            void* record = shortRecord ? static_cast<void*>(aboutRecord) : in.Take(20) == 0 ? nullptr : host.record.get();
            intptr_t* slot = in.Take(20) == 0 ? nullptr : &dataSlot;
            const bool resultWord = in.Take(40) != 0;
            app.Dispatch(selector, record, slot, resultWord ? &result : nullptr);
            if (selector < keSelectorAbout || selector > keSelectorFinish || !resultWord) {
                if (result != kUntouched) __builtin_trap();
            } else if (result != keHostNoError && result != keHostCancelled &&
                       result != keHostOutOfMemory && result != Script::closeError) {
                __builtin_trap();
            }
            if (!host.outputIsInput && !host.input.Unchanged()) __builtin_trap();
            if (!(host.outputIsInput ? host.input : host.output).OnlyRowsChanged()) __builtin_trap();
            if (!host.mask.Unchanged()) __builtin_trap();
        }
        // The host's own handles: the data slot's, and whatever descriptors are left.
        if (dataSlot && !g_handles.count(reinterpret_cast<HostHandle>(dataSlot)))
            FallbackDisposeHandle(reinterpret_cast<HostHandle>(dataSlot));
        if (host.descriptors.descriptor && !g_handles.count(host.descriptors.descriptor))
            FallbackDisposeHandle(host.descriptors.descriptor);
        for (HostHandle handle : g_handles) FallbackDisposeHandle(handle);
        g_handles.clear();
    }
    (void)messages;
    return 0;
}
