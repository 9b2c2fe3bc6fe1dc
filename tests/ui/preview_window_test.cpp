// Korvane's own preview window over real files in a temporary folder: pictures are decoded
// away from the main thread and take the spinner's place when ready.

#include "ui/preview_window.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "ui/run_until.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

// A big photo-sized picture: a red left half and a blue right half.
std::string writePicture(TempTree& tree, const std::string& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    const std::string path = tree / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST(PreviewWindow, ABigPictureIsDecodedInTheBackgroundAndShownScaledWhenReady) {
    TempTree tree;
    const std::string path = writePicture(tree, "photo.png", QSize(6000, 4000));
    // A window built on the main thread returns before the picture is read.
    PreviewWindow window(QString::fromStdString(path));
    QSignalSpy loaded(&window, &PreviewWindow::loaded);
    EXPECT_EQ(window.kind(), PreviewWindow::Kind::image);
    EXPECT_TRUE(window.isLoading());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("image")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("loading")), nullptr);
    window.show();

    ASSERT_TRUE(runUntil([&] { return !window.isLoading(); }, 20000));
    EXPECT_EQ(loaded.count(), 1);
    auto* image = window.findChild<QLabel*>(QStringLiteral("image"));
    ASSERT_NE(image, nullptr);
    const QImage shown = image->pixmap().toImage();
    // Scaled to fit 900 × 640, keeping the shape of the photo.
    EXPECT_EQ(shown.size(), QSize(900, 600));
    EXPECT_EQ(QColor(shown.pixel(100, 300)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(800, 300)), QColor(Qt::blue));
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("loading")) == nullptr ||
                !window.findChild<QWidget*>(QStringLiteral("loading"))->isVisible());
}

TEST(PreviewWindow, WhatCannotBeDecodedShowsTheFileDetailsAndAClosedWindowTakesNoAnswer) {
    TempTree tree;
    struct Case {
        std::string name;
        std::string content;
        PreviewWindow::Kind kind;
    };
    const std::vector<Case> cases = {
        {"broken.png", "\x89PNG\r\n\x1a\nnot really a picture", PreviewWindow::Kind::details},
        {"-notes.txt", "first line\nsecond line\n", PreviewWindow::Kind::text},
        {"small.png", "", PreviewWindow::Kind::image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.content.empty() ? writePicture(tree, c.name, QSize(40, 20)) : tree.write(c.name, c.content);
        PreviewWindow window(QString::fromStdString(path));
        ASSERT_TRUE(runUntil([&] { return !window.isLoading(); }, 10000));
        settle();
        EXPECT_EQ(window.kind(), c.kind);
        switch (c.kind) {
            case PreviewWindow::Kind::details:
                EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("open")), nullptr);
                EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("image")), nullptr);
                break;
            case PreviewWindow::Kind::text:
                ASSERT_NE(window.findChild<QPlainTextEdit*>(QStringLiteral("text")), nullptr);
                EXPECT_EQ(window.findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(),
                          QStringLiteral("first line\nsecond line\n"));
                break;
            case PreviewWindow::Kind::image:
                ASSERT_NE(window.findChild<QLabel*>(QStringLiteral("image")), nullptr);
                EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("image"))->pixmap().size(), QSize(40, 20));
                break;
        }
    }
    // A window closed while its picture is read: the answer finds nobody and is dropped.
    const std::string big = writePicture(tree, "late.png", QSize(3000, 2000));
    auto* window = new PreviewWindow(QString::fromStdString(big));
    delete window;
    settle();
    settle();
}

}  // namespace
}  // namespace korvane
