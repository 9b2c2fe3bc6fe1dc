#include "compress/vips_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"

namespace korvane::VipsPicture {

namespace {

struct SourceUnref {
    void operator()(VipsSource* source) const {
        if (source) g_object_unref(source);
    }
};
using Source = std::unique_ptr<VipsSource, SourceUnref>;

Source openSource(const std::string& path) {
    FileDescriptor file = openRegularFile(path);
    if (!file.isOpen()) return nullptr;
    // libvips 8.14 maps a file to read it and aborts the process on an empty one.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || info.st_size == 0) return nullptr;
    // The source keeps a duplicate of the descriptor; ours closes on return.
    return Source(vips_source_new_from_descriptor(file.get()));
}

bool withinLimit(const ::VipsImage* image, long long maxPixels) {
    long long width = vips_image_get_width(image);
    long long height = vips_image_get_height(image);
    return width > 0 && height > 0 && width * height <= maxPixels;
}

}  // namespace

Image open(const std::string& path, long long maxPixels) {
    Source source = openSource(path);
    if (!source) return nullptr;
    Image image(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_ERROR, nullptr));
    if (!image || !withinLimit(image.get(), maxPixels)) {
        vips_error_clear();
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
    Source source = openSource(path);
    if (!source) return false;
    Image image(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_ERROR, "n", -1, nullptr));
    if (!image) {
        // Loaders without pages reject "n".
        vips_error_clear();
        source = openSource(path);
        if (!source) return false;
        image.reset(vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                               VIPS_FAIL_ON_ERROR, nullptr));
    }
    double average = 0;
    bool good = image && withinLimit(image.get(), maxPixels) && vips_avg(image.get(), &average, nullptr) == 0;
    if (!good) vips_error_clear();
    return good;
}

}  // namespace korvane::VipsPicture
