#pragma once

// The window-modal question asked before files go to the Trash: a warning with the
// question as its title and text, a line on getting the files back, and "Move to Trash"
// beside Cancel, Cancel being the default and the Escape answer. Its object name is
// "confirmation", the buttons' "confirmTrash" and "cancel"; the caller opens it.

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace korvane {

struct TrashConfirmation {
    QMessageBox* dialog = nullptr;
    QPushButton* trash = nullptr;  // the answer that moves the files

    static TrashConfirmation make(QWidget* parent, const QString& question, const QString& message);
};

}  // namespace korvane
