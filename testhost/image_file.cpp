#include "testhost/image_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "testhost/netpbm.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
    return File(_wfopen(path.wstring().c_str(), write ? L"wb" : L"rb"));
#else
    return File(std::fopen(path.string().c_str(), write ? "wb" : "rb"));
#endif
}

bool IsNetpbm(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return ext == ".ppm" || ext == ".pgm" || ext == ".PPM" || ext == ".PGM";
}

bool ReadNetpbm(FILE* file, TestImage& image, std::string& error) {
    netpbm::image read;
    if (!netpbm::read(file, read, error)) return false;
    image.width = read.width, image.height = read.height, image.depth = 8, image.channels = read.channels;
    image.samples.assign(read.samples.begin(), read.samples.end());
    return true;
}

bool NetpbmCanHold(const TestImage& image, std::string& error) {
    if ((image.channels != 1 && image.channels != 3) || image.depth != 8) {
        error = "PGM and PPM hold only 8-bit grey or RGB";
        return false;
    }
    return true;
}

bool WriteNetpbm(FILE* file, const TestImage& image, std::string& error) {
    if (!NetpbmCanHold(image, error)) return false;
    std::fprintf(file, "%s\n%d %d\n255\n", image.channels == 3 ? "P6" : "P5", image.width, image.height);
    std::vector<uint8_t> bytes(image.samples.begin(), image.samples.end());
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// libpng's message in words a user understands; libpng's own words follow where they tell more.
std::string DescribePngError(const std::string& message) {
    static const struct {
        const char* part;
        const char* words;
    } kKnown[] = {
        {"Read Error", "the file ends before its image does: it is cut short or damaged"},
        {"Not enough image data", "the file is damaged: it holds less image data than its size needs"},
        {"CRC error", "the file is damaged: a block's checksum does not match its contents"},
        {"IHDR", "the file is damaged: its header does not describe an image"},
        {"IDAT", "the file is damaged: its image data cannot be decompressed"},
    };
    for (const auto& known : kKnown)
        if (message.find(known.part) != std::string::npos) return known.words;
    return "the file is damaged (" + message + ")";
}

void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

bool ReadPng(FILE* file, TestImage& image, std::string& error) {
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!reader.png || !(reader.info = png_create_info_struct(reader.png))) {
        error = "out of memory";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(reader.png))) {
        error = DescribePngError(error);
        return false;
    }
    png_init_io(reader.png, file);
    png_set_sig_bytes(reader.png, 8);
    png_read_info(reader.png, reader.info);
    png_set_expand(reader.png);  // palettes and low-bit grey to 8 bits, tRNS to alpha
    png_read_update_info(reader.png, reader.info);
    image.width = int32_t(png_get_image_width(reader.png, reader.info));
    image.height = int32_t(png_get_image_height(reader.png, reader.info));
    image.channels = png_get_channels(reader.png, reader.info);
    image.depth = png_get_bit_depth(reader.png, reader.info);
    if (image.width > 32767 || image.height > 32767) {
        error = "the image is larger than 32767 pixels on a side";
        return false;
    }
    const std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    bytes.resize(rowBytes * image.height);
    rows.resize(image.height);
    for (int32_t y = 0; y < image.height; ++y) rows[y] = bytes.data() + rowBytes * y;
    png_read_image(reader.png, rows.data());
    png_read_end(reader.png, nullptr);
    image.samples.resize(std::size_t(image.width) * image.height * image.channels);
    for (std::size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = image.depth == 16 ? uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]) : bytes[i];
    return true;
}

bool WritePng(FILE* file, const TestImage& image, std::string& error) {
    static const int kColourTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                       PNG_COLOR_TYPE_RGB_ALPHA};
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!writer.png || !(writer.info = png_create_info_struct(writer.png))) {
        error = "out of memory";
        return false;
    }
    const std::size_t sampleBytes = image.depth == 16 ? 2 : 1;
    const std::size_t rowBytes = std::size_t(image.width) * image.channels * sampleBytes;
    std::vector<uint8_t> bytes(rowBytes * image.height);
    for (std::size_t i = 0; i < image.samples.size(); ++i) {
        if (sampleBytes == 2)
            bytes[2 * i] = uint8_t(image.samples[i] >> 8), bytes[2 * i + 1] = uint8_t(image.samples[i]);
        else
            bytes[i] = uint8_t(image.samples[i]);
    }
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_init_io(writer.png, file);
    png_set_IHDR(writer.png, writer.info, png_uint_32(image.width), png_uint_32(image.height), image.depth,
                 kColourTypes[image.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (int32_t y = 0; y < image.height; ++y) png_write_row(writer.png, bytes.data() + rowBytes * y);
    png_write_end(writer.png, nullptr);
    return true;
}

}  // namespace

bool ReadImageFile(const std::filesystem::path& path, TestImage& image, std::string& error) {
    File file = Open(path, false);
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    image = {};
    return IsNetpbm(path) ? ReadNetpbm(file.get(), image, error) : ReadPng(file.get(), image, error);
}

bool WriteImageFile(const std::filesystem::path& path, const TestImage& image, std::string& error) {
    if (image.channels < 1 || image.channels > 4) {
        error = "no such image";
        return false;
    }
    File file = Open(path, true);
    if (!file) {
        error = "cannot create the file";
        return false;
    }
    const bool written = IsNetpbm(path) ? WriteNetpbm(file.get(), image, error) : WritePng(file.get(), image, error);
    if (std::fclose(file.release()) != 0 && written) {
        error = "cannot write the file";
        return false;
    }
    if (!written && error.empty()) error = "cannot write the file";
    return written;
}

bool CheckImageFileWritable(const std::filesystem::path& path, const TestImage& image, std::string& error) {
    std::error_code failed;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, failed)) {
        error = "the folder " + std::string(reinterpret_cast<const char*>(folder.u8string().c_str())) +
                " does not exist";
        return false;
    }
    if (std::filesystem::is_directory(path, failed)) {
        error = "is a folder, not a file";
        return false;
    }
    return !IsNetpbm(path) || NetpbmCanHold(image, error);
}
