#pragma once

// A borderless button that shows one symbol in the secondary colour (the reveal arrow of
// a file row, a toast's dismiss cross, a pin): it repaints the symbol when the appearance
// switches. Give it a tool tip and an accessible name; the symbol says nothing to a
// screen reader.

#include <QString>
#include <QToolButton>

namespace korvane {

class SymbolButton : public QToolButton {
    Q_OBJECT
public:
    // `symbolSize` in points of the type scale: the symbol grows with the desktop's font
    // as the text beside it does, and is never fewer pixels than points. The button adds
    // room around it for the pointer.
    SymbolButton(const QString& symbol, int symbolSize, QWidget* parent = nullptr);

    // The symbol exactly `pixels` wide, for one that follows a line of text also where
    // that text is smaller than its points.
    void setSymbolPixels(int pixels);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString symbol_;
};

}  // namespace korvane
