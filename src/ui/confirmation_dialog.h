#pragma once

// The window-modal question asked before an action the user may regret: the question as
// the dialog's own title text (the title bar says "Korvane"), a line on what follows, the action's button beside Cancel,
// Cancel being the default and the Escape answer. A destructive action gets the warning
// icon and the destructive role. Every text shows as written, never as markup. The
// caller connects to the dialog's `finished` and opens it; object names: the dialog's as
// given ("confirmation" unless said), the action's as given ("confirm" unless said), and
// "cancel".

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace korvane {

struct ConfirmationDialog {
    struct Question {
        QString title;
        QString message;
        QString action;  // the text of the one action button
        bool destructive = false;
    };

    QMessageBox* dialog = nullptr;
    QPushButton* action = nullptr;

    static ConfirmationDialog make(QWidget* parent, const Question& question,
                                   const QString& dialogName = QStringLiteral("confirmation"),
                                   const QString& actionName = QStringLiteral("confirm"));
};

}  // namespace korvane
