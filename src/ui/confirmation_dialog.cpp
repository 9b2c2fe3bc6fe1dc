#include "ui/confirmation_dialog.h"

#include <QLabel>

namespace korvane {

ConfirmationDialog ConfirmationDialog::make(QWidget* parent, const Question& question, const QString& dialogName,
                                            const QString& actionName) {
    auto* dialog = new QMessageBox(parent);
    dialog->setObjectName(dialogName);
    dialog->setIcon(question.destructive ? QMessageBox::Warning : QMessageBox::Question);
    // A title bar cuts a long question short (in its middle, sizes and all); the question
    // stands whole in the dialog, and the title bar names the application.
    dialog->setWindowTitle(QStringLiteral("Korvane"));
    // Questions carry names and paths anyone can choose: read as markup, a folder's name
    // could restyle or hide the very path about to be removed.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(question.title);
    dialog->setInformativeText(question.message);
    for (auto* label : dialog->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    QPushButton* action = dialog->addButton(
        question.action, question.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    action->setObjectName(actionName);
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    return {dialog, action};
}

}  // namespace korvane
