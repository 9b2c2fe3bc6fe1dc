#include "explorer_window/scan_progress_view.h"

#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "cleanup/byte_format.h"
#include "explorer/explorer_model.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

ScanProgressView::ScanProgressView(ExplorerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("scanProgress"));
    symbol_ = new SymbolIcon(QStringLiteral("house"), 40, Tone::secondary, this);
    symbol_->setObjectName(QStringLiteral("symbol"));
    title_ = new TextLabel(QString(), TextStyle::title2, Tone::primary, this);
    title_->setTextStyle(TextStyle::title2, QFont::DemiBold);
    title_->setObjectName(QStringLiteral("title"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setFixedWidth(TypeScale::pixels(320));
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(8);
    counts_ = new TextLabel(QString(), TextStyle::callout, Tone::secondary, this);
    counts_->setObjectName(QStringLiteral("counts"));
    auto* note = new TextLabel(tr("This first scan reads every file once. After that Korvane only re-checks what "
                                  "changed, which takes seconds."),
                               TextStyle::callout, Tone::secondary, this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    note->setFixedWidth(TypeScale::pixels(420));
    // A wrapped label centred in a column gets no height for its second line otherwise.
    note->setFixedHeight(note->heightForWidth(note->width()));

    auto* column = new QVBoxLayout(this);
    const int padding = TypeScale::pixels(40);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(TypeScale::pixels(14));
    column->addStretch(1);
    for (QWidget* part : {static_cast<QWidget*>(symbol_), static_cast<QWidget*>(title_), static_cast<QWidget*>(bar_),
                          static_cast<QWidget*>(counts_), static_cast<QWidget*>(note)}) {
        column->addWidget(part, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    connect(&model_, &ExplorerModel::scanProgressChanged, this, &ScanProgressView::refresh);
    connect(&model_, &ExplorerModel::scopeChanged, this, &ScanProgressView::refresh);
    // The estimate moves with the clock too, also when no file was counted for a while.
    auto* clock = new QTimer(this);
    clock->start(1000);
    connect(clock, &QTimer::timeout, this, &ScanProgressView::refresh);
    refresh();
}

std::optional<QString> ScanProgressView::remaining(std::int64_t indexedBytes, std::int64_t expectedBytes,
                                                   std::optional<Date> started, Date now) {
    if (expectedBytes <= 0) return std::nullopt;
    double fraction = static_cast<double>(indexedBytes) / static_cast<double>(expectedBytes);
    if (fraction >= 0.99) {
        fraction = 0.99;
    } else if (fraction <= 0.05) {
        return std::nullopt;
    }
    if (!started) return std::nullopt;
    const double elapsed = now.since(*started);
    const double left = std::max(0.0, elapsed / fraction - elapsed);
    const long long minutes = std::llround(left / 60.0);
    if (minutes < 1) return tr("Less than a minute left");
    if (minutes == 1) return tr("About a minute left");
    return tr("About %1 minutes left").arg(minutes);
}

QString ScanProgressView::countsLine(std::int64_t files, std::int64_t bytes, const std::optional<QString>& remaining) {
    QString line = QLocale().toString(static_cast<qlonglong>(files)) + tr(" files · ") +
                   QString::fromStdString(ByteFormat::longText(bytes));
    if (remaining) line += QStringLiteral(" · ") + *remaining;
    return line;
}

void ScanProgressView::refresh() {
    const ScanScope& scope = model_.scope();
    symbol_->setSymbol(scope.kind == ScanScope::Kind::home ? QStringLiteral("house") : QStringLiteral("internaldrive"));
    title_->setFullText(tr("Scanning ") + QString::fromStdString(scope.title()));
    const std::int64_t expected = model_.expectedBytes();
    if (expected < 1) {
        bar_->setRange(0, 0);
    } else {
        const double fraction =
            std::min(static_cast<double>(model_.indexedBytes()) / static_cast<double>(expected), 0.99);
        bar_->setRange(0, 1000);
        bar_->setValue(static_cast<int>(fraction * 1000));
    }
    counts_->setFullText(countsLine(model_.indexedFiles(), model_.indexedBytes(),
                                    remaining(model_.indexedBytes(), expected, model_.scanStarted(), Date::now())));
}

}  // namespace korvane
