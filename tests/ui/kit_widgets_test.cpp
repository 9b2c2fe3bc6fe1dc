/*
 * Tests the kit's widgets under a running QApplication: each test builds a widget, usually inside
 * a plain QWidget window with a layout, shows it, and drains the event queue with processEvents so
 * that layouts settle before it checks geometry, texts, signals, colours or what a screen reader
 * is told. Parts of a widget are reached through their object names, mostly with the label helper
 * below, so renaming a part inside a widget breaks these lookups. Appearance::apply and
 * QApplication::setFont change state that every later test in the process shares, so the tests
 * that call them put the light appearance or the saved font back at their end. Geometry and width
 * checks allow a pixel of slack for rounding.
 */
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "support/patience.h"
#include "support/recording_file_commands.h"
#include "ui/appearance.h"
#include "ui/bar_row.h"
#include "ui/bottom_bar.h"
#include "ui/card.h"
#include "ui/check_row.h"
#include "ui/clean_icon.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/file_row_label.h"
#include "ui/flow_row.h"
#include "ui/group_heading.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/loading_line.h"
#include "ui/page.h"
#include "ui/page_intro.h"
#include "ui/prominent_button.h"
#include "ui/readability.h"
#include "ui/segmented_control.h"
#include "ui/spinner.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toast.h"
#include "ui/trash_bar.h"
#include "ui/wrapping_check_box.h"

namespace korvane::test {

namespace {

// Searches the whole tree under the widget, not only direct children, for a TextLabel with that
// object name, and returns null when none has it, so callers that use the result at once rely on
// the widget naming its part exactly so.
TextLabel* label(QWidget& widget, const char* name) {
    return widget.findChild<TextLabel*>(QString::fromLatin1(name));
}

}  // namespace

TEST(Toast, ProblemWords) {
    struct Case {
        const char* message;
        bool problem;
    };
    // The cases pin the verdicts of Toast::isProblem: words in capitals count too ("3 ERRORS",
    // "Sync FAILED"), a plain apostrophe counts where the typographic one does not, and the empty
    // message is no problem.
    const Case cases[] = {
        {"At least one copy is always kept.", true},
        {"Checking what changed…", false},
        {"Error reading the index", true},
        {"3 ERRORS", true},
        {"an outsider", true},
        {"Couldn't move it", true},
        {"Can't reach the drive", true},
        {"Sync FAILED", true},
        {"Skipped a protected folder", true},
        {"Moved 3 items to the Trash.", false},
        {"Couldn’t move it", false},  // a typographic apostrophe is not the plain one
        {"", false},
    };
    // fromUtf8 because some literals hold "…" and the typographic apostrophe; the message is
    // streamed so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(Toast::isProblem(QString::fromUtf8(c.message)), c.problem) << c.message;
}

TEST(Toast, SymbolAndColourFollowTheMessage) {
    Toast problem(QStringLiteral("At least one copy is always kept."), nullptr, [] {});
    Toast success(QStringLiteral("Checking what changed…"), nullptr, [] {});
    // The symbol is found by its object name; its name and tone are what the toast chose from its
    // message, a problem one getting the warning triangle and the other the check mark.
    auto* problemSymbol = problem.findChild<SymbolIcon*>(QStringLiteral("symbol"));
    auto* successSymbol = success.findChild<SymbolIcon*>(QStringLiteral("symbol"));
    EXPECT_EQ(problemSymbol->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(problemSymbol->tone(), Tone::warning);
    EXPECT_EQ(successSymbol->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(successSymbol->tone(), Tone::success);
    EXPECT_EQ(label(success, "message")->fullText(), QStringLiteral("Checking what changed…"));
}

TEST(Toast, DismissButtonAndEscapeEachCallOnce) {
    int dismissed = 0;
    QWidget window;
    auto* toast = new Toast(
        QStringLiteral("Freed 1.2 GB."), nullptr, [&] { ++dismissed; }, &window);
    window.resize(900, 200);
    window.show();
    // The window is made active and waited for before any key is sent; qWaitForWindowActive gives
    // up after the shared patience, failing the test rather than hanging.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    auto* button = toast->findChild<QToolButton*>(QStringLiteral("dismiss"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Dismiss"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Dismiss"));
    // A click on the dismiss button and an Escape each run the callback exactly once, so the count
    // steps 1 then 2.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 2);
    // Never by itself: nothing in it keeps time that could end it later, however long the
    // user takes to read it.
    const auto timersOf = [](QObject* object) {
        // registeredTimers lists the timers the event dispatcher holds for that one object, so the
        // sum below over the toast and every descendant catches a timer started by any part of it.
        return QAbstractEventDispatcher::instance()->registeredTimers(object).size();
    };
    qsizetype timers = timersOf(toast);
    for (QObject* part : toast->findChildren<QObject*>()) timers += timersOf(part);
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(dismissed, 2);
    // Dismissing only runs the callback: the toast is still shown after two dismissals, so hiding
    // or deleting it is left to the caller.
    EXPECT_TRUE(toast->isVisible());
}

TEST(Toast, WidthAndLineLimit) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // 400 'w's with each run of five replaced by "word " gives 80 words in 400 characters, far
    // more than one line of the widest toast holds.
    auto* toast = new Toast(QString(400, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("word ")),
                            nullptr, [] {});
    layout->addWidget(toast, 0, Qt::AlignHCenter);
    window.resize(1000, 400);
    window.show();
    QApplication::processEvents();
    // In a 1000-pixel window the toast is capped at its maximum width, and AlignHCenter puts its
    // centre within 2 pixels of the window's.
    EXPECT_EQ(toast->width(), Toast::maximumWidth());
    EXPECT_NEAR(toast->geometry().center().x(), window.width() / 2, 2);
    auto* message = label(*toast, "message");
    // The message is clipped to at most three lines; the +1 allows for rounding of the label's
    // height.
    EXPECT_LE(message->height(), message->fontMetrics().lineSpacing() * 3 + 1);
    window.resize(400, 400);
    QApplication::processEvents();
    // Narrower than the maximum, the toast takes the whole width the layout offers, that is the
    // window less the layout's left and right margins.
    EXPECT_EQ(toast->width(), 400 - layout->contentsMargins().left() - layout->contentsMargins().right());
}

TEST(EmptyState, TextsAndMessageWidth) {
    EmptyState state(QStringLiteral("magnifyingglass"), QStringLiteral("No Results"),
                     QString(60, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("long ")),
                     new QPushButton(QStringLiteral("Scan")));
    state.resize(1200, 800);
    state.show();
    QApplication::processEvents();
    EXPECT_EQ(label(state, "title")->fullText(), QStringLiteral("No Results"));
    EXPECT_EQ(state.findChild<SymbolIcon*>(QStringLiteral("symbol"))->symbol(), QStringLiteral("magnifyingglass"));
    auto* message = label(state, "message");
    // Even in a 1200-pixel page the message stays within messageWidth, and being taller than one
    // line spacing shows it wrapped rather than cut.
    EXPECT_LE(message->width(), EmptyState::messageWidth());
    EXPECT_GT(message->height(), message->fontMetrics().lineSpacing());  // wrapped
    // Centred in the page.
    const QPoint centre = message->mapTo(&state, message->rect().center());
    // The message's centre, mapped into the state's coordinates, lies within 2 pixels of the
    // page's middle.
    EXPECT_NEAR(centre.x(), state.width() / 2, 2);
    EXPECT_EQ(state.findChild<QPushButton*>()->text(), QStringLiteral("Scan"));
}

TEST(EmptyState, ANarrowPageShowsEveryLineOfAWrappedTitle) {
    EmptyState state(QStringLiteral("magnifyingglass"), QStringLiteral("Find Anything on This Computer"),
                     QStringLiteral("Type a name."));
    // At 300 pixels the five-word title cannot fit on one line.
    state.resize(300, 600);
    state.show();
    QApplication::processEvents();
    auto* title = label(state, "title");
    const QFontMetrics metrics(title->font());
    // Integer division of the label's height by the line spacing counts the whole lines it has
    // room for.
    const int lines = title->height() / metrics.lineSpacing();
    EXPECT_GE(lines, 2);
    // boundingRect at the label's width with a 10'000-pixel height gives the height the wrapped,
    // centred title really needs; the label must be at least that tall, or its last line would be
    // clipped.
    const QRect needed = metrics.boundingRect(QRect(0, 0, title->width(), 10'000), Qt::TextWordWrap | Qt::AlignHCenter,
                                              title->fullText());
    EXPECT_GE(title->height(), needed.height());
}

TEST(CheckRow, ClickAsksAndDoesNotFlip) {
    int toggles = 0;
    // The callback is only a request: clicking asks for a toggle and leaves the box as it was, and
    // only setOn changes what isOn reports.
    CheckRow row(
        false, [&] { ++toggles; }, new QLabel(QStringLiteral("content")));
    row.show();
    // First click: the request is counted (1) and the row stays off because nothing called setOn.
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(row.isOn());
    row.setOn(true);
    // After setOn(true), a second click counts again (2) and the row stays on.
    QTest::mouseClick(row.checkBox(), Qt::LeftButton);
    EXPECT_EQ(toggles, 2);
    EXPECT_TRUE(row.isOn());
    EXPECT_EQ(row.checkBox()->accessibleName(), QStringLiteral("Select"));
    // The row's layout spacing is pinned at 10 pixels.
    EXPECT_EQ(row.layout()->spacing(), 10);
}

TEST(LoadingLine, ShowsItsText) {
    LoadingLine line(QStringLiteral("Checking what changed…"));
    EXPECT_EQ(line.text(), QStringLiteral("Checking what changed…"));
    // The text is shown in a TextLabel named "text" in the secondary tone, with 8 pixels between
    // the line's parts.
    EXPECT_EQ(label(line, "text")->tone(), Tone::secondary);
    EXPECT_EQ(line.layout()->spacing(), 8);
}

TEST(GroupHeading, TrailingTextIsOptional) {
    GroupHeading plain(QStringLiteral("Old downloads"));
    EXPECT_EQ(plain.title(), QStringLiteral("Old downloads"));
    // Built without a second string, trailing() is an empty optional rather than an empty string.
    EXPECT_FALSE(plain.trailing().has_value());
    GroupHeading both(QStringLiteral("Old downloads"), QStringLiteral("12 items"));
    EXPECT_EQ(both.trailing(), std::optional<QString>(QStringLiteral("12 items")));
    // The title label is semibold and in the heading tone.
    EXPECT_EQ(label(both, "title")->font().weight(), QFont::DemiBold);
    EXPECT_EQ(label(both, "title")->tone(), Tone::heading);
}

TEST(Page, MarginsWithAndWithoutBar) {
    struct Case {
        bool intro;
        bool bar;
        int bottom;
    };
    // Each case is intro present, bar present and the bottom margin expected: 10 with a bar, 16
    // without, whatever the intro.
    for (const Case c : {Case{true, true, 10}, Case{false, false, 16}, Case{true, false, 16}}) {
        Page page(c.intro ? std::optional<QString>(QStringLiteral("Intro")) : std::nullopt, new QWidget,
                  c.bar ? new QLabel(QStringLiteral("bar")) : nullptr);
        // The page's outer layout is the one on the content's parent widget; the test reaches it
        // that way.
        auto* stack = page.content()->parentWidget()->layout();
        ASSERT_NE(stack, nullptr);
        // Sides 20, top 16 and spacing 14 hold in every case; only the bottom margin changes with
        // the bar.
        EXPECT_EQ(stack->contentsMargins(), QMargins(20, 16, 20, c.bottom));
        EXPECT_EQ(stack->spacing(), 14);
        // intro() and bottomBar() return null when the page was built without them.
        EXPECT_EQ(page.intro() != nullptr, c.intro);
        EXPECT_EQ(page.bottomBar() != nullptr, c.bar);
    }
}

// However low the window, a page's bar stands whole at its foot: the intro and content
// above it scroll in their own area, and they scroll only where they cannot shrink, as far
// as the intro's wrapped lines and the content's least height reach.
TEST(Page, TheBarStaysWholeAtTheFootWhileTheContentScrolls) {
    const QString longIntro = QStringLiteral(
        "Files over 50 MB you haven't opened or changed in a year, plus installers and archives downloaded over "
        "30 days ago. Developer files, caches and apps are skipped.");
    struct Case {
        int height;
        bool scrolls;
        bool wrappedIntro;
    };
    // Each case is window height, whether the scroll bar must show, and whether the long intro is
    // used: 600 and 700 fit, while 260 and 120 do not hold the content's least height of 300 plus
    // the intro and bar.
    for (const Case c : {Case{600, false, false}, Case{260, true, false}, Case{120, true, false},
                         Case{700, false, true}, Case{260, true, true}}) {
        SCOPED_TRACE(std::to_string(c.height) + (c.wrappedIntro ? " wrapped intro" : ""));
        auto* content = new QWidget;
        // The content can't shrink below 300 pixels, so any window much lower than that has to
        // scroll.
        content->setMinimumHeight(300);
        auto* button = new QPushButton(QStringLiteral("Move to Trash…"));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new Page(c.wrappedIntro ? longIntro : QStringLiteral("Intro"), content, button);
        column->addWidget(page);
        window.resize(500, c.height);
        window.show();
        // Three rounds of posted events and processing, because a layout request handled in one
        // round can post another that only the next round handles.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        // The window system must have given the height asked for, or the rest of the case would
        // test another height.
        ASSERT_EQ(window.height(), c.height);
        BottomBar* bar = page->bottomBar();
        // The bar's rectangle in the window's coordinates must lie inside the window and end on
        // its last row of pixels, so no part of the bar is scrolled away or cut.
        const QRect inWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(window.rect().contains(inWindow));
        EXPECT_EQ(inWindow.bottom(), window.rect().bottom());
        // The button sits wholly inside the bar's own rectangle.
        EXPECT_TRUE(bar->rect().contains(QRect(button->mapTo(bar, QPoint(0, 0)), button->size())));
        auto* scroller = page->findChild<QScrollArea*>(QStringLiteral("pageContent"));
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), c.scrolls)
            << scroller->viewport()->height() << " " << scroller->widget()->height() << " "
            << scroller->widget()->minimumSizeHint().height();
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
        if (c.scrolls) {
            // Every bit of the content is within the scroll's reach.
            EXPECT_EQ(scroller->verticalScrollBar()->maximum(),
                      scroller->widget()->height() - scroller->viewport()->height());
        }
        // The intro has all its lines and the content at least its least height below it,
        // inside what scrolls.
        const QRect introIn(page->intro()->mapTo(scroller->widget(), QPoint(0, 0)), page->intro()->size());
        const QRect contentIn(content->mapTo(scroller->widget(), QPoint(0, 0)), content->size());
        // The intro gets at least the height its wrapped lines need at its width.
        EXPECT_GE(page->intro()->height(), page->intro()->heightForWidth(page->intro()->width()));
        EXPECT_GE(content->height(), 300);
        // The content starts below the intro's last row, and lies wholly inside the scrolled
        // widget.
        EXPECT_GT(contentIn.top(), introIn.bottom());
        EXPECT_TRUE(scroller->widget()->rect().contains(contentIn))
            << contentIn.bottom() << " in " << scroller->widget()->height();
        if (c.wrappedIntro) {
            // More than two font heights shows the long intro really wrapped onto three or more
            // lines in these cases.
            EXPECT_GT(page->intro()->height(), 2 * page->intro()->fontMetrics().height());
        }
    }
}

// A bar narrower than its controls would like breaks at its stretch onto two lines, the
// controls after the stretch on the second line at the right; no control is ever given
// less than its least width, and the bar asks only for the wider line's least width.
TEST(BarRow, BreaksAtItsStretchWhenTooNarrowForOneLine) {
    QWidget bar;
    auto* row = new BarRow(&bar);
    row->setContentsMargins(16, 10, 16, 10);
    // Margins of 16 and 10 and a spacing of 8 are set so the room computed below matches what the
    // row lays out in.
    row->setSpacing(8);
    QList<QPushButton*> leading;
    for (const char* text : {"Add to Cleanup List", "Move to Drive…", "Compress…"}) {
        leading.append(new QPushButton(QString::fromUtf8(text), &bar));
        row->addWidget(leading.back());
    }
    row->addStretch(1);
    auto* trash = new QPushButton(QStringLiteral("Move to Trash…"), &bar);
    row->addWidget(trash);
    bar.show();
    // sizeHint's width is what one line needs and minimumSize's width what two lines need; the
    // ASSERT makes sure breaking can save room at all before the widths below are tried.
    const int oneLine = row->sizeHint().width();
    const int twoLines = row->minimumSize().width();
    ASSERT_LT(twoLines, oneLine);
    // Wider than one line, exactly one line, one pixel short of it (the widest width that breaks)
    // and the two-line minimum.
    for (const int width : {oneLine + 40, oneLine, oneLine - 1, twoLines}) {
        SCOPED_TRACE(width);
        // The row breaks exactly when it is narrower than its one-line width.
        const bool breaks = width < oneLine;
        EXPECT_EQ(row->breaksAt(width), breaks);
        // The bar is given the height the row asks for at that width, so a second line has room.
        const int height = row->heightForWidth(width);
        bar.resize(width, height);
        QApplication::processEvents();
        // The room is the bar's rectangle less the row's margins; every button must lie inside it
        // at no less than its least width.
        const QRect room = bar.rect().marginsRemoved(row->contentsMargins());
        for (QPushButton* button : leading + QList<QPushButton*>{trash}) {
            EXPECT_TRUE(room.contains(button->geometry())) << button->text().toStdString();
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
        }
        // The control after the stretch always ends at the right edge of the room, on one line or
        // two.
        EXPECT_EQ(trash->geometry().right(), room.right());
        if (breaks) {
            // Broken, the trash button's top is below the last leading button's bottom, and the
            // row asks for more height than its one-line hint.
            EXPECT_GT(trash->geometry().top(), leading.back()->geometry().bottom());
            EXPECT_GT(height, row->sizeHint().height());
        } else {
            // On one line, the trash button and the last leading button share a vertical centre.
            EXPECT_EQ(trash->geometry().center().y(), leading.back()->geometry().center().y());
        }
    }
}

// A bar with the Trash summary breaks onto two lines at one width, whatever is ticked:
// the summary keeps the room of the widest text the list's items can give, however many
// they are, and at that width shows whole on one line what it says now.
TEST(TrashBar, TheBarBreaksAtOneWidthWhateverIsTicked) {
    struct Selection {
        int count;
        std::int64_t bytes;
    };
    // Each is a count ticked and their size in bytes, from nothing to counts and sizes far beyond
    // any real selection, so the widest summary text is tried.
    const std::vector<Selection> selections = {{0, 0},
                                               {1, 412'000},
                                               {3, 4'210'000'000},
                                               {12, 999'900'000},
                                               {250, 5'962'000'000},
                                               {2, 999},
                                               {9999, 999'990'000'000'000},
                                               {10'000, 81'000},
                                               {24'999, 999'990'000'000},
                                               {888'888, 3},
                                               {1'500'000, 999'990'000'000'000'000}};
    // How many items the list offers: a short one, and lists of tens of thousands and of
    // over a million.
    for (const int choosable : {40, 25'000, 1'500'000}) {
        // SCOPED_TRACE labels every failure below with how many items the list offers.
        SCOPED_TRACE(choosable);
        QWidget bar;
        auto* row = new BarRow(&bar);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(8);
        for (const char* text : {"Search Again", "Add to Cleanup List"}) row->addWidget(new QPushButton(text, &bar));
        row->addStretch(1);
        auto* trash = new TrashBar(
            0, 0, [] {}, &bar);
        row->addWidget(trash);
        // The one-line width is taken with nothing ticked, so the later checks compare every
        // selection against the empty one.
        trash->setSelection(0, 0, choosable);
        bar.show();
        QApplication::processEvents();
        const int oneLine = row->sizeHint().width();
        for (const Selection& selection : selections) {
            // A count above what the list offers is skipped, but counts up to 9999 are always
            // tried: with 40 items the 9999 case runs and 10'000 is skipped, with 25'000 items
            // 24'999 runs and 888'888 is skipped.
            if (selection.count > std::max(choosable, 9999)) continue;
            trash->setSelection(selection.count, selection.bytes, choosable);
            SCOPED_TRACE(trash->summary().toStdString());
            QApplication::processEvents();
            // The row's one-line width doesn't move with the selection, because the summary keeps
            // the room of its widest possible text.
            EXPECT_EQ(row->sizeHint().width(), oneLine);
            // The break point stays exactly at that width: it fits there and breaks one pixel
            // narrower.
            EXPECT_FALSE(row->breaksAt(oneLine));
            EXPECT_TRUE(row->breaksAt(oneLine - 1));
            bar.resize(oneLine, row->heightForWidth(oneLine));
            QApplication::processEvents();
            auto* summary = trash->findChild<TextLabel*>(QStringLiteral("summary"));
            // At that width the summary's label is at least as wide as its current text and less
            // than two font heights tall, so it shows on one line.
            EXPECT_GE(summary->width(), summary->fontMetrics().horizontalAdvance(summary->text()));
            EXPECT_LT(summary->height(), 2 * summary->fontMetrics().height());
        }
    }
}

// Controls at their natural widths on one centred line while the room holds them; in less
// room they wrap onto more centred lines, none cut or squeezed.
TEST(FlowRow, KeepsOneLineWhileItFitsAndWrapsCentredLinesWhenNot) {
    QWidget holder;
    auto* flow = new FlowRow(8, 8, &holder);
    QList<QPushButton*> buttons;
    for (const char* text : {"Files over 1 GB", "Videos", "Disk images", "node_modules", "Changed today"}) {
        buttons.append(new QPushButton(QString::fromUtf8(text), &holder));
        flow->addWidget(buttons.back());
    }
    holder.show();
    // sizeHint's width is every button on one line; minimumSize's width is the least width the
    // flow accepts, at which the cases expect each of the five buttons on a line of its own.
    const int oneLine = flow->sizeHint().width();
    const int widest = flow->minimumSize().width();
    struct Case {
        int width;
        int lines;
    };
    // Each case is a width and how many lines linesAt must report and the layout must show.
    for (const Case c : {Case{oneLine + 120, 1}, Case{oneLine, 1}, Case{oneLine - 1, 2}, Case{widest, 5}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(flow->linesAt(c.width), c.lines);
        // The holder gets the height the flow asks for at that width, so no line is cut off at the
        // bottom.
        holder.resize(c.width, flow->heightForWidth(c.width));
        QApplication::processEvents();
        // Buttons are grouped into lines by their top edge; each line keeps its leftmost left edge
        // and rightmost right edge.
        std::map<int, std::pair<int, int>> lines;  // top: leftmost, rightmost
        for (QPushButton* button : buttons) {
            const QRect at = button->geometry();
            EXPECT_TRUE(holder.rect().contains(at)) << button->text().toStdString();
            // Every button keeps exactly its natural width, at every width tried.
            EXPECT_EQ(at.width(), button->sizeHint().width()) << button->text().toStdString();
            // try_emplace starts a line at a new top; a button at a top already seen widens that
            // line's ends instead.
            auto [line, added] = lines.try_emplace(at.top(), at.left(), at.right());
            if (!added) {
                line->second.first = std::min(line->second.first, at.left());
                line->second.second = std::max(line->second.second, at.right());
            }
        }
        // The number of distinct tops is the number of lines laid out.
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        for (const auto& [top, ends] : lines) {
            // As much room left of the line as right of it, give or take a pixel.
            EXPECT_LE(std::abs(ends.first - (holder.width() - 1 - ends.second)), 1) << top;
        }
    }
}

TEST(Card, PaddingAndWidth) {
    Card standard;
    // A card built without arguments pads its body by 14 on every side.
    EXPECT_EQ(standard.body()->contentsMargins(), QMargins(14, 14, 14, 14));
    // The second argument is the padding; 0 leaves none.
    Card none(new QLabel(QStringLiteral("x")), 0);
    EXPECT_EQ(none.body()->contentsMargins(), QMargins(0, 0, 0, 0));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* card = new Card(new QLabel(QStringLiteral("narrow")), 12);
    layout->addWidget(card);
    window.resize(500, 300);
    window.show();
    QApplication::processEvents();
    // A card with narrow content still fills the layout's width, that is the window less the
    // layout's margins.
    EXPECT_EQ(card->width(), 500 - layout->contentsMargins().left() - layout->contentsMargins().right());
}

// A card narrower than it would like holds content that wraps onto more lines: it grows
// with it rather than cutting its last lines off (the content filling the card, as the
// popover's cards hold it).
TEST(Card, GrowsWithContentThatWrapsAtItsWidth) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* words = new QLabel(QStringLiteral("A title that wraps onto several lines when the card is narrow"));
    words->setWordWrap(true);
    row->addWidget(words, 1);
    auto* control = new QWidget;
    // A fixed 180-pixel control beside the words leaves them little of the 320-pixel window, so
    // they wrap onto several lines.
    control->setFixedSize(180, 20);
    row->addWidget(control);
    auto* card = new Card(content, 12);
    // An empty alignment lets the body stretch the content to the card's full width instead of
    // placing it at its hint's size.
    card->body()->setAlignment(Qt::Alignment());
    column->addWidget(card);
    auto* below = new QLabel(QStringLiteral("below"));
    column->addWidget(below);
    column->addStretch(1);
    window.resize(320, 600);
    window.show();
    // Three rounds because a height for a width only settles once the widths from an earlier round
    // are known.
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
    // The card is given no more than its size hint, so the words are indeed squeezed and wrapped.
    ASSERT_LT(card->width(), card->sizeHint().width() + 1);
    EXPECT_GE(words->height(), words->heightForWidth(words->width()));
    // Both the words and the card are at least as tall as their heightForWidth, so no wrapped line
    // is cut.
    EXPECT_GE(card->height(), card->heightForWidth(card->width()));
    // The label below starts at or below the card's bottom, so the grown card pushed it down
    // rather than overlapping it.
    EXPECT_GE(below->y(), card->geometry().bottom());
}

// Every combo box and spin box of the application, whatever page holds it, takes the
// wheel only once focused: unfocused, the wheel scrolls the page past it.
TEST(WheelGuard, UnfocusedPickersAndFieldsLetTheWheelScrollThePage) {
    // The kit style is applied first, since the wheel behaviour tested here is expected of every
    // picker once the application's style is in place.
    Appearance::apply(QStringLiteral("light"));  // the kit style
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The window's first focus goes to a button, as it would to any other control first.
    column->addWidget(new QPushButton(QStringLiteral("First")));
    column->addSpacing(300);
    auto* editable = new QComboBox;
    editable->setEditable(true);
    editable->addItems({QStringLiteral("1 MB"), QStringLiteral("10 MB"), QStringLiteral("100 MB")});
    column->addWidget(editable);
    auto* decimal = new QDoubleSpinBox;
    decimal->setRange(0, 100);
    decimal->setValue(50);
    column->addWidget(decimal);
    column->addSpacing(300);
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    area.activateWindow();
    QApplication::processEvents();
    QScrollBar* bar = area.verticalScrollBar();
    // Sends a one-notch-per-120 wheel event to whatever child lies under the control's centre (for
    // an editable combo box or a spin box, its line edit), since that is where a real wheel event
    // would be delivered; a negative count turns the wheel towards the user and scrolls down.
    const auto wheel = [](QWidget* control, int notches) {
        const QPoint centre = control->rect().center();
        QWidget* under = control->childAt(centre) ? control->childAt(centre) : control;
        const QPoint at = under->mapFrom(control, centre);
        QWheelEvent event(QPointF(at), QPointF(under->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Marks the event as coming from the window system, so Qt handles it as it does a real
        // wheel turn and passes it up to parents when it is ignored.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(under, &event);
        QApplication::processEvents();
    };
    for (QWidget* control : {static_cast<QWidget*>(editable), static_cast<QWidget*>(decimal)}) {
        SCOPED_TRACE(control->metaObject()->className());
        // StrongFocus takes focus from Tab and clicks but not from the wheel, which is what lets
        // an unfocused control pass the wheel on.
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);
        ASSERT_FALSE(control->hasFocus());
        area.ensureWidgetVisible(control, 0, 0);
        // The scroll bar is kept at least 60 pixels short of its end and the control brought back
        // into view, so there is room to scroll down from here.
        bar->setValue(std::min(bar->value(), bar->maximum() - 60));
        area.ensureWidgetVisible(control, 0, 0);
        const int before = bar->value();
        wheel(control, -1);
        // The page moved down while neither the combo box's index nor the spin box's value
        // changed.
        EXPECT_GT(bar->value(), before);
        EXPECT_EQ(editable->currentIndex(), 0);
        EXPECT_EQ(decimal->value(), 50);
    }
    area.activateWindow();
    // Tab focus is given as a user's Tab key would give it.
    decimal->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(decimal->hasFocus());
    area.ensureWidgetVisible(decimal, 0, 0);
    wheel(decimal, 1);
    // Focused, one notch up raises the spin box by one step, from 50 to 51.
    EXPECT_EQ(decimal->value(), 51);
}

TEST(CleanIcon, StyleTable) {
    struct Case {
        const char* id;
        const char* symbol;
        int hue;
    };
    // Each case is an id, the symbol and the hue its badge gets; ids match exactly, so "Docker",
    // "NPM", "npm " and the empty id all get the same fallback.
    const Case cases[] = {
        {"epic", "gamecontroller", 11},
        {"steam", "gamecontroller.fill", 1},
        {"adobe", "film.stack.fill", 4},
        {"finalcut", "film.fill", 1},
        {"docker", "shippingbox.circle.fill", 0},
        {"npm", "shippingbox.fill", 4},
        {"expo", "shippingbox.fill", 4},
        {"homebrew", "mug.fill", 5},
        {"linters", "bolt.fill", 6},
        {"jetbrains", "cup.and.saucer.fill", 8},
        {"Docker", "internaldrive.fill", 11},
        {"NPM", "internaldrive.fill", 11},
        {"npm ", "internaldrive.fill", 11},
        {"", "internaldrive.fill", 11},
    };
    for (const Case& c : cases) {
        const CleanIconStyle style = CleanIcon::style(QString::fromLatin1(c.id));
        EXPECT_EQ(style.symbol, QString::fromLatin1(c.symbol)) << c.id;
        EXPECT_EQ(style.hue, c.hue) << c.id;
    }
    // The colours here are pinned as they stand; readableText picks a dark ink on some badge
    // colours and white on others.
    EXPECT_EQ(CleanIcon::style(QStringLiteral("homebrew")).colour(), QColor(0xE3, 0x96, 0x39));
    EXPECT_EQ(Colors::readableText(CleanIcon::style(QStringLiteral("homebrew")).colour()), QColor(0x1C, 0x1C, 0x1E));
    EXPECT_EQ(Colors::readableText(CleanIcon::style(QStringLiteral("linters")).colour()), QColor(0x1C, 0x1C, 0x1E));
    EXPECT_EQ(Colors::readableText(CleanIcon::style(QStringLiteral("npm")).colour()), QColor(Qt::white));
    const CleanIcon standard(QStringLiteral("npm"));
    // The default badge is 26 pixels square with a 13-point symbol.
    EXPECT_EQ(standard.size(), QSize(26, 26));
    EXPECT_DOUBLE_EQ(standard.symbolSize(), 13);
    // The corner radius scales with the side: 7.02 is 0.27 of 26 and 10.8 is 0.27 of 40, and the
    // symbol is half the side in both sizes.
    EXPECT_DOUBLE_EQ(standard.cornerRadius(), 7.02);
    const CleanIcon large(QStringLiteral("npm"), 40);
    EXPECT_DOUBLE_EQ(large.symbolSize(), 20);
    EXPECT_DOUBLE_EQ(large.cornerRadius(), 10.8);
}

TEST(FileRowLabel, SizeIsOptionalAndRevealIsAlwaysThere) {
    FileRowLabel withSize(QStringLiteral("/tmp/a.iso"), QStringLiteral("a.iso"), QStringLiteral("~/Downloads"),
                          5'780'000'000);
    EXPECT_EQ(label(withSize, "size")->fullText(), QStringLiteral("5.78 GB"));
    FileRowLabel without(QStringLiteral("/tmp"), QStringLiteral("tmp"), QStringLiteral("/"), std::nullopt, true);
    // Built with std::nullopt for the size, the row has no size label at all, not an empty one.
    EXPECT_EQ(label(without, "size"), nullptr);
    for (FileRowLabel* row : {&withSize, &without}) {
        auto* reveal = row->findChild<QToolButton*>(QStringLiteral("reveal"));
        // Every row has a reveal button with the same tooltip and accessible name.
        ASSERT_NE(reveal, nullptr);
        EXPECT_EQ(reveal->toolTip(), QStringLiteral("Show in Files"));
        EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Show in Files"));
    }
}

TEST(FileRowLabel, RevealButtonRevealsThePath) {
    // Records the URLs the application asks to open instead of opening them, so the click below
    // can be checked.
    test::RecordingFileCommands commands;
    FileRowLabel row(QStringLiteral("/tmp/folder/a.iso"), QStringLiteral("a.iso"), QStringLiteral("~"));
    row.show();
    QTest::mouseClick(row.findChild<QToolButton*>(QStringLiteral("reveal")), Qt::LeftButton);
    // Without a bus the file manager cannot be asked: the parent folder opens.
    ASSERT_EQ(commands.opened.size(), 1);
    // The parent folder of "/tmp/folder/a.iso" is opened, as a file URL.
    EXPECT_EQ(commands.opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/folder")));
}

TEST(FileRowLabel, LongTextsElideInTheMiddle) {
    const QString title = QStringLiteral("Scans of the old family photo albums from the attic, second box, 1987.zip");
    FileRowLabel row(QStringLiteral("/tmp/x.zip"), title, QStringLiteral("~/Documents/Archive/Family/Scans"), 1);
    // At 260 pixels the long title can't fit on one line.
    row.resize(260, 40);
    row.show();
    QApplication::processEvents();
    auto* titleLabel = label(row, "title");
    // fullText keeps the whole title while text is what is shown.
    EXPECT_EQ(titleLabel->fullText(), title);
    // U+2026 is the ellipsis; the shown text keeps the title's start and its extension and cuts
    // the middle.
    EXPECT_TRUE(titleLabel->text().contains(QChar(0x2026)));
    EXPECT_TRUE(titleLabel->text().startsWith(QStringLiteral("Scans")));
    EXPECT_TRUE(titleLabel->text().endsWith(QStringLiteral(".zip")));
    // No word wrap, so the title stays on one line and is shortened instead.
    EXPECT_FALSE(titleLabel->wordWrap());
}

TEST(TrashBar, SummaryAndButtonState) {
    TrashBar bar(0, 0, [] {});
    auto* button = bar.findChild<QPushButton*>(QStringLiteral("trashButton"));
    // With nothing selected the summary says so and the button can't be pressed.
    EXPECT_EQ(label(bar, "summary")->fullText(), QStringLiteral("None selected"));
    EXPECT_EQ(button->text(), QStringLiteral("Move to Trash…"));
    EXPECT_FALSE(button->isEnabled());
    bar.setSelection(3, 1'200'000'000);
    // The count and the size in decimal units are joined by a middle dot, and a selection enables
    // the button.
    EXPECT_EQ(label(bar, "summary")->fullText(), QStringLiteral("3 selected · 1.2 GB"));
    EXPECT_TRUE(button->isEnabled());
}

TEST(TrashBar, ConfirmationTitles) {
    TrashBar one(1, 412'000, [] {});
    // One item takes the singular and 412'000 bytes shows as "412 KB"; two items take the plural
    // and 5'962'000'000 bytes shows as "5.96 GB".
    EXPECT_EQ(one.confirmationTitle(), QStringLiteral("Move 1 item (412 KB) to the Trash?"));
    TrashBar many(2, 5'962'000'000, [] {});
    EXPECT_EQ(many.confirmationTitle(), QStringLiteral("Move 2 items (5.96 GB) to the Trash?"));
    EXPECT_EQ(TrashBar::confirmationMessage(),
              QStringLiteral("You can put them back from the Trash until you empty it."));
}

TEST(TrashBar, OnlyTheDestructiveButtonTrashes) {
    int trashed = 0;
    QWidget window;
    auto* bar = new TrashBar(
        2, 5'962'000'000, [&] { ++trashed; }, &window);
    window.show();
    // Counts every change of the confirming state through this whole test.
    QSignalSpy confirming(bar, &TrashBar::confirmingChanged);

    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("trashButton")), Qt::LeftButton);
    // Pressing the button only opens the confirmation; nothing is trashed yet.
    EXPECT_TRUE(bar->isConfirming());
    auto* dialog = bar->findChild<QMessageBox*>(QStringLiteral("confirmation"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Move 2 items (5.96 GB) to the Trash?"));
    EXPECT_EQ(dialog->informativeText(), QStringLiteral("You can put them back from the Trash until you empty it."));
    // The question stands whole in the dialog, not in a title bar that cuts it.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Korvane"));
    // "qt_msgbox_label" is the object name QMessageBox gives its main text label.
    auto* question = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Move 2 items (5.96 GB) to the Trash?"));
    auto* cancelButton = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_NE(cancelButton, nullptr);
    // Cancel closes the dialog and ends confirming without running the callback.
    cancelButton->click();
    QApplication::processEvents();
    EXPECT_EQ(trashed, 0);
    EXPECT_FALSE(bar->isConfirming());

    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("trashButton")), Qt::LeftButton);
    dialog = bar->findChild<QMessageBox*>(QStringLiteral("confirmation"));
    ASSERT_NE(dialog, nullptr);
    // The confirming button is found by its object name and given the destructive role, so the
    // style can mark it.
    auto* destructive = dialog->findChild<QPushButton*>(QStringLiteral("confirmTrash"));
    EXPECT_EQ(destructive->text(), QStringLiteral("Move to Trash"));
    EXPECT_EQ(dialog->buttonRole(destructive), QMessageBox::DestructiveRole);
    destructive->click();
    QApplication::processEvents();
    // Only this button runs the callback, once.
    EXPECT_EQ(trashed, 1);
    EXPECT_FALSE(bar->isConfirming());

    // The caller can open and close it too; closing runs nothing.
    bar->setConfirming(true);
    EXPECT_TRUE(bar->isConfirming());
    bar->setConfirming(false);
    QApplication::processEvents();
    EXPECT_EQ(trashed, 1);
    // Three openings and three closings, by cancel, by the destructive button and by
    // setConfirming, make six changes.
    EXPECT_EQ(confirming.count(), 6);
}

TEST(TextLabel, FollowsTheAppearance) {
    QWidget window;
    auto* secondary = new TextLabel(QStringLiteral("x"), TextStyle::callout, Tone::secondary, &window);
    auto* warning = new SymbolIcon(QStringLiteral("trash"), 16, Tone::warning, &window);
    // The warning colour is checked in each appearance, and the secondary text's colour must
    // change between them.
    Appearance::apply(QStringLiteral("light"));
    const QColor lightText = secondary->palette().color(QPalette::WindowText);
    EXPECT_EQ(warning->colour(), QColor(0xA3, 0x4A, 0x00));
    Appearance::apply(QStringLiteral("dark"));
    QApplication::processEvents();
    EXPECT_NE(secondary->palette().color(QPalette::WindowText), lightText);
    // In dark, the label's text colour is the secondary text of the dark palette.
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), Colors::secondaryText(Appearance::palette(true)));
    EXPECT_EQ(warning->colour(), QColor(0xFF, 0xB3, 0x40));
    // Puts the light appearance back for the tests that follow.
    Appearance::apply(QStringLiteral("light"));
}

// A line limit shows whole lines: as tall as its last line with its descenders, and
// ending in "…" (at the end, or in the middle for a path) when the text goes on.
TEST(TextLabel, ALineLimitEndsInAnEllipsisAndShowsItsLastLineWhole) {
    const QString words = QStringLiteral(
        "Installer or archive added 3 months ago; you can download it again from the site it came from, "
        "whenever you need it.");
    const QString path =
        QStringLiteral("~/Pictures/Holiday 2023/exported for printing/edited and smaller/IMG_2042.png");
    struct Case {
        const char* name;
        QString text;
        int lines;
        Qt::TextElideMode mode;
        int width;
        bool shortened;
    };
    // Each case is a name, the text, the line limit, where to elide, the window's width and
    // whether the text must come out shortened.
    const Case cases[] = {
        {"fits", QStringLiteral("Re-downloaded on the next install"), 2, Qt::ElideRight, 300, false},
        {"two lines of many", words, 2, Qt::ElideRight, 200, true},
        {"one line of many", words, 1, Qt::ElideRight, 200, true},
        {"a path in the middle", path, 2, Qt::ElideMiddle, 160, true},
        {"wide enough for all", words, 2, Qt::ElideRight, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new TextLabel(c.text, TextStyle::caption2, Tone::secondary);
        text->setMaxLines(c.lines, c.mode);
        layout->addWidget(text);
        layout->addStretch(1);
        window.resize(c.width, 300);
        window.show();
        QApplication::processEvents();
        const QFontMetrics metrics = text->fontMetrics();
        // The shown text, wrapped at the label's inner width, must fit both its width and height,
        // so its last line is whole.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, text->contentsRect().width(), 10'000), Qt::TextWordWrap, text->text());
        EXPECT_LE(needed.width(), text->contentsRect().width()) << text->text().toStdString();
        EXPECT_LE(needed.height(), text->contentsRect().height()) << text->text().toStdString();
        EXPECT_EQ(text->fullText(), c.text);
        // The shown text differs from the full one exactly when the case expects it shortened.
        EXPECT_EQ(text->text() != c.text, c.shortened) << text->text().toStdString();
        // Texts left whole need no check of where they were cut.
        if (!c.shortened) continue;
        if (c.mode == Qt::ElideMiddle) {
            // A middle-elided path keeps its start and its file name and drops the folders
            // between.
            EXPECT_TRUE(text->text().startsWith(QStringLiteral("~/Pictures"))) << text->text().toStdString();
            EXPECT_TRUE(text->text().endsWith(QStringLiteral("IMG_2042.png"))) << text->text().toStdString();
            EXPECT_TRUE(text->text().contains(QStringLiteral("…")));
        } else {
            EXPECT_TRUE(text->text().endsWith(QStringLiteral("…"))) << text->text().toStdString();
            // chopped(1) drops the ellipsis and trimmed drops a space before it, so the rest must
            // be the start of the full text.
            EXPECT_TRUE(c.text.startsWith(text->text().chopped(1).trimmed())) << text->text().toStdString();
        }
        // Wider, it shows the whole text again.
        window.resize(4000, 300);
        QApplication::processEvents();
        // At 4000 pixels the full text is shown again, so shortening is undone on widening.
        EXPECT_EQ(text->text(), c.text);
    }
}

// A name of emoji and accented letters (a file's name, read from the disk) is shortened
// between whole characters: never half a surrogate pair, never a letter without its accent.
TEST(TextLabel, ALineLimitCutsBetweenWholeCharacters) {
    // Each of the three emoji lies outside the 16-bit range and takes two UTF-16 units, a
    // surrogate pair, so the 36 emoji take 72 units.
    const QString emoji = QString::fromUtf8("\U0001F4C1\U0001F4F7\U0001F3B5").repeated(12);
    // Each vowel is followed by a combining accent, so each letter is two code units that must
    // stay together.
    const QString accents = QStringLiteral("e\u0301a\u0300o\u0302").repeated(12);
    for (const QString& name : {emoji, accents}) {
        for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideLeft}) {
            // Widths from 40 to 117 in steps of 7, twelve in all, put the cut at many different
            // places.
            for (int width = 40; width <= 120; width += 7) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << width << " px");
                QWidget window;
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(0, 0, 0, 0);
                // The name twice with a space between is always wider than these widths, so it is
                // always shortened.
                auto* text = new TextLabel(name + QStringLiteral(" ") + name, TextStyle::caption);
                text->setMaxLines(1, mode);
                layout->addWidget(text);
                layout->addStretch(1);
                window.resize(width, 100);
                window.show();
                QApplication::processEvents();
                const QString shown = text->text();
                const qsizetype ellipsis = shown.indexOf(QStringLiteral("…"));
                // With one line and these widths an ellipsis must be shown; without one the checks
                // below could not find the cut.
                ASSERT_GE(ellipsis, 0) << shown.toStdString();
                const QString full = text->fullText();
                const QString head = shown.left(ellipsis);
                const QString tail = shown.mid(ellipsis + 1);
                // The shown text must be a start of the full text, an ellipsis, and an end of the
                // full text.
                ASSERT_TRUE(full.startsWith(head) && full.endsWith(tail)) << shown.toStdString();
                // Grapheme boundaries are where a user-perceived character begins or ends; both
                // the head's end and the tail's start must fall on one.
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, full);
                graphemes.setPosition(head.size());
                EXPECT_TRUE(graphemes.isAtBoundary()) << "the head ends inside a character";
                graphemes.setPosition(full.size() - tail.size());
                EXPECT_TRUE(graphemes.isAtBoundary()) << "the tail starts inside a character";
            }
        }
    }
}

// Narrower than its line, the check box's words go onto a second line of about the same
// length; the box asks for the height of both, and a click on either line ticks it.
TEST(WrappingCheckBox, WrapsOntoTwoLinesAndTakesTheClickOnBoth) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new WrappingCheckBox(QStringLiteral("Include developer and app files"));
    row->addWidget(box);
    row->addStretch(1);
    // The width that holds the words on one line.
    const int whole = box->sizeHint().width();
    window.resize(whole, 100);
    window.show();
    QApplication::processEvents();
    // At that width nothing is wrapped: the shown text equals the text.
    EXPECT_EQ(box->shownText(), box->text());

    // The least width is set by the two-line wrap, so narrowing to it breaks the words into two
    // lines.
    window.resize(box->minimumSizeHint().width(), 100);
    QApplication::processEvents();
    EXPECT_EQ(box->width(), box->minimumSizeHint().width());
    const QStringList lines = box->shownText().split(QLatin1Char('\n'));
    // The break lands so both lines are about the same length, "Include developer" over "and app
    // files".
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Include developer"), QStringLiteral("and app files")}));
    EXPECT_GE(box->height(), 2 * box->fontMetrics().height());
    // The box's height covers what it asks for at its width, and asks for more at this width than
    // at the one-line width.
    EXPECT_LE(box->heightForWidth(box->width()), box->height());
    EXPECT_GT(box->heightForWidth(box->width()), box->heightForWidth(whole));
    // As narrow as two lines allow, no narrower.
    EXPECT_LT(box->minimumSizeHint().width(), whole);
    // A window of 40 pixels doesn't squeeze the box below its least width.
    window.resize(40, 100);
    QApplication::processEvents();
    EXPECT_GE(box->width(), box->minimumSizeHint().width());

    // A click near the bottom right lands on the second line and ticks; one near the top middle
    // lands on the first and unticks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() - 3));
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, 3));
    EXPECT_FALSE(box->isChecked());
}

// Short of room the summary wraps, but onto two lines at most: the count above the size.
TEST(TrashBar, ASummaryShortOfRoomTakesTwoLines) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* bar = new TrashBar(12, 5'962'000'000, [] {});
    row->addWidget(bar);
    window.resize(800, 100);
    window.show();
    QApplication::processEvents();
    auto* summary = label(*bar, "summary");
    // At 800 pixels the summary has room for its text on one line.
    EXPECT_GE(summary->width(), summary->fontMetrics().horizontalAdvance(summary->text()));
    window.resize(60, 100);
    QApplication::processEvents();
    // The number of lines is the wrapped text's bounding height at the label's width divided by
    // the font height; at 60 pixels it must be exactly two, the count over the size.
    const int lines = summary->fontMetrics()
                          .boundingRect(QRect(0, 0, summary->width(), 10'000), Qt::TextWordWrap, summary->text())
                          .height() /
                      summary->fontMetrics().height();
    EXPECT_EQ(lines, 2);
    EXPECT_GE(summary->height(), 2 * summary->fontMetrics().height());
}

namespace {

// Three segment titles shared by the tests of the segmented control below.
const QStringList tabTitles{QStringLiteral("Installed"), QStringLiteral("Leftovers"), QStringLiteral("Updates")};

// The colour the user sees at a point of the widget.
QColor shownAt(QWidget& widget, QPoint point) {
    // grab renders at the device pixel ratio, so the point in widget coordinates is scaled to the
    // image's pixels.
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

// How many pixels of the picture (or of a part of it) are close to `colour`.
int pixelsNear(const QImage& image, const QColor& colour, QRect part = {}) {
    // A null rectangle, the default, stands for the whole image.
    if (part.isNull()) part = image.rect();
    int count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts when the sum of its red, green and blue differences is under 40; a
            // grey of 110 against 100 differs by 30 and counts, alpha is not compared.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                40)
                ++count;
        }
    }
    return count;
}

}  // namespace

TEST(SegmentedControl, ClicksChooseAndReportEachChoiceOnce) {
    QWidget window;
    auto* control = new SegmentedControl(tabTitles, &window);
    control->setAccessibleName(QStringLiteral("Show"));
    window.show();
    EXPECT_EQ(control->currentIndex(), 0);
    QSignalSpy activated(control, &SegmentedControl::activated);
    QSignalSpy changed(control, &SegmentedControl::currentIndexChanged);

    // Choosing the chosen segment again is reported as a choice, not as a change.
    const struct {
        int click;
        int changes;
    } clicks[] = {{2, 1}, {2, 1}, {0, 2}, {1, 3}};
    int reported = 0;
    for (const auto& step : clicks) {
        QTest::mouseClick(control->segment(step.click), Qt::LeftButton);
        // Every click counts as a choice, even on the segment already chosen.
        ++reported;
        EXPECT_EQ(control->currentIndex(), step.click);
        ASSERT_EQ(activated.count(), reported);
        // The last choice reports the index clicked.
        EXPECT_EQ(activated.last().at(0).toInt(), step.click);
        EXPECT_EQ(changed.count(), step.changes) << "after a click on " << step.click;
        // A screen reader hears every segment by its title and which one is checked.
        QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Show"));
        // The control shows three accessible children, one per segment, each named by its title
        // with only the chosen one checked.
        ASSERT_EQ(picker->childCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(picker->child(i)->text(QAccessible::Name), tabTitles[i]);
            EXPECT_EQ(bool(picker->child(i)->state().checked), i == step.click) << i;
        }
    }
}

TEST(SegmentedControl, ArrowKeysMoveTheChoiceAndStopAtTheEnds) {
    const struct {
        int start;
        Qt::Key key;
        Qt::LayoutDirection direction;
        int expected;
    } cases[] = {
        {0, Qt::Key_Right, Qt::LeftToRight, 1}, {1, Qt::Key_Left, Qt::LeftToRight, 0},
        {0, Qt::Key_Left, Qt::LeftToRight, 0},  {2, Qt::Key_Right, Qt::LeftToRight, 2},
        {0, Qt::Key_Left, Qt::RightToLeft, 1},  {1, Qt::Key_Right, Qt::RightToLeft, 0},
        {1, Qt::Key_Up, Qt::LeftToRight, 0},    {1, Qt::Key_Down, Qt::LeftToRight, 2},
        {2, Qt::Key_Home, Qt::LeftToRight, 0},  {0, Qt::Key_End, Qt::LeftToRight, 2},
        {1, Qt::Key_Space, Qt::LeftToRight, 1},
    };
    for (const auto& c : cases) {
        SegmentedControl control(tabTitles);
        control.setLayoutDirection(c.direction);
        // Set before the spies exist, so only the key's own effect is counted.
        control.setCurrentIndex(c.start);
        QSignalSpy activated(&control, &SegmentedControl::activated);
        QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
        QTest::keyClick(&control, c.key);
        // A key that moves reports one choice and one change; one that doesn't move reports
        // neither.
        const int moves = c.expected == c.start ? 0 : 1;
        EXPECT_EQ(control.currentIndex(), c.expected) << c.start << " key " << c.key;
        EXPECT_EQ(activated.count(), moves) << c.start << " key " << c.key;
        EXPECT_EQ(changed.count(), moves) << c.start << " key " << c.key;
        if (moves == 1) {
            EXPECT_EQ(activated.first().at(0).toInt(), c.expected);
        }
    }
}

TEST(SegmentedControl, IsOneStopOfTheKeyboardFocus) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* control = new SegmentedControl(tabTitles);
    auto* after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(control);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    // One Tab from the field before reaches the control itself, not a segment.
    EXPECT_TRUE(control->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(control->currentIndex(), 1);
    // One more Tab leaves the control for the field after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "the segments are not stops of their own";
    // A click on a segment brings the focus to the control.
    QTest::mouseClick(control->segment(2), Qt::LeftButton);
    // The click chooses the segment and also moves keyboard focus to the control.
    EXPECT_TRUE(control->hasFocus());
}

TEST(SegmentedControl, SetCurrentIndexIsNotAChoiceOfTheUser) {
    SegmentedControl control(tabTitles);
    QSignalSpy activated(&control, &SegmentedControl::activated);
    QSignalSpy changed(&control, &SegmentedControl::currentIndexChanged);
    const struct {
        int index;
        int current;
        int changes;
    } steps[] = {{2, 2, 1}, {2, 2, 1}, {-1, 2, 1}, {3, 2, 1}, {1, 1, 2}};
    for (const auto& step : steps) {
        control.setCurrentIndex(step.index);
        EXPECT_EQ(control.currentIndex(), step.current) << step.index;
        EXPECT_EQ(changed.count(), step.changes) << step.index;
        // The current segment's button is checked after every step, including the ignored ones.
        EXPECT_TRUE(control.segment(step.current)->isChecked());
    }
    // setCurrentIndex never reports a choice of the user.
    EXPECT_EQ(activated.count(), 0);
}

// The fault this control mends: which segment is chosen must read at a glance in both
// appearances, by a fill that stands 3:1 from the rest of the control.
TEST(SegmentedControl, TheChosenSegmentIsFilledInLightAndDark) {
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QApplication::processEvents();
        SegmentedControl control(QStringList{QStringLiteral("Folders"), QStringLiteral("Files")});
        // 140 pixels for two segments, the second chosen.
        control.resize(140, control.sizeHint().height());
        control.setCurrentIndex(1);
        control.show();
        const int middle = control.height() / 2;
        // Each colour is sampled 5 pixels inside its segment's left edge at half height, inside
        // the segment's fill.
        const QColor chosen = shownAt(control, QPoint(control.segment(1)->geometry().left() + 5, middle));
        const QColor other = shownAt(control, QPoint(control.segment(0)->geometry().left() + 5, middle));
        // The chosen fill against the unchosen one must reach Readability::graphic; the message
        // names both colours on failure.
        const double contrast = Colors::rgbOf(chosen).contrast(Colors::rgbOf(other));
        EXPECT_GE(contrast, Readability::graphic)
            << appearance << " " << chosen.name().toStdString() << " on " << other.name().toStdString();
        // The title on the fill keeps the contrast of text.
        const QColor ink = Colors::readableText(chosen);
        EXPECT_GE(Colors::rgbOf(ink).contrast(Colors::rgbOf(chosen)), Readability::text) << appearance;
        // More than 10 pixels near that ink inside the chosen segment show the title is really
        // drawn in it.
        EXPECT_GT(pixelsNear(control.grab().toImage(), ink, control.segment(1)->geometry()), 10) << appearance;
    }
    // Puts the light appearance back.
    Appearance::apply(QStringLiteral("light"));
}

TEST(SegmentedControl, SymbolSegmentsShowTheSymbolAndKeepTheirTitles) {
    SegmentedControl control(
        QList<SegmentedControl::Segment>{{QStringLiteral("Treemap"), QStringLiteral("square.grid.2x2")},
                                         {QStringLiteral("List"), QStringLiteral("list.bullet")}});
    control.resize(control.sizeHint());
    for (int i = 0; i < 2; ++i) {
        // The titles are kept as each segment's tooltip and accessible name even though only
        // symbols are drawn.
        EXPECT_EQ(control.segment(i)->toolTip(), control.title(i));
        EXPECT_EQ(control.segment(i)->accessibleName(), control.title(i));
    }
    // Only symbols: as narrow as a symbol with its margins, not as wide as "Treemap".
    EXPECT_LT(control.sizeHint().width(), 2 * control.fontMetrics().horizontalAdvance(QStringLiteral("Treemap")) + 40);
    const QImage shown = control.grab().toImage();
    // More than 5 pixels near the window text colour show a symbol drawn in the unchosen segment.
    EXPECT_GT(pixelsNear(shown, control.palette().color(QPalette::WindowText)), 5) << "the other segment's symbol";
}

TEST(ProminentButton, DrawsTheSymbolItIsGiven) {
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QApplication::processEvents();
        ProminentButton plain(QStringLiteral("Find Duplicates"));
        ProminentButton withSymbol(QStringLiteral("Find Duplicates"));
        withSymbol.setIcon(Icons::icon(QStringLiteral("magnifyingglass")));
        // The symbol adds at least its own width to the button's size hint.
        EXPECT_GE(withSymbol.sizeHint().width(), plain.sizeHint().width() + withSymbol.iconSize().width());
        plain.resize(plain.sizeHint());
        withSymbol.resize(withSymbol.sizeHint());
        // The symbol is drawn in the ink of the text, which reads on the accent fill.
        const QColor ink = Colors::readableText(withSymbol.palette().color(QPalette::Highlight));
        const int textInk = pixelsNear(plain.grab().toImage(), ink);
        // The symbol button must have more than 10 pixels of that ink beyond what the text alone
        // draws.
        EXPECT_GT(pixelsNear(withSymbol.grab().toImage(), ink), textInk + 10) << appearance;
    }
    // Puts the light appearance back.
    Appearance::apply(QStringLiteral("light"));
}

// The desktop's font, in points: 9 where tests run, 11 on GNOME and Ubuntu, 14 with
// large text. Symbols and boxes beside the text grow with it, and never fall below the
// size they have beside the smallest text.
TEST(KitSymbols, GrowWithTheDesktopsFontAndNeverBelowTheirPoints) {
    struct Size {
        const char* what;
        int points;
        std::function<int()> measure;
    };
    // One KitStyle serves every measure below; the indicator lambda asks it for the tick box's
    // rectangle as it lays out a labelled check box.
    KitStyle style;
    // The tick box the style gives a check box or radio button with a label.
    const auto indicator = [&style](QStyle::SubElement element) {
        QCheckBox box(QStringLiteral("Empty Trash automatically"));
        box.setStyle(&style);
        QStyleOptionButton option;
        option.initFrom(&box);
        option.text = box.text();
        return style.subElementRect(element, &option, &box);
    };
    const QString id = QStringLiteral("npm");
    // Each entry names a part, its size in pixels beside a 9-point text, and how to measure it at
    // the current font.
    const std::vector<Size> sizes = {
        {"category badge", 26, [&] { return CleanIcon(id).width(); }},
        {"small category badge", 22, [&] { return CleanIcon(id, 22).width(); }},
        {"file icon", 20, [] { return FileIcon(QStringLiteral("/tmp")).width(); }},
        {"row's file icon", 28, [] { return FileIcon(QStringLiteral("/tmp/a.pdf"), 28).height(); }},
        {"symbol button", 16, [] { return SymbolButton(QStringLiteral("xmark"), 16).iconSize().width(); }},
        {"spinner", 16, [] { return Spinner().width(); }},
        {"small spinner", 12, [] { return Spinner(12).height(); }},
        {"check box", 14, [&] { return indicator(QStyle::SE_CheckBoxIndicator).width(); }},
        {"check box height", 14, [&] { return indicator(QStyle::SE_CheckBoxIndicator).height(); }},
        {"radio button", 14, [&] { return indicator(QStyle::SE_RadioButtonIndicator).width(); }},
        {"radio button height", 14, [&] { return indicator(QStyle::SE_RadioButtonIndicator).height(); }},
        {"button icon", 16, [&] { return style.pixelMetric(QStyle::PM_ButtonIconSize); }},
        {"field and list icon", 16, [&] { return style.pixelMetric(QStyle::PM_SmallIconSize); }},
    };
    // The font is saved so it can be put back once the three sizes are measured.
    const QFont saved = QApplication::font();
    std::map<std::string, std::vector<int>> measured;
    for (const int points : {9, 11, 14}) {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        // Pixels per point next to a 13-pixel text.
        const double textScale = QFontInfo(QApplication::font()).pixelSize() / 13.0;
        for (const Size& size : sizes) {
            const int side = size.measure();
            measured[size.what].push_back(side);
            // No part falls below its base size at any font.
            EXPECT_GE(side, size.points) << size.what << " at " << points << " pt";
            // Nor does it grow more than the text's scale allows, with a pixel for rounding: at a
            // scale of 1.5 a 16-pixel part may reach 25.
            EXPECT_LE(side, std::max<double>(size.points, size.points * textScale) + 1)
                << size.what << " at " << points << " pt";
        }
    }
    QApplication::setFont(saved);
    for (const Size& size : sizes) {
        const std::vector<int>& sides = measured[size.what];
        // At 9 points each part is exactly its base size, and it grows strictly at 11 and again at
        // 14.
        EXPECT_EQ(sides[0], size.points) << size.what << ": as today beside a 9-point text";
        EXPECT_GT(sides[1], sides[0]) << size.what << " at 11 pt";
        EXPECT_GT(sides[2], sides[1]) << size.what << " at 14 pt";
    }
}

// The widest a toast and an empty state's message may be, in points of the desktop's font:
// a page at 14 points wraps their text where it does at 10.
TEST(KitWidths, GrowWithTheDesktopsFont) {
    // 80 'x's each replaced by "word " gives 400 characters, wider than either limit at every font
    // tried.
    const QString words = QString(80, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word "));
    const QFont saved = QApplication::font();
    for (const int points : {9, 11, 14}) {
        // Each font size is set application wide before the widgets are built, so they are built
        // at that size.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        const double textScale = QFontInfo(QApplication::font()).pixelSize() / 13.0;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* toast = new Toast(words, nullptr, [] {});
        layout->addWidget(toast, 0, Qt::AlignHCenter);
        auto* state = new EmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("No Results"), words);
        layout->addWidget(state);
        window.resize(2000, 1400);
        window.show();
        QApplication::processEvents();
        // The toast's widest is 620 and the message's 440 pixels beside a 13-pixel text, scaled by
        // the same ratio as the font.
        EXPECT_NEAR(toast->width(), 620 * textScale, 1) << points << " pt";
        EXPECT_NEAR(label(*state, "message")->width(), 440 * textScale, 1) << points << " pt";
    }
    // Puts the saved font back for the tests that follow.
    QApplication::setFont(saved);
}

}  // namespace korvane::test
