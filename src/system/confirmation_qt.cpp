/*
 * Shows one window-modal question per Confirmation and routes its answer. open builds the dialog,
 * keeps it in dialog_ and wires finished to a handler that retires the dialog and then runs the
 * callbacks. close retires an open dialog without answering it.
 */
#include "system/confirmation_qt.h"

#include <QPushButton>

#include "ui/confirmation_dialog.h"

namespace korvane {

namespace {

// A closed dialog answers nothing more, even before it is deleted.
void retire(QMessageBox* dialog) {
    // Dropping every connection keeps a later finished from reaching the handler again, and
    // clearing the name keeps lookups by "confirmation" from finding it.
    dialog->disconnect();
    dialog->setObjectName(QString());
    dialog->close();
    dialog->deleteLater();
}

}  // namespace

void Confirmation::open(QWidget* page, const Question& question, std::function<void()> onConfirm,
                        std::function<void()> onClosed) {
    close();
    const ConfirmationDialog asked = ConfirmationDialog::make(page, question);
    QMessageBox* dialog = asked.dialog;
    QPushButton* action = asked.action;
    dialog_ = dialog;
    // The dialog is the connection's context, so the connection ends when the dialog is destroyed.
    QObject::connect(dialog, &QMessageBox::finished, dialog,
                     [this, dialog, action, onConfirm = std::move(onConfirm), onClosed = std::move(onClosed)] {
                         const bool confirmed = dialog->clickedButton() == action;
                         // The callbacks may outlive this call's dialog: keep copies.
                         const auto confirm = onConfirm;
                         const auto closed = onClosed;
                         // A newer open may already have replaced dialog_, so only the current
                         // dialog clears it.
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
