// Requests from outside: app links, the file manager's "Analyze in Korvane", and
// installing the command into /usr/local/bin.

#include "app/app_model.h"
#include "cleanup/byte_format.h"
#include "platform/executables.h"
#include "platform/process.h"

namespace korvane {

// find and the overview kinds act at once. clean and plan first wait for scanIfNeeded, and done
// runs only after that work completes.
void AppModel::handle(const CommandLine2& command, Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    switch (command.kind) {
        case CommandLine2::Kind::find:
            explorer_->showFind(command.text);
            if (showExplorerWindow) showExplorerWindow();
            return finish();
        case CommandLine2::Kind::report:
        case CommandLine2::Kind::caches:
        case CommandLine2::Kind::help:
            explorer_->showOverview();
            if (showExplorerWindow) showExplorerWindow();
            return finish();
        case CommandLine2::Kind::clean:
            scanIfNeeded([this, id = command.id, finish] { cleanLink(id, finish); });
            return;
        case CommandLine2::Kind::plan:
            // makePlan selects every candidate, so plannedBytes reports the whole plan in the
            // notification.
            scanIfNeeded([this, goal = command.goalGB, finish] {
                makePlan(goal);
                notify("Free-up plan ready", ByteFormat::longText(plannedBytes()) +
                                                 " can be freed. Open Korvane in the tray to review it.");
                finish();
            });
            return;
    }
}

// A link is outside input: it names a category, but only the user's own answer cleans it.
void AppModel::cleanLink(const std::string& categoryID, Done done) {
    // An unknown id and the categories that need a closer look are each answered with a
    // notification instead of a clean.
    const CategoryRow* row = findRow(categoryID);
    if (!row) {
        notify("Korvane", "There's no cache called " + categoryID + " to clean.");
        return done();
    }
    if (row->category.cleansAlone() || row->category.isDocker) {
        notify("Korvane",
               row->category.name + " needs a look before cleaning. Open Korvane in the tray to choose.");
        return done();
    }
    const std::string name = row->category.name;
    const std::int64_t before = row->bytes.value_or(0);
    // With no confirmation hook set, the link never cleans anything and done is called directly.
    if (!environment_.confirmLinkClean) return done();
    // The QPointer lets the callbacks find out whether the model was destroyed while the question
    // or the clean was pending. If it was, they only call done.
    QPointer<AppModel> model(this);
    environment_.confirmLinkClean(name, before, [model, categoryID, name, done](bool confirmed) {
        if (!model || !confirmed) return done();
        // The row may have been cleaned or rescanned while the question was open.
        const CategoryRow* current = model->findRow(categoryID);
        const std::int64_t sizeBefore = current ? current->bytes.value_or(0) : 0;
        // The freed amount reported is the size before the clean minus the size after, never below
        // zero. For example, 500 bytes before and 120 after reports 380. A row that is gone after
        // the clean counts as 0.
        model->clean(categoryID, CleanMode::deleteNow, [model, categoryID, name, sizeBefore, done] {
            if (!model) return done();
            const CategoryRow* after = model->findRow(categoryID);
            if (after && after->isError) {
                model->notify("Couldn't clean " + name, after->message.value_or("Something went wrong."));
            } else {
                const std::int64_t sizeAfter = after ? after->bytes.value_or(0) : 0;
                model->notify("Cleaned " + name,
                              "Freed " + ByteFormat::longText(std::max<std::int64_t>(0, sizeBefore - sizeAfter)) + ".");
            }
            done();
        });
    });
}

// The path and the home directory are both normalized before the prefix test. A path under home is
// analyzed in home scope, and anything else in whole-machine scope. The original path, not the
// normalized one, is passed on.
void AppModel::analyze(const std::string& path, Done done) {
    if (showExplorerWindow) showExplorerWindow();
    const std::string item = DiskIndex::normalize(path);
    const std::string home = DiskIndex::normalize(home_);
    const ScanScope scope = item.starts_with(home) ? ScanScope::home() : ScanScope::wholeMac();
    explorer_->analyze(scope, path);
    if (done) done();
}

// stepAside runs before the privileged prompt and stepBack runs when it returns. done always
// receives a message for the user.
void AppModel::installCommandLineTool(std::function<void(QString)> done) {
    std::string executable = environment_.executable;
    if (executable.empty()) executable = Executables::commandLine();
    if (executable.empty()) {
        done(QStringLiteral("Couldn't find Korvane's own program (/proc is not mounted), so nothing was installed."));
        return;
    }
    if (environment_.stepAside) environment_.stepAside();
    inBackground<ProcessOutcome>(
        [executable] {
            const auto pkexec = findProgram("pkexec");
            if (!pkexec) {
                ProcessOutcome missing;
                missing.startError = "pkexec is not installed, so Korvane can't ask for administrator rights.";
                return missing;
            }
            // The executable's path travels as an argument of its own, never inside the
            // script text, so no character of it can change what the script does.
            return runProcess({*pkexec, "/bin/sh", "-c",
                               "mkdir -p /usr/local/bin && ln -sfn \"$1\" /usr/local/bin/korvane", "sh", executable});
        },
        [this, done](ProcessOutcome outcome) {
            if (environment_.stepBack) environment_.stepBack();
            QString text;
            if (!outcome.started) {
                text = QString::fromStdString(outcome.startError);
            } else if (outcome.status == 0) {
                text = QStringLiteral("Installed. Try `korvane report` in a terminal.");
            } else if (outcome.status == 126) {
                text = QStringLiteral("Cancelled.");
            } else {
                text =
                    QString::fromUtf8(outcome.output.data(), static_cast<qsizetype>(outcome.output.size())).trimmed();
                if (text.isEmpty()) text = QStringLiteral("Couldn't install the command.");
            }
            done(text);
        });
}

}  // namespace korvane
