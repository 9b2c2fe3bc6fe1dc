#pragma once

// The Clean tab's card while the Trash holds something: how much waits there (or, when
// the Trash cannot be read, at least how much Korvane put there), "Open", and "Empty…"
// with its inline confirmation. Without access to the Trash it offers the way to grant
// it and "I've emptied it".

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvane {

class TrashCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onEmpty;
        std::function<void()> onMarkEmptied;
        // Opens the Trash; when empty, the card asks the file manager for "trash:///" itself
        // (see FileCommands::openTrash).
        std::function<void()> onOpen;
        std::function<void()> onOpenAccess;  // the desktop's permission settings
    };

    explicit TrashCard(Actions actions, QWidget* parent = nullptr);

    void setValues(std::optional<std::int64_t> trashBytes, std::int64_t inTrash, std::optional<QString> message);
    bool isConfirming() const { return confirming_; }
    static QString sizeLine(std::optional<std::int64_t> trashBytes, std::int64_t inTrash);

private:
    void rebuild();

    Actions actions_;
    QVBoxLayout* layout_;
    std::optional<std::int64_t> trashBytes_;
    std::int64_t inTrash_ = 0;
    std::optional<QString> message_;
    bool confirming_ = false;
    bool cannotOpen_ = false;
};

}  // namespace korvane
