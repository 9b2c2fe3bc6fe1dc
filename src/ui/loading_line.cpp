/*
 * Lays out a 16-pixel Spinner and a TextLabel in one row, pushed left by a trailing stretch. text
 * and setText go through the label's full text, and setText updates the accessible name along with
 * it, so the name always matches the shown message.
 */
#include "ui/loading_line.h"

#include <QHBoxLayout>

#include "ui/spinner.h"
#include "ui/text_label.h"

namespace korvane {

LoadingLine::LoadingLine(const QString& text, QWidget* parent)
    : QWidget(parent), text_(new TextLabel(text, TextStyle::callout, Tone::secondary, this)) {
    setObjectName(QStringLiteral("loadingLine"));
    text_->setObjectName(QStringLiteral("text"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(16, this), 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setAccessibleName(text);
}

QString LoadingLine::text() const {
    return text_->fullText();
}

void LoadingLine::setText(const QString& text) {
    text_->setFullText(text);
    setAccessibleName(text);
}

}  // namespace korvane
