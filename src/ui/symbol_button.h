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
    // `symbolSize` in pixels; the button adds room around it for the pointer.
    SymbolButton(const QString& symbol, int symbolSize, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString symbol_;
};

}  // namespace korvane
