#pragma once

// The Explorer's System Data page: where the space that belongs to no document goes
// (the hidden parts of the home folder and the swap, with a proportion strip), the
// other places Linux keeps out of sight (file-system snapshots, Docker Desktop's disk),
// the one clean-up that is safe (thinning snapper's numbered snapshots) and the switch
// that adds app containers to the home index. Every figure comes from the
// SystemStorageModel and every control calls one operation of it; the page measures
// again each time it comes on screen.

#include <QString>
#include <QWidget>

#include <utility>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class LoadingLine;
class ProportionBarView;
class SystemStorageModel;
class TextLabel;
class ToggleSwitch;
struct LocalSnapshot;

class SystemDataPage : public QWidget {
    Q_OBJECT
public:
    explicit SystemDataPage(SystemStorageModel& model, QWidget* parent = nullptr);

    // The two texts of a snapshot's row (left, right).
    static std::pair<QString, QString> snapshotTexts(const LocalSnapshot& snapshot);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Place {
        TextLabel* value;
        TextLabel* detail;
    };
    Place addPlace(QVBoxLayout* card, const QString& icon, const QString& title, const QString& name);
    void tintRefresh();
    void updateLoading();
    void updateMessage();
    void updateSystemData();
    void updateFacts();

    SystemStorageModel& model_;
    LoadingLine* loading_;
    QToolButton* refresh_;
    QWidget* messageRow_;
    TextLabel* message_;
    TextLabel* total_;
    ProportionBarView* bar_;
    QVBoxLayout* parts_;
    Place snapshots_;
    QVBoxLayout* snapshotRows_;
    QPushButton* thin_;
    QPushButton* look_;
    Place docker_;
    ToggleSwitch* containers_;
};

}  // namespace korvane
