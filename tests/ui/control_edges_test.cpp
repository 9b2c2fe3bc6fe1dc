// Every control of the kit must read as a control on the surfaces it sits on: its edge
// stands at least 3:1 from the window and from a card, in the light and the dark
// appearance. Measured on the rendered control, as the user sees it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>

#include <functional>
#include <memory>

#include "ui/appearance.h"
#include "ui/colors.h"
#include "ui/prominent_button.h"
#include "ui/readability.h"
#include "ui/segmented_control.h"
#include "ui/toggle_switch.h"

namespace korvane::test {
namespace {

// A plain surface of one colour, the way a card or the window is drawn behind controls.
class Surface : public QWidget {
public:
    explicit Surface(QColor colour) : colour_(std::move(colour)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// Where the shape of a control is drawn inside it: the tick box of a check box or radio
// button, the track of a switch, else the whole widget.
QRect shapeOf(QWidget* control) {
    if (auto* toggle = qobject_cast<ToggleSwitch*>(control)) {
        const QSize hint = toggle->sizeHint();
        const int margin = ToggleSwitch::focusMargin();
        return QRect(QPoint(0, 0), hint)
            .adjusted(margin, margin, -margin, -margin)
            .translated((toggle->width() - hint.width()) / 2, (toggle->height() - hint.height()) / 2);
    }
    if (auto* box = qobject_cast<QAbstractButton*>(control);
        box && (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))) {
        QStyleOptionButton option;
        option.initFrom(box);
        const auto element =
            qobject_cast<QRadioButton*>(control) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
        return box->style()->subElementRect(element, &option, box);
    }
    return control->rect();
}

// The strongest contrast against the surface among the first three pixels of the shape,
// from its left edge along the middle and from its top edge down the middle: the edge
// the eye finds. The weaker of the two sides counts.
double edgeContrast(const QImage& picture, QRect shape, const QColor& surface, double ratio) {
    const auto strongest = [&](QPoint start, QPoint step) {
        double best = 1;
        for (int i = 0; i < 3; ++i) {
            const QPoint at = (start + step * i) * ratio;
            best = std::max(best, Colors::rgbOf(picture.pixelColor(at)).contrast(Colors::rgbOf(surface)));
        }
        return best;
    };
    return std::min(strongest(QPoint(shape.left(), shape.center().y()), QPoint(1, 0)),
                    strongest(QPoint(shape.center().x(), shape.top()), QPoint(0, 1)));
}

TEST(ControlEdges, EveryControlStandsThreeToOneOnWindowAndCardInLightAndDark) {
    struct Control {
        const char* name;
        std::function<QWidget*()> make;
    };
    const std::vector<Control> controls = {
        {"check box", [] { return new QCheckBox(QStringLiteral("CPU")); }},
        {"ticked check box",
         [] {
             auto* box = new QCheckBox(QStringLiteral("CPU"));
             box->setChecked(true);
             return box;
         }},
        {"partly ticked check box",
         [] {
             auto* box = new QCheckBox(QStringLiteral("All"));
             box->setTristate(true);
             box->setCheckState(Qt::PartiallyChecked);
             return box;
         }},
        {"radio button", [] { return new QRadioButton(QStringLiteral("Home")); }},
        {"switch", [] { return new ToggleSwitch; }},
        {"switch on",
         [] {
             auto* toggle = new ToggleSwitch;
             toggle->setChecked(true);
             return toggle;
         }},
        {"push button", [] { return new QPushButton(QStringLiteral("Install…")); }},
        {"prominent button", [] { return new ProminentButton(QStringLiteral("Open Settings")); }},
        {"text field", [] { return new QLineEdit(QStringLiteral("invoice")); }},
        {"stepper",
         [] {
             auto* spin = new QSpinBox;
             spin->setRange(1, 200);
             spin->setValue(15);
             return spin;
         }},
        {"pop-up picker",
         [] {
             auto* combo = new QComboBox;
             combo->addItems({QStringLiteral("Every minute"), QStringLiteral("Every 3 seconds")});
             return combo;
         }},
        {"segmented control",
         [] {
             auto* control = new SegmentedControl(QStringList{QStringLiteral("Auto"), QStringLiteral("Light")});
             control->setCurrentIndex(0);
             return control;
         }},
    };
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QApplication::processEvents();
        const QPalette palette = QApplication::palette();
        for (const int level : {0, 1}) {
            const QColor surface = Colors::surface(level, palette);
            for (const Control& entry : controls) {
                SCOPED_TRACE(std::string(appearance) + (level == 0 ? " window, " : " card, ") + entry.name);
                Surface back(surface);
                QWidget* control = entry.make();
                control->setParent(&back);
                // The resting edge; a focused control draws its focus ring there instead.
                control->setFocusPolicy(Qt::NoFocus);
                const QSize size = control->sizeHint().expandedTo(QSize(60, 0));
                control->setGeometry(QRect(QPoint(12, 12), size));
                back.resize(size + QSize(24, 24));
                back.show();
                QApplication::processEvents();
                const QImage picture = back.grab().toImage();
                const QRect shape = shapeOf(control).translated(control->pos());
                ASSERT_FALSE(shape.isEmpty());
                const double contrast = edgeContrast(picture, shape, surface, back.devicePixelRatioF());
                EXPECT_GE(contrast, Readability::graphic) << "surface " << surface.name().toStdString();
            }
        }
    }
    Appearance::apply(QStringLiteral("light"));
}

// The keyboard's focus on a switch is plain to see whether the switch is on or off, on the
// window and on a card, light and dark: the ring stands 3:1 from the ground it is drawn on,
// and a gap of that ground keeps it apart from an accent-coloured track.
TEST(ControlEdges, TheSwitchsFocusRingStandsOutOnAndOff) {
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QApplication::processEvents();
        const QPalette palette = QApplication::palette();
        ToggleSwitch sizing;
        const QSize size = sizing.sizeHint();
        const int margin = ToggleSwitch::focusMargin();
        for (const int level : {0, 1}) {
            const QColor surface = Colors::surface(level, palette);
            for (const bool on : {false, true}) {
                SCOPED_TRACE(std::string(appearance) + (level == 0 ? " window, " : " card, ") + (on ? "on" : "off"));
                const auto picture = [&](bool focused) {
                    QImage image(size, QImage::Format_ARGB32_Premultiplied);
                    image.fill(surface);
                    QPainter painter(&image);
                    ToggleSwitch::draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), palette,
                                       {on, true, false, focused});
                    return image;
                };
                const QImage focused = picture(true);
                const QImage resting = picture(false);
                // Along the middle row, from the left edge to the track: the ring's pixels.
                const int y = size.height() / 2;
                double ring = 1;
                for (int x = 0; x < margin; ++x) {
                    ring = std::max(ring, Colors::rgbOf(focused.pixelColor(x, y)).contrast(Colors::rgbOf(surface)));
                    EXPECT_EQ(resting.pixelColor(x, y), surface) << "nothing outside the track at rest, x " << x;
                }
                EXPECT_GE(ring, Readability::graphic);
                // The pixel just outside the track stays the ground's colour: the gap.
                EXPECT_LT(Colors::rgbOf(focused.pixelColor(margin - 1, y)).contrast(Colors::rgbOf(surface)), 1.5);
            }
        }
    }
    Appearance::apply(QStringLiteral("light"));
}

// The kit's colours are read at drawing time: a switch shown before the appearance
// changes draws its edge in the new appearance afterwards.
TEST(ControlEdges, AShownSwitchFollowsAnAppearanceChange) {
    Appearance::apply(QStringLiteral("light"));
    QApplication::processEvents();
    Surface back(Colors::surface(1, QApplication::palette()));
    auto* toggle = new ToggleSwitch(&back);
    toggle->setGeometry(QRect(QPoint(12, 12), toggle->sizeHint()));
    back.resize(toggle->sizeHint() + QSize(24, 24));
    back.show();
    QApplication::processEvents();
    const QRect shape = shapeOf(toggle).translated(toggle->pos());
    const auto edgeColour = [&] {
        const QImage picture = toggle->grab().toImage();
        return picture.pixelColor(QPoint(shapeOf(toggle).left(), shapeOf(toggle).center().y()) *
                                  toggle->devicePixelRatioF());
    };
    const QColor light = edgeColour();
    Appearance::apply(QStringLiteral("dark"));
    QApplication::processEvents();
    const QColor dark = edgeColour();
    EXPECT_NE(light, dark);
    EXPECT_GE(Colors::rgbOf(dark).contrast(Colors::rgbOf(Colors::surface(1, QApplication::palette()))),
              Readability::graphic)
        << dark.name().toStdString();
    EXPECT_FALSE(shape.isEmpty());
    Appearance::apply(QStringLiteral("light"));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// The columns of `picture` where it differs from `other`, as [first, last]; (-1, -1) when none.
std::pair<int, int> differingColumns(const QImage& picture, const QImage& other) {
    int first = -1, last = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixel(x, y) != other.pixel(x, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// A button that opens a menu ("Save copies: Next to Originals") shows its whole text and,
// apart from it, its arrow at the size it asks for, in both appearances.
TEST(ControlEdges, AMenuButtonsArrowStandsBesideItsText) {
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QPushButton button(QStringLiteral("Next to Originals"));
        QMenu menu(&button);
        menu.addAction(QStringLiteral("Choose Folder…"));
        button.setMenu(&menu);
        button.resize(button.sizeHint());
        const auto render = [&] {
            QImage picture(button.size(), QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            button.render(&picture);
            return picture;
        };
        const QImage whole = render();
        button.setText(QString());
        const QImage arrowOnly = render();
        button.setMenu(nullptr);
        const QImage empty = render();

        const auto [arrowStart, arrowEnd] = differingColumns(arrowOnly, empty);
        const auto [textStart, textEnd] = differingColumns(whole, arrowOnly);
        ASSERT_GE(arrowStart, 0) << appearance;
        ASSERT_GE(textStart, 0) << appearance;
        // Room the eye reads as a gap, not a text that runs into its arrow.
        EXPECT_GE(arrowStart - textEnd - 1, 4) << appearance << ": the text runs into the arrow";
        EXPECT_LT(arrowEnd, button.width()) << appearance;
    }
    Appearance::apply(QStringLiteral("light"));
}

}  // namespace
}  // namespace korvane::test
