// Pictures of the shared kit: every component in each of its states.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "fixture_home.h"
#include "shot_registry.h"
#include "ui/bottom_bar.h"
#include "ui/card.h"
#include "ui/check_row.h"
#include "ui/clean_icon.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/file_row_label.h"
#include "ui/group_heading.h"
#include "ui/icons.h"
#include "ui/loading_line.h"
#include "ui/page.h"
#include "ui/preview_window.h"
#include "ui/prominent_button.h"
#include "ui/segmented_control.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toast.h"
#include "ui/toggle_switch.h"
#include "ui/trash_bar.h"
#include "ui/type_scale.h"

namespace {

using korvane::shots::FixtureHome;
using korvane::shots::ShotRegistrar;
using namespace korvane;

// A window holding `content` with a margin around it, at the top.
QWidget* framed(QWidget* content, int margin = 20) {
    // The trailing stretch takes the spare height, so the content stays at the top at its
    // preferred height.
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    layout->addStretch(1);
    return window;
}

// The padding goes to Card; the card shots compare 14, 12 and 0.
QWidget* sampleCard(int padding) {
    auto* card = new Card(padding);
    card->body()->setSpacing(6);
    card->body()->addWidget(new GroupHeading(QStringLiteral("Biggest folders"), QStringLiteral("41.2 GB")));
    card->body()->addWidget(new TextLabel(QStringLiteral("Videos, Pictures and Music hold most of your home folder.")));
    return card;
}

QWidget* fileRow(const QString& relative, const QString& title) {
    const FixtureHome& home = FixtureHome::shared();
    const QString path = home.file(relative);
    // An empty relative path is the home folder itself, and it is taken as a folder without asking
    // the disk.
    const bool folder = relative.isEmpty() ? true : QFileInfo(path).isDir();
    // The detail is the parent folder, passed through PathDisplay::tilde with the home path. For
    // Downloads/zoom_amd64.deb it is the fixture's Downloads folder.
    const QString detail = QString::fromStdString(
        PathDisplay::tilde(QFileInfo(path).absolutePath().toStdString(), home.path().toStdString()));
    // The size comes from the fixture's own byte count for that relative path.
    return new FileRowLabel(path, title, detail, home.bytes(relative), folder);
}

QWidget* fileRowList() {
    auto* card = new Card(12);
    card->body()->setSpacing(6);
    card->body()->addWidget(fileRow(QStringLiteral("Downloads/ubuntu-24.04-desktop-amd64.iso"),
                                    QStringLiteral("ubuntu-24.04-desktop-amd64.iso")));
    card->body()->addWidget(fileRow(QStringLiteral("Projects/webshop/node_modules"), QStringLiteral("node_modules")));
    card->body()->addWidget(
        fileRow(QStringLiteral("Pictures/Holiday 2023/IMG_2041.jpg"), QStringLiteral("IMG_2041.jpg")));
    card->body()->addWidget(
        fileRow(QStringLiteral("Documents/Annual report 2023.pdf"), QStringLiteral("Annual report 2023.pdf")));
    card->body()->addWidget(
        fileRow(QStringLiteral("Music/Live at the Harbour.flac"), QStringLiteral("Live at the Harbour.flac")));
    return framed(card, 16);
}

QWidget* toastScene(QWidget* toast, int width) {
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 24);
    // The stretch above the toast pushes it to the bottom, centred, with a 24-pixel margin below.
    // The minimum width lays the toast out at the picture's width.
    layout->addStretch(1);
    layout->addWidget(toast, 0, Qt::AlignHCenter);
    window->setMinimumWidth(width);
    return window;
}

QWidget* trashBarPage(int count, std::int64_t bytes, bool confirming) {
    // The bar's action is an empty lambda, since only its look is pictured.
    auto* bar = new TrashBar(count, bytes, [] {});
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(fileRow(QStringLiteral("Downloads/ubuntu-24.04-desktop-amd64.iso"),
                            QStringLiteral("ubuntu-24.04-desktop-amd64.iso")));
    rows->addWidget(fileRow(QStringLiteral("Downloads/zoom_amd64.deb"), QStringLiteral("zoom_amd64.deb")));
    rows->addStretch(1);
    auto* page = new Page(QStringLiteral("Installers and archives you downloaded more than a month ago."), list, bar);
    // Confirming is switched on only after the Page holds the bar.
    if (confirming) bar->setConfirming(true);
    return page;
}

QWidget* colourTable() {
    auto* window = new QWidget;
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(6);
    const QList<QColor> hues = Colors::hues();
    for (int index = 0; index < hues.size(); ++index) {
        // Each hue gets a label showing its index and upper-case hex name, with the text colour
        // chosen by readableText against that hue.
        auto* swatch = new QLabel(QStringLiteral("%1  %2").arg(index).arg(hues[index].name().toUpper()));
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setMinimumHeight(34);
        swatch->setAutoFillBackground(true);
        QPalette colours = swatch->palette();
        colours.setColor(QPalette::Window, hues[index]);
        colours.setColor(QPalette::WindowText, Colors::readableText(hues[index]));
        swatch->setPalette(colours);
        // Six to a row: index 7 goes to row 1, column 1.
        grid->addWidget(swatch, index / 6, index % 6);
    }
    int column = 0;
    // Three tones on three surface levels make nine cells in rows 2 to 4 and columns 0 to 2;
    // column 4, for example, lands in row 3, column 1.
    for (const Tone tone : {Tone::success, Tone::warning, Tone::danger}) {
        for (int level = 0; level < 3; ++level) {
            auto* cell = new QWidget;
            cell->setAutoFillBackground(true);
            QPalette surface = cell->palette();
            // Colors::surface takes the level and the palette and gives the ground that each
            // tone's text sits on.
            surface.setColor(QPalette::Window, Colors::surface(level, surface));
            cell->setPalette(surface);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(6, 4, 6, 4);
            auto* label = new TextLabel(tone == Tone::success   ? QStringLiteral("Done")
                                        : tone == Tone::warning ? QStringLiteral("Low space")
                                                                : QStringLiteral("Critical"),
                                        TextStyle::callout, tone);
            row->addWidget(label);
            grid->addWidget(cell, 2 + column / 3, column % 3 + (column / 3 % 2) * 0);
            ++column;
        }
    }
    int nameIndex = 0;
    // Six names, each coloured by forName at depths 1 and 3, so each pair of chips shows how depth
    // changes a name's colour.
    for (const char* name : {"Documents", "Library", "a", "café", "Videos", "node_modules"}) {
        auto* names = new QWidget;
        auto* nameRow = new QHBoxLayout(names);
        nameRow->setContentsMargins(0, 0, 0, 0);
        for (const int depth : {1, 3}) {
            const QColor colour = Colors::forName(QString::fromUtf8(name), depth);
            auto* chip = new QLabel(QString::fromUtf8(name) + QStringLiteral(" ·%1").arg(depth));
            chip->setAutoFillBackground(true);
            chip->setContentsMargins(6, 3, 6, 3);
            QPalette colours = chip->palette();
            colours.setColor(QPalette::Window, colour);
            colours.setColor(QPalette::WindowText, Colors::readableText(colour));
            chip->setPalette(colours);
            nameRow->addWidget(chip);
        }
        // Names fill rows 5 and 6 in columns 3 to 5; nameIndex 4 goes to row 6, column 4.
        grid->addWidget(names, 5 + nameIndex / 3, 3 + nameIndex % 3);
        ++nameIndex;
    }
    // Row 7 takes the spare height, which keeps the table at the top.
    grid->setRowStretch(7, 1);
    return window;
}

QWidget* cleanIcons(double size) {
    static const char* ids[] = {
        "npm",           "yarn",      "pnpm",       "yarnberry",     "bun",        "deno",      "jstools",
        "expo",          "uv",        "pip",        "conda",         "poetry",     "homebrew",  "playwright",
        "cypress",       "browsers",  "xcode",      "xcodepreviews", "simulators", "swiftpm",   "cocoapods",
        "carthage",      "gradle",    "maven",      "kotlin",        "android",    "jetbrains", "go",
        "gomod",         "cargo",     "pub",        "terraform",     "composer",   "bundler",   "nuget",
        "compilercache", "linters",   "aimodels",   "appupdates",    "appcaches",  "projects",  "worktrees",
        "downloads",     "docker",    "iosupdates", "mail",          "meetings",   "office",    "userlogs",
        "adobe",         "lightroom", "design",     "finalcut",      "resolve",    "audio",     "steam",
        "epic",          "Docker",
    };
    auto* window = new QWidget;
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Icons larger than 30 get 8 columns and smaller ones get 10.
    const int columns = size > 30 ? 8 : 10;
    int index = 0;
    for (const char* id : ids) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(new CleanIcon(QString::fromLatin1(id), size), 0, Qt::AlignHCenter);
        // Each icon's caption is its own id, in the small secondary style.
        auto* caption = new TextLabel(QString::fromLatin1(id), TextStyle::caption2, Tone::secondary);
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        // The grid is filled row by row; with 10 columns, index 23 goes to row 2, column 3.
        grid->addWidget(cell, index / columns, index % columns);
        ++index;
    }
    // A stretch row just below the last filled one keeps the grid at the top; 58 ids at 10 columns
    // fill rows 0 to 5, so the stretch goes on row 6.
    grid->setRowStretch(index / columns + 1, 1);
    return window;
}

QWidget* iconTable() {
    auto* window = new QWidget;
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    int index = 0;
    // The table is filled column by column, 32 entries to a column; index 40 is row 8 of column 1.
    const int rows = 32;
    for (const Icons::Entry& entry : Icons::table()) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        // Each symbol is drawn at size 16 in the primary tone, beside its name in a caption that
        // takes the spare width.
        row->addWidget(new SymbolIcon(QString::fromLatin1(entry.symbol), 16, Tone::primary));
        auto* name = new TextLabel(QString::fromLatin1(entry.symbol), TextStyle::caption, Tone::secondary);
        row->addWidget(name, 1);
        grid->addWidget(cell, index % rows, index / rows);
        ++index;
    }
    return window;
}

QWidget* emptyActions() {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    // The actions shown under the EmptyState's text: one prominent button and one plain one.
    row->addWidget(new ProminentButton(QStringLiteral("Scan Now")));
    row->addWidget(new QPushButton(QStringLiteral("Choose Folder…")));
    return actions;
}

// The kit's pickers and buttons with symbols: a chosen segment must read at a glance, and
// every symbol must take the text colour, in both appearances.
QWidget* controlsSample() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // line appends a horizontal row to the column, adding the widgets in order followed by a
    // stretch, so they sit at their preferred widths on the left. It captures layout by reference
    // and is used only while controlsSample runs.
    const auto line = [&](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (QWidget* widget : widgets) row->addWidget(widget);
        row->addStretch(1);
        layout->addLayout(row);
    };
    auto* tabs = new SegmentedControl(
        QStringList{QStringLiteral("Installed"), QStringLiteral("Leftovers"), QStringLiteral("Updates")});
    // Index 1 chooses the middle segment, so the chosen segment sits between two unchosen ones.
    tabs->setCurrentIndex(1);
    auto* appearance =
        new SegmentedControl(QStringList{QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});
    appearance->setFont(TypeScale::font(TextStyle::callout));
    // The callout font with the last segment chosen, to compare against the default font.
    appearance->setCurrentIndex(2);
    auto* disabled = new SegmentedControl(QStringList{QStringLiteral("Folders"), QStringLiteral("Files")});
    // A fixed-width control that is disabled, to show the disabled look.
    disabled->setFixedWidth(140);
    disabled->setEnabled(false);
    line({tabs, appearance, disabled});
    QList<SegmentedControl::Segment> modes;
    // Symbol-only segments: each symbol string fills both fields of a Segment.
    for (const char* symbol :
         {"square.grid.2x2", "circle.circle", "circle.grid.cross", "point.3.connected.trianglepath.dotted",
          "chart.bar.doc.horizontal", "clock", "list.bullet"})
        modes.append({QString::fromLatin1(symbol), QString::fromLatin1(symbol)});
    line({new SegmentedControl(modes)});

    auto* find = new ProminentButton(QStringLiteral("Find Duplicates"));
    find->setIcon(Icons::icon(QStringLiteral("magnifyingglass")));
    auto* stage = new ProminentButton(QStringLiteral("Add to Cleanup List"));
    stage->setIcon(Icons::icon(QStringLiteral("trash")));
    auto* off = new ProminentButton(QStringLiteral("Open Explorer"));
    off->setIcon(Icons::icon(QStringLiteral("macwindow")));
    // The third prominent button is disabled, to show how its symbol reads in that state.
    off->setEnabled(false);
    line({find, stage, off});

    // Plain buttons with symbols, one of them disabled, an auto-raised tool button, and bare
    // symbols at sizes 12 and 28 in two tones.
    auto* quit = new QPushButton(Icons::icon(QStringLiteral("power")), QStringLiteral("Quit"));
    auto* rescan = new QPushButton(Icons::icon(QStringLiteral("arrow.clockwise")), QStringLiteral("Rescan"));
    rescan->setEnabled(false);
    auto* clear = new QToolButton;
    clear->setIcon(Icons::icon(QStringLiteral("xmark.circle.fill")));
    clear->setAutoRaise(true);
    line({quit, rescan, clear, new SymbolIcon(QStringLiteral("xmark.circle.fill"), 12, Tone::secondary),
          new SymbolIcon(QStringLiteral("xmark.circle.fill"), 28, Tone::primary)});
    return column;
}

QWidget* toastActions() {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QPushButton(QStringLiteral("Undo")));
    row->addWidget(new QPushButton(QStringLiteral("Open Trash")));
    return actions;
}

QWidget* pageSample(bool intro, bool bar) {
    // Two cards, at padding 14 and 12, with a stretch below them so the page's own layout decides
    // the spare height.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sampleCard(14));
    column->addWidget(sampleCard(12));
    column->addStretch(1);
    QWidget* barContent = nullptr;
    // Without a bar, barContent stays nullptr and the Page is built with no bar.
    if (bar) {
        barContent = new QWidget;
        auto* row = new QHBoxLayout(barContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new TextLabel(QStringLiteral("Updated a minute ago"), TextStyle::callout, Tone::secondary));
        row->addStretch(1);
        row->addWidget(new QPushButton(QStringLiteral("Rescan")));
    }
    // Without the intro, std::nullopt is passed, so the Page has no intro text.
    return new Page(intro ? std::optional<QString>(QStringLiteral(
                                "Everything that takes space in your home folder, biggest first. Nothing is "
                                "removed until you choose it."))
                          : std::nullopt,
                    content, barContent);
}

QWidget* checkRows() {
    auto* window = new QWidget;
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    // A checked row and an unchecked row around file rows, both with empty callbacks, then a row
    // holding plain text instead.
    column->addWidget(new CheckRow(
        true, [] {}, fileRow(QStringLiteral("Downloads/zoom_amd64.deb"), QStringLiteral("zoom_amd64.deb"))));
    column->addWidget(new CheckRow(
        false, [] {}, fileRow(QStringLiteral("Downloads/invoice-0412.pdf"), QStringLiteral("invoice-0412.pdf"))));
    column->addWidget(new CheckRow(
        false, [] {}, new TextLabel(QStringLiteral("Plain text content"))));
    column->addStretch(1);
    return window;
}

// The switch in every state, each drawn as the switch draws itself: off and on, at rest
// and with the keyboard's focus, and disabled; on the window and on a card.
class SwitchStates : public QWidget {
protected:
    // Switches are painted through the static ToggleSwitch::draw rather than as widgets, so the
    // focused and disabled looks can be shown side by side without real focus or enablement.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette colours = palette();
        // A default switch's sizeHint sets the size of every switch drawn here.
        const QSize cell = ToggleSwitch().sizeHint();
        // The caption in each entry names the state its Look stands for.
        const struct {
            const char* name;
            ToggleSwitch::Look look;
        } columns[] = {{"Off", {false, true, false, false}},
                       {"On", {true, true, false, false}},
                       {"Off, focused", {false, true, false, true}},
                       {"On, focused", {true, true, false, true}},
                       {"Disabled", {true, false, false, false}}};
        // Each column slot is 110 pixels wide.
        const int width = 110;
        for (const int level : {0, 1}) {
            // Level 0 at y 36 and level 1 at y 92, each 56 tall, below the captions drawn at y 8.
            const QRect band(0, 36 + level * 56, this->width(), 56);
            painter.fillRect(band, Colors::surface(level, colours));
            for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
                // Centres the switch in its slot, shifted 8 to the left. With a 40-pixel hint,
                // column 2 starts at 263; its caption box at 228, 110 wide, is centred at 283, the
                // switch's centre.
                const QRect at(16 + i * width + (width - cell.width()) / 2 - 8,
                               band.top() + (band.height() - cell.height()) / 2, cell.width(), cell.height());
                ToggleSwitch::draw(painter, QRectF(at), colours, columns[i].look);
            }
        }
        painter.setFont(TypeScale::font(TextStyle::caption));
        painter.setPen(Colors::secondaryText(colours));
        // Captions use the same origin, 16 + i × 110 − 8, as the slots, so each caption is centred
        // over its column.
        for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
            painter.drawText(QRect(16 + i * width - 8, 8, width, 20), Qt::AlignCenter,
                             QString::fromLatin1(columns[i].name));
        }
    }
};

// Each kind of control as the keyboard's focus leaves it after a Tab, on the window and on
// a card: one window apiece, as only one control at a time holds the focus.
class FocusedControls : public QWidget {
public:
    // Each control is built twice, once per level, from its factory, because a widget lives in
    // only one window and each picture needs a window of its own.
    FocusedControls() {
        const std::vector<std::pair<const char*, std::function<QWidget*()>>> controls = {
            {"Button", [] { return new QPushButton(QStringLiteral("Cancel")); }},
            {"Prominent", [] { return new ProminentButton(QStringLiteral("Make Plan")); }},
            {"Check box", [] { return new QCheckBox(QStringLiteral("CPU")); }},
            {"Tick box",
             [] {
                 auto* box = new QCheckBox;
                 box->setChecked(true);
                 return box;
             }},
            {"Switch",
             [] {
                 auto* toggle = new ToggleSwitch;
                 toggle->setChecked(true);
                 return toggle;
             }},
            {"Segments",
             [] {
                 return new SegmentedControl(
                     QStringList{QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")});
             }},
            {"Picker",
             [] {
                 auto* combo = new QComboBox;
                 combo->addItems({QStringLiteral("Every minute"), QStringLiteral("Every hour")});
                 return combo;
             }},
            {"Symbol", [] { return new SymbolButton(QStringLiteral("pin"), 14); }},
        };
        for (const int level : {0, 1}) {
            // cells_ holds all the level-0 pictures first, then the level-1 pictures, in the same
            // order.
            for (const auto& [name, make] : controls) cells_.push_back({name, level, focused(make(), level)});
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette colours = palette();
        for (const int level : {0, 1}) {
            painter.fillRect(QRect(0, bandTop + level * bandHeight, width(), bandHeight),
                             Colors::surface(level, colours));
        }
        painter.setFont(TypeScale::font(TextStyle::caption));
        painter.setPen(Colors::secondaryText(colours));
        // Each band keeps its own running x, and both start at 12.
        int x[2] = {12, 12};
        for (const Cell& cell : cells_) {
            // deviceIndependentSize divides the pixel size by the device pixel ratio, so a
            // high-density grab is placed at its logical size.
            const QSize shown = cell.picture.deviceIndependentSize().toSize();
            const QString name = QString::fromLatin1(cell.name);
            // A slot is as wide as the picture or as the caption plus 8, whichever is larger.
            const int slot = std::max(shown.width(), painter.fontMetrics().horizontalAdvance(name) + 8);
            const int top = bandTop + cell.level * bandHeight;
            painter.drawPixmap(
                QPoint(x[cell.level] + (slot - shown.width()) / 2, top + (bandHeight - shown.height()) / 2),
                cell.picture);
            // Captions are drawn only for level 0, across the top; level-1 pictures line up under
            // them only as far as their slots have the same widths.
            if (cell.level == 0) painter.drawText(QRect(x[0], 6, slot, 20), Qt::AlignCenter, name);
            // Leaves a 4-pixel gap between slots.
            x[cell.level] += slot + 4;
        }
    }

private:
    struct Cell {
        const char* name;
        int level;
        QPixmap picture;
    };
    // Bands start below the 20-pixel caption line and are tall enough for a control plus the
    // 10-pixel window margins.
    static constexpr int bandTop = 30;
    static constexpr int bandHeight = 64;

    // The control in a window of its own on the surface of that level, the focus brought
    // there as Tab brings it.
    static QPixmap focused(QWidget* control, int level) {
        // The window lives on the stack, and the layout makes it the control's parent, so the
        // control is deleted with it on return; only the grabbed pixmap outlives both.
        QWidget window;
        // Only a window the platform shows can take the focus; offscreen none is seen.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.setAttribute(Qt::WA_DontShowOnScreen);
        QPalette ground = window.palette();
        // The window's ground is the surface of the given level, so the focus ring is seen against
        // it.
        ground.setColor(QPalette::Window, Colors::surface(level, ground));
        window.setPalette(ground);
        window.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(control);
        window.show();
        // Asks for activation, then runs up to 50 event rounds until this becomes the active
        // window; after 50 rounds it goes on regardless.
        window.activateWindow();
        for (int round = 0; round < 50 && QApplication::activeWindow() != &window; ++round) {
            QCoreApplication::processEvents();
        }
        // The window gave its first control the focus as it opened: take it back, and let
        // the keyboard bring it.
        control->clearFocus();
        // WA_KeyboardFocusChange marks the window's focus as having moved by keyboard, and styles
        // check this before drawing a focus ring.
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        control->setFocus(Qt::TabFocusReason);
        // Three rounds let the focus change, and the repaint it causes, be processed before the
        // grab.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        // grab renders the window into a pixmap at its current size.
        return window.grab();
    }

    std::vector<Cell> cells_;
};

// A message long enough to wrap over several lines in the toast, shown alongside the action
// buttons.
const QString longMessage = QStringLiteral(
    "Moved 214 items to the Trash and freed 3.27 GB. Two items were kept because they are protected: "
    "~/Documents and ~/.ssh. The folder list is being brought up to date, which takes a moment on a large "
    "home folder; you can keep working meanwhile and undo the whole batch from here until you move something else.");

// Each registrar is built during static initialisation and pairs a group, a component, a state and
// a picture size with a function that builds the widget.
const ShotRegistrar cardDefault{"ui", "card", "default", {450, 130}, [] { return framed(sampleCard(14)); }};
const ShotRegistrar cardPadding12{"ui", "card", "padding12", {450, 130}, [] { return framed(sampleCard(12)); }};
const ShotRegistrar cardNoPadding{"ui", "card", "noPadding", {450, 130}, [] { return framed(sampleCard(0)); }};

const ShotRegistrar headingTitle{"ui", "groupHeading", "title", {420, 48}, [] {
                                     return framed(new GroupHeading(QStringLiteral("Old downloads")), 12);
                                 }};
const ShotRegistrar headingTrailing{
    "ui", "groupHeading", "trailing", {420, 48}, [] {
        return framed(new GroupHeading(QStringLiteral("Old downloads"), QStringLiteral("12 items · 6.1 GB")), 12);
    }};

const ShotRegistrar pageIntroBar{"ui", "page", "introAndBar", {640, 420}, [] { return pageSample(true, true); }};
const ShotRegistrar pageNoBar{"ui", "page", "noBar", {640, 420}, [] { return pageSample(true, false); }};
const ShotRegistrar pageNoIntro{"ui", "page", "noIntro", {640, 420}, [] { return pageSample(false, true); }};

// nullptr gives the toast no action widget, and the empty lambda fills its last argument.
const ShotRegistrar toastSuccess{"ui", "toast", "success", {700, 110}, [] {
                                     return toastScene(
                                         new Toast(QStringLiteral("Moved 3 items to the Trash."), nullptr, [] {}), 700);
                                 }};
const ShotRegistrar toastProblem{
    "ui", "toast", "problem", {700, 110}, [] {
        return toastScene(new Toast(QStringLiteral("At least one copy is always kept."), nullptr, [] {}), 700);
    }};
const ShotRegistrar toastActionsShot{"ui", "toast", "actions", {700, 110}, [] {
                                         return toastScene(
                                             new Toast(QStringLiteral("Freed 1.2 GB."), toastActions(), [] {}), 700);
                                     }};
const ShotRegistrar toastLong{"ui", "toast", "longMessage", {900, 150}, [] {
                                  return toastScene(new Toast(longMessage, toastActions(), [] {}), 900);
                              }};
// The 420-pixel scene makes the message wrap within that width.
const ShotRegistrar toastNarrow{"ui", "toast", "narrow", {420, 150}, [] {
                                    return toastScene(
                                        new Toast(QStringLiteral("Couldn't move Budget.xlsx: it is outside your "
                                                                 "home folder."),
                                                  nullptr, [] {}),
                                        420);
                                }};

const ShotRegistrar emptyDefault{"ui", "emptyState", "default", {640, 400}, [] {
                                     return new EmptyState(QStringLiteral("magnifyingglass"),
                                                           QStringLiteral("No Results"),
                                                           QStringLiteral("Nothing in the index matches these words."));
                                 }};
const ShotRegistrar emptyWithActions{
    "ui", "emptyState", "actions", {640, 400}, [] {
        return new EmptyState(QStringLiteral("internaldrive"), QStringLiteral("No Index Yet"),
                              QStringLiteral("Korvane reads the whole folder tree once; after that every page answers "
                                             "at once and stays up to date by itself while the app runs."),
                              emptyActions());
    }};

const ShotRegistrar checkRowStates{"ui", "checkRow", "onAndOff", {560, 150}, [] { return checkRows(); }};
const ShotRegistrar loadingLine{"ui", "loadingLine", "default", {360, 48}, [] {
                                    return framed(new LoadingLine(QStringLiteral("Checking what changed…")), 14);
                                }};

// Icons at size 26 and size 40; the larger ones get 8 columns and a taller picture.
const ShotRegistrar cleanIconsDefault{"ui", "cleanIcon", "size26", {720, 360}, [] { return cleanIcons(26); }};
const ShotRegistrar cleanIconsLarge{"ui", "cleanIcon", "size40", {720, 520}, [] { return cleanIcons(40); }};

const ShotRegistrar coloursTable{"ui", "colors", "table", {920, 300}, [] { return colourTable(); }};
const ShotRegistrar iconsTable{"ui", "icons", "table", {960, 700}, [] { return iconTable(); }};

const ShotRegistrar controls{"ui", "controls", "default", {640, 240}, [] { return framed(controlsSample()); }};
const ShotRegistrar switchStates{"ui", "switch", "states", {580, 160}, [] { return new SwitchStates; }};
const ShotRegistrar focusRings{"ui", "focusRing", "controls", {860, 160}, [] { return new FocusedControls; }};

const ShotRegistrar fileRows{"ui", "fileRow", "list", {560, 300}, [] { return fileRowList(); }};
// The detail is given as a full path instead of the tilde form. The second row has no size and is
// marked as a folder.
const ShotRegistrar fileRowLong{
    "ui", "fileRow", "longNames", {420, 120}, [] {
        auto* card = new Card(12);
        const FixtureHome& home = FixtureHome::shared();
        const QString relative = QStringLiteral(
            "Documents/Scans of the old family photo albums from grandmother's attic, "
            "second box, sorted by year.zip");
        card->body()->addWidget(new FileRowLabel(home.file(relative), QFileInfo(relative).fileName(),
                                                 home.file(QStringLiteral("Documents")), home.bytes(relative)));
        card->body()->addWidget(new FileRowLabel(home.file(QStringLiteral("Videos")), QStringLiteral("Videos"),
                                                 QStringLiteral("Folder without a size"), std::nullopt, true));
        return framed(card, 12);
    }};

// An empty bar, with a count of 0 and 0 bytes.
const ShotRegistrar trashNone{"ui", "trashBar", "none", {640, 200}, [] { return trashBarPage(0, 0, false); }};
const ShotRegistrar trashOne{"ui", "trashBar", "one", {640, 200}, [] { return trashBarPage(1, 5'780'000'000, false); }};
const ShotRegistrar trashMany{
    "ui", "trashBar", "many", {640, 200}, [] { return trashBarPage(2, 5'962'000'000, false); }};
// The confirming state gets a taller picture, 360 pixels, than the other bar shots.
const ShotRegistrar trashConfirm{
    "ui", "trashBar", "confirming", {640, 360}, [] { return trashBarPage(2, 5'962'000'000, true); }};

// Each preview opens a fixture file of a different kind: an image, a text file and a package.
const ShotRegistrar previewImage{
    "ui", "preview", "image", {480, 320}, [] {
        return new PreviewWindow(FixtureHome::shared().file(QStringLiteral("Pictures/Holiday 2023/IMG_2042.png")));
    }};
const ShotRegistrar previewText{
    "ui", "preview", "text", {480, 320}, [] {
        return new PreviewWindow(FixtureHome::shared().file(QStringLiteral("Projects/webshop/README.md")));
    }};
const ShotRegistrar previewDetails{
    "ui", "preview", "details", {480, 320}, [] {
        return new PreviewWindow(FixtureHome::shared().file(QStringLiteral("Downloads/zoom_amd64.deb")));
    }};

}  // namespace
