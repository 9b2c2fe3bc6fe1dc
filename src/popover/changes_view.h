#pragma once

// "What Changed": the home folder's folders that grew, shrank, appeared or went between
// an earlier scan and the latest, with one line of the weekly summary above them. Each
// row opens the shared file menu on a right-click.

#include <QWidget>

#include <optional>
#include <vector>

#include "cleanup/trends.h"
#include "platform/date.h"

namespace korvane {

class ChangesView : public QWidget {
    Q_OBJECT
public:
    ChangesView(const std::vector<FolderChange>& changes, std::optional<Date> since, std::optional<QString> summary,
                const std::string& home, Date now = Date::now(), QWidget* parent = nullptr);

    static QString symbol(const FolderChange& change);
    static QString sizeText(const FolderChange& change);
};

}  // namespace korvane
