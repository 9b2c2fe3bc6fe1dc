/*
 * Builds the tray label's text. `figures` copies what the label needs from AppModel, and from
 * MonitorModel when one is given, into a MenuBarFigures. `title` joins the free space (plus a
 * cleanup hint when space is low) and the enabled CPU, memory and network parts with two spaces
 * between them. `padded` and `rate` keep the live figures at a steady width. `symbol` maps a disk
 * level to a symbol name.
 */
#include "popover/menu_bar_text.h"

#include <QStringList>

#include <cmath>

#include "app/app_model.h"
#include "cleanup/byte_format.h"
#include "system/monitor_model.h"

namespace korvane::MenuBarText {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

QString rate(double perSecond) {
    // Non-finite, zero and negative rates all become 0. Others are floored, so 999.9 becomes 999.
    const double whole = std::isfinite(perSecond) && perSecond > 0 ? std::floor(perSecond) : 0;
    return text(ByteFormat::rate(static_cast<std::int64_t>(whole)));
}

MenuBarFigures figures(const AppModel& model, const MonitorModel* monitor) {
    MenuBarFigures figures;
    figures.status = model.status();
    figures.level = model.level();
    figures.reclaimable = model.reclaimable();
    figures.showCPU = model.menuBarCPU();
    figures.showMemory = model.menuBarMemory();
    figures.showNetwork = model.menuBarNetwork();
    // Without a monitor the live fields keep their zero defaults and memory stays empty.
    if (monitor) {
        figures.cpu = monitor->cpu();
        figures.memory = monitor->memory();
        figures.downloadRate = monitor->downloadRate();
        figures.uploadRate = monitor->uploadRate();
    }
    return figures;
}

std::int64_t wholeGibibytes(std::int64_t bytes) {
    // llround rounds halves away from zero, so 1.5 GiB gives 2 and 1.49 GiB gives 1.
    return std::llround(static_cast<double>(bytes) / 1073741824.0);
}

QString padded(const QString& value, int width) {
    // Counted as the user sees characters: a surrogate pair is one.
    const int length = static_cast<int>(value.toUcs4().size());
    // Text already at or past `width` is returned unchanged, never cut.
    if (length >= width) return value;
    // U+2007 is a figure space, as wide as a digit, so padded numbers line up in the same width.
    return QString(width - length, QChar(0x2007)) + value;
}

QString title(const MenuBarFigures& figures) {
    if (!figures.status) return QStringLiteral("–");
    QString free = text(ByteFormat::shortText(figures.status->free));
    // The cleanup hint appears only when the level is not ok and cleaning would free something.
    if (figures.level != DiskLevel::ok && figures.reclaimable != 0) {
        free += QStringLiteral(" · clean +") + text(ByteFormat::shortText(figures.reclaimable));
    }
    QStringList parts{free};
    if (figures.showCPU) {
        // `cpu` is a fraction. For example, 0.075 becomes 7.5, rounds to 8, and "8%" gets two
        // figure spaces in front to reach four characters. NaN or infinity shows 0%.
        const double percent = std::isfinite(figures.cpu) ? figures.cpu * 100 : 0;
        parts << QStringLiteral("CPU ") + padded(QString::number(std::llround(percent)) + QLatin1Char('%'), 4);
    }
    // The memory part needs both the setting and memory figures from a monitor; without a monitor
    // it never appears.
    if (figures.showMemory && figures.memory) {
        parts << QStringLiteral("MEM ") + QString::number(wholeGibibytes(figures.memory->used)) + QLatin1Char('/') +
                     text(ByteFormat::memoryShort(figures.memory->total));
    }
    if (figures.showNetwork) {
        parts << QStringLiteral("↓") + padded(rate(figures.downloadRate), 4) + QStringLiteral(" ↑") +
                     padded(rate(figures.uploadRate), 4);
    }
    return parts.join(QStringLiteral("  "));
}

QString title(const AppModel& model, const MonitorModel* monitor) {
    return title(figures(model, monitor));
}

QString symbol(DiskLevel level) {
    switch (level) {
        case DiskLevel::ok:
            return QStringLiteral("internaldrive");
        case DiskLevel::warning:
            return QStringLiteral("exclamationmark.triangle");
        case DiskLevel::critical:
            return QStringLiteral("exclamationmark.octagon.fill");
    }
    // Fallback for a value outside the three levels.
    return QStringLiteral("internaldrive");
}

}  // namespace korvane::MenuBarText
