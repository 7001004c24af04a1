// PNG files for the tests, made and read without the decoder under test: eight bits per sample,
// no interlace, every row with filter 0 (as the art generator writes them).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace png_bytes {

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline uint32_t Get32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

inline void Chunk(std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline int Channels(int colourType) {
    switch (colourType) {
        case 0: return 1;
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

// rows: top to bottom as stored, width * channels bytes each.
inline std::vector<uint8_t> Make(int width, int height, int colourType, const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, static_cast<uint8_t>(colourType), 0, 0, 0});
    Chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (const auto& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

struct Stored {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;
    std::vector<std::vector<uint8_t>> rows;  // as stored, top to bottom; empty when unreadable
};

inline Stored Read(const std::vector<uint8_t>& file) {
    Stored stored;
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Get32(&file[at]);
        const std::string kind(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        if (kind == "IHDR") {
            stored.width = static_cast<int>(Get32(data));
            stored.height = static_cast<int>(Get32(data + 4));
            stored.bitDepth = data[8];
            stored.colourType = data[9];
        } else if (kind == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const size_t rowBytes = static_cast<size_t>(stored.width) * Channels(stored.colourType);
    std::vector<uint8_t> raw((rowBytes + 1) * stored.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (raw.empty() || uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return stored;
    for (int y = 0; y < stored.height; ++y) {
        const uint8_t* row = &raw[y * (rowBytes + 1)];
        if (row[0] != 0) return {};
        stored.rows.emplace_back(row + 1, row + 1 + rowBytes);
    }
    return stored;
}

}  // namespace png_bytes
