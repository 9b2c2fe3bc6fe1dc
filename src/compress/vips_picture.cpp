#include "compress/vips_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "platform/file_descriptor.h"

namespace korvane::VipsPicture {

namespace {

// Above this many pixels a picture must come from a file of a believable size.
constexpr long long smallestSuspectPixels = 16'000'000;
// No encoder libvips reads packs more pixels than this into one byte. AVIF and lossless
// WebP write a flat 24-megapixel picture in under 1.2 kB (20,000 to 36,000 a byte) and
// their ratio grows with the size; a header that lies takes tens of bytes for millions.
constexpr long long mostPixelsPerByte = 1'000'000;

struct SourceUnref {
    void operator()(VipsSource* source) const {
        if (source) g_object_unref(source);
    }
};
using Source = std::unique_ptr<VipsSource, SourceUnref>;

Source openSource(const std::string& path, long long* fileBytes = nullptr) {
    FileDescriptor file = openRegularFile(path);
    if (!file.isOpen()) return nullptr;
    // libvips 8.14 maps a file to read it and aborts the process on an empty one.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || info.st_size == 0) return nullptr;
    if (fileBytes) *fileBytes = info.st_size;
    // The source keeps a duplicate of the descriptor; ours closes on return.
    return Source(vips_source_new_from_descriptor(file.get()));
}

long long bytesPerPixel(const ::VipsImage* image) {
    return static_cast<long long>(vips_image_get_bands(image)) *
           static_cast<long long>(vips_format_sizeof(vips_image_get_format(image)));
}

// The height of one frame: animations are loaded as their frames stacked.
long long frameHeight(::VipsImage* image) {
    long long height = vips_image_get_height(image);
    int pageHeight = 0;
    if (vips_image_get_typeof(image, "page-height") && vips_image_get_int(image, "page-height", &pageHeight) == 0 &&
        pageHeight > 0 && pageHeight < height && height % pageHeight == 0) {
        return pageHeight;
    }
    return height;
}

// Bytes a pixel of one frame that the loader holds besides the picture it hands on: GIF
// and WebP compose every frame on a canvas of four bytes a pixel, as large as the header
// says and allocated whatever the data holds. Other loaders pass the picture on a strip
// at a time.
long long canvasBytesPerPixel(::VipsImage* image) {
    const char* loader = nullptr;
    if (!vips_image_get_typeof(image, VIPS_META_LOADER) ||
        vips_image_get_string(image, VIPS_META_LOADER, &loader) != 0 || !loader) {
        return 0;
    }
    const std::string name = loader;
    return name.rfind("gifload", 0) == 0 || name.rfind("webpload", 0) == 0 ? 4 : 0;
}

std::string pixelsText(long long width, long long height) {
    return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

}  // namespace

std::string refusal(long long width, long long height, long long bytesPerPixel, long long canvasBytesPerPixel,
                    long long fileBytes, long long maxPixels) {
    if (width <= 0 || height <= 0) return "the picture has no pixels";
    if (width > maxPixels / height) return "at " + pixelsText(width, height) + " the picture is too large to compress";
    long long pixels = width * height;
    if (bytesPerPixel > 4 && pixels > maxPixels * 4 / bytesPerPixel) {
        return "at " + pixelsText(width, height) + " and " + counted(bytesPerPixel * 8, "bit") +
               " a pixel the picture would take " + ByteFormat::longText(pixels * bytesPerPixel) +
               " of memory, more than this app allows";
    }
    if (pixels > smallestSuspectPixels && fileBytes > 0 && pixels / fileBytes > mostPixelsPerByte) {
        return "the file claims " + pixelsText(width, height) + " in only " + ByteFormat::longText(fileBytes) +
               ", so it is damaged or made to exhaust memory";
    }
    // What decoding costs, not what the file weighs: padding makes a lying header look
    // believable, but the canvas is still allocated and filled.
    const long long memory = maxPixels * 4;
    if (canvasBytesPerPixel > 0 && pixels > memory / (bytesPerPixel + canvasBytesPerPixel)) {
        return "at " + pixelsText(width, height) + " the picture would take " +
               ByteFormat::longText(pixels * (bytesPerPixel + canvasBytesPerPixel)) +
               " of memory to decode, more than this app allows";
    }
    return {};
}

Image open(const std::string& path, long long maxPixels, std::string* why) {
    long long fileBytes = 0;
    Source source = openSource(path, &fileBytes);
    if (!source) return nullptr;
    Image image(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_ERROR, nullptr));
    if (!image) {
        vips_error_clear();
        return nullptr;
    }
    std::string refused = refusal(vips_image_get_width(image.get()), vips_image_get_height(image.get()),
                                  bytesPerPixel(image.get()), canvasBytesPerPixel(image.get()), fileBytes, maxPixels);
    if (!refused.empty()) {
        if (why) *why = refused;
        return nullptr;
    }
    return image;
}

Image thumbnail(const std::string& path, int longSide) {
    Source source = openSource(path);
    if (!source) return nullptr;
    ::VipsImage* out = nullptr;
    if (vips_thumbnail_source(source.get(), &out, longSide, "height", longSide, "size", VIPS_SIZE_DOWN, "fail_on",
                              VIPS_FAIL_ON_ERROR, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return Image(out);
}

bool decodes(const std::string& path, long long maxPixels) {
    long long fileBytes = 0;
    Source source = openSource(path, &fileBytes);
    if (!source) return false;
    Image image(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_ERROR, "n", -1, nullptr));
    if (!image) {
        // Loaders without pages reject "n".
        vips_error_clear();
        source = openSource(path, &fileBytes);
        if (!source) return false;
        image.reset(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                               VIPS_FAIL_ON_ERROR, nullptr));
    }
    // Sequential access streams the frames through the average one strip at a time.
    double average = 0;
    bool good = image &&
                refusal(vips_image_get_width(image.get()), frameHeight(image.get()), bytesPerPixel(image.get()),
                        canvasBytesPerPixel(image.get()), fileBytes, maxPixels)
                    .empty() &&
                vips_avg(image.get(), &average, nullptr) == 0;
    if (!good) vips_error_clear();
    return good;
}

}  // namespace korvane::VipsPicture
