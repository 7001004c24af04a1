// module_inspect MODULE ARCH [COMPILE_COMMANDS]: checks a built filter module without loading it,
// as an editor sees it: a DLL of the architecture (x86 or x64) whose only export is the undecorated
// ENTRYPOINT, with a PIPL 16000 property list that names that entry under the architecture's own
// key ('wx86' or '8664', never the other's) and the filter kind, and an AETE 16000. With a
// compilation database it also checks that every source was compiled with the x86 floating-point
// and stack flags. Prints each fault found; exit 0 when there is none, 1 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> faults;

void Fault(const std::string& text) { faults.push_back(text); }

std::optional<std::vector<uint8_t>> ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Little-endian reads that report a read past the end instead of making it.
class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Has(std::size_t offset, std::size_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
    uint32_t U(std::size_t offset, std::size_t size) const {
        if (!Has(offset, size)) throw std::out_of_range("read past the end of the file");
        uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= uint32_t(bytes_[offset + i]) << (8 * i);
        return value;
    }
    uint16_t U16(std::size_t offset) const { return uint16_t(U(offset, 2)); }
    uint32_t U32(std::size_t offset) const { return U(offset, 4); }
    std::string Text(std::size_t offset, std::size_t size) const {
        if (!Has(offset, size)) throw std::out_of_range("read past the end of the file");
        return std::string(bytes_.begin() + std::ptrdiff_t(offset), bytes_.begin() + std::ptrdiff_t(offset + size));
    }
    std::string CString(std::size_t offset) const {
        std::string text;
        for (std::size_t at = offset; U(at, 1) != 0; ++at) text += char(bytes_[at]);
        return text;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class PeFile {
public:
    explicit PeFile(const std::vector<uint8_t>& bytes) : b_(bytes) {
        if (b_.Text(0, 2) != "MZ") throw std::runtime_error("no MZ header");
        const uint32_t pe = b_.U32(0x3C);
        if (b_.Text(pe, 4) != std::string("PE\0\0", 4)) throw std::runtime_error("no PE signature");
        machine_ = b_.U16(pe + 4);
        const uint16_t sections = b_.U16(pe + 6);
        const uint16_t optionalSize = b_.U16(pe + 20);
        const std::size_t optional = pe + 24;
        const uint16_t magic = b_.U16(optional);
        if (magic != 0x10B && magic != 0x20B) throw std::runtime_error("unknown optional header");
        const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
        const uint32_t directoryCount = b_.U32(directories - 4);
        auto directory = [&](uint32_t index) {
            return index < directoryCount ? b_.U32(directories + 8 * index) : 0u;
        };
        exportRva_ = directory(0);
        resourceRva_ = directory(2);
        for (uint16_t i = 0; i < sections; ++i) {
            const std::size_t at = optional + optionalSize + 40u * i;
            sections_.push_back({b_.U32(at + 12), b_.U32(at + 8), b_.U32(at + 20), b_.U32(at + 16)});
        }
    }
    uint16_t Machine() const { return machine_; }
    uint32_t ExportRva() const { return exportRva_; }
    uint32_t ResourceRva() const { return resourceRva_; }
    const Bytes& Raw() const { return b_; }
    // The file offset of an address in the image.
    std::size_t Offset(uint32_t rva) const {
        for (const Section& s : sections_)
            if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize))
                return s.rawOffset + (rva - s.virtualAddress);
        throw std::runtime_error("address outside every section");
    }

private:
    Bytes b_;
    uint16_t machine_ = 0;
    uint32_t exportRva_ = 0, resourceRva_ = 0;
    std::vector<Section> sections_;
};

std::vector<std::string> ExportNames(const PeFile& pe) {
    std::vector<std::string> names;
    if (!pe.ExportRva()) return names;
    const Bytes& b = pe.Raw();
    const std::size_t directory = pe.Offset(pe.ExportRva());
    const uint32_t count = b.U32(directory + 24);
    const std::size_t table = pe.Offset(b.U32(directory + 32));
    for (uint32_t i = 0; i < count; ++i) names.push_back(b.CString(pe.Offset(b.U32(table + 4 * i))));
    return names;
}

// The data of the resource TYPE (a name) with the id, in its first language; nothing when absent.
std::optional<std::string> Resource(const PeFile& pe, const std::string& type, uint32_t id) {
    if (!pe.ResourceRva()) return std::nullopt;
    const Bytes& b = pe.Raw();
    const std::size_t root = pe.Offset(pe.ResourceRva());
    // An entry's name, for named entries: a length and UTF-16 text.
    auto name = [&](uint32_t field) {
        std::string text;
        const std::size_t at = root + (field & 0x7FFFFFFF);
        for (uint16_t i = 0, n = b.U16(at); i < n; ++i) text += char(b.U16(at + 2 + 2 * i));
        return text;
    };
    // The entries of the directory at `offset`: {name or id field, child field}.
    auto find = [&](std::size_t directory, auto matches) -> std::optional<uint32_t> {
        const uint16_t named = b.U16(directory + 12), numbered = b.U16(directory + 14);
        for (uint32_t i = 0; i < uint32_t(named) + numbered; ++i) {
            const std::size_t entry = directory + 16 + 8 * i;
            if (matches(b.U32(entry))) return b.U32(entry + 4);
        }
        return std::nullopt;
    };
    const auto typeChild = find(root, [&](uint32_t f) { return (f & 0x80000000) && name(f) == type; });
    if (!typeChild || !(*typeChild & 0x80000000)) return std::nullopt;
    const auto idChild = find(root + (*typeChild & 0x7FFFFFFF), [&](uint32_t f) { return f == id; });
    if (!idChild || !(*idChild & 0x80000000)) return std::nullopt;
    const auto language = find(root + (*idChild & 0x7FFFFFFF), [](uint32_t) { return true; });
    if (!language || (*language & 0x80000000)) return std::nullopt;
    const std::size_t data = root + *language;
    return b.Text(pe.Offset(b.U32(data)), b.U32(data + 4));
}

// Four characters as the property list stores them: reversed.
std::string Stored(const char (&code)[5]) { return {code[3], code[2], code[1], code[0]}; }

void CheckPropertyList(const std::string& pipl, const std::string& arch) {
    const std::vector<uint8_t> bytes(pipl.begin(), pipl.end());
    const Bytes b(bytes);
    if (b.U16(0) != 1 || b.U32(2) != 0) Fault("PIPL: not version 1 with kind 0");
    const uint32_t count = b.U32(6);
    std::size_t at = 10;
    bool kind = false, entry = false, otherEntry = false;
    const std::string own = Stored(arch == "x86" ? "wx86" : "8664"), other = Stored(arch == "x86" ? "8664" : "wx86");
    for (uint32_t i = 0; i < count; ++i) {
        if (b.Text(at, 4) != Stored("8BIM")) Fault("PIPL: property " + std::to_string(i) + " without the 8BIM vendor");
        const std::string key = b.Text(at + 4, 4);
        const uint32_t length = b.U32(at + 12);
        if (length % 4 != 0) Fault("PIPL: property " + std::to_string(i) + " has an unpadded length");
        const std::string payload = b.Text(at + 16, length);
        if (key == Stored("kind")) kind = payload == Stored("8BFM");
        if (key == own) entry = payload == std::string("ENTRYPOINT\0\0", 12);
        if (key == other) otherEntry = true;
        at += 16 + length;
    }
    if (at != bytes.size()) Fault("PIPL: the properties end at " + std::to_string(at) + " of " + std::to_string(bytes.size()));
    if (!kind) Fault("PIPL: no filter kind 8BFM");
    if (!entry) Fault("PIPL: no ENTRYPOINT under the " + arch + " key");
    if (otherEntry) Fault("PIPL: an entry under the other architecture's key");
}

// Every compile command must carry the flags; the database is only searched, not parsed whole.
void CheckCompileFlags(const char* path) {
    const auto bytes = ReadFile(path);
    if (!bytes) return Fault(std::string("cannot read ") + path);
    const std::string text(bytes->begin(), bytes->end());
    const char* flags[] = {"-msse2", "-mfpmath=sse", "-mstackrealign"};
    int commands = 0;
    for (std::size_t at = text.find("\"command\""); at != std::string::npos; at = text.find("\"command\"", at + 1)) {
        const std::size_t end = text.find('\n', at);
        const std::string command = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The compilers' commands only: resources go through another tool.
        if (command.find("-gcc") == std::string::npos && command.find("-g++") == std::string::npos) continue;
        ++commands;
        for (const char* flag : flags)
            if (command.find(std::string(" ") + flag + " ") == std::string::npos)
                Fault(std::string("compiled without ") + flag + ": " + command.substr(0, 200));
    }
    if (commands == 0) Fault(std::string("no compile commands in ") + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[2], "x86") != 0 && std::strcmp(argv[2], "x64") != 0)) {
        std::fprintf(stderr, "usage: module_inspect MODULE x86|x64 [COMPILE_COMMANDS]\n");
        return 2;
    }
    const std::string arch = argv[2];
    const auto bytes = ReadFile(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot be read (scripts/build builds every preset)\n", argv[1]);
        return 1;
    }
    try {
        const PeFile pe(*bytes);
        const uint16_t machine = arch == "x86" ? 0x14C : 0x8664;
        if (pe.Machine() != machine) Fault("machine " + std::to_string(pe.Machine()) + ", not " + std::to_string(machine));
        const std::vector<std::string> names = ExportNames(pe);
        if (names != std::vector<std::string>{"ENTRYPOINT"}) {
            std::string list;
            for (const std::string& n : names) list += " " + n;
            Fault("exports" + (list.empty() ? std::string(" nothing") : list) + ", not ENTRYPOINT alone");
        }
        if (const auto pipl = Resource(pe, "PIPL", 16000))
            CheckPropertyList(*pipl, arch);
        else
            Fault("no PIPL 16000 resource");
        if (!Resource(pe, "AETE", 16000)) Fault("no AETE 16000 resource");
    } catch (const std::exception& error) {
        Fault(error.what());
    }
    if (argc > 3) CheckCompileFlags(argv[3]);
    for (const std::string& fault : faults) std::fprintf(stderr, "%s: %s\n", argv[1], fault.c_str());
    if (faults.empty()) std::printf("%s: %s module, ENTRYPOINT alone, PIPL and AETE in order\n", argv[1], arch.c_str());
    return faults.empty() ? 0 : 1;
}
