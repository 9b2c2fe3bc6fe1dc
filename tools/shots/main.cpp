// korvane-shots OUTDIR [--only PREFIX] [--icon-theme NAME]
// korvane-shots --list
//
// Renders every registered view (see shot_registry.h) offscreen, in the light and the dark
// appearance, to OUTDIR/<area>-<page>-<state>-<light|dark>.png. --only keeps the shots
// whose name starts with PREFIX; --icon-theme draws the symbols as a desktop with that
// icon theme (Adwaita, say) would, instead of Breeze. --list prints "<file name> <width> <height>" for every
// picture a full run writes, so a check can compare.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "shot_registry.h"
#include "ui/appearance.h"
#include "ui/icons.h"

namespace {

using korvane::shots::Shot;

QString fileName(const Shot& shot, bool dark) {
    return shot.name() + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
}

void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The widget at its size, with any dialog it opened drawn centred over it under a
// shadow, as the user would see the sheet.
QImage render(const Shot& shot) {
    std::unique_ptr<QWidget> widget(shot.build());
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(shot.size);
    widget->show();
    settle();
    widget->resize(shot.size);
    settle();
    QImage picture(shot.size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(widget->palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, widget->grab(QRect(QPoint(0, 0), shot.size)));
        for (QDialog* dialog : widget->findChildren<QDialog*>()) {
            if (!dialog->isVisible()) continue;
            const QPixmap sheet = dialog->grab();
            const QPoint at((shot.size.width() - sheet.width()) / 2, (shot.size.height() - sheet.height()) / 2);
            painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
            for (int spread = 8; spread > 0; spread -= 2) {
                painter.fillRect(QRect(at, sheet.size()).adjusted(-spread, -spread + 4, spread, spread + 4),
                                 QColor(0, 0, 0, 10));
            }
            painter.drawPixmap(at, sheet);
        }
    }
    return picture;
}

// The offscreen platform says once per shown window that it cannot pass size hints to a
// window manager it does not have: hundreds of lines that would bury a real warning.
QtMessageHandler defaultHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    defaultHandler(type, context, message);
}

int usage() {
    std::fputs("usage: korvane-shots OUTDIR [--only PREFIX] [--icon-theme NAME]\n       korvane-shots --list\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // One point is one pixel in every picture, whatever the machine's settings.
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    korvane::Icons::useFallbackTheme();

    const QStringList arguments = QApplication::arguments().mid(1);
    QTextStream out(stdout);
    if (arguments == QStringList{QStringLiteral("--list")}) {
        for (const Shot& shot : korvane::shots::ShotRegistry::all()) {
            for (const bool dark : {false, true}) {
                out << fileName(shot, dark) << ' ' << shot.size.width() << ' ' << shot.size.height() << '\n';
            }
        }
        return 0;
    }
    QString outdir;
    QString only;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--only") && i + 1 < arguments.size()) {
            only = arguments[++i];
        } else if (arguments[i] == QLatin1String("--icon-theme") && i + 1 < arguments.size()) {
            QIcon::setThemeName(arguments[++i]);
        } else if (outdir.isEmpty() && !arguments[i].startsWith(QLatin1Char('-'))) {
            outdir = arguments[i];
        } else {
            return usage();
        }
    }
    if (outdir.isEmpty()) return usage();
    if (!QDir().mkpath(outdir)) {
        std::fprintf(stderr, "korvane-shots: cannot create %s\n", qPrintable(outdir));
        return 1;
    }

    int written = 0;
    int failed = 0;
    for (const bool dark : {false, true}) {
        korvane::Appearance::apply(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        for (const Shot& shot : korvane::shots::ShotRegistry::all()) {
            if (!shot.name().startsWith(only)) continue;
            const QString path = QDir(outdir).filePath(fileName(shot, dark));
            if (render(shot).save(path, "PNG")) {
                ++written;
            } else {
                ++failed;
                std::fprintf(stderr, "korvane-shots: cannot write %s\n", qPrintable(path));
            }
        }
    }
    out << written << " pictures in " << outdir << '\n';
    return failed == 0 ? 0 : 1;
}
