// Samples of 8, 16 or 32 bits read from and written to rows that need not be aligned to them:
// a view or a band may start at any byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class T>
T LoadSample(const uint8_t* row, std::size_t element) {
    T value;
    std::memcpy(&value, row + element * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void StoreSample(uint8_t* row, std::size_t element, uint32_t value) {
    const T narrow = static_cast<T>(value);
    std::memcpy(row + element * sizeof(T), &narrow, sizeof(T));
}
