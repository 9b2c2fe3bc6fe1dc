#pragma once

// Which page the Explorer shows for each section. The shell asks here for a new page
// whenever its section is chosen; a section whose page is not built yet gets the kit's
// empty state naming the section.
//
// A page of another area plugs in with one line in explorer_pages.cpp, in the switch of
// ExplorerPages::factory, e.g. for the Apps page:
//
//   case ExplorerSection::apps:
//       return [](const ExplorerPageContext& c) { return new AppsPage(c.model.apps(), c.settings); };
//
// The page is a plain QWidget; the shell owns it, deletes it when another section is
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

// The section's page maker; empty while the section has no page yet.
ExplorerPageFactory factory(ExplorerSection section);
// Overview, Space Map, Find, Old Files and Duplicates read the index.
bool needsIndex(ExplorerSection section);
// The section's page, or the empty state that names it.
QWidget* make(ExplorerSection section, const ExplorerPageContext& context);
QString title(ExplorerSection section);

}  // namespace ExplorerPages

}  // namespace korvane
