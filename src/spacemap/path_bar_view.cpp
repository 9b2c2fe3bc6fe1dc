#include "spacemap/path_bar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "explorer/explorer_model.h"
#include "spacemap/path_crumbs.h"
#include "ui/colors.h"
#include "ui/file_icon.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

PathBarView::PathBarView(ExplorerModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      strip_(new QWidget),
      scroller_(new QScrollArea(this)),
      status_(new TextLabel(QString(), TextStyle::callout, Tone::secondary, this)) {
    setObjectName(QStringLiteral("pathBar"));
    setFixedHeight(barHeight);
    strip_->setObjectName(QStringLiteral("crumbs"));
    auto* crumbRow = new QHBoxLayout(strip_);
    crumbRow->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(2);
    scroller_->setWidget(strip_);
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->viewport()->setAutoFillBackground(false);
    strip_->setAutoFillBackground(false);
    scroller_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroller_->setFixedHeight(barHeight);

    status_->setObjectName(QStringLiteral("status"));
    status_->setElideMiddle(true);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    row->addWidget(scroller_, 1);
    row->addSpacing(12);
    row->addWidget(status_, 1);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(&model_, &ExplorerModel::mapPathChanged, this, &PathBarView::rebuild);
    rebuild();
}

void PathBarView::setStatus(const QString& status) {
    status_->setFullText(status);
    status_->setToolTip(status);
}

QString PathBarView::status() const {
    return status_->fullText();
}

QList<QWidget*> PathBarView::crumbs() const {
    QList<QWidget*> found;
    for (QToolButton* button : strip_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) found << button;
    return found;
}

void PathBarView::rebuild() {
    if (!forceRebuild_ && model_.mapPath() == shownPath_) return;
    forceRebuild_ = false;
    shownPath_ = model_.mapPath();
    auto* row = static_cast<QHBoxLayout*>(strip_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<PathCrumb> crumbs = pathCrumbs(shownPath_, model_.home());
    const int iconSize = static_cast<int>(std::round(14 * TypeScale::scale()));
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const PathCrumb& crumb = crumbs[i];
        if (crumb.hasChevron) {
            auto* chevron = new SymbolIcon(QStringLiteral("chevron.right"), 9, Tone::secondary, strip_);
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        auto* button = new QToolButton(strip_);
        button->setObjectName(QStringLiteral("crumb") + QString::number(i));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(FileIcon::iconFor(QString::fromStdString(crumb.path)));
        button->setIconSize(QSize(iconSize, iconSize));
        button->setText(QString::fromStdString(crumb.name));
        button->setFont(TypeScale::font(TextStyle::callout));
        button->setAccessibleName(QString::fromStdString(crumb.name));
        button->setToolTip(QString::fromStdString(crumb.path));
        QPalette colours = button->palette();
        colours.setColor(QPalette::ButtonText,
                         crumb.isLast ? Colors::primaryText(palette()) : Colors::secondaryText(palette()));
        button->setPalette(colours);
        const std::vector<std::string> target = crumb.target;
        connect(button, &QToolButton::clicked, this, [this, target] { model_.navigateMap(target); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    // Keep the folder on show in view when the path is wider than the bar.
    QTimer::singleShot(
        0, this, [this] { scroller_->horizontalScrollBar()->setValue(scroller_->horizontalScrollBar()->maximum()); });
}

void PathBarView::changeEvent(QEvent* event) {
    // The crumbs carry the appearance's text colours: make them again on a switch.
    if (event->type() == QEvent::PaletteChange) {
        QTimer::singleShot(0, this, [this] {
            forceRebuild_ = true;
            rebuild();
        });
    }
    QWidget::changeEvent(event);
}

void PathBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Colors::surface(1, palette()));
}

}  // namespace korvane
