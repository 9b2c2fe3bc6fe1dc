#pragma once

// Which page the Explorer shows for each section. The shell asks here for a new page
// whenever its section is chosen; each section's page is one line in the switch of
// ExplorerPages::factory.
//
// The page is a plain QWidget; its actions (QWidget::actions()) stand in the window's
// toolbar while it shows; the shell owns it, deletes it when another section is
// chosen (so a page starts afresh each time it is shown), and shows the scan progress page
// instead of it while an index page has no index yet.

#include <QString>
#include <QWidget>

#include <functional>

#include "explorer/explorer_section.h"

namespace korvane {

class ExplorerModel;
class Settings;

struct ExplorerPageContext {
    ExplorerModel& model;
    Settings& settings;
};

using ExplorerPageFactory = std::function<QWidget*(const ExplorerPageContext&)>;

namespace ExplorerPages {

// The section's page maker.
ExplorerPageFactory factory(ExplorerSection section);
// Overview, Space Map, Find, Old Files and Duplicates read the index.
bool needsIndex(ExplorerSection section);
// The section's page.
QWidget* make(ExplorerSection section, const ExplorerPageContext& context);
QString title(ExplorerSection section);

}  // namespace ExplorerPages

}  // namespace korvane
