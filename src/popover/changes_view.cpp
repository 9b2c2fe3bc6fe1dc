#include "popover/changes_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdlib>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "popover/refresher.h"
#include "ui/file_actions.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

QString longText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

}  // namespace

QString ChangesView::symbol(const FolderChange& change) {
    if (!change.before) return QStringLiteral("plus.circle.fill");
    if (!change.after) return QStringLiteral("minus.circle.fill");
    if (change.delta() > 0) return QStringLiteral("arrow.up.right.circle.fill");
    return QStringLiteral("arrow.down.right.circle.fill");
}

QString ChangesView::sizeText(const FolderChange& change) {
    const std::int64_t delta = change.delta();
    if (!change.before) return QStringLiteral("new · ") + longText(delta);
    if (!change.after) return QStringLiteral("gone · ") + longText(-delta);
    if (delta < 1) return QStringLiteral("−") + longText(delta == INT64_MIN ? INT64_MAX : -delta);
    return QStringLiteral("+") + longText(delta);
}

ChangesView::ChangesView(const std::vector<FolderChange>& changes, std::optional<Date> since,
                         std::optional<QString> summary, const std::string& home, Date now, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("changes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    headerLayout->addWidget(new TextLabel(QStringLiteral("What Changed"), TextStyle::headline), 0, Qt::AlignBaseline);
    headerLayout->addStretch(1);
    if (since) {
        auto* when = new TextLabel(QStringLiteral("since ") + QString::fromStdString(RelativeDate::string(*since, now)),
                                   TextStyle::caption, Tone::secondary);
        when->setObjectName(QStringLiteral("since"));
        headerLayout->addWidget(when, 0, Qt::AlignBaseline);
    }
    layout->addWidget(header);
    if (summary) {
        auto* line = Layouts::row(6);
        line->setObjectName(QStringLiteral("summary"));
        line->layout()->addWidget(new SymbolIcon(QStringLiteral("internaldrive"),
                                                 TypeScale::referenceSize(TextStyle::callout), Tone::secondary));
        auto* text = new TextLabel(*summary, TextStyle::callout, Tone::secondary);
        text->setWordWrap(true);
        line->layout()->addWidget(text);
        static_cast<QHBoxLayout*>(line->layout())->setStretch(1, 1);
        layout->addWidget(line);
    }
    std::optional<QString> explanation;
    if (!since) {
        explanation = QStringLiteral("Shown after the next scan; Korvane compares each scan with an earlier one.");
    } else if (changes.empty()) {
        explanation = QStringLiteral("No folder changed by more than 50 MB.");
    }
    if (explanation) {
        auto* text = new TextLabel(*explanation, TextStyle::callout, Tone::secondary);
        text->setObjectName(QStringLiteral("explanation"));
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    for (std::size_t i = 0; i < changes.size() && i < 6; ++i) {
        const FolderChange& change = changes[i];
        const QString path = QString::fromStdString(change.path);
        auto* row = Layouts::row(8);
        row->setObjectName(QStringLiteral("change"));
        auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
        auto* icon = new SymbolIcon(symbol(change), TypeScale::referenceSize(TextStyle::body),
                                    change.delta() >= 1 ? Tone::warning : Tone::success);
        icon->setFixedWidth(TypeScale::pixels(16));
        rowLayout->addWidget(icon);
        auto* words = Layouts::column(1);
        auto* name = new TextLabel(QFileInfo(path).fileName());
        name->setElideMiddle(true);
        words->layout()->addWidget(name);
        auto* where =
            new TextLabel(QString::fromStdString(PathDisplay::tilde(QFileInfo(path).path().toStdString(), home)),
                          TextStyle::caption, Tone::secondary);
        where->setElideMiddle(true);
        words->layout()->addWidget(where);
        rowLayout->addWidget(words, 1);
        auto* size = new TextLabel(sizeText(change), TextStyle::body, Tone::secondary);
        size->setObjectName(QStringLiteral("delta"));
        rowLayout->addWidget(size);
        FileActions::attach(row, change.path);
        layout->addWidget(row);
    }
}

}  // namespace korvane
