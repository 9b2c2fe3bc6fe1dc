/*
 * Builds one file row. The QString constructor turns its path into the file system's bytes and
 * hands over to the byte constructor, so every row ends up with those bytes in file_ and a text
 * copy in path_. The row lays out the icon, the title over the detail, the size when one is given,
 * and a reveal button. Only the reveal button acts on the file, and it uses the bytes.
 */
#include "ui/file_row_label.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/symbol_button.h"
#include "ui/text_label.h"

namespace korvane {

FileRowLabel::FileRowLabel(const QString& path, const QString& title, const QString& detail,
                           std::optional<std::int64_t> bytes, bool isFolder, QWidget* parent)
    : FileRowLabel(QFile::encodeName(path).toStdString(), title, detail, bytes, isFolder, parent) {}

FileRowLabel::FileRowLabel(const std::string& path, const QString& title, const QString& detail,
                           std::optional<std::int64_t> bytes, bool isFolder, QWidget* parent)
    : QWidget(parent), path_(QString::fromStdString(path)), file_(path), isFolder_(isFolder) {
    setObjectName(QStringLiteral("fileRow"));
    // The icon only needs the name's extension (or whether it is a folder), so the text form is
    // enough here.
    auto* icon = new FileIcon(path_, 28, this);
    icon->setObjectName(QStringLiteral("icon"));

    auto* titleLabel = new TextLabel(title, TextStyle::body, Tone::primary, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    // Middle elision keeps both ends of a long name visible, such as its start and its extension.
    titleLabel->setElideMiddle(true);
    auto* detailLabel = new TextLabel(detail, TextStyle::callout, Tone::secondary, this);
    detailLabel->setObjectName(QStringLiteral("detail"));
    detailLabel->setElideMiddle(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Shown whenever a value is present, so a known size of 0 still gets a label; only an unknown
    // size leaves it out.
    if (bytes) {
        auto* size =
            new TextLabel(QString::fromStdString(ByteFormat::longText(*bytes)), TextStyle::body, Tone::secondary, this);
        size->setObjectName(QStringLiteral("size"));
        row->addWidget(size, 0, Qt::AlignVCenter);
    }
    auto* reveal = new SymbolButton(QStringLiteral("arrow.right.circle.fill"), 16, this);
    // Tab focus only, so clicking the button does not take focus away from the list.
    reveal->setFocusPolicy(Qt::TabFocus);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setToolTip(tr("Show in Files"));
    reveal->setAccessibleName(tr("Show in Files"));
    // The connection's context is the row, so the connection ends when the row is destroyed;
    // reveal does not wait for the file manager.
    connect(reveal, &QToolButton::clicked, this, [this] { FileCommands::reveal(file_); });
    row->addWidget(reveal, 0, Qt::AlignVCenter);
    setAccessibleName(title);
}

}  // namespace korvane
