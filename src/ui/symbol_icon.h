#pragma once

// One symbol of the icon table drawn in a tone (or a fixed colour) at a size given in
// the type scale's reference points, the way a symbol sits in a line of text. It follows
// the appearance by itself.

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/colors.h"

namespace korvane {

class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    // `referenceSize`: the symbol's height next to a 13-point body text (scaled with the
    // desktop's font like the text around it).
    SymbolIcon(const QString& symbol, double referenceSize, Tone tone = Tone::primary, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    void setFixedColor(const QColor& colour);
    // The colour the symbol is drawn in now.
    QColor colour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int pixels() const;

    QString symbol_;
    double referenceSize_;
    Tone tone_;
    QColor fixedColour_;
};

}  // namespace korvane
