#pragma once

// One line that says work is going on: a small spinner and the text (callout,
// secondary), 8 apart. Object name of the text: "text".

#include <QString>
#include <QWidget>

namespace korvane {

class TextLabel;

class LoadingLine : public QWidget {
    Q_OBJECT
public:
    explicit LoadingLine(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    TextLabel* text_;
};

}  // namespace korvane
