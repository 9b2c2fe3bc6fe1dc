// Korvane's own preview window over real files in a temporary folder: pictures are decoded
// away from the main thread and take the spinner's place when ready.

#include "ui/preview_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/background.h"
#include "support/patience.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"
#include "ui/window_fit.h"

namespace korvane {
namespace {

using test::patience;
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

    ASSERT_TRUE(runUntil([&] { return !window.isLoading(); }, patience));
    EXPECT_EQ(loaded.count(), 1);
    auto* image = window.findChild<QLabel*>(QStringLiteral("image"));
    ASSERT_NE(image, nullptr);
    const QImage shown = image->pixmap().toImage();
    // Scaled to fit 900 × 640, or the room on the screen where that is less, keeping the
    // shape of the photo.
    const QSize box = QSize(900, 640).boundedTo(WindowFit::room(*QGuiApplication::primaryScreen()).size());
    EXPECT_EQ(shown.size(), QSize(6000, 4000).scaled(box, Qt::KeepAspectRatio));
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 8, shown.height() / 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(shown.width() * 7 / 8, shown.height() / 2)), QColor(Qt::blue));
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("loading")) == nullptr ||
                !window.findChild<QWidget*>(QStringLiteral("loading"))->isVisible());
}

// A tall picture, a wide one, a long text: each window opens and stays whole inside the
// room on its screen, title bar included, with the picture scaled to fit it.
TEST(PreviewWindow, EveryPreviewFitsTheRoomOnItsScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = WindowFit::room(*screen);
    TempTree tree;
    struct Case {
        const char* name;
        QSize picture;  // none for a text
    };
    const std::vector<Case> cases = {
        {"tall.png", QSize(1000, 3000)},
        {"wide.png", QSize(3000, 1000)},
        {"screen.png", room.size() + QSize(8, 8)},
        {"notes.txt", QSize()},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const std::string path = one.picture.isValid() ? writePicture(tree, one.name, one.picture)
                                                       : tree.write(one.name, std::string(400'000, 'x'));
        PreviewWindow* window = PreviewWindow::showFile(QString::fromStdString(path));
        QPointer<PreviewWindow> alive(window);
        ASSERT_TRUE(runUntil([&] { return !window->isLoading() && window->isVisible(); }, patience));
        QCoreApplication::processEvents();
        EXPECT_LE(window->width(), room.width());
        EXPECT_LE(window->height(), room.height());
        EXPECT_LE(window->minimumHeight(), room.height());
        EXPECT_TRUE(room.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
            << window->height() << " in " << room.width() << "x" << room.height();
        if (one.picture.isValid()) {
            auto* image = window->findChild<QLabel*>(QStringLiteral("image"));
            ASSERT_NE(image, nullptr);
            const QSize shown = image->pixmap().size();
            EXPECT_LE(shown.width(), room.width());
            EXPECT_LE(shown.height(), room.height());
            // The picture's shape kept, give or take a pixel of rounding.
            EXPECT_NEAR(double(shown.width()) / shown.height(), double(one.picture.width()) / one.picture.height(),
                        0.02);
        }
        window->close();
        ASSERT_TRUE(runUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return alive.isNull();
            },
            patience));
    }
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
        ASSERT_TRUE(runUntil([&] { return !window.isLoading(); }, patience));
        ASSERT_TRUE(test::settleBackground());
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
    EXPECT_TRUE(test::settleBackground());
}

}  // namespace
}  // namespace korvane
