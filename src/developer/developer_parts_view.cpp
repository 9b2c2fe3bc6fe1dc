#include "developer/developer_parts_view.h"

#include <QCheckBox>

#include "cleanup/byte_format.h"
#include "ui/check_row.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

QWidget* DeveloperParts::title(const QString& symbol, const QString& text) {
    auto* title = new QWidget;
    title->setObjectName(QStringLiteral("title"));
    QHBoxLayout* line = row(title, 6);
    line->addWidget(new SymbolIcon(symbol, 13, Tone::primary), 0, Qt::AlignVCenter);
    auto* name = label(text, TextStyle::headline);
    name->setObjectName(QStringLiteral("titleText"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return title;
}

TextLabel* DeveloperParts::size(std::int64_t bytes, TextStyle style) {
    auto* size = label(QString::fromStdString(ByteFormat::longText(bytes)), style, Tone::secondary);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return size;
}

TextLabel* DeveloperParts::label(const QString& text, TextStyle style, Tone tone) {
    return new TextLabel(text, style, tone);
}

QString DeveloperParts::text(const std::string& value) {
    return QString::fromStdString(value);
}

DeveloperParts::TickState DeveloperParts::tickState(std::size_t ticked, std::size_t total) {
    if (ticked == 0) return TickState::none;
    return ticked == total ? TickState::all : TickState::some;
}

QHBoxLayout* DeveloperParts::row(QWidget* owner, int spacing) {
    auto* line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

CheckRow* DeveloperParts::tickAllBox(TickState state, const QString& toolTip, std::function<void()> onPress) {
    auto* box = new CheckRow(state == TickState::all, std::move(onPress), nullptr);
    box->setObjectName(QStringLiteral("tickAll"));
    box->checkBox()->setTristate(true);
    box->checkBox()->setCheckState(state == TickState::all    ? Qt::Checked
                                   : state == TickState::some ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    box->checkBox()->setToolTip(toolTip);
    box->checkBox()->setAccessibleName(toolTip);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

}  // namespace korvane
