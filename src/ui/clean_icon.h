#pragma once

// The badge of a cleanable category: its symbol, in the readable text colour of its hue
// (white, or ink on the light orange and yellow), centred on a rounded square of that hue
// (corner radius 0.27 × the side). Related tools share a picture and a colour: every
// JavaScript package manager a box, every Java and Android tool a cup. Ids match exactly
// (case-sensitive, whole string); any other id gets "internaldrive.fill" on hue 11.
// The side is given in points of the type scale, so the badge grows with the desktop's
// font beside its row's name; it is never fewer pixels than points.

#include <QColor>
#include <QString>
#include <QWidget>

namespace korvane {

struct CleanIconStyle {
    QString symbol;
    int hue = 11;  // index into the twelve hues
    QColor colour() const;
    bool operator==(const CleanIconStyle&) const = default;
};

class CleanIcon : public QWidget {
    Q_OBJECT
public:
    explicit CleanIcon(const QString& id, double size = 26, QWidget* parent = nullptr);

    static CleanIconStyle style(const QString& id);

    const QString& id() const { return id_; }
    // In pixels, as drawn.
    double side() const { return size_; }
    double cornerRadius() const { return size_ * 0.27; }
    double symbolSize() const { return size_ * 0.5; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    double size_;
};

}  // namespace korvane
