#pragma once

// The frame of every page: an optional intro paragraph, the page's content 14 below it,
// both padded 20 left and right and 16 at the top, filling the page from the top-left;
// and, when the page has a bar, a BottomBar at the foot. The padding below the content
// is 16 without a bar and 10 with one.
//
// The bar stays whole at the page's foot at any size: the intro and content above it
// shrink, and where they cannot shrink far enough (a small screen, a large font) they
// scroll in their own area ("pageContent") between the top of the page and the bar.

#include <QString>
#include <QWidget>

#include <optional>

namespace korvane {

class BottomBar;
class PageIntro;

class Page : public QWidget {
    Q_OBJECT
public:
    // `bar`: the bar's content, or nullptr for a page without a bar. The page takes
    // ownership of both widgets.
    Page(const std::optional<QString>& intro, QWidget* content, QWidget* bar = nullptr, QWidget* parent = nullptr);

    PageIntro* intro() const { return intro_; }
    QWidget* content() const { return content_; }
    BottomBar* bottomBar() const { return bar_; }

    static constexpr int sideMargin = 20;
    static constexpr int topMargin = 16;
    static constexpr int introSpacing = 14;
    static constexpr int bottomMarginWithoutBar = 16;
    static constexpr int bottomMarginWithBar = 10;

private:
    PageIntro* intro_ = nullptr;
    QWidget* content_;
    BottomBar* bar_ = nullptr;
};

}  // namespace korvane
