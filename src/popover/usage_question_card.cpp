#include "popover/usage_question_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settings.h"
#include "popover/text_button.h"
#include "popover/refresher.h"
#include "popover/usage_chips.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

const QString profilesKey = QStringLiteral("usageProfiles");

}  // namespace

UsageQuestionCard::UsageQuestionCard(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("usageQuestion"));
    auto* content = Layouts::column(8);
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    headerLayout->addWidget(new TextLabel(QStringLiteral("What do you use your computer for?"), TextStyle::headline));
    headerLayout->addStretch(1);
    button_ = new TextButton(QStringLiteral("Skip"), TextStyle::body, Tone::accent);
    button_->setObjectName(QStringLiteral("usageDone"));
    connect(button_, &TextButton::clicked, this, [this] { settings_.setValue(QStringLiteral("usageAsked"), true); });
    headerLayout->addWidget(button_);
    content->layout()->addWidget(header);
    chips_ = new UsageChips([this](std::set<UsageProfile> selection) {
        settings_.setValue(profilesKey, QString::fromStdString(UsageProfiles::encode(selection)));
    });
    content->layout()->addWidget(chips_);
    auto* caption = new TextLabel(QStringLiteral("Those caches are listed first. Change it any time in Settings."),
                                  TextStyle::caption, Tone::secondary);
    caption->setWordWrap(true);
    content->layout()->addWidget(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Layouts::card(content, 12));
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == profilesKey) refresh();
    });
    refresh();
}

void UsageQuestionCard::refresh() {
    const QString stored = settings_.stringValue(profilesKey, QString());
    chips_->setSelection(UsageProfiles::decode(stored.toStdString()));
    const QString title = stored.isEmpty() ? QStringLiteral("Skip") : QStringLiteral("Done");
    button_->setText(title);
    button_->setAccessibleName(title);
    button_->updateGeometry();
}

}  // namespace korvane
