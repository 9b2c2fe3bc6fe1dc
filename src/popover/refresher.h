#pragma once

// How a popover view follows its model: every change the model announces asks for one
// refresh, and the requests of one turn of the event loop are answered by one rebuild.
// A view that is not on screen only notes that it is stale and rebuilds when it shows
// again, so a hidden tab costs nothing while a batch runs. The rebuild never runs inside
// the click that caused it, so a button may remove itself.

#include <QObject>
#include <QWidget>

#include <functional>

namespace korvane {

class Refresher : public QObject {
    Q_OBJECT
public:
    Refresher(QWidget* view, std::function<void()> refresh);

    void request();
    // Rebuilds now, whatever is pending.
    void refreshNow();
    bool isPending() const { return pending_ || stale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    std::function<void()> refresh_;
    bool pending_ = false;
    bool stale_ = false;
};

namespace Layouts {
// `content` on the kit's card with the given padding, stretched to the card's width.
QWidget* card(QWidget* content, int padding = 12);
// A widget holding a box layout with the given spacing and no margins.
QWidget* column(int spacing, QWidget* parent = nullptr);
QWidget* row(int spacing, QWidget* parent = nullptr);
}  // namespace Layouts

}  // namespace korvane
