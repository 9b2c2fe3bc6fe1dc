/*
 * Pairs a tick box with optional content in one row. A click on the box does not change its tick;
 * it calls onToggle_, and the owner sets the state through setOn from its own data.
 */
#include "ui/check_row.h"

#include <QHBoxLayout>

namespace korvane {

namespace {

// A tick box whose click asks instead of flipping: the owner's data decides the tick.
class AskingCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Leaves the check state untouched on a click, while clicked is still emitted.
    void nextCheckState() override {}
};

}  // namespace

CheckRow::CheckRow(bool isOn, std::function<void()> onToggle, QWidget* content, QWidget* parent)
    : QWidget(parent), box_(new AskingCheckBox(this)), content_(content), onToggle_(std::move(onToggle)) {
    setObjectName(QStringLiteral("checkRow"));
    box_->setObjectName(QStringLiteral("checkBox"));
    box_->setAccessibleName(tr("Select"));
    // Setting the state in code emits no clicked signal, so only the user's clicks reach
    // onToggle_.
    box_->setChecked(isOn);
    connect(box_, &QCheckBox::clicked, this, [this] {
        if (onToggle_) onToggle_();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(box_, 0, Qt::AlignVCenter);
    if (content_) {
        content_->setParent(this);
        row->addWidget(content_, 1, Qt::AlignVCenter);
    } else {
        // Without content, the stretch keeps the box at the left edge.
        row->addStretch(1);
    }
}

bool CheckRow::isOn() const {
    return box_->isChecked();
}

void CheckRow::setOn(bool on) {
    box_->setChecked(on);
}

}  // namespace korvane
