/*
 * Builds the window-modal Trash question and returns the dialog with its destructive button. It
 * does not open the dialog; the caller compares clickedButton() with `trash` after it finishes.
 */
#include "ui/trash_confirmation.h"

namespace korvane {

TrashConfirmation TrashConfirmation::make(QWidget* parent, const QString& question, const QString& message) {
    auto* dialog = new QMessageBox(parent);
    dialog->setObjectName(QStringLiteral("confirmation"));
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(question);
    dialog->setText(question);
    dialog->setInformativeText(message);
    QPushButton* trash = dialog->addButton(QMessageBox::tr("Move to Trash"), QMessageBox::DestructiveRole);
    trash->setObjectName(QStringLiteral("confirmTrash"));
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Cancel as both default and escape button means Enter or Escape never moves files; only a
    // click on "Move to Trash" does.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // Window-modal blocks only the parent's window, and only once the caller opens it.
    dialog->setWindowModality(Qt::WindowModal);
    return {dialog, trash};
}

}  // namespace korvane
