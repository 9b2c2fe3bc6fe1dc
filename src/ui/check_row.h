#pragma once

// A row with a tick box in front of any content. The row keeps no state: the box shows
// `isOn`, and a click on it only calls `onToggle`; the box changes when the owner
// rebuilds the row, or calls setOn(), with the new value. Object name of the box:
// "checkBox" (accessible name "Select" unless the owner names it).

#include <QCheckBox>
#include <QWidget>

#include <functional>

namespace korvane {

class CheckRow : public QWidget {
    Q_OBJECT
public:
    // `content` may be nullptr; the row takes ownership.
    CheckRow(bool isOn, std::function<void()> onToggle, QWidget* content, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    QCheckBox* checkBox() const { return box_; }
    QWidget* content() const { return content_; }

private:
    QCheckBox* box_;
    QWidget* content_;
    std::function<void()> onToggle_;
};

}  // namespace korvane
