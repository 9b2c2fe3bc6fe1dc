// korvane-shots OUTDIR [--only PREFIX] [--icon-theme NAME] [--font-size POINTS] [--smallest]
//                      [--appearance light|dark] [--may-scroll-sideways]
// korvane-shots --list [--font-size POINTS]
//
// Renders every registered view (see shot_registry.h) offscreen, in the light and the dark
// appearance (or only the one --appearance names), to
// OUTDIR/<area>-<page>-<state>-<light|dark>.png. --only keeps the shots
// whose name starts with PREFIX; --icon-theme draws the symbols as a desktop with that
// icon theme (Adwaita, say) would, instead of Breeze; --font-size draws them with the
// desktop's font at that size instead of 10 points, each picture as much wider and taller
// as the type scale grows (never smaller; see shot_registry.h). A view that does not fit
// its picture is named on stderr and fails the run. --list prints "<file name> <width>
// <height>" for every picture a full run writes, so a check can compare. Under
// QT_QPA_PLATFORM=offscreen:configfile=FILE the views are drawn on the screens FILE
// describes, and a window that sizes itself for its screen (the Explorer) at the size it
// opens with there, which --list does not know; --smallest draws such a window at the
// smallest size it takes on its screen instead.
//
// A window that sizes itself is also checked as drawn (see reach_check.h): a bar of
// commands not whole in the window, or content nothing can bring into view, is named on
// stderr ("korvane-shots: <shot>: <what>") and fails the run; so is a page's content that
// scrolls sideways, unless --may-scroll-sideways allows it (a screen too small for the
// pages at that font, where only what is out of reach counts).

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "reach_check.h"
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

// Whether the caller gave the screens to draw on (offscreen:configfile=FILE).
bool onGivenScreens() {
    return qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile="));
}

// Whether a window that sizes itself is drawn at its smallest size (--smallest).
bool smallest = false;

// Whether a page's content may scroll sideways (--may-scroll-sideways).
korvane::shots::Sideways sideways = korvane::shots::Sideways::forbidden;

// The lines already said: the dark picture of a shot repeats the light one's problems.
std::set<QString>& said() {
    static std::set<QString> lines;
    return lines;
}

// A dark picture's own problem is marked as the dark one's.
void say(const Shot& shot, bool dark, const QString& problem) {
    const QString line = shot.name() + QStringLiteral(": ") + problem;
    if (!said().insert(line).second) return;
    const QString named = dark ? shot.name() + QStringLiteral(" (dark): ") + problem : line;
    std::fprintf(stderr, "korvane-shots: %s\n", qPrintable(named));
}

// The size a shot is drawn at: its picture's, or for a window that sizes itself on the
// caller's screens, the size it opened with there (or its smallest).
QSize drawnSize(const Shot& shot, const QWidget& widget) {
    if (!shot.opensOnScreen) return shot.pictureSize();
    if (smallest && !widget.minimumSize().isEmpty()) return widget.minimumSize();
    return onGivenScreens() ? widget.size() : shot.pictureSize();
}

// The widget at its size, with any dialog it opened drawn centred over it under a
// shadow, as the user would see the sheet. A widget that will not shrink to the picture
// loses its edges in it (a page's bottom bar): `whole` says whether all of it is drawn,
// and, for a window that sizes itself, whether all it lays out can be reached.
QImage render(const Shot& shot, bool dark, bool& whole) {
    std::unique_ptr<QWidget> widget(shot.build());
    const QSize size = drawnSize(shot, *widget);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->show();
    settle();
    widget->resize(size);
    settle();
    whole = widget->width() <= size.width() && widget->height() <= size.height();
    if (!whole) {
        say(shot, dark,
            QStringLiteral("needs %1x%2, more than its picture's %3x%4")
                .arg(widget->width())
                .arg(widget->height())
                .arg(size.width())
                .arg(size.height()));
    }
    if (shot.opensOnScreen) {
        const QStringList problems = korvane::shots::reachProblems(*widget, sideways);
        for (const QString& problem : problems) say(shot, dark, problem);
        if (!problems.isEmpty()) whole = false;
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(widget->palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, widget->grab(QRect(QPoint(0, 0), size)));
        for (QDialog* dialog : widget->findChildren<QDialog*>()) {
            if (!dialog->isVisible()) continue;
            const QPixmap sheet = dialog->grab();
            const QPoint at((size.width() - sheet.width()) / 2, (size.height() - sheet.height()) / 2);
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
    std::fputs(
        "usage: korvane-shots OUTDIR [--only PREFIX] [--icon-theme NAME] [--font-size POINTS] [--smallest]\n"
        "                     [--appearance light|dark] [--may-scroll-sideways]\n"
        "       korvane-shots --list [--font-size POINTS]\n",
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
    korvane::Icons::useFallbackTheme();

    const QStringList arguments = QApplication::arguments().mid(1);
    QTextStream out(stdout);
    QString outdir;
    QString only;
    bool list = false;
    std::vector<bool> appearances{false, true};  // dark or not
    double fontSize = 10;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--list")) {
            list = true;
        } else if (arguments[i] == QLatin1String("--appearance") && i + 1 < arguments.size()) {
            const QString name = arguments[++i];
            if (name != QLatin1String("light") && name != QLatin1String("dark")) return usage();
            appearances = {name == QLatin1String("dark")};
        } else if (arguments[i] == QLatin1String("--smallest")) {
            smallest = true;
        } else if (arguments[i] == QLatin1String("--may-scroll-sideways")) {
            sideways = korvane::shots::Sideways::allowed;
        } else if (arguments[i] == QLatin1String("--only") && i + 1 < arguments.size()) {
            only = arguments[++i];
        } else if (arguments[i] == QLatin1String("--icon-theme") && i + 1 < arguments.size()) {
            QIcon::setThemeName(arguments[++i]);
        } else if (arguments[i] == QLatin1String("--font-size") && i + 1 < arguments.size()) {
            bool ok = false;
            fontSize = arguments[++i].toDouble(&ok);
            if (!ok || !(fontSize >= 1 && fontSize <= 100)) return usage();
        } else if (outdir.isEmpty() && !arguments[i].startsWith(QLatin1Char('-'))) {
            outdir = arguments[i];
        } else {
            return usage();
        }
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(fontSize);
    QApplication::setFont(font);
    if (list) {
        if (!outdir.isEmpty() || !only.isEmpty() || smallest || appearances.size() == 1 ||
            sideways == korvane::shots::Sideways::allowed) {
            return usage();
        }
        for (const Shot& shot : korvane::shots::ShotRegistry::all()) {
            const QSize size = shot.pictureSize();
            for (const bool dark : {false, true}) {
                out << fileName(shot, dark) << ' ' << size.width() << ' ' << size.height() << '\n';
            }
        }
        return 0;
    }
    if (outdir.isEmpty()) return usage();
    if (!QDir().mkpath(outdir)) {
        std::fprintf(stderr, "korvane-shots: cannot create %s\n", qPrintable(outdir));
        return 1;
    }

    int written = 0;
    int failed = 0;
    for (const bool dark : appearances) {
        korvane::Appearance::apply(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        for (const Shot& shot : korvane::shots::ShotRegistry::all()) {
            if (!shot.name().startsWith(only)) continue;
            const QString path = QDir(outdir).filePath(fileName(shot, dark));
            bool whole = true;
            if (render(shot, dark, whole).save(path, "PNG")) {
                ++written;
                if (!whole) ++failed;
            } else {
                ++failed;
                std::fprintf(stderr, "korvane-shots: cannot write %s\n", qPrintable(path));
            }
        }
    }
    out << written << " pictures in " << outdir << '\n';
    return failed == 0 ? 0 : 1;
}
