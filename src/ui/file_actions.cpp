/*
 * Builds the file commands into a menu, and each action captures the path by value so it stays
 * valid after the caller returns. The QString overloads encode the path to file-system bytes and
 * forward to the byte overloads, which do the work.
 */
#include "ui/file_actions.h"

#include <QFile>

#include "ui/file_commands.h"
#include "ui/quick_look.h"

namespace korvane {

void FileActions::addTo(QMenu& menu, const QString& path) {
    addTo(menu, QFile::encodeName(path).toStdString());
}

void FileActions::addTo(QMenu& menu, const std::string& path) {
    // The menu is each connection's context, so the lambdas are dropped along with the menu.
    QObject::connect(menu.addAction(QObject::tr("Open")), &QAction::triggered, &menu,
                     [path] { FileCommands::open(path); });
    QObject::connect(menu.addAction(QObject::tr("Show in Files")), &QAction::triggered, &menu,
                     [path] { FileCommands::reveal(path); });
    QObject::connect(menu.addAction(QObject::tr("Quick Look")), &QAction::triggered, &menu,
                     [path] { QuickLook::show(path); });
    menu.addSeparator();
    QObject::connect(menu.addAction(QObject::tr("Copy Path")), &QAction::triggered, &menu,
                     [path] { FileCommands::copyPath(path); });
}

void FileActions::attach(QWidget* widget, const QString& path) {
    attach(widget, QFile::encodeName(path).toStdString());
}

void FileActions::attach(QWidget* widget, const std::string& path) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget, path](const QPoint& where) {
        // Makes a fresh menu for each request, parented to the widget and deleted when closed; the
        // position arrives in widget coordinates, hence mapToGlobal.
        auto* menu = new QMenu(widget);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        addTo(*menu, path);
        menu->popup(widget->mapToGlobal(where));
    });
}

}  // namespace korvane
