#pragma once

// The bar that moves the ticked items of a list to the Trash: at its right end the
// summary ("3 selected · 1.2 GB", or "None selected") and the prominent "Move to Trash…"
// button, disabled while nothing is ticked. The button only asks: it opens a
// confirmation ("Move 3 items (1.2 GB) to the Trash?", "You can put them back from the
// Trash until you empty it.") whose destructive "Move to Trash" runs `onTrash`; Cancel
// or closing runs nothing.
//
// Whether the confirmation shows is the caller's too: setConfirming() opens or closes
// it, and confirmingChanged reports every change. Object names: "summary", "trashButton",
// "confirmation" (the dialog, a child of the bar while it shows).

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace korvane {

class ProminentButton;
class TextLabel;

class TrashBar : public QWidget {
    Q_OBJECT
public:
    TrashBar(int count, std::int64_t bytes, std::function<void()> onTrash, QWidget* parent = nullptr);

    // `choosable`: how many items the list offers, so the bar keeps room for the widest
    // count they can make and stays on the lines it takes as rows are ticked.
    void setSelection(int count, std::int64_t bytes, int choosable = 0);
    int count() const { return count_; }
    std::int64_t bytes() const { return bytes_; }

    bool isConfirming() const { return confirmation_ != nullptr; }
    void setConfirming(bool confirming);

    // The texts, as shown.
    QString summary() const;
    QString confirmationTitle() const;
    static QString confirmationMessage();

signals:
    void confirmingChanged(bool confirming);

private:
    void refresh();

    int count_;
    std::int64_t bytes_;
    std::function<void()> onTrash_;
    TextLabel* summary_;
    ProminentButton* button_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace korvane
