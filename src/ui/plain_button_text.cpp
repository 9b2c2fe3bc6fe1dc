/*
 * Returns a copy of the text with every ampersand doubled; the argument stays untouched.
 */
#include "ui/plain_button_text.h"

namespace korvane {

QString plainButtonText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

}  // namespace korvane
