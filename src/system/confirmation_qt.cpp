#include "system/confirmation_qt.h"

#include <QPushButton>

namespace korvane {

namespace {

// A closed dialog answers nothing more, even before it is deleted.
void retire(QMessageBox* dialog) {
    dialog->disconnect();
    dialog->setObjectName(QString());
    dialog->close();
    dialog->deleteLater();
}

}  // namespace

void Confirmation::open(QWidget* page, const Question& question, std::function<void()> onConfirm,
                        std::function<void()> onClosed) {
    close();
    auto* dialog = new QMessageBox(page);
    dialog->setObjectName(QStringLiteral("confirmation"));
    dialog->setIcon(question.destructive ? QMessageBox::Warning : QMessageBox::Question);
    dialog->setWindowTitle(question.title);
    dialog->setText(question.title);
    dialog->setInformativeText(question.message);
    QPushButton* action = dialog->addButton(
        question.action, question.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    action->setObjectName(QStringLiteral("confirm"));
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    dialog_ = dialog;
    QObject::connect(dialog, &QMessageBox::finished, dialog,
                     [this, dialog, action, onConfirm = std::move(onConfirm), onClosed = std::move(onClosed)] {
                         const bool confirmed = dialog->clickedButton() == action;
                         // The callbacks may outlive this call's dialog: keep copies.
                         const auto confirm = onConfirm;
                         const auto closed = onClosed;
                         if (dialog_ == dialog) dialog_ = nullptr;
                         retire(dialog);
                         if (closed) closed();
                         if (confirmed && confirm) confirm();
                     });
    dialog->open();
}

void Confirmation::close() {
    if (!dialog_) return;
    QMessageBox* dialog = dialog_;
    dialog_ = nullptr;
    retire(dialog);
}

}  // namespace korvane
