#pragma once

// Points the desktop's file commands at a bus of the test's choosing (by default none,
// so no file manager answers) and records what would have been opened or previewed;
// the services in use before come back when it goes.

#include <QDBusConnection>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

#include "ui/file_commands.h"

namespace korvane::test {

class RecordingFileCommands {
public:
    explicit RecordingFileCommands(const QDBusConnection& bus = QDBusConnection(QStringLiteral("no bus here")))
        : saved_(FileCommands::services()) {
        FileCommands::services().bus = bus;
        FileCommands::services().openUrl = [this](const QUrl& url) {
            opened << url;
            asked << QStringLiteral("open ") + url.toLocalFile();
        };
        FileCommands::services().ownPreview = [this](const std::string& path) {
            previewed.push_back(path);
            asked << QStringLiteral("preview ") + QString::fromStdString(path);
        };
    }
    ~RecordingFileCommands() { FileCommands::services() = saved_; }
    RecordingFileCommands(const RecordingFileCommands&) = delete;
    RecordingFileCommands& operator=(const RecordingFileCommands&) = delete;

    QList<QUrl> opened;                  // URLs handed to the desktop's default handler
    std::vector<std::string> previewed;  // paths shown in Korvane's own preview
    QStringList asked;                   // both, in order: "open PATH", "preview PATH"

private:
    FileCommands::Services saved_;
};

}  // namespace korvane::test
