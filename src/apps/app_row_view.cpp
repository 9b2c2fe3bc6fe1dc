#include "apps/app_row_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/app_detail_view.h"
#include "apps/apps_model.h"
#include "apps/apps_text.h"
#include "apps/sparkline_view.h"
#include "cleanup/byte_format.h"
#include "ui/file_icon.h"
#include "ui/symbol_button.h"
#include "ui/text_label.h"

namespace korvane {

QIcon AppRow::iconFor(const InstalledApp& app) {
    if (app.icon && !app.icon->empty()) {
        const QString name = QString::fromStdString(*app.icon);
        if (name.startsWith(QLatin1Char('/'))) {
            if (QFileInfo(name).isFile()) return QIcon(name);
        } else if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return FileIcon::iconFor(QString::fromStdString(app.bundle));
}

AppRow::AppRow(AppsModel& model, InstalledApp app, bool expanded, std::function<void()> onToggle,
               std::function<void()> onUninstall, QWidget* parent)
    : QWidget(parent), app_(std::move(app)) {
    setObjectName(QStringLiteral("appRow"));
    setAccessibleName(QString::fromStdString(app_.name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    auto* icon = new QLabel;
    icon->setPixmap(iconFor(app_).pixmap(36, 36));
    icon->setFixedSize(36, 36);
    row->addWidget(icon, 0, Qt::AlignTop);

    const auto summary = model.activity().summary(app_.name);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new TextLabel(QString::fromStdString(app_.name));
    name->setObjectName(QStringLiteral("name"));
    name->setTextStyle(TextStyle::body, QFont::Medium);
    column->addWidget(name);
    auto* sizes = new TextLabel(QString::fromStdString(AppsText::sizeLine(app_)), TextStyle::callout, Tone::secondary);
    sizes->setObjectName(QStringLiteral("sizeLine"));
    column->addWidget(sizes);
    if (expanded && summary && !summary->samples.empty()) {
        auto* activity = new TextLabel(QString::fromStdString(AppsText::activityLine(*summary)), TextStyle::caption,
                                       Tone::secondary);
        activity->setObjectName(QStringLiteral("activityLine"));
        column->addWidget(activity);
        auto* disk =
            new TextLabel(QString::fromStdString(AppsText::diskLine(*summary)), TextStyle::caption, Tone::secondary);
        disk->setObjectName(QStringLiteral("diskLine"));
        column->addWidget(disk);
        auto* detail = new AppDetail(model, app_, *summary);
        detail->setObjectName(QStringLiteral("detail"));
        column->addWidget(detail);
    }
    row->addLayout(column, 1);

    // The cell keeps its size with or without a chart, so the size column stays aligned.
    auto* cell = new QWidget;
    cell->setFixedSize(70, 18);
    if (summary && summary->samples.size() >= 2) {
        std::vector<double> cpu;
        for (const auto& point : summary->samples) cpu.push_back(point.cpu);
        auto* line = new Sparkline(std::move(cpu), cell);
        line->setObjectName(QStringLiteral("sparkline"));
        line->setToolTip(tr("CPU over the last 24 hours"));
    }
    row->addWidget(cell);

    auto* total = new TextLabel(QString::fromStdString(ByteFormat::longText(app_.totalBytes())), TextStyle::body,
                                Tone::secondary);
    total->setObjectName(QStringLiteral("total"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(80);
    row->addWidget(total);

    if (summary) {
        auto* chevron = new SymbolButton(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12);
        chevron->setObjectName(QStringLiteral("chevron"));
        chevron->setToolTip(tr("Network hosts and open files"));
        chevron->setAccessibleName(tr("Network hosts and open files"));
        connect(chevron, &QToolButton::clicked, this, [onToggle] { onToggle(); });
        row->addWidget(chevron);
    }
    auto* uninstall = new QPushButton(tr("Uninstall\u2026"));
    uninstall->setObjectName(QStringLiteral("uninstall"));
    connect(uninstall, &QPushButton::clicked, this, [onUninstall] { onUninstall(); });
    row->addWidget(uninstall);
}

}  // namespace korvane
