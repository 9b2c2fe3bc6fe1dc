#include "ui/symbol_icon_engine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

#include "ui/icons.h"

namespace korvane {

namespace {

// Widgets ask for the same symbol on every repaint; recolouring a theme picture is not
// free, so the results are kept by symbol, size, ratio, colour and icon theme.
QPixmap cachedPixmap(const QString& symbol, int side, const QColor& ink, qreal ratio) {
    const QString key = QStringLiteral("korvane-symbol:%1:%2:%3:%4:%5")
                            .arg(symbol)
                            .arg(side)
                            .arg(ratio)
                            .arg(ink.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(QIcon::themeName());
    QPixmap found;
    if (QPixmapCache::find(key, &found)) return found;
    found = Icons::pixmap(symbol, side, ink, ratio);
    QPixmapCache::insert(key, found);
    return found;
}

}  // namespace

SymbolIconEngine::SymbolIconEngine(const QString& symbol) : symbol_(symbol) {}

QColor SymbolIconEngine::ink(QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active:
            break;
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    const QPixmap image = cachedPixmap(symbol_, side, ink(mode), ratio);
    const QSizeF shown = image.deviceIndependentSize();
    painter->drawPixmap(
        QPointF(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2), image);
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// `size` is in device pixels here; the picture is drawn for the logical size it stands for.
QPixmap SymbolIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) {
    const qreal ratio = scale > 0 ? scale : 1.0;
    const int side = std::max(1, static_cast<int>(std::lround(std::min(size.width(), size.height()) / ratio)));
    return cachedPixmap(symbol_, side, ink(mode), ratio);
}

QSize SymbolIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const int side = std::min(size.width(), size.height());
    return {side, side};
}

QString SymbolIconEngine::key() const {
    return QStringLiteral("KorvaneSymbol");
}

QIconEngine* SymbolIconEngine::clone() const {
    return new SymbolIconEngine(symbol_);
}

QString SymbolIconEngine::iconName() {
    return Icons::iconName(symbol_);
}

// Asked on every repaint of a button; the answer does not change while the app runs.
bool SymbolIconEngine::isNull() {
    if (!isNull_) isNull_ = Icons::pixmap(symbol_, 16, Qt::black).isNull();
    return *isNull_;
}

}  // namespace korvane
