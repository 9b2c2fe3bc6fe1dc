#include "ui/plain_tool_tip.h"

#include <QTextDocument>

namespace korvane {

QString plainToolTip(const QString& text) {
    // Text Qt takes as plain stays as it is, so such tool tips look exactly as before.
    if (!Qt::mightBeRichText(text)) return text;
    // 'pre' keeps runs of spaces, tabs and line breaks, and never wraps a long path.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace korvane
