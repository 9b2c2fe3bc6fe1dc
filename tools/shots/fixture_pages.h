#pragma once

// The made-up content of the pages that read the machine (installed apps, startup
// entries, live readings, system storage, developer tools, maintenance tasks), shared by
// their own pictures and those of the Explorer window, which shows them in place of what
// the window's own models would read here.

#include "apps/apps_model.h"

namespace korvane {
class StartupView;
}

namespace korvane::shots {

// The installed apps with a message, as the Apps pictures list them.
AppsModel::State listedApps();
// A day of activity for the listed apps.
void recordAppActivity(AppsModel& model);
// Gives the page the pictures' startup entries instead of reading them.
void fillStartupItems(StartupView& view);
// Each a new page, not yet shown, over a model of its own with made-up content:
// the Activity page after `samples` readings,
QWidget* activityPage(int samples);
// the System Data page of a home with snapper snapshots and a Docker disk image,
QWidget* systemDataPage();
// the Maintenance page of a GNOME desktop with every task done,
QWidget* maintenancePage();
// the Developer page with every kind of finding.
QWidget* developerPage();

}  // namespace korvane::shots
