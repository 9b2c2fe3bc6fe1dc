/*
 * Makes a page intro whose maximum height is reset, on each resize or font change, to the height
 * its text needs at its current width.
 */
#include "apps/fitted_intro_view.h"

#include <QEvent>

#include "ui/page_intro.h"

namespace korvane {

namespace {

class HeightForWidth : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            auto* intro = static_cast<PageIntro*>(watched);
            const int height = intro->heightForWidth(intro->width());
            // A non-positive answer is ignored, and the height is set only when it changes, so
            // setting it does not keep retriggering the filter.
            if (height > 0 && height != intro->maximumHeight()) intro->setMaximumHeight(height);
        }
        // The event is never consumed; the intro still handles it.
        return false;
    }
};

}  // namespace

PageIntro* fittedIntro(const QString& text) {
    auto* intro = new PageIntro(text);
    // The filter is parented to the intro, so it is deleted along with it.
    intro->installEventFilter(new HeightForWidth(intro));
    return intro;
}

}  // namespace korvane
