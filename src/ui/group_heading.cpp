/*
 * Builds a heading row from two text labels, with a stretch between them. The trailing label
 * always exists: its visibility stands for whether a trailing text is set, and trailing() reads
 * that back.
 */
#include "ui/group_heading.h"

#include <QHBoxLayout>

#include "ui/text_label.h"

namespace korvane {

GroupHeading::GroupHeading(const QString& title, const std::optional<QString>& trailing, QWidget* parent)
    : QWidget(parent),
      title_(new TextLabel(title, TextStyle::subheadline, Tone::heading, this)),
      trailing_(new TextLabel(trailing.value_or(QString()), TextStyle::subheadline, Tone::secondary, this)) {
    title_->setObjectName(QStringLiteral("title"));
    // Restyled after construction to give the title the heavier weight.
    title_->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
    trailing_->setObjectName(QStringLiteral("trailing"));
    trailing_->setVisible(trailing.has_value());
    // Same font size, so aligning both to the bottom keeps one baseline.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title_, 0, Qt::AlignBottom);
    // The stretch pushes the trailing text to the far edge.
    row->addStretch(1);
    row->addWidget(trailing_, 0, Qt::AlignBottom);
    // Fixed vertically, so the heading keeps its hint height and never takes extra room.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString GroupHeading::title() const {
    return title_->fullText();
}

std::optional<QString> GroupHeading::trailing() const {
    // isHidden reflects the explicit setVisible call even before the window is shown, whereas
    // isVisible would read false then.
    if (trailing_->isHidden()) return std::nullopt;
    return trailing_->fullText();
}

void GroupHeading::setTrailing(const std::optional<QString>& trailing) {
    // An absent text clears the label and hides it, so a later trailing() gives nullopt.
    trailing_->setFullText(trailing.value_or(QString()));
    trailing_->setVisible(trailing.has_value());
}

}  // namespace korvane
