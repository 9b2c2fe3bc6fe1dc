#pragma once

// A page's pending confirmation: a window-modal question with one action button and
// the system's Cancel, open while the page waits for the answer. Only one is open at a
// time; opening another closes the first unanswered. The action runs only when its
// button is pressed; any other way of closing runs nothing. Object names: "confirmation"
// (the dialog, a child of the page while it shows), "confirm" and "cancel".

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "ui/confirmation_dialog.h"

namespace korvane {

class Confirmation {
public:
    using Question = ConfirmationDialog::Question;

    // `onClosed` runs whenever the dialog closes, answered or not, before the action.
    void open(QWidget* page, const Question& question, std::function<void()> onConfirm,
              std::function<void()> onClosed = {});
    // Closes the dialog without running its action.
    void close();
    bool isOpen() const { return dialog_ != nullptr; }
    QMessageBox* dialog() const { return dialog_; }

private:
    QPointer<QMessageBox> dialog_;
};

}  // namespace korvane
