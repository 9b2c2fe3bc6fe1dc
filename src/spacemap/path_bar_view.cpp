/*
 * Shows the explorer model's map path as a row of clickable crumbs with chevrons between them. The
 * crumbs sit in a horizontally scrolled strip without scroll bars, next to a right-aligned status
 * text elided in the middle. The crumbs are rebuilt when the model reports a new map path or when
 * the palette changes. Clicking a crumb sends the model's map to that crumb's target. CrumbButton
 * paints its own backing, icon and name.
 */
#include "spacemap/path_bar_view.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

#include "explorer/explorer_model.h"
#include "spacemap/path_crumbs.h"
#include "ui/colors.h"
#include "ui/file_icon.h"
#include "ui/layout_clear.h"
#include "ui/plain_button_text.h"
#include "ui/plain_tool_tip.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr int crumbPaddingX = 4;
constexpr int crumbPaddingY = 2;
constexpr int crumbGap = 4;  // between the icon and the name

// One crumb: the folder's icon and name, padded 4 points aside and 2 above and below,
// the whole padded rectangle clickable; a light backing while pointed at or pressed.
class CrumbButton : public QAbstractButton {
public:
    // The ink colour is fixed at construction, which is why a palette change needs new crumbs.
    CrumbButton(const QIcon& icon, int iconSize, const QString& name, const QColor& ink, QWidget* parent)
        : QAbstractButton(parent), iconSize_(iconSize), ink_(ink), name_(name) {
        setIcon(icon);
        // text() gets the name passed through plainButtonText, while painting and sizeHint use
        // name_ as given.
        setText(plainButtonText(name));
        setFont(TypeScale::font(TextStyle::callout));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

    // Example: a 14-point icon, a name 60 wide and a font 17 high give 4 + 14 + 4 + 60 + 4 = 86 by
    // 2 + 17 + 2 = 21.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {crumbPaddingX + iconSize_ + crumbGap + metrics.horizontalAdvance(name_) + crumbPaddingX,
                crumbPaddingY + std::max(iconSize_, metrics.height()) + crumbPaddingY};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressing shows a stronger backing (0.14) than pointing at the crumb (0.07).
        if (isDown() || underMouse()) {
            QColor backing = Colors::primaryText(palette());
            backing.setAlphaF(isDown() ? 0.14F : 0.07F);
            painter.setPen(Qt::NoPen);
            painter.setBrush(backing);
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // The icon is centred vertically; the name is drawn from its right plus the gap to the
        // button's end.
        const int top = (height() - iconSize_) / 2;
        icon().paint(&painter, QRect(crumbPaddingX, top, iconSize_, iconSize_));
        const int textLeft = crumbPaddingX + iconSize_ + crumbGap;
        painter.setPen(ink_);
        painter.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, name_);
    }

private:
    int iconSize_;
    QColor ink_;
    QString name_;  // as written; text() holds it escaped
};

}  // namespace

// strip_ starts without a parent and gets one when the scroller takes it as its widget.
PathBarView::PathBarView(ExplorerModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      strip_(new QWidget),
      scroller_(new QScrollArea(this)),
      status_(new TextLabel(QString(), TextStyle::callout, Tone::secondary, this)) {
    setObjectName(QStringLiteral("pathBar"));
    setFixedHeight(TypeScale::pixels(barHeight));
    strip_->setObjectName(QStringLiteral("crumbs"));
    auto* crumbRow = new QHBoxLayout(strip_);
    crumbRow->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(2);
    scroller_->setWidget(strip_);
    // A resizable strip is at least as wide as the viewport, and the stretch added after the
    // crumbs keeps them at the left.
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both bars off, the strip only scrolls when code sets the scroll position, as rebuild
    // does.
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->viewport()->setAutoFillBackground(false);
    strip_->setAutoFillBackground(false);
    scroller_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroller_->setFixedHeight(TypeScale::pixels(barHeight));

    status_->setObjectName(QStringLiteral("status"));
    status_->setElideMiddle(true);
    // The Ignored horizontal policy keeps a long status from widening the bar; the label elides it
    // instead.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    // Both sides have stretch 1 and so split the spare width equally.
    row->addWidget(scroller_, 1);
    row->addSpacing(12);
    row->addWidget(status_, 1);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Crumbs follow the model's map path; the direct call builds them for the path the model
    // already has.
    connect(&model_, &ExplorerModel::mapPathChanged, this, &PathBarView::rebuild);
    rebuild();
}

void PathBarView::setStatus(const QString& status) {
    status_->setFullText(status);
    status_->setToolTip(plainToolTip(status));
}

QString PathBarView::status() const {
    return status_->fullText();
}

QList<QWidget*> PathBarView::crumbs() const {
    QList<QWidget*> found;
    for (QAbstractButton* button : strip_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) found << button;
    return found;
}

void PathBarView::rebuild() {
    // Unchanged paths are skipped unless a palette change set forceRebuild_.
    if (!forceRebuild_ && model_.mapPath() == shownPath_) return;
    forceRebuild_ = false;
    shownPath_ = model_.mapPath();
    auto* row = static_cast<QHBoxLayout*>(strip_->layout());
    refillLayout(row, [&] {
        const std::vector<PathCrumb> crumbs = pathCrumbs(shownPath_, model_.home());
        // Icons are 14 points at scale 1 and grow with the type scale.
        const int iconSize = static_cast<int>(std::round(14 * TypeScale::scale()));
        for (std::size_t i = 0; i < crumbs.size(); ++i) {
            const PathCrumb& crumb = crumbs[i];
            if (crumb.hasChevron) {
                auto* chevron = new SymbolIcon(QStringLiteral("chevron.right"), 9, Tone::tertiary, strip_);
                row->addWidget(chevron, 0, Qt::AlignVCenter);
            }
            const QIcon icon(FileIcon::fullColour(FileIcon::iconFor(QString::fromStdString(crumb.path)),
                                                  static_cast<int>(std::ceil(iconSize * devicePixelRatioF()))));
            auto* button = new CrumbButton(
                icon, iconSize, QString::fromStdString(crumb.name),
                crumb.isLast ? Colors::primaryText(palette()) : Colors::secondaryText(palette()), strip_);
            button->setObjectName(QStringLiteral("crumb") + QString::number(i));
            button->setAccessibleName(QString::fromStdString(crumb.name));
            button->setToolTip(plainToolTip(QString::fromStdString(crumb.path)));
            // The target is copied into the click handler, so the handler keeps working after the
            // local crumbs vector is gone.
            const std::vector<std::string> target = crumb.target;
            connect(button, &QAbstractButton::clicked, this, [this, target] { model_.navigateMap(target); });
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        // Keep the folder on show in view when the path is wider than the bar.
        QTimer::singleShot(0, this, [this] {
            scroller_->horizontalScrollBar()->setValue(scroller_->horizontalScrollBar()->maximum());
        });
    });
}

void PathBarView::changeEvent(QEvent* event) {
    // The crumbs carry the appearance's text colours: make them again on a switch.
    if (event->type() == QEvent::PaletteChange) {
        // forceRebuild_ is needed because the path itself is unchanged; without it rebuild would
        // return at once.
        QTimer::singleShot(0, this, [this] {
            forceRebuild_ = true;
            rebuild();
        });
    }
    QWidget::changeEvent(event);
}

// Fills the whole bar with the level-1 surface colour of the current palette.
void PathBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Colors::surface(1, palette()));
}

}  // namespace korvane
