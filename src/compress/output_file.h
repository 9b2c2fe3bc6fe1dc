#pragma once

// The file a compressed copy is written into, invisible until it is complete.
//
// The data goes into an unnamed file (O_TMPFILE) in the output folder; only `publish`
// gives it a name, by linking it under the first free "-compressed" name with a call that
// refuses to replace anything. So two jobs, or another program, never overwrite each
// other's copy, and a failed encode, a full disk or a quit leaves nothing behind: an
// unnamed file disappears with its descriptor, even when the process is killed. File
// systems without O_TMPFILE get a hidden temporary file instead, removed on failure and
// renamed (without replacing) when done.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_descriptor.h"

namespace korvane {

class OutputFile {
public:
    // Opens the file in the folder the copy goes to. Throws CompressionError::writeFailed
    // (with the name the copy would get) when the folder takes no file.
    OutputFile(const std::string& source, const std::string& fileExtension, const std::optional<std::string>& folder);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A path that opens this same file, for libraries that open their output by name.
    const std::string& writePath() const { return writePath_; }
    // The name the copy would get now; for error messages.
    std::string proposedName() const;

    // Appends the bytes; throws CompressionError::writeFailed on any failure (a full disk).
    void write(const void* data, std::size_t size);

    // Flushes the data to the disk and names the file; returns its path. Throws
    // CompressionError::writeFailed when either fails (the data is then dropped).
    std::string publish();

private:
    std::string source_;
    std::string fileExtension_;
    std::optional<std::string> folder_;
    FileDescriptor directory_{-1};  // the folder the copy goes to
    int fd_ = -1;
    std::string writePath_;
    std::optional<mode_t> finalMode_;  // set when the copy is named; none: as made
    std::string temporaryName_;  // the named fallback, in the folder; empty for an unnamed file
    bool published_ = false;
};

}  // namespace korvane
