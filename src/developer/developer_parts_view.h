#pragma once

// Small pieces the Developer page's four cards share: a card title with its symbol, a
// size in the secondary colour, a tick-all box, and a line of the page laid out the
// way every row is.

#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

class CheckRow;
class TextLabel;

namespace DeveloperParts {

// The symbol and the title in the headline font.
QWidget* title(const QString& symbol, const QString& text);
// ByteFormat's text of the bytes, secondary (digits of the kit's fonts line up).
TextLabel* size(std::int64_t bytes, TextStyle style = TextStyle::body);
TextLabel* label(const QString& text, TextStyle style, Tone tone = Tone::primary);
QString text(const std::string& value);
// A horizontal row without margins, centred vertically, `spacing` apart.
QHBoxLayout* row(QWidget* owner, int spacing);

// How many of a list are ticked.
enum class TickState { none, some, all };
TickState tickState(std::size_t ticked, std::size_t total);
// The box that ticks or unticks a whole list, showing whether none, some or all are.
// `onPress` decides what a press does; the box itself never changes.
CheckRow* tickAllBox(TickState state, const QString& toolTip, std::function<void()> onPress);

}  // namespace DeveloperParts

}  // namespace korvane
