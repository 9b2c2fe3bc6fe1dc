#pragma once

// The Idle Projects card of the Developer page: projects nobody changed for the chosen
// time, with their build folders, of which the ticked ones go onto the Cleanup List.
// It is rebuilt whole whenever the model or the page's ticks change; the ticks live in
// the page.

#include <QWidget>

#include <vector>

#include "developer/idle_project.h"

namespace korvane {

class DeveloperView;

class IdleProjectsView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t shownLimit = 25;
    // The age picker's choices: text and days.
    struct Age {
        const char* text;
        int days;
    };
    static constexpr Age ages[] = {{"30+ days", 30}, {"90+ days", 90}, {"6+ months", 180}, {"1+ year", 365}};

    explicit IdleProjectsView(DeveloperView& page, QWidget* parent = nullptr);

    // The first 25 of the model's idle projects, and those of them that are ticked.
    static std::vector<IdleProject> shownProjects(const DeveloperView& page);
    static std::vector<IdleProject> tickedProjects(const DeveloperView& page);

private:
    QWidget* header();
    QWidget* projectRow(const IdleProject& project);
    QWidget* footer();

    DeveloperView& page_;
};

}  // namespace korvane
