#pragma once

// A section heading: the title (subheadline, semibold, the text colour at 75 %) at the
// leading edge and, when given, a trailing text (subheadline, secondary) at the other
// end, both on one baseline. Object names: "title", "trailing".

#include <QString>
#include <QWidget>

#include <optional>

namespace korvane {

class TextLabel;

class GroupHeading : public QWidget {
    Q_OBJECT
public:
    explicit GroupHeading(const QString& title, const std::optional<QString>& trailing = std::nullopt,
                          QWidget* parent = nullptr);

    QString title() const;
    std::optional<QString> trailing() const;
    void setTrailing(const std::optional<QString>& trailing);

private:
    TextLabel* title_;
    TextLabel* trailing_;
};

}  // namespace korvane
