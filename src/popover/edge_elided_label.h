#pragma once

// One line of text cut at one end with an ellipsis when it does not fit: a name keeps its
// beginning, a folder path keeps its end. fullText() is always the whole text.

#include "ui/text_label.h"

namespace korvane {

class EdgeElidedLabel : public TextLabel {
    Q_OBJECT
public:
    // `mode` is Qt::ElideRight (cut the end) or Qt::ElideLeft (cut the start).
    EdgeElidedLabel(const QString& text, Qt::TextElideMode mode, TextStyle style = TextStyle::body,
                    Tone tone = Tone::primary, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
};

}  // namespace korvane
