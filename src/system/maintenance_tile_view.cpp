/*
 * Builds the card for one maintenance task: a coloured badge chosen from the title, a password
 * mark for tasks that need administrator rights, the title, the detail, and a foot row holding the
 * result line beside either the Run button or a spinner. The page drives the card through
 * setRunning and setResult. showResult falls back to the missing-tool text when there is no result
 * yet, and picks the symbol and tone by whether the line starts with "Done". Run only emits
 * runPressed.
 */
#include "system/maintenance_tile_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <array>
#include <utility>

#include "system/fixed_picture_view.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The symbol on a rounded square of the task's colour, drawn once: the colour is the
// task's own in both appearances.
QLabel* badge(const QString& symbol, const QColor& colour) {
    const int side = TypeScale::atLeastPixels(MaintenanceTileView::badgeSide);
    auto* made = new FixedPictureView(QSize(side, side), [&](QPainter& painter) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
        QLinearGradient fill(0, 0, 0, side);
        fill.setColorAt(0, Colors::mix(colour, Qt::white, 0.12));
        fill.setColorAt(1, colour);
        painter.fillPath(shape, fill);
        const int symbolSide = TypeScale::atLeastPixels(16);
        // The symbol is drawn in the text colour that Colors picks as readable on the badge
        // colour.
        const QPixmap image = Icons::pixmap(symbol, symbolSide, Colors::readableText(colour), 2);
        const QSizeF shown = image.deviceIndependentSize();
        // Centring uses the device-independent size: a 32-pixel pixmap at a pixel ratio of 2 is 16
        // points wide, and centring it by its pixel size would push it off centre.
        painter.drawPixmap(QPointF((side - shown.width()) / 2, (side - shown.height()) / 2), image);
    });
    made->setObjectName(QStringLiteral("badge"));
    // The chosen symbol name is kept as a property, so it can be read back from the widget.
    made->setProperty("symbol", symbol);
    return made;
}

}  // namespace

QString MaintenanceTileView::symbolFor(const QString& title) {
    // Words of the tasks' titles as this desktop words them.
    static const std::array<std::pair<const char*, const char*>, 8> table{{
        {"dns", "network"},
        {"search", "magnifyingglass"},
        {"memory", "memorychip"},
        {"open with", "arrow.up.forward.app"},
        {"font", "textformat"},
        {"preview", "eye"},
        {"file manager", "dock.rectangle"},
        {"panel", "dock.rectangle"},
    }};
    // Matching is a case-insensitive substring test, and the first entry in table order wins: a
    // title containing "file manager" gets dock.rectangle, one containing both "search" and "font"
    // gets magnifyingglass, and a title matching nothing gets the wrench.
    const QString lowered = title.toLower();
    for (const auto& [word, symbol] : table) {
        if (lowered.contains(QLatin1String(word))) return QString::fromLatin1(symbol);
    }
    return QStringLiteral("wrench.and.screwdriver");
}

MaintenanceTileView::MaintenanceTileView(MaintenanceTask task, QWidget* parent)
    : Card(14, parent),
      task_(std::move(task)),
      resultRow_(new QWidget),
      resultSymbol_(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 10, Tone::success)),
      resultLabel_(new TextLabel(QString(), TextStyle::caption, Tone::primary)),
      run_(new QPushButton(task_.confirmation ? QStringLiteral("Run…") : QStringLiteral("Run"))),
      spinner_(new Spinner) {
    const QString title = QString::fromStdString(task_.title);
    // The task id becomes the card's object name, so each card can be found by its task.
    setObjectName(QString::fromStdString(task_.id));
    setAccessibleName(title);
    setMinimumHeight(TypeScale::pixels(minimumHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body()->setSpacing(10);

    auto* top = new QHBoxLayout;
    // The badge colour comes from the task id, so each task keeps its own colour.
    top->addWidget(badge(symbolFor(title), Colors::forName(QString::fromStdString(task_.id), 1)), 0, Qt::AlignTop);
    top->addStretch(1);
    // The password mark appears only when some step of the task needs administrator rights.
    if (task_.needsAdmin) {
        auto* mark = new QWidget;
        mark->setObjectName(QStringLiteral("password"));
        const QString help = QStringLiteral("Your desktop asks for your password; Korvane never sees it");
        mark->setToolTip(help);
        mark->setAccessibleName(QStringLiteral("Password"));
        mark->setAccessibleDescription(help);
        auto* line = new QHBoxLayout(mark);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(3);
        line->addWidget(new SymbolIcon(QStringLiteral("lock.fill"), 9, Tone::secondary));
        line->addWidget(new TextLabel(QStringLiteral("Password"), TextStyle::caption2, Tone::secondary));
        top->addWidget(mark, 0, Qt::AlignTop);
    }
    body()->addLayout(top);

    auto* heading = new TextLabel(title, TextStyle::headline, Tone::primary);
    heading->setObjectName(QStringLiteral("title"));
    body()->addWidget(heading);
    auto* detail = new TextLabel(QString::fromStdString(task_.detail), TextStyle::callout, Tone::secondary);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setMaxLines(3);
    body()->addWidget(detail);
    body()->addStretch(1);

    auto* foot = new QHBoxLayout;
    resultRow_->setObjectName(QStringLiteral("resultRow"));
    auto* resultLine = new QHBoxLayout(resultRow_);
    resultLine->setContentsMargins(0, 0, 0, 0);
    resultLine->setSpacing(4);
    resultSymbol_->setObjectName(QStringLiteral("resultSymbol"));
    resultLabel_->setObjectName(QStringLiteral("result"));
    // Results and missing-tool texts are capped at two lines.
    resultLabel_->setMaxLines(2);
    resultLine->addWidget(resultSymbol_, 0, Qt::AlignTop);
    resultLine->addWidget(resultLabel_, 1);
    foot->addWidget(resultRow_, 1);
    // Keeps the button at the trailing end while there is no result to show.
    foot->addStretch(0);
    run_->setObjectName(QStringLiteral("run"));
    // Adding the title lets a screen reader tell the many Run buttons apart, as in "Run… "
    // followed by the title.
    run_->setAccessibleName(run_->text() + QStringLiteral(" ") + title);
    spinner_->setObjectName(QStringLiteral("spinner"));
    foot->addWidget(run_, 0, Qt::AlignBottom);
    foot->addWidget(spinner_, 0, Qt::AlignBottom);
    body()->addLayout(foot);
    connect(run_, &QPushButton::clicked, this, &MaintenanceTileView::runPressed);

    // A fresh card is idle, and it may already show the missing-tool text.
    setRunning(std::nullopt);
    showResult();
}

void MaintenanceTileView::setResult(const std::optional<QString>& result) {
    result_ = result;
    showResult();
}

void MaintenanceTileView::setRunning(const std::optional<std::string>& running) {
    // This compares an optional with a string, so it is false when nothing is running.
    const bool runsHere = running == task_.id;
    spinner_->setVisible(runsHere);
    run_->setVisible(!runsHere);
    // Besides being disabled during any run, the button stays disabled for good on a task that is
    // missing a tool or is unavailable on this desktop.
    run_->setEnabled(!running && !task_.cannotRun());
}

QString MaintenanceTileView::resultText() const {
    // The label keeps its old text after the row is hidden, so a hidden row reports an empty
    // string instead.
    return resultRow_->isHidden() ? QString() : resultLabel_->fullText();
}

QString MaintenanceTileView::resultSymbol() const {
    return resultRow_->isHidden() ? QString() : resultSymbol_->symbol();
}

void MaintenanceTileView::showResult() {
    // A real result takes precedence; only a task that has not run yet falls back to the reason it
    // cannot run.
    std::optional<QString> shown = result_;
    if (!shown) {
        if (const auto missing = task_.missingToolText()) shown = QString::fromStdString(*missing);
    }
    resultRow_->setVisible(shown.has_value());
    if (!shown) return;
    // "Done 14:05" gets the green checkmark; "Not done: …" and "Needs x, which isn't installed."
    // both get the warning triangle.
    const bool done = shown->startsWith(QStringLiteral("Done"));
    resultSymbol_->setSymbol(done ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("exclamationmark.triangle.fill"));
    resultSymbol_->setTone(done ? Tone::success : Tone::warning);
    resultLabel_->setFullText(*shown);
}

}  // namespace korvane
