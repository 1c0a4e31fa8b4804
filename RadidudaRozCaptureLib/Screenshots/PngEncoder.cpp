/*
 * Turns a tightly packed RGBA pixel buffer into PNG bytes in memory with libpng, and writes a byte
 * buffer to a file opened through PrivateFile, reporting failures as strerror text.
 */
#include "RadidudaRozCaptureLib/Screenshots/PngEncoder.h"

#include "Foundation/System/PrivateFile.h"

#include <system_error>

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace rrc::PngEncoder {

namespace {

// Frees the libpng write and info structures on every return from encodeRgba.
struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

// This is libpng's write callback: the io pointer is the output vector registered by
// png_set_write_fn, and each chunk is appended to it.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so flushing has nothing to do.
void flushNothing(png_structp) {}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeRgba(const std::uint8_t* rgba, int widthPixels,
                                                    int heightPixels) {
    // Null pixels or a zero or negative size give no PNG. The pixel buffer must hold width times
    // height times 4 bytes, which this function does not check.
    if (rgba == nullptr || widthPixels <= 0 || heightPixels <= 0) {
        return std::nullopt;
    }
    WriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (structs.png == nullptr) {
        return std::nullopt;
    }
    structs.info = png_create_info_struct(structs.png);
    if (structs.info == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    // libpng reports errors by longjmp; nothing with a destructor is created below this point.
    if (setjmp(png_jmpbuf(structs.png))) {
        return std::nullopt;
    }
    png_set_write_fn(structs.png, &out, appendBytes, flushNothing);
    // Screen pictures compress well enough at a fast level; the tracker writes them on the
    // main loop.
    png_set_compression_level(structs.png, 3);
    png_set_IHDR(structs.png, structs.info, static_cast<png_uint_32>(widthPixels),
                 static_cast<png_uint_32>(heightPixels), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(structs.png, structs.info);
    // Rows are packed without padding: for a width of 420 pixels each row is 1680 bytes, and row y
    // starts 1680 * y bytes in.
    const std::size_t rowBytes = static_cast<std::size_t>(widthPixels) * 4;
    for (int y = 0; y < heightPixels; ++y) {
        png_write_row(structs.png, const_cast<png_bytep>(rgba + rowBytes * y));
    }
    png_write_end(structs.png, nullptr);
    return out;
}

std::optional<std::string> writeFile(const std::string& path,
                                     const std::vector<std::uint8_t>& bytes) {
    fnd::PrivateFile::Stream file;
    try {
        file = fnd::PrivateFile::openStreamForWriting(path);
    } catch (const std::system_error& error) {
        return std::string(std::strerror(error.code().value()));
    }
    // A short write is reported with the errno text that fwrite left.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return std::string(std::strerror(errno));
    }
    // release takes the FILE from the stream so that fclose closes it here, where a failure, which
    // can mean buffered bytes were not written, is reported.
    if (std::fclose(file.release()) != 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

}  // namespace rrc::PngEncoder
