#include "platform/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include "platform/file_descriptor.h"

namespace korvane {

namespace {

constexpr std::size_t chunkSize = 1 << 20;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext newContext() {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) context.reset();
    return context;
}

std::optional<std::string> finish(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(std::size_t{length} * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return hex;
}

// Feeds the file (at most `limit` bytes) into `context`; gives how many bytes went in.
std::optional<std::int64_t> feed(const std::string& path, std::optional<std::int64_t> limit, EVP_MD_CTX* context) {
    const FileDescriptor file = openRegularFile(path);
    if (!file.isOpen()) return std::nullopt;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // One buffer per thread: the finder hashes on every core at once.
    thread_local std::vector<unsigned char> buffer(chunkSize);
    std::int64_t remaining = limit.value_or(std::numeric_limits<std::int64_t>::max());
    std::int64_t total = 0;
    while (remaining > 0) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(remaining, chunkSize));
        const ssize_t got = ::read(file.get(), buffer.data(), wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        if (EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(got)) != 1) return std::nullopt;
        remaining -= got;
        total += got;
    }
    return total;
}

}  // namespace

std::optional<FileDigest> sha256OfFile(const std::string& path, std::optional<std::int64_t> limit) {
    const DigestContext context = newContext();
    if (!context) return std::nullopt;
    const auto read = feed(path, limit, context.get());
    if (!read) return std::nullopt;
    auto hex = finish(context.get());
    if (!hex) return std::nullopt;
    return FileDigest{std::move(*hex), *read};
}

std::string sha256Hex(const void* data, std::size_t size) {
    const DigestContext context = newContext();
    if (!context || EVP_DigestUpdate(context.get(), data, size) != 1) return {};
    return finish(context.get()).value_or(std::string{});
}

}  // namespace korvane
