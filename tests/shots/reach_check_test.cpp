// The pictures' check of what a window leaves out of reach, on small windows built to
// show each case: a bar of commands scrolled away or past the window's edge, even by one
// pixel, a widget cut by a box that cannot scroll, a scrolling area whose sideways bar is
// off, a wrapped text shorter than its lines, a widget laid out with less height than it
// needs, a largest height below that need too (unless it lets itself be squeezed, or its
// hint is not about what it shows), a page that scrolls sideways (unless the screen
// allows it), and what can be scrolled into view, which is no problem.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reach_check.h"
#include "ui/bottom_bar.h"
#include "ui/text_label.h"
#include "ui/trash_bar.h"

namespace korvane {
namespace {

constexpr QSize windowSize(400, 300);

QWidget* named(QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* tall(int height, const char* text = "content") {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setMinimumHeight(height);
    return label;
}

QWidget* barWith(QWidget* inside = nullptr) {
    auto* bar = new BottomBar;
    bar->row()->addWidget(inside ? inside : new QLabel(QStringLiteral("Compress")));
    return bar;
}

// A page of `content` above `bar`, in a scrolling area filling the window.
void scrollingPage(QWidget& window, QWidget* content, QWidget* bar) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(content, 1);
    column->addWidget(bar);
    auto* scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("pageScroller"));
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    scroller->setGeometry(window.rect());
}

// A content `width` wide in a scrolling area "cards" filling the window, its sideways
// bar as `policy` says.
void wideCards(QWidget& window, int width, Qt::ScrollBarPolicy policy) {
    auto* cards = new QScrollArea(&window);
    cards->setObjectName(QStringLiteral("cards"));
    cards->setWidgetResizable(true);
    cards->setHorizontalScrollBarPolicy(policy);
    auto* content = named(new QWidget, "cardsContent");
    content->setMinimumWidth(width);
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Free space")));
    cards->setWidget(content);
    cards->setGeometry(window.rect());
}

// A wrapped text `height` px high in a 200 px wide box that does not scroll.
void wrappedText(QWidget& window, int height) {
    auto* box = named(new QWidget(&window), "box");
    box->setGeometry(10, 10, 200, 200);
    auto* label =
        new QLabel(QStringLiteral("Or use Compress from the Space Map, Find or Old Files. Copies are saved as "
                                  "name-compressed; originals stay unless you choose otherwise."),
                   box);
    label->setWordWrap(true);
    label->setGeometry(0, 0, 200, height < 0 ? label->heightForWidth(200) : height);
}

// Two rows of a settings card, each a name 30 px high over its caption 20 px high: in a
// card `height` px high that does not scroll, or, with `scrolls`, in a scrolling area
// of that height.
void settingsRows(QWidget& window, int height, bool scrolls = false) {
    auto* rows = named(new QWidget, "rows");
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const char* text : {"Minimum file size", "Include developer and app files"}) {
        column->addWidget(tall(30, text));
        column->addWidget(tall(20, "caption"));
    }
    if (scrolls) {
        auto* area = new QScrollArea(&window);
        area->setObjectName(QStringLiteral("card"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(rows);
        area->setGeometry(10, 10, 300, height);
        return;
    }
    auto* card = named(new QWidget(&window), "card");
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(rows);
    card->setGeometry(10, 10, 300, height);
}

// Tiles 20 px square, as many to a row as the width holds: its height follows its width.
class Tiles : public QWidget {
public:
    explicit Tiles(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int perRow = std::max(1, width / 20);
        return (count + perRow - 1) / perRow * 20;
    }
    static constexpr int count = 40;
};

// `inside` in a box 200 px wide and `height` px high that does not scroll, under a
// heading 20 px high.
void boxHolding(QWidget& window, QWidget* inside, int height) {
    auto* box = named(new QWidget(&window), "box");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tall(20, "heading"));
    column->addWidget(inside);
    box->setGeometry(10, 10, 200, height);
}

// A progress bar 8 px high, as a page's thin strip of progress, its percentage shown or not.
QProgressBar* thinProgress(bool showsText) {
    auto* bar = new QProgressBar;
    bar->setValue(40);
    bar->setTextVisible(showsText);
    bar->setMaximumHeight(8);
    return bar;
}

struct Case {
    const char* name;
    std::function<void(QWidget& window)> build;
    // Per line the check names, words it holds.
    std::vector<std::vector<std::string>> lines;
    shots::Sideways sideways = shots::Sideways::forbidden;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"bar at the foot of a page that fits", [](QWidget& w) { scrollingPage(w, tall(100), barWith()); }, {}},
        {"bar scrolled below the window",
         [](QWidget& w) { scrollingPage(w, tall(600), barWith()); },
         {{"bar BottomBar#bottomBar in QScrollArea#pageScroller is not whole in the 400x300 window",
           "none of it in sight", "cut by scrolling QScrollArea#pageScroller"}}},
        {"Trash bar in a bottom bar scrolled away, named once",
         [](QWidget& w) { scrollingPage(w, tall(600), barWith(new TrashBar(2, 3'000'000, [] {}))); },
         {{"bar BottomBar#bottomBar [Move to Trash", "none of it in sight"}}},
        {"bar past the window's edge",
         [](QWidget& w) {
             auto* page = named(new QWidget(&w), "page");
             page->setGeometry(0, 0, 400, 360);
             auto* bar = barWith();
             bar->setParent(page);
             bar->setGeometry(0, 300, 400, 60);
         },
         {{"bar BottomBar", "none of it in sight", "y 300-360", "cut by the window's edge"},
          {"QWidget#page is cut 60 px at the foot by the window's edge, and the window does not scroll"}}},
        {"bar 1 px past the window's edge",
         [](QWidget& w) {
             auto* bar = barWith();
             bar->setParent(&w);
             bar->setGeometry(0, 241, 400, 60);
         },
         {{"bar BottomBar", "400x59 of its 400x60 px in sight", "y 241-301", "cut by the window's edge"}}},
        {"bar 1 px below the view of a scrolling page",
         [](QWidget& w) {
             // The bar's last row of pixels just below the view.
             auto* bar = barWith();
             bar->setFixedHeight(60);
             auto* content = tall(100);
             scrollingPage(w, content, bar);
             auto* scroller = w.findChild<QScrollArea*>();
             const QLayout* column = scroller->widget()->layout();
             const QMargins margins = column->contentsMargins();
             const int view = windowSize.height() - 2 * scroller->frameWidth();
             content->setMinimumHeight(view + 1 - margins.top() - column->spacing() - bar->height());
         },
         {{"bar BottomBar#bottomBar in QScrollArea#pageScroller is not whole", "x59 of its", "x60 px in sight",
           "cut by scrolling QScrollArea#pageScroller"}}},
        {"label cut by a box that does not scroll",
         [](QWidget& w) {
             auto* box = named(new QWidget(&w), "box");
             box->setGeometry(10, 10, 200, 100);
             auto* label = new QLabel(QStringLiteral("Free space"), box);
             label->setGeometry(0, 0, 260, 20);
         },
         {{"QLabel \"Free space\" in QWidget#box is cut 60 px at the right by QWidget#box, and it does not scroll"}}},
        {"what a cut widget holds is not named again",
         [](QWidget& w) {
             auto* box = named(new QWidget(&w), "box");
             box->setGeometry(0, 0, 200, 100);
             auto* row = named(new QWidget(box), "row");
             row->setGeometry(0, 0, 300, 40);
             for (int i = 0; i < 3; ++i) (new QLabel(QStringLiteral("wide"), row))->setGeometry(i * 100, 0, 120, 40);
         },
         {{"QWidget#row in QWidget#box is cut 100 px at the right"}}},
        {"content wider than a scrolling area whose sideways bar is off",
         [](QWidget& w) { wideCards(w, 700, Qt::ScrollBarAlwaysOff); },
         {{"QWidget#cardsContent in QScrollArea#cards is cut", "px at the right by scrolling QScrollArea#cards",
           "its sideways scroll bar is off"}}},
        {"page that scrolls sideways",
         [](QWidget& w) { wideCards(w, 700, Qt::ScrollBarAsNeeded); },
         {{"QScrollArea#cards scrolls sideways by", "its content 700 px wide"}}},
        {"page that scrolls sideways on a screen where pages may",
         [](QWidget& w) { wideCards(w, 700, Qt::ScrollBarAsNeeded); },
         {},
         shots::Sideways::allowed},
        {"content wider than a scrolling area whose sideways bar is off, where pages may scroll sideways",
         [](QWidget& w) { wideCards(w, 700, Qt::ScrollBarAlwaysOff); },
         {{"QWidget#cardsContent in QScrollArea#cards is cut", "its sideways scroll bar is off"}},
         shots::Sideways::allowed},
        {"wrapped text with the height of its lines", [](QWidget& w) { wrappedText(w, -1); }, {}},
        {"wrapped text given the height of one line",
         [](QWidget& w) { wrappedText(w, 20); },
         {{"QLabel \"Or use Compress from the Space Map", "in QWidget#box is 20 px high",
           "px short of its lines at its width of 200 px"}}},
        {"tall content a scrolling area reaches",
         [](QWidget& w) {
             auto* area = new QScrollArea(&w);
             area->setWidgetResizable(true);
             area->setWidget(tall(1000));
             area->setGeometry(w.rect());
         },
         {}},
        {"content scrolled to its end, its top reachable",
         [](QWidget& w) {
             auto* area = new QScrollArea(&w);
             area->setWidgetResizable(true);
             area->setWidget(tall(1000));
             area->setGeometry(w.rect());
             QApplication::processEvents();
             area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
         },
         {}},
        {"rows with their height", [](QWidget& w) { settingsRows(w, 100); }, {}},
        {"rows squeezed in a card that does not scroll: each keeps its height and overlaps the next",
         [](QWidget& w) { settingsRows(w, 90); },
         {{"QWidget#rows in QWidget#card is laid out 90 px high, 10 px short of the 100 px it needs at its width "
           "of 300 px"}}},
        {"the same rows in a scrolling area as short", [](QWidget& w) { settingsRows(w, 90, true); }, {}},
        {"a height that follows the width, given less",
         [](QWidget& w) { boxHolding(w, named(new Tiles(nullptr), "tiles"), 60); },
         {{"QWidget#tiles in QWidget#box is laid out 40 px high, 40 px short of the 80 px it needs at its width "
           "of 200 px"}}},
        {"a height that follows the width, given it",
         [](QWidget& w) { boxHolding(w, named(new Tiles(nullptr), "tiles"), 100); },
         {}},
        {"a text that lets itself be squeezed",
         [](QWidget& w) {
             auto* label = tall(0, "Smaller files rarely free much space");
             label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
             boxHolding(w, label, 25);
         },
         {}},
        {"a text fixed lower than its line",
         [](QWidget& w) {
             auto* title = new QLabel(QStringLiteral("Find Duplicate Files"));
             title->setFixedHeight(9);
             boxHolding(w, title, 100);
         },
         {{"QLabel \"Find Duplicate Files\" in QWidget#box is laid out 9 px high,", "px short of the"}}},
        {"a text that keeps to a line with an ellipsis, its largest height below that line",
         [](QWidget& w) {
             auto* name = new TextLabel(QStringLiteral("ubuntu-24.04-desktop-amd64.iso"));
             name->setElideMiddle(true);
             name->setMaximumHeight(9);
             boxHolding(w, name, 100);
         },
         {{"TextLabel \"ubuntu-24.04-desktop-amd64.iso\" in QWidget#box is laid out 9 px high,"}}},
        {"a text that stops after two lines, given them",
         [](QWidget& w) {
             auto* note =
                 new TextLabel(QStringLiteral("Or use Compress from the Space Map, Find or Old Files. "
                                              "Copies are saved as name-compressed; originals stay."));
             note->setMaxLines(2);
             boxHolding(w, note, 200);
         },
         {}},
        {"a progress bar without its text, thinner than its hint",
         [](QWidget& w) { boxHolding(w, thinProgress(false), 100); },
         {}},
        {"a progress bar showing its text, thinner than that text",
         [](QWidget& w) { boxHolding(w, named(thinProgress(true), "progress"), 100); },
         {{"QProgressBar#progress in QWidget#box is laid out 8 px high,"}}},
        {"a scrolling area lower than its scroll bars would take, its bars off",
         [](QWidget& w) {
             auto* strip = new QScrollArea;
             strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             strip->setFrameShape(QFrame::NoFrame);
             strip->setWidgetResizable(true);
             strip->setWidget(new QLabel(QStringLiteral("Home / Projects")));
             strip->setFixedHeight(strip->widget()->sizeHint().height() + 4);
             boxHolding(w, strip, 100);
         },
         {}},
        {"boxes squeezed one in another: the innermost named",
         [](QWidget& w) {
             auto* inner = named(new QWidget, "inner");
             (new QVBoxLayout(inner))->addWidget(tall(80));
             inner->layout()->setContentsMargins(0, 0, 0, 0);
             auto* middle = named(new QWidget, "middle");
             (new QVBoxLayout(middle))->addWidget(inner);
             middle->layout()->setContentsMargins(0, 0, 0, 0);
             auto* outer = named(new QWidget(&w), "outer");
             (new QVBoxLayout(outer))->addWidget(middle);
             outer->layout()->setContentsMargins(0, 0, 0, 0);
             outer->setGeometry(0, 0, 200, 50);
         },
         {{"QLabel \"content\" in QWidget#inner is cut 30 px at the foot by QWidget#inner"},
          {"QWidget#inner in QWidget#middle is laid out 50 px high, 30 px short of the 80 px it needs"}}},
        {"a part its owner places by hand, not a layout, as a field its clear button",
         [](QWidget& w) {
             auto* field = new QWidget;
             field->setMinimumHeight(30);
             (new QLabel(QStringLiteral("x"), field))->setGeometry(180, 0, 20, 8);
             boxHolding(w, field, 60);
         },
         {}},
        {"a stack as short as the page it shows, a taller one hidden",
         [](QWidget& w) {
             auto* stack = new QStackedWidget;
             stack->addWidget(tall(200, "hidden page"));
             stack->addWidget(tall(20, "shown page"));
             stack->setCurrentIndex(1);
             boxHolding(w, stack, 60);
         },
         {}},
        {"label past the window's edge",
         [](QWidget& w) { (new QLabel(QStringLiteral("x"), &w))->setGeometry(350, 0, 100, 20); },
         {{"QLabel \"x\" is cut 50 px at the right by the window's edge"}}},
    };
    return all;
}

TEST(ReachCheck, NamesWhatIsOutOfReach) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->setFixedSize(windowSize);
        c.build(*window);
        window->show();
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        const QStringList problems = shots::reachProblems(*window, c.sideways);
        ASSERT_EQ(static_cast<std::size_t>(problems.size()), c.lines.size())
            << problems.join(QLatin1Char('\n')).toStdString();
        for (std::size_t line = 0; line < c.lines.size(); ++line) {
            for (const std::string& words : c.lines[line]) {
                EXPECT_TRUE(problems[static_cast<qsizetype>(line)].contains(QString::fromStdString(words)))
                    << problems[static_cast<qsizetype>(line)].toStdString() << "\n  lacks: " << words;
            }
        }
    }
}

// A widget hidden, or not yet shown, is nothing the user could miss.
TEST(ReachCheck, IgnoresHiddenWidgets) {
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setFixedSize(windowSize);
    auto* label = new QLabel(QStringLiteral("hidden"), window.get());
    label->setGeometry(350, 0, 100, 20);
    label->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(shots::reachProblems(*window).isEmpty())
        << shots::reachProblems(*window).join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace korvane
