#pragma once

// The failures of the image, video and GIF encoders, each with the sentence the job list
// shows. The payload is the file the failure is about (its last path component is what
// the user reads) or, for a video export, the decoder's or muxer's own message.

#include <stdexcept>
#include <string>

namespace korvane {

class CompressionError : public std::exception {
public:
    enum class Kind { unreadable, writeFailed, exportFailed };

    // `reason`, when given, follows the name after a colon: what is wrong with the file.
    static CompressionError unreadable(const std::string& source, const std::string& reason = {}) {
        return {Kind::unreadable, source, reason};
    }
    // Always the name alone, whatever made the write fail.
    static CompressionError writeFailed(const std::string& output) { return {Kind::writeFailed, output, {}}; }
    static CompressionError exportFailed(const std::string& message) { return {Kind::exportFailed, message, {}}; }

    Kind kind() const { return kind_; }
    // The path (unreadable, writeFailed) or the message (exportFailed).
    const std::string& payload() const { return payload_; }
    // "Couldn't read x.heic", "Couldn't write x-compressed.jpg", "Video export failed: …";
    // an unreadable file with a reason: "Couldn't read x.png: …".
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    CompressionError(Kind kind, std::string payload, const std::string& reason);

    Kind kind_;
    std::string payload_;
    std::string description_;
};

}  // namespace korvane
