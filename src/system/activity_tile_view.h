#pragma once

// One tile of the Activity page: a titled symbol, the current value in large digits
// (shrinking down to 70 % when the tile is narrow), a 48-point chart area and a detail
// of up to two lines, on the shared card. Object names: "title", "value", "detail".

#include <QString>

#include "ui/card.h"

namespace korvane {

class SymbolIcon;
class TextLabel;

class ActivityTileView : public Card {
    Q_OBJECT
public:
    // The tile takes ownership of `chart`.
    ActivityTileView(const QString& title, const QString& symbol, QWidget* chart, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setDetail(const QString& detail);
    void setSymbol(const QString& symbol);

    QString title() const;
    QString value() const;
    QString detail() const;
    QString symbol() const;
    QWidget* chart() const { return chart_; }

    static constexpr int chartHeight = 48;
    static constexpr int minimumHeight = 150;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitValue();

    SymbolIcon* symbol_;
    TextLabel* title_;
    TextLabel* value_;
    QWidget* chart_;
    TextLabel* detail_;
};

}  // namespace korvane
