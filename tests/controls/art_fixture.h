// The module's art served from the files in resources/art through the resource lookup, for as long
// as the fixture lives; entries can be replaced or removed to show what missing or damaged art does.
// It counts lookups, so that a test can tell whether art was loaded again.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/resources/module_resources.h"

class ArtFixture {
public:
    ArtFixture() {
        for (int id = 129; id <= 144; ++id) Put("RAW", id, ReadArt("raw_" + std::to_string(id) + ".rgba"));
        for (int id : {103, 104, 115, 120, 122, 123, 124, 125, 126}) Put("PNG", id, ReadArt("png_" + std::to_string(id) + ".png"));
        SetResourceLookup([this](std::string_view type, const ResourceName& name) {
            ++lookups_;
            if (!name.name.empty()) return ResourceBytes{};
            const auto found = store_.find({std::string(type), name.id});
            if (found == store_.end()) return ResourceBytes{};
            // An empty resource is still found, as the system's lookup finds one.
            static const uint8_t nothing = 0;
            return ResourceBytes{found->second.empty() ? &nothing : found->second.data(), found->second.size()};
        });
    }
    ArtFixture(const ArtFixture&) = delete;
    ArtFixture& operator=(const ArtFixture&) = delete;
    ~ArtFixture() { SetResourceLookup(nullptr); }

    static std::vector<uint8_t> ReadArt(const std::string& file) {
        std::ifstream in(std::string(VELMORA_ART_DIR) + "/" + file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void Put(const std::string& type, int id, std::vector<uint8_t> bytes) { store_[{type, id}] = std::move(bytes); }
    void Remove(const std::string& type, int id) { store_.erase({type, id}); }
    const std::vector<uint8_t>& Get(const std::string& type, int id) { return store_.at({type, id}); }
    int Lookups() const { return lookups_; }

private:
    std::map<std::pair<std::string, int>, std::vector<uint8_t>> store_;
    int lookups_ = 0;
};
