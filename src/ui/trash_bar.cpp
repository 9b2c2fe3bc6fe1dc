#include "ui/trash_bar.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <limits>

#include "cleanup/byte_format.h"
#include "ui/byte_text.h"
#include "ui/confirmation_dialog.h"
#include "ui/prominent_button.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

QString summaryOf(int count, std::int64_t bytes) {
    if (count == 0) return TrashBar::tr("None selected");
    return QString::number(count) + QStringLiteral(" selected · ") + sizeText(bytes);
}

// The widest summary a selection of up to `most` items can give (counted as 9,999 at the
// least), of the widest figure in each unit, every digit drawn as the font's widest one.
int widestSummary(const QFontMetrics& metrics, int most) {
    int count = 9999;
    while (count < most && count < std::numeric_limits<int>::max() / 10) count = count * 10 + 9;
    QChar widestDigit = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit)) {
            widestDigit = QLatin1Char(digit);
        }
    }
    int widest = metrics.horizontalAdvance(summaryOf(0, 0));
    for (const std::int64_t bytes : {std::int64_t{999}, std::int64_t{999'000}, std::int64_t{999'900'000},
                                     std::int64_t{999'990'000'000}, std::int64_t{999'990'000'000'000},
                                     std::int64_t{999'990'000'000'000'000}, std::numeric_limits<std::int64_t>::max()}) {
        QString text = summaryOf(count, bytes);
        for (QChar& character : text) {
            if (character.isDigit()) character = widestDigit;
        }
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

// The summary wraps when the bar is short of room, but onto two lines at most: the count
// above the size. With room it asks for one line, as wide as the widest summary the list
// can give whatever it shows now: the bar around it then stands on one line or two by
// its own width alone, never moving between them as rows are ticked. (A wrapping label's
// own hint may be narrower than its words on one line.)
class Summary : public TextLabel {
public:
    using TextLabel::TextLabel;
    void setMost(int most) {
        if (most == most_) return;
        most_ = most;
        updateGeometry();
    }
    QSize sizeHint() const override {
        const QMargins edges = contentsMargins();
        const int text = std::max(fontMetrics().horizontalAdvance(fullText()), widestSummary(fontMetrics(), most_));
        return {text + 1 + edges.left() + edges.right(), fontMetrics().height() + edges.top() + edges.bottom()};
    }
    QSize minimumSizeHint() const override {
        QSize hint = TextLabel::minimumSizeHint();
        int widest = 0;
        for (const QString& part : fullText().split(QStringLiteral(" · "))) {
            widest = std::max(widest, fontMetrics().horizontalAdvance(part + QStringLiteral(" ·")) + 1);
        }
        hint.setWidth(std::max(hint.width(), widest));
        return hint;
    }

private:
    int most_ = 0;
};

}  // namespace

TrashBar::TrashBar(int count, std::int64_t bytes, std::function<void()> onTrash, QWidget* parent)
    : QWidget(parent),
      count_(count),
      bytes_(bytes),
      onTrash_(std::move(onTrash)),
      summary_(new Summary(QString(), TextStyle::body, Tone::secondary, this)),
      button_(new ProminentButton(tr("Move to Trash…"), this)) {
    setObjectName(QStringLiteral("trashBar"));
    summary_->setObjectName(QStringLiteral("summary"));
    // In a bar short of room the count and size wrap rather than run under the button.
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    button_->setObjectName(QStringLiteral("trashButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(summary_, 0, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QPushButton::clicked, this, [this] { setConfirming(true); });
    refresh();
}

void TrashBar::setSelection(int count, std::int64_t bytes, int choosable) {
    count_ = count;
    bytes_ = bytes;
    static_cast<Summary*>(summary_)->setMost(std::max(count, choosable));
    refresh();
}

QString TrashBar::summary() const {
    return summaryOf(count_, bytes_);
}

QString TrashBar::confirmationTitle() const {
    return QStringLiteral("Move ") + countedText(count_, "item") + QStringLiteral(" (") + sizeText(bytes_) +
           QStringLiteral(") to the Trash?");
}

QString TrashBar::confirmationMessage() {
    return QStringLiteral("You can put them back from the Trash until you empty it.");
}

void TrashBar::refresh() {
    summary_->setFullText(summary());
    button_->setEnabled(count_ != 0);
}

void TrashBar::setConfirming(bool confirming) {
    if (confirming == isConfirming()) return;
    if (!confirming) {
        QMessageBox* dialog = confirmation_;
        confirmation_ = nullptr;
        dialog->disconnect(this);
        dialog->setObjectName(QString());
        dialog->close();
        dialog->deleteLater();
        emit confirmingChanged(false);
        return;
    }
    const ConfirmationDialog asked =
        ConfirmationDialog::make(this, {confirmationTitle(), confirmationMessage(), tr("Move to Trash"), true},
                                 QStringLiteral("confirmation"), QStringLiteral("confirmTrash"));
    QMessageBox* dialog = asked.dialog;
    QPushButton* trash = asked.action;
    confirmation_ = dialog;
    connect(dialog, &QMessageBox::finished, this, [this, dialog, trash] {
        const bool confirmed = dialog->clickedButton() == trash;
        // A finished dialog answers nothing more, even before it is deleted.
        dialog->disconnect(this);
        dialog->setObjectName(QString());
        if (confirmation_ == dialog) {
            confirmation_ = nullptr;
            dialog->deleteLater();
            emit confirmingChanged(false);
        }
        if (confirmed && onTrash_) onTrash_();
    });
    emit confirmingChanged(true);
    dialog->open();
}

}  // namespace korvane
