/*
 * Maps each Explorer section to the widget built as its page and says which sections must wait for
 * the index. factory hands back one lambda per section that builds the page from the shared
 * context. Most pages take the model or one of its parts, the space map also takes the settings,
 * and maintenance takes neither. make runs that lambda and falls back to a blank QWidget when the
 * factory is empty. title turns the section's UTF-8 title into a QString.
 */
#include "explorer_window/explorer_pages.h"

#include "apps/apps_model.h"
#include "apps/apps_view.h"
#include "apps/startup_view.h"
#include "compress/compress_page.h"
#include "developer/developer_view.h"
#include "explorer/explorer_model.h"
#include "explorer_window/cleanup_list_view.h"
#include "explorer_window/duplicates_view.h"
#include "explorer_window/find_view.h"
#include "explorer_window/old_files_view.h"
#include "explorer_window/overview_view.h"
#include "spacemap/space_map_page.h"
#include "system/activity_page.h"
#include "system/maintenance_page.h"
#include "system/system_data_page.h"

namespace korvane::ExplorerPages {

ExplorerPageFactory factory(ExplorerSection section) {
    switch (section) {
        case ExplorerSection::overview:
            return [](const ExplorerPageContext& c) { return new OverviewView(c.model); };
        case ExplorerSection::cleanup:
            return [](const ExplorerPageContext& c) { return new CleanupListView(c.model); };
        case ExplorerSection::oldFiles:
            return [](const ExplorerPageContext& c) { return new OldFilesView(c.model); };
        case ExplorerSection::duplicates:
            return [](const ExplorerPageContext& c) { return new DuplicatesView(c.model); };
        case ExplorerSection::search:
            return [](const ExplorerPageContext& c) { return new FindView(c.model); };
        case ExplorerSection::startup:
            return [](const ExplorerPageContext& c) { return new StartupView(c.model.home()); };
        case ExplorerSection::map:
            return [](const ExplorerPageContext& c) { return new SpaceMapPage(c.model, c.settings); };
        case ExplorerSection::apps:
            return [](const ExplorerPageContext& c) { return new AppsView(c.model.apps()); };
        case ExplorerSection::monitor:
            return [](const ExplorerPageContext& c) { return new ActivityPage(c.model.monitor()); };
        case ExplorerSection::system:
            return [](const ExplorerPageContext& c) { return new SystemDataPage(c.model.system()); };
        case ExplorerSection::developer:
            return [](const ExplorerPageContext& c) { return new DeveloperView(c.model.developer()); };
        case ExplorerSection::maintenance:
            return [](const ExplorerPageContext&) { return new MaintenancePage(); };
        case ExplorerSection::compress:
            return [](const ExplorerPageContext& c) { return new CompressPage(c.model.compress()); };
    }
    // Reached only for a value outside the listed cases; the empty function makes make() return a
    // blank QWidget instead of null.
    return {};
}

// The five listed sections return true; every other section reports false and is built at once,
// without the scan progress page in its place.
bool needsIndex(ExplorerSection section) {
    switch (section) {
        case ExplorerSection::overview:
        case ExplorerSection::map:
        case ExplorerSection::oldFiles:
        case ExplorerSection::duplicates:
        case ExplorerSection::search:
            return true;
        default:
            return false;
    }
}

QString title(ExplorerSection section) {
    const std::string_view text = ExplorerSections::title(section);
    // The length is passed explicitly because a string_view need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QWidget* make(ExplorerSection section, const ExplorerPageContext& context) {
    const ExplorerPageFactory page = factory(section);
    // Each call builds a new widget that the caller takes over; no page is reused.
    return page ? page(context) : new QWidget;
}

}  // namespace korvane::ExplorerPages
