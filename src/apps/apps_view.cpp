/*
 * Builds the Apps page over a shared AppsModel: a header with the tab picker and Refresh, a
 * loading line, a dismissable message row, a warning for tools that gave no answer, and a stack
 * holding the installed list, the leftovers view and the updates view. Model signals drive three
 * refreshers: appsChanged rebuilds every row, activityChanged updates rows in place, and the
 * status signals reread the loading line, message and warning. The picker's index, the stack's
 * page and AppsTab all share one order, so they must change together. Every uninstall, from a
 * row's button or a dropped entry, goes through one confirmation dialog before the model acts.
 */
#include "apps/apps_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "apps/app_row_view.h"
#include "apps/apps_model.h"
#include "apps/apps_text.h"
#include "apps/fitted_intro_view.h"
#include "apps/leftovers_view.h"
#include "apps/updates_view.h"
#include "platform/path_normalize.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/loading_line.h"
#include "ui/page_intro.h"
#include "ui/segmented_control.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// "." and ".." removed, links kept: what the page compares dropped paths by.
std::string standardized(const std::string& path) {
    // Splits on '/' and keeps a stack of parts, so "/a/./b/../c" gives a, b, then ".." pops b,
    // then c: "/a/c". A ".." at the top is dropped. A relative input still comes out with a
    // leading "/".
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs while start equals the size too, so the last part is taken even without a
    // trailing '/'. When find gives npos, end is the size and start becomes size + 1, which ends
    // the loop.
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    // An empty path, or one made only of "." and "..", comes out as "/".
    return out.empty() ? "/" : out;
}

}  // namespace

// The switch covers every AppsTab; the empty string is only for a value outside the enum.
QString AppsView::title(AppsTab tab) {
    switch (tab) {
        case AppsTab::installed:
            return tr("Installed");
        case AppsTab::leftovers:
            return tr("Leftovers");
        case AppsTab::updates:
            return tr("Updates");
    }
    return {};
}

AppsView::AppsView(AppsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("appsPage"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 12);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    picker_ = new SegmentedControl(
        QStringList{title(AppsTab::installed), title(AppsTab::leftovers), title(AppsTab::updates)});
    picker_->setObjectName(QStringLiteral("tabPicker"));
    picker_->setAccessibleName(tr("Show"));
    // The cast relies on the titles having been added in enum order.
    picker_->setCurrentIndex(static_cast<int>(tab_));
    connect(picker_, &SegmentedControl::activated, this, [this](int index) { setTab(static_cast<AppsTab>(index)); });
    header->addStretch(1);
    header->addWidget(picker_);
    header->addStretch(1);
    refresh_ = new QPushButton(tr("Refresh"));
    // Must follow the creation of refresh_, since the tint reads its icon size and the palette.
    tintRefresh();
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setToolTip(tr("Look again, for apps installed or removed meanwhile"));
    connect(refresh_, &QPushButton::clicked, this, &AppsView::refresh);
    header->addWidget(refresh_);
    layout->addLayout(header);

    loading_ = new LoadingLine(QString());
    loading_->setObjectName(QStringLiteral("loadingLine"));
    layout->addWidget(loading_);

    messageRow_ = new QWidget;
    messageRow_->setObjectName(QStringLiteral("messageRow"));
    auto* messageLine = new QHBoxLayout(messageRow_);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 12, Tone::secondary), 0, Qt::AlignTop);
    message_ = new TextLabel(QString(), TextStyle::callout, Tone::secondary);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    messageLine->addWidget(message_, 1);
    auto* dismiss = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    dismiss->setToolTip(tr("Dismiss"));
    dismiss->setAccessibleName(tr("Dismiss"));
    // Only the model's message is cleared; the row itself hides when messageChanged reaches
    // refreshStatus.
    connect(dismiss, &QToolButton::clicked, this, [this] { model_.setMessage(std::nullopt); });
    messageLine->addWidget(dismiss, 0, Qt::AlignTop);
    layout->addWidget(messageRow_);

    // A package tool that didn't answer in time: what it would have told is missing.
    noAnswer_ = new TextLabel(QString(), TextStyle::callout, Tone::warning);
    noAnswer_->setObjectName(QStringLiteral("noAnswer"));
    noAnswer_->setWordWrap(true);
    layout->addWidget(noAnswer_);

    stack_ = new QStackedWidget;
    auto* installed = new QWidget;
    auto* installedLayout = new QVBoxLayout(installed);
    installedLayout->setContentsMargins(0, 0, 0, 0);
    installedLayout->setSpacing(6);
    installedLayout->addWidget(
        fittedIntro(tr("Biggest first, counting each app's support files. Drag an app's "
                       "entry (.desktop) from the file manager onto the list to uninstall it.")));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("appList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    appRows_ = new QVBoxLayout(list);
    appRows_->setContentsMargins(0, 0, 0, 0);
    appRows_->setSpacing(2);
    scroll->setWidget(list);
    installedLayout->addWidget(scroll, 1);
    stack_->addWidget(installed);
    leftovers_ = new LeftoversView(model_);
    stack_->addWidget(leftovers_);
    updates_ = new UpdatesView(model_);
    stack_->addWidget(updates_);
    layout->addWidget(stack_, 1);

    connect(&model_, &AppsModel::appsChanged, this, &AppsView::rebuildApps);
    // A sample a minute changes only the activity parts: rows stay, with their hover and tips.
    connect(&model_, &AppsModel::activityChanged, this, &AppsView::refreshActivity);
    // Each of these signals rereads the whole status area, whichever tab they concern.
    for (auto signal : {&AppsModel::loadingChanged, &AppsModel::loadingLeftoversChanged, &AppsModel::updatesChanged,
                        &AppsModel::messageChanged, &AppsModel::noAnswerChanged})
        connect(&model_, signal, this, &AppsView::refreshStatus);
    // Run once here so the page shows the model's current state before any signal arrives.
    rebuildApps();
    refreshStatus();
}

// Called by the picker's activated signal as well as from outside, so the picker is set again
// here. The loading line depends on the tab, so the status is reread.
void AppsView::setTab(AppsTab tab) {
    tab_ = tab;
    picker_->setCurrentIndex(static_cast<int>(tab));
    stack_->setCurrentIndex(static_cast<int>(tab));
    refreshStatus();
}

void AppsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads only while the model lists no apps, so the first showing starts the measuring and
    // later showings reuse the list.
    if (model_.apps().empty()) model_.load();
}

// Reloads only what the selected tab shows; the other tabs keep their data.
void AppsView::refresh() {
    switch (tab_) {
        case AppsTab::installed:
            model_.load();
            break;
        case AppsTab::leftovers:
            model_.loadLeftovers();
            break;
        case AppsTab::updates:
            model_.checkUpdates();
            break;
    }
}

void AppsView::refreshStatus() {
    std::optional<QString> loading;
    if (tab_ == AppsTab::installed && model_.isLoading()) loading = tr("Measuring apps and their support files\u2026");
    if (tab_ == AppsTab::leftovers && model_.isLoadingLeftovers())
        loading = tr("Looking for files left by deleted apps\u2026");
    if (tab_ == AppsTab::updates && model_.isCheckingUpdates()) loading = tr("Checking for updates\u2026");
    loading_->setVisible(loading.has_value());
    if (loading) loading_->setText(*loading);
    // Disabled while any of the three loads runs, whichever tab is selected. For example, with
    // leftovers loading and the installed tab selected, the loading line is hidden but Refresh
    // stays disabled.
    refresh_->setEnabled(!model_.isLoading() && !model_.isLoadingLeftovers() && !model_.isCheckingUpdates());
    QStringList silent;
    for (const auto& note : model_.noAnswer()) silent << QString::fromStdString(note);
    noAnswer_->setVisible(!silent.isEmpty());
    noAnswer_->setFullText(silent.join(QLatin1Char(' ')));
    messageRow_->setVisible(model_.message().has_value());
    message_->setFullText(model_.message().value_or(QString()));
}

void AppsView::rebuildApps() {
    // Expansion is kept by bundle path in expanded_, so a row whose app is still listed comes back
    // expanded after a rebuild.
    refillLayout(appRows_, [&] {
        for (const auto& app : model_.apps()) {
            const bool isExpanded = expanded_ == app.bundle;
            auto* row = new AppRow(
                model_, app, isExpanded,
                [this, bundle = app.bundle] {
                    if (expanded_ == bundle)
                        expanded_.reset();
                    else
                        expanded_ = bundle;
                    refreshActivity();
                },
                [this, app] { askToUninstall(app); });
            appRows_->addWidget(row);
        }
        // The stretch keeps the rows packed at the top of the scroll area.
        appRows_->addStretch(1);
    });
}

void AppsView::refreshActivity() {
    for (int i = 0; i < appRows_->count(); ++i) {
        // Items that are not AppRows, such as the trailing stretch, give no widget and are
        // skipped.
        if (auto* row = qobject_cast<AppRow*>(appRows_->itemAt(i)->widget()))
            row->refreshActivity(expanded_ == row->app().bundle);
    }
}

void AppsView::askToUninstall(const InstalledApp& app) {
    // Closing the earlier dialog first lets its finished handler clear pending_ before the new app
    // is stored, so only one confirmation is ever open.
    if (confirmation_) confirmation_->close();
    pending_ = app;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("uninstallConfirmation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Warning);
    // Names and paths come from entries and file names anyone may write: read as markup they
    // could hide the very files this dialog lists.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(QString::fromStdString(AppsText::uninstallTitle(app)));
    dialog->setInformativeText(QString::fromStdString(AppsText::uninstallMessage(app, model_.home())));
    // Also covers the label holding the informative text, which the dialog's own format setting
    // does not reach.
    for (auto* label : dialog->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    auto* confirm =
        dialog->addButton(QString::fromStdString(AppsText::uninstallButton(app)), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Return, Escape and the first key pressed answer Cancel: the app goes only on a choice.
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // open() returns at once; the answer arrives only through the signals connected below.
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, confirm, app](QAbstractButton* button) {
        // Only the confirm button uninstalls, and it acts on the captured copy of the app.
        if (button == confirm) model_.uninstall(app);
    });
    connect(dialog, &QDialog::finished, this, [this] { pending_.reset(); });
    confirmation_ = dialog;
    dialog->open();
}

void AppsView::handleDrop(const QString& path) {
    // Both sides are standardized before comparing, so a drop of
    // ".../applications/../applications/x.desktop" matches a bundle listed as
    // ".../applications/x.desktop".
    const std::string dropped = standardized(path.toStdString());
    for (const auto& app : model_.apps()) {
        if (standardized(app.bundle) == dropped) {
            // Nothing is offered that would only be refused.
            if (app.refusal)
                model_.setMessage(QString::fromStdString(*app.refusal));
            else
                askToUninstall(app);
            // The first listed app with that entry answers the drop.
            return;
        }
    }
    // Reached only when no listed app has that entry; the message names the standardized path.
    model_.setMessage(QString::fromStdString(AppsText::dropRefusal(dropped)));
}

void AppsView::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are accepted only on the installed tab; on the other tabs dropEvent is never reached.
    if (tab_ == AppsTab::installed && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AppsView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    for (const QUrl& url : event->mimeData()->urls()) {
        // Files are handled in turn, and each askToUninstall closes the dialog before it, so after
        // several drops only the last matching app's dialog stays open.
        if (url.isLocalFile()) handleDrop(url.toLocalFile());
    }
}

void AppsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon is drawn in a palette colour, so it is redrawn whenever the palette changes.
    if (event->type() == QEvent::PaletteChange) tintRefresh();
}

// The theme's symbol drawn in the text colour, so it reads in both appearances.
void AppsView::tintRefresh() {
    // Drawn at the button's icon height and the screen's pixel ratio, so the symbol stays sharp on
    // high-density screens.
    const int side = refresh_->iconSize().height();
    refresh_->setIcon(QIcon(
        Icons::pixmap(QStringLiteral("arrow.clockwise"), side, Colors::secondaryText(palette()), devicePixelRatioF())));
}

}  // namespace korvane
