#include "developer/simulators_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "developer/developer_model.h"
#include "developer/developer_parts_view.h"
#include "developer/developer_view.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

using DeveloperParts::label;
using DeveloperParts::text;

std::int64_t sizeOf(const DeveloperModel& model, const std::string& udid) {
    auto size = model.simulatorSizes().find(udid);
    return size == model.simulatorSizes().end() ? 0 : size->second;
}

}  // namespace

std::vector<SimulatorDevice> SimulatorsView::bySize(const DeveloperModel& model) {
    std::vector<SimulatorDevice> devices = *model.simulators();
    std::stable_sort(devices.begin(), devices.end(), [&model](const SimulatorDevice& a, const SimulatorDevice& b) {
        return sizeOf(model, a.udid) > sizeOf(model, b.udid);
    });
    return devices;
}

std::size_t SimulatorsView::unavailableCount(const DeveloperModel& model) {
    const auto& devices = *model.simulators();
    return static_cast<std::size_t>(std::count_if(devices.begin(), devices.end(),
                                                  [](const SimulatorDevice& device) { return !device.isAvailable; }));
}

QString SimulatorsView::deleteTitle(std::size_t unavailable) {
    return QStringLiteral("Delete ") + QString::number(unavailable) + QStringLiteral(" simulators?");
}

QString SimulatorsView::deleteMessage() {
    return QStringLiteral(
        "Their iOS version is no longer installed, so they can't run. Apps and data inside them are "
        "deleted, not moved to the Trash.");
}

SimulatorsView::SimulatorsView(DeveloperView& page, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("simulatorSection"));
    const DeveloperModel& model = page.model();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(DeveloperParts::title(QStringLiteral("iphone"), QStringLiteral("iOS Simulators")));
    std::int64_t total = 0;
    for (const auto& [udid, bytes] : model.simulatorSizes()) total += bytes;
    auto* summary = label(QString::number(model.simulators()->size()) + QStringLiteral(" simulators · ") +
                              text(ByteFormat::longText(total)) + QStringLiteral(" in total"),
                          TextStyle::caption, Tone::secondary);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    const std::vector<SimulatorDevice> devices = bySize(model);
    for (std::size_t i = 0; i < std::min(devices.size(), shownLimit); ++i) {
        column->addWidget(deviceRow(devices[i], sizeOf(model, devices[i].udid)));
    }
    const std::size_t unavailable = unavailableCount(model);
    if (unavailable > 0) {
        auto* remove = new QPushButton(QStringLiteral("Delete ") + QString::number(unavailable) +
                                       QStringLiteral(" simulators with a missing runtime…"));
        remove->setObjectName(QStringLiteral("deleteSimulators"));
        connect(remove, &QPushButton::clicked, this, [&page] { page.setConfirmSimulators(true); });
        auto* line = new QHBoxLayout;
        line->addWidget(remove);
        line->addStretch(1);
        column->addLayout(line);
    }
}

QWidget* SimulatorsView::deviceRow(const SimulatorDevice& device, std::int64_t bytes) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("simulatorRow"));
    row->setAccessibleName(text(device.name));
    QHBoxLayout* line = DeveloperParts::row(row, 8);
    auto* name = label(text(device.name), TextStyle::callout);
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    auto* runtime = label(text(device.runtime), TextStyle::caption, Tone::secondary);
    runtime->setObjectName(QStringLiteral("runtime"));
    line->addWidget(runtime, 0, Qt::AlignVCenter);
    if (!device.isAvailable) {
        auto* missing = label(QStringLiteral("runtime missing"), TextStyle::caption, Tone::warning);
        missing->setObjectName(QStringLiteral("runtimeMissing"));
        line->addWidget(missing, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    auto* size = DeveloperParts::size(bytes, TextStyle::callout);
    size->setObjectName(QStringLiteral("size"));
    line->addWidget(size, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace korvane
