/*
 * Draws the monitor strip: a clickable line of tiles for CPU, memory, network and, when reported,
 * battery, which toggles a card listing up to five busy processes and five listening ports.
 * Sampling is tied to visibility: showEvent starts the monitor, hideEvent and the destructor stop
 * it, and viewing_ keeps every start paired with one stop. Each monitor signal only requests a
 * refresh, and refresh rebuilds the whole layout, including a fresh tile line, from the monitor's
 * current values and showDetails_.
 */
#include "popover/stats_strip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "cleanup/byte_format.h"
#include "popover/menu_bar_text.h"
#include "popover/refresher.h"
#include "system/monitor_model.h"
#include "ui/card.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/layout_clear.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// One tile's content; TileLine paints a list of these side by side.
struct Tile {
    QString title;
    QString symbol;
    QString value;
    Tone tint;  // resolved at each drawing, so the tiles follow an appearance switch
};

// The clickable line of tiles: each a small rounded panel with its title, a tinted
// symbol and the value; the tiles share the width.
class TileLine : public QAbstractButton {
public:
    // Being a button gives the line click handling, focus and the clicked signal without its own
    // event code.
    explicit TileLine(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("statsLine"));
        setCursor(Qt::PointingHandCursor);
        KitStyle::setFocusRingRadius(this, 9);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The accessible name joins each tile's "title value" with commas, so assistive tools read all
    // values at once.
    void setTiles(std::vector<Tile> tiles) {
        tiles_ = std::move(tiles);
        QStringList words;
        for (const auto& tile : tiles_) words << tile.title + QLatin1Char(' ') + tile.value;
        setAccessibleName(words.join(QStringLiteral(", ")));
        update();
    }
    const std::vector<Tile>& tiles() const { return tiles_; }
    // Height is 6 top padding, one title line, a 3 gap, one value line and 6 bottom padding; the
    // width is only nominal since the policy expands.
    QSize sizeHint() const override {
        const QFontMetrics title(TypeScale::font(TextStyle::caption2, QFont::Medium));
        const QFontMetrics value(TypeScale::font(TextStyle::callout, QFont::DemiBold));
        return {300, 6 + title.height() + 3 + value.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (tiles_.empty()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double gap = 6;
        const double count = static_cast<double>(tiles_.size());
        // Tiles split the width minus the gaps: 300 pixels and 4 tiles give (300 − 18) / 4 = 70.5
        // each, tile i starting at i × 76.5.
        const double width = (this->width() - gap * (count - 1)) / count;
        const QFont titleFont = TypeScale::font(TextStyle::caption2, QFont::Medium);
        const QFontMetrics titleMetrics(titleFont);
        QFont valueFont = TypeScale::figures(TypeScale::font(TextStyle::callout, QFont::DemiBold));
        const QColor secondary = Colors::secondaryText(palette());
        QColor edge = Colors::separator(palette());
        edge.setAlphaF(edge.alphaF() * 0.5f);
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            const Tile& tile = tiles_[i];
            const QRectF box(static_cast<double>(i) * (width + gap), 0, width, height());
            QPainterPath shape;
            shape.addRoundedRect(box, 9, 9);
            painter.fillPath(shape, Colors::surface(1, palette()));
            // A half-point hairline just inside the edge.
            QPainterPath edgeShape;
            // Inset by a quarter point with a matching radius so the 0.5-wide stroke stays inside
            // the filled shape.
            edgeShape.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 8.75, 8.75);
            painter.setPen(QPen(edge, 0.5));
            painter.drawPath(edgeShape);
            const double left = box.left() + 8;
            const double top = 6;
            painter.setFont(titleFont);
            painter.setPen(secondary);
            const int titleWidth = titleMetrics.horizontalAdvance(tile.title);
            painter.drawText(QPointF(left, top + titleMetrics.ascent()), tile.title);
            // The symbol is a square as tall as the title's ascent, placed 3 pixels after the
            // title text.
            const int symbol = titleMetrics.ascent();
            painter.drawPixmap(
                QRect(static_cast<int>(left) + titleWidth + 3, static_cast<int>(top) + 1, symbol, symbol),
                Icons::pixmap(tile.symbol, symbol, Colors::of(tile.tint, palette()), devicePixelRatioF()));
            // The value may shrink to 70 % to fit its tile.
            const double room = box.width() - 16;
            QFont fitted = valueFont;
            const double base = fitted.pointSizeF();
            // Steps down by 0.5 pt while too wide and above 70 % of the base; with a 12 pt base
            // the last step can land at 8.0, slightly under 70 %, after which wider text is drawn
            // as is.
            while (QFontMetricsF(fitted).horizontalAdvance(tile.value) > room && fitted.pointSizeF() > base * 0.7) {
                fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
            }
            painter.setFont(fitted);
            painter.setPen(Colors::primaryText(palette()));
            const double valueTop = top + titleMetrics.height() + 3;
            // The value box starts 3 pixels under the title line and stops 4 pixels above the
            // tile's bottom.
            painter.drawText(QRectF(left, valueTop, room, height() - valueTop - 4), Qt::AlignLeft | Qt::AlignTop,
                             tile.value);
        }
    }

private:
    std::vector<Tile> tiles_;
};

TextLabel* caption(const QString& text, Tone tone = Tone::primary) {
    return new TextLabel(text, TextStyle::caption, tone);
}

}  // namespace

StatsStrip::StatsStrip(MonitorModel& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    setObjectName(QStringLiteral("statsStrip"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] { refresher_->request(); };
    connect(&monitor_, &MonitorModel::sampled, this, request);
    connect(&monitor_, &MonitorModel::batteryChanged, this, request);
    connect(&monitor_, &MonitorModel::processesChanged, this, request);
    connect(&monitor_, &MonitorModel::portsChanged, this, request);
    refresh();
}

// Stops only if the strip is still counted as viewing, matching the start made in showEvent.
StatsStrip::~StatsStrip() {
    if (viewing_) monitor_.stop();
}

void StatsStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repeated show events without a hide in between start the monitor only once.
    if (!viewing_) {
        viewing_ = true;
        monitor_.start();
    }
}

void StatsStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (viewing_) {
        viewing_ = false;
        monitor_.stop();
    }
}

QString StatsStrip::cpuText(double cpu) {
    // The CPU value is a fraction: 0.537 truncates to 53, shown as "53%"; NaN or infinity shows
    // "0%".
    const double percent = std::isfinite(cpu) ? std::trunc(cpu * 100) : 0;
    return QString::number(static_cast<long long>(percent)) + QLatin1Char('%');
}

// Used memory as whole gibibytes before the slash, the total in ByteFormat's short memory form
// after it.
QString StatsStrip::memoryText(std::int64_t used, std::int64_t total) {
    return QString::number(MenuBarText::wholeGibibytes(used)) + QLatin1Char('/') +
           QString::fromStdString(ByteFormat::memoryShort(total));
}

QString StatsStrip::networkText(double download, double upload) {
    return MenuBarText::rate(download) + QStringLiteral("↓ ") + MenuBarText::rate(upload) + QStringLiteral("↑");
}

// Flips the card and rebuilds, which also swaps the line's tooltip.
void StatsStrip::toggleDetails() {
    showDetails_ = !showDetails_;
    refresher_->request();
}

void StatsStrip::refreshNow() {
    refresher_->refreshNow();
}

void StatsStrip::refresh() {
    refillLayout(layout_, [&] {
        const Tone accent = Tone::accent;
        std::vector<Tile> tiles;
        // CPU and network tiles are always present; memory and battery tiles only when the monitor
        // reports them.
        tiles.push_back({QStringLiteral("CPU"), QStringLiteral("cpu"), cpuText(monitor_.cpu()), accent});
        if (const auto& memory = monitor_.memory()) {
            Tone tint = accent;
            // Pressure 4 or more is danger, 2 or 3 warning, anything lower keeps the accent.
            if (memory->pressure >= 4) {
                tint = Tone::danger;
            } else if (memory->pressure >= 2) {
                tint = Tone::warning;
            }
            tiles.push_back({QStringLiteral("Memory"), QStringLiteral("memorychip"),
                             memoryText(memory->used, memory->total), tint});
        }
        tiles.push_back({QStringLiteral("Network"), QStringLiteral("network"),
                         networkText(monitor_.downloadRate(), monitor_.uploadRate()), accent});
        if (const auto& battery = monitor_.battery()) {
            // Low means at most 20 % and not charging, which tints red; charging also swaps the
            // symbol to the bolt.
            const bool low = battery->percent <= 20 && !battery->isCharging;
            tiles.push_back({QStringLiteral("Battery"),
                             battery->isCharging ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.75"),
                             QString::number(battery->percent) + QLatin1Char('%'), low ? Tone::danger : Tone::success});
        }
        // A new line is made on every rebuild, so the click connection is remade with it.
        auto* line = new TileLine;
        line->setTiles(std::move(tiles));
        line->setToolTip(showDetails_ ? QStringLiteral("Hide processes and ports")
                                      : QStringLiteral("Show the busiest processes and listening ports"));
        connect(line, &QAbstractButton::clicked, this, &StatsStrip::toggleDetails);
        layout_->addWidget(line);
        // Collapsed, the strip is just the tile line.
        if (!showDetails_) return;

        auto* details = Layouts::column(3);
        details->setObjectName(QStringLiteral("statsDetails"));
        auto* heading = caption(QStringLiteral("Busiest Processes"), Tone::secondary);
        heading->setTextStyle(TextStyle::caption, QFont::Bold);
        details->layout()->addWidget(heading);
        const auto& processes = monitor_.processes();
        // At most the first five processes, in the order the monitor keeps them.
        for (std::size_t i = 0; i < processes.size() && i < 5; ++i) {
            auto* row = Layouts::row(4);
            auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
            rowLayout->addWidget(caption(QString::fromStdString(processes[i].name)), 1);
            // The process figure is printed as given, rounded to a whole percent, unlike cpuText,
            // which scales a fraction and truncates.
            auto* cpu = caption(QString::asprintf("%.0f%%", processes[i].cpu));
            cpu->setFixedWidth(TypeScale::pixels(40));
            cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rowLayout->addWidget(cpu);
            auto* memory = caption(QString::fromStdString(ByteFormat::memory(processes[i].memory)), Tone::secondary);
            memory->setFixedWidth(TypeScale::pixels(70));
            memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rowLayout->addWidget(memory);
            details->layout()->addWidget(row);
        }
        auto* ports = caption(QStringLiteral("Listening Ports"), Tone::secondary);
        ports->setTextStyle(TextStyle::caption, QFont::Bold);
        ports->setContentsMargins(0, 4, 0, 0);
        details->layout()->addWidget(ports);
        // "None" stands in for an empty port list; the loop below then adds nothing.
        if (monitor_.ports().empty()) details->layout()->addWidget(caption(QStringLiteral("None"), Tone::secondary));
        for (std::size_t i = 0; i < monitor_.ports().size() && i < 5; ++i) {
            const auto& port = monitor_.ports()[i];
            auto* row = Layouts::row(4);
            auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
            auto* number = caption(QString::number(port.port));
            number->setFixedWidth(TypeScale::pixels(50));
            rowLayout->addWidget(number);
            rowLayout->addWidget(caption(QString::fromStdString(port.process)), 1);
            // An address of "*" is shown as "all networks", any other address verbatim.
            rowLayout->addWidget(
                caption(port.address == "*" ? QStringLiteral("all networks") : QString::fromStdString(port.address),
                        Tone::secondary));
            details->layout()->addWidget(row);
        }
        layout_->addWidget(Layouts::card(details, 10));
    });
}

}  // namespace korvane
