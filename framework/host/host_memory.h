// Host memory as the filter uses it: handles from the host's suite when it is usable, otherwise
// emulated handles in movable global memory; and the small parameter block that Prepare and Finish
// keep in a handle in the host's data slot. Host thread only.
#pragma once

#include <cstdint>

#include "framework/host/host_records.h"

// Version 1, eight routines or more, and every routine the filter calls (new, dispose, lock) as
// well as getSize and setSize present.
bool HostHandleProcsUsable(const HandleProcs* procs);

HostHandle HostNewHandle(const HandleProcs* procs, int32_t size);
void HostDisposeHandle(const HandleProcs* procs, HostHandle handle);
void* HostLockHandle(const HandleProcs* procs, HostHandle handle, bool moveHigh);

// Emulated handles: a master block {data pointer, marker} and a zero-filled data block of the size.
// Failures set the module's memory error word (0 after success, -108 no memory, -109 null handle).
HostHandle FallbackNewHandle(int32_t size);
void FallbackDisposeHandle(HostHandle handle);
// The data block; null for a handle that is not an emulated one.
void* FallbackLockHandle(HostHandle handle);
int16_t HostMemoryError();

// What Prepare and Finish keep between the host's calls. Refreshed on every lock.
struct ParameterBlock {
    int16_t* result;  // the handler's result word
    void* record;     // the host's filter record
};

using ParameterBlockInit = void (*)(ParameterBlock* block);

// The block in the handle held by the data slot, made (and the slot set) when the slot holds none.
// The handle lives as long as the host keeps the slot. Null when no block can be had.
ParameterBlock* LockParameterBlock(int16_t* result, void* record, const HandleProcs* procs, intptr_t* data,
                                   ParameterBlockInit init);
