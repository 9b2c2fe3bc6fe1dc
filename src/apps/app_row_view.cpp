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
#include "ui/plain_tool_tip.h"
#include "ui/symbol_button.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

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
    : QWidget(parent), model_(model), app_(std::move(app)) {
    setObjectName(QStringLiteral("appRow"));
    setAccessibleName(QString::fromStdString(app_.name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    auto* icon = new QLabel;
    const int iconSide = TypeScale::pixels(36);
    icon->setPixmap(iconFor(app_).pixmap(iconSide, iconSide));
    icon->setFixedSize(iconSide, iconSide);
    row->addWidget(icon, 0, Qt::AlignTop);

    column_ = new QVBoxLayout;
    column_->setSpacing(2);
    auto* name = new TextLabel(QString::fromStdString(app_.name));
    name->setObjectName(QStringLiteral("name"));
    name->setTextStyle(TextStyle::body, QFont::Medium);
    column_->addWidget(name);
    auto* sizes = new TextLabel(QString::fromStdString(AppsText::sizeLine(app_)), TextStyle::callout, Tone::secondary);
    sizes->setObjectName(QStringLiteral("sizeLine"));
    column_->addWidget(sizes);
    row->addLayout(column_, 1);

    // The cell keeps its size with or without a chart, so the size column stays aligned.
    cell_ = new QWidget;
    cell_->setFixedSize(TypeScale::pixels(70), TypeScale::pixels(18));
    row->addWidget(cell_);

    auto* total = new TextLabel(QString::fromStdString(ByteFormat::longText(app_.totalBytes())), TextStyle::body,
                                Tone::secondary);
    total->setObjectName(QStringLiteral("total"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(TypeScale::pixels(80));
    row->addWidget(total);

    // Without an activity summary there is no chevron, and nothing takes its place.
    chevronSlot_ = new QHBoxLayout;
    chevronSlot_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(chevronSlot_);
    onToggle_ = std::move(onToggle);
    if (app_.refusal) {
        // Nothing is offered that would only be refused: the row says why instead.
        auto* reason = new TextLabel(tr("Can't uninstall"), TextStyle::callout, Tone::secondary);
        reason->setObjectName(QStringLiteral("refusal"));
        reason->setToolTip(plainToolTip(QString::fromStdString(*app_.refusal)));
        reason->setAccessibleDescription(QString::fromStdString(*app_.refusal));
        row->addWidget(reason);
    } else {
        auto* uninstall = new QPushButton(tr("Uninstall\u2026"));
        uninstall->setObjectName(QStringLiteral("uninstall"));
        connect(uninstall, &QPushButton::clicked, this, [onUninstall] { onUninstall(); });
        row->addWidget(uninstall);
    }
    refreshActivity(expanded);
}

void AppRow::refreshActivity(bool expanded) {
    const auto summary = model_.activity().summary(app_.name);
    std::vector<double> cpu;
    if (summary && summary->samples.size() >= 2) {
        for (const auto& point : summary->samples) cpu.push_back(point.cpu);
    }
    if (cpu.empty()) {
        delete sparkline_;
        sparkline_ = nullptr;
    } else if (sparkline_) {
        sparkline_->setValues(std::move(cpu));
    } else {
        sparkline_ = new Sparkline(std::move(cpu), cell_);
        sparkline_->setObjectName(QStringLiteral("sparkline"));
        sparkline_->setFixedSize(cell_->size());
        sparkline_->setToolTip(tr("CPU over the last 24 hours"));
        sparkline_->show();
    }
    if (!summary) {
        delete chevron_;
        chevron_ = nullptr;
    } else if (!chevron_) {
        chevron_ = new SymbolButton(QStringLiteral("chevron.down"), 12);
        chevron_->setObjectName(QStringLiteral("chevron"));
        chevron_->setToolTip(tr("Network hosts and open files"));
        chevron_->setAccessibleName(tr("Network hosts and open files"));
        connect(chevron_, &QToolButton::clicked, this, [this] { onToggle_(); });
        chevronSlot_->addWidget(chevron_);
    }
    if (chevron_) chevron_->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));

    const bool showPart = expanded && summary && !summary->samples.empty();
    const std::optional<AppActivity::Summary> shown = showPart ? summary : std::nullopt;
    if (expanded == expanded_ && shown == shownSummary_ && (expandedPart_ != nullptr) == showPart) return;
    expanded_ = expanded;
    shownSummary_ = shown;
    delete expandedPart_;
    expandedPart_ = nullptr;
    if (!showPart) return;
    expandedPart_ = new QWidget;
    auto* part = new QVBoxLayout(expandedPart_);
    part->setContentsMargins(0, 0, 0, 0);
    part->setSpacing(2);
    auto* activity =
        new TextLabel(QString::fromStdString(AppsText::activityLine(*summary)), TextStyle::caption, Tone::secondary);
    activity->setObjectName(QStringLiteral("activityLine"));
    part->addWidget(activity);
    auto* disk =
        new TextLabel(QString::fromStdString(AppsText::diskLine(*summary)), TextStyle::caption, Tone::secondary);
    disk->setObjectName(QStringLiteral("diskLine"));
    part->addWidget(disk);
    auto* detail = new AppDetail(model_, app_, *summary);
    detail->setObjectName(QStringLiteral("detail"));
    part->addWidget(detail);
    column_->addWidget(expandedPart_);
}

}  // namespace korvane
