#pragma once

// The popover's top line: a ring showing how full the home volume is, the free space
// with either the volume's size or what cleaning would add, and a slot at the trailing
// end (the pin button). A pure view of the three values it is given.

#include <QWidget>

#include <cstdint>
#include <optional>

#include "index/disk_status.h"

class QLabel;
class QVariantAnimation;

namespace korvane {

class HeaderView : public QWidget {
    Q_OBJECT
public:
    explicit HeaderView(QWidget* accessory = nullptr, QWidget* parent = nullptr);

    void setValues(const std::optional<DiskStatus>& status, DiskLevel level, std::int64_t reclaimable);

    // used / total; 0 without a status or a total.
    static double fraction(const std::optional<DiskStatus>& status);
    // fraction × 100, halves away from zero.
    static int percentage(double fraction);
    // The text as plain words ("120 GB available of 500 GB").
    static QString text(const std::optional<DiskStatus>& status, std::int64_t reclaimable);
    static QString ringToolTip(const std::optional<DiskStatus>& status, const QString& volumeName);

    double shownFraction() const { return shown_; }
    QString plainText() const;
    // The words the line shows now: the whole text, or its start and "…" when even at
    // 0.8 of its size it does not fit.
    QString shownText() const;
    double textScale() const { return textScale_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Ring;
    void applyText();
    void fitText();

    Ring* ring_;
    QLabel* text_;
    QVariantAnimation* animation_;
    std::optional<DiskStatus> status_;
    DiskLevel level_ = DiskLevel::ok;
    std::int64_t reclaimable_ = 0;
    double shown_ = 0;
    double textScale_ = 1;  // the line shrinks to 0.8 of its size before it is cut
    int kept_ = -1;         // characters kept before the "…"; -1 while the whole line fits
    bool hasValues_ = false;
};

}  // namespace korvane
