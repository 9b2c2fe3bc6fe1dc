#pragma once

// The card at the top of the Clean tab that asks what the computer is used for, until
// the user answers or skips it: the four usage chips (every click stored at once under
// "usageProfiles") and a button that reads "Skip" while nothing is stored and "Done"
// once something is; either stores true under "usageAsked".

#include <QWidget>

namespace korvane {

class TextButton;
class Settings;
class UsageChips;

class UsageQuestionCard : public QWidget {
    Q_OBJECT
public:
    explicit UsageQuestionCard(Settings& settings, QWidget* parent = nullptr);

private:
    void refresh();

    Settings& settings_;
    UsageChips* chips_;
    TextButton* button_;
};

}  // namespace korvane
