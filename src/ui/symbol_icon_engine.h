#pragma once

// The engine behind Icons::icon(): it draws a symbol of the icon table in the text colour
// of the application's palette at the moment it paints, so a symbol on a plain button or
// action reads in the light and the dark appearance alike and follows a switch on the
// next repaint. Theme pictures are drawn for a light background (Breeze's near-black
// strokes), which is why the theme's own engine leaves them faint on a dark window.
//
// Normal and active symbols take the window text colour, disabled ones the disabled text
// colour, selected ones the colour of selected text.

#include <QIconEngine>
#include <QString>

#include <optional>

namespace korvane {

class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(const QString& symbol);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    QString iconName() override;
    bool isNull() override;

    // The colour a symbol is drawn in for an icon mode, from the application's palette.
    static QColor ink(QIcon::Mode mode);

private:
    QString symbol_;
    std::optional<bool> isNull_;
};

}  // namespace korvane
