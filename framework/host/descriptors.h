// The host's scripting descriptors: whether they can be used, whether the host asks for the dialog,
// reading a descriptor key by key and writing a new one. Host thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/host/host_records.h"

// Version 0 of the parameters and of both suites, enough routines, and every routine the filter
// calls present.
bool HostDescriptorSuitesAvailable(const PIDescriptorParameters* parameters);
bool HostWantsDialog(const PIDescriptorParameters* parameters);

// Calls the host's close routine, disposes the descriptor handle and clears it and the token.
// Returns the close routine's error. Descriptors are disposed through the host's dispose routine
// only (when the suite has one, usable or not); without it the host keeps the handle.
int16_t CloseReadDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, DescriptorToken* token);
// Disposes the old descriptor, stores the one the host closes into, clears recordInfo and the token.
int16_t CloseWriteDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, DescriptorToken* token);

// Reads the keys the host holds of `wanted`: `onKey` gets each key the host returns, with the
// suite and token to read its value. Hosts write into the key list, so it is built anew for every
// read. Returns the close error, with -1715 (keys missing) counted as success; 0 when the host
// gives no token.
using DescriptorKeyReader = std::function<void(DescriptorKey key, ReadDescriptorProcs& procs, DescriptorToken token)>;
int16_t ReadDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs,
                       const std::vector<DescriptorKey>& wanted, const DescriptorKeyReader& onKey);

// Opens a write descriptor, lets `write` put values through the suite, and closes it into the
// parameters' descriptor. False, with nothing written, when the host gives no token.
using DescriptorWriter = std::function<void(WriteDescriptorProcs& procs, DescriptorToken token)>;
bool WriteDescriptor(PIDescriptorParameters* parameters, const HandleProcs* procs, const DescriptorWriter& write);
