#include "ui/file_row_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "ui/colors.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/icons.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// A borderless button with one symbol in the secondary colour.
class RevealButton : public QToolButton {
public:
    explicit RevealButton(QWidget* parent) : QToolButton(parent) {
        setAutoRaise(true);
        setIconSize(QSize(16, 16));
        setFixedSize(22, 22);
        setFocusPolicy(Qt::TabFocus);
        refresh();
    }

protected:
    void changeEvent(QEvent* event) override {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) refresh();
    }

private:
    void refresh() {
        setIcon(QIcon(Icons::pixmap(QStringLiteral("arrow.right.circle.fill"), iconSize().width(),
                                    Colors::secondaryText(palette()), devicePixelRatioF())));
    }
};

}  // namespace

FileRowLabel::FileRowLabel(const QString& path, const QString& title, const QString& detail,
                           std::optional<std::int64_t> bytes, bool isFolder, QWidget* parent)
    : QWidget(parent), path_(path), isFolder_(isFolder) {
    setObjectName(QStringLiteral("fileRow"));
    auto* icon = new FileIcon(path, 28, this);
    icon->setObjectName(QStringLiteral("icon"));

    auto* titleLabel = new TextLabel(title, TextStyle::body, Tone::primary, this);
    titleLabel->setObjectName(QStringLiteral("title"));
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
    if (bytes) {
        auto* size =
            new TextLabel(QString::fromStdString(ByteFormat::longText(*bytes)), TextStyle::body, Tone::secondary, this);
        size->setObjectName(QStringLiteral("size"));
        row->addWidget(size, 0, Qt::AlignVCenter);
    }
    auto* reveal = new RevealButton(this);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setToolTip(tr("Show in Files"));
    reveal->setAccessibleName(tr("Show in Files"));
    connect(reveal, &QToolButton::clicked, this, [this] { FileCommands::reveal(path_); });
    row->addWidget(reveal, 0, Qt::AlignVCenter);
    setAccessibleName(title);
}

}  // namespace korvane
