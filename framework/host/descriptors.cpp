#include "framework/host/descriptors.h"

#include "framework/host/host_memory.h"

namespace {

// A descriptor is always the host's handle, never an emulated one: it goes back through the host's
// own dispose routine, even when the rest of its suite is unusable. Without that routine the host
// keeps it; releasing it as global memory would free whatever the host's handles really are.
void DisposeDescriptor(const HandleProcs* procs, HostHandle descriptor) {
    constexpr int16_t kRoutinesUpToDispose = 2;
    if (!descriptor || !procs || procs->version != kHandleProcsVersion || procs->routineCount < kRoutinesUpToDispose ||
        !procs->disposeProc)
        return;
    procs->disposeProc(descriptor);
}

}  // namespace

bool HostDescriptorSuitesAvailable(const PIDescriptorParameters* parameters) {
    if (!parameters || parameters->version != 0) return false;
    const ReadDescriptorProcs* read = parameters->readDescriptorProcs;
    const WriteDescriptorProcs* write = parameters->writeDescriptorProcs;
    return read && write && read->version == 0 && read->routineCount >= kReadDescriptorProcsCount &&
           read->openReadDescriptorProc && read->closeReadDescriptorProc && read->getKeyProc &&
           read->getIntegerProc && read->getBooleanProc && write->version == 0 &&
           write->routineCount >= kWriteDescriptorProcsCount && write->openWriteDescriptorProc &&
           write->closeWriteDescriptorProc && write->putIntegerProc && write->putBooleanProc;
}

bool HostWantsDialog(const PIDescriptorParameters* parameters) {
    return parameters && parameters->playInfo == kPlayDisplayDialog;
}

int16_t CloseReadDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, DescriptorToken* token) {
    const int16_t error = parameters->readDescriptorProcs->closeReadDescriptorProc(*token);
    DisposeDescriptor(procs, parameters->descriptor);
    parameters->descriptor = nullptr;
    *token = nullptr;
    return error;
}

int16_t CloseWriteDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, DescriptorToken* token) {
    DisposeDescriptor(procs, parameters->descriptor);
    parameters->descriptor = nullptr;
    HostHandle written = nullptr;
    parameters->writeDescriptorProcs->closeWriteDescriptorProc(*token, &written);
    parameters->descriptor = written;
    parameters->recordInfo = 0;
    *token = nullptr;
    return keHostNoError;
}

int16_t ReadDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs,
                       const std::vector<DescriptorKey>& wanted, const DescriptorKeyReader& onKey) {
    ReadDescriptorProcs& read = *parameters->readDescriptorProcs;
    std::vector<DescriptorKey> keys(wanted);
    keys.push_back(0);
    DescriptorToken token = read.openReadDescriptorProc(parameters->descriptor, keys.data());
    if (!token) return keHostNoError;
    DescriptorKey key = 0;
    DescriptorType type = 0;
    int32_t flags = 0;
    while (read.getKeyProc(token, &key, &type, &flags)) onKey(key, read, token);
    const int16_t error = CloseReadDescriptor(parameters, procs, &token);
    return error == keHostMissingParameter ? int16_t{keHostNoError} : error;
}

bool WriteDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, const DescriptorWriter& write) {
    WriteDescriptorProcs& procsWrite = *parameters->writeDescriptorProcs;
    DescriptorToken token = procsWrite.openWriteDescriptorProc();
    if (!token) return false;
    write(procsWrite, token);
    CloseWriteDescriptor(parameters, procs, &token);
    return true;
}
