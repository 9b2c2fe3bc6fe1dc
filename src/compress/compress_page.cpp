#include "compress/compress_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "compress/compress_page_row.h"
#include "ui/bottom_bar.h"
#include "ui/card.h"
#include "ui/colors.h"
#include "ui/divider.h"
#include "ui/fitting_stack.h"
#include "ui/group_heading.h"
#include "ui/keyboard_focus.h"
#include "ui/plain_button_text.h"
#include "ui/plain_tool_tip.h"
#include "ui/prominent_button.h"
#include "ui/spinner.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

QString text(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// A decimal field that shows no more fraction digits than the value needs ("1", "2.5"),
// in the user's locale, like a number formatter with a range of fraction digits.
class DecimalField : public QDoubleSpinBox {
public:
    DecimalField(int maxFractionDigits, QWidget* parent) : QDoubleSpinBox(parent) {
        setDecimals(maxFractionDigits);
        setRange(0, 1'000'000);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setAlignment(Qt::AlignRight);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }
    QString textFromValue(double value) const override {
        QString shown = locale().toString(value, 'f', decimals());
        const QChar point = locale().decimalPoint().front();
        if (shown.contains(point)) {
            while (shown.endsWith(QLatin1Char('0'))) shown.chop(1);
            if (shown.endsWith(point)) shown.chop(1);
        }
        return shown;
    }
};

// The empty list's drop zone: its content inside a dashed rounded border, inset 20 on
// every side; the border turns to the accent colour and the zone is tinted while files
// are dragged over the page.
class DropZone : public QWidget {
public:
    explicit DropZone(QWidget* parent) : QWidget(parent) {}
    void setHighlighted(bool on) {
        highlighted_ = on;
        update();
    }
    bool highlighted() const { return highlighted_; }
    // The zone would like the room for its title on one line; narrower, the title wraps.
    void setTitle(const QLabel* title) { title_ = title; }
    QSize sizeHint() const override {
        QSize hint = QWidget::sizeHint();
        if (title_ && layout()) {
            const QMargins margins = layout()->contentsMargins();
            const int oneLine = title_->fontMetrics().horizontalAdvance(title_->text()) + 1;
            hint.setWidth(std::max(hint.width(), oneLine + margins.left() + margins.right()));
        }
        return hint;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1.5-point border lies inside the shape.
        const QRectF shape = QRectF(rect()).adjusted(20.75, 20.75, -20.75, -20.75);
        QPainterPath path;
        path.addRoundedRect(shape, 14, 14);
        const QColor accent = Colors::of(Tone::accent, palette());
        QColor fill = accent;
        fill.setAlphaF(highlighted_ ? 0.08f : 0.0f);
        painter.fillPath(path, fill);
        QColor border = highlighted_ ? accent : Colors::secondaryText(palette());
        if (!highlighted_) border.setAlphaF(0.35f);
        QPen pen(border, 1.5);
        pen.setDashPattern({6 / 1.5, 5 / 1.5});  // in pen widths: 6 on, 5 off
        painter.setPen(pen);
        painter.drawPath(path);
    }

private:
    bool highlighted_ = false;
    const QLabel* title_ = nullptr;
};

// The list's 2-point accent outline while files are dragged over it, drawn above the
// rows and passing every click through.
class ListOutline : public QWidget {
public:
    explicit ListOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Colors::of(Tone::accent, palette()), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

// The options column: 330 points wide where the page has room for it beside the files;
// on a page too narrow for both it gives up width, down to what its controls need (the
// switches' labels taking more lines), rather than run past the page's edge.
class OptionsColumn : public QScrollArea {
public:
    explicit OptionsColumn(QWidget* parent) : QScrollArea(parent) {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override {
        return {std::max(TypeScale::pixels(CompressPage::settingsWidth), least()), QScrollArea::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {least(), QScrollArea::minimumSizeHint().height()}; }

protected:
    // The options never run wider than the room beside the scroll bar: where their height
    // is close to the room's, the area can size them for the width without the bar and
    // then show it, and with no sideways scrolling their edge would stay out of reach.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize && widget()) widget()->setMaximumWidth(viewport()->width());
        return QScrollArea::viewportEvent(event);
    }

private:
    // The content's least width beside the room its scroll bar takes when it shows.
    int least() const {
        const int content = widget() ? widget()->minimumSizeHint().width() : 0;
        return content + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
    }
};

// A row of the options column with its label at the leading edge.
struct LabelledRow {
    QWidget* row;
    QHBoxLayout* layout;
    TextLabel* title;
};

LabelledRow labelledRow(const QString& label, int spacing, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return {row, layout, new TextLabel(label, TextStyle::body, Tone::primary, row)};
}

// The controls at the trailing end of a labelled row.
QWidget* formRow(const QString& label, const QList<QWidget*>& controls, QWidget* parent) {
    LabelledRow made = labelledRow(label, 6, parent);
    made.layout->addWidget(made.title);
    made.layout->addStretch(1);
    for (QWidget* control : controls) {
        control->setParent(made.row);
        made.layout->addWidget(control);
        if (control->accessibleName().isEmpty()) control->setAccessibleName(label);
    }
    return made.row;
}

// A switch row: the label wraps, the box sits at the trailing end.
QWidget* toggleRow(const QString& label, QCheckBox* box, QWidget* parent) {
    LabelledRow made = labelledRow(label, 10, parent);
    // The policy first: a label asks for the height of its wrapped lines through its
    // policy, which setWordWrap sets and a later setSizePolicy would take away.
    made.title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    made.title->setWordWrap(true);
    made.layout->addWidget(made.title, 1);
    box->setParent(made.row);
    box->setAccessibleName(label);
    made.layout->addWidget(box, 0, Qt::AlignRight | Qt::AlignVCenter);
    return made.row;
}

QComboBox* picker(const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Selects the entry whose data is `value` without telling anyone.
void select(QComboBox* combo, int value) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(value));
}

}  // namespace

QString CompressPage::savingBadge(qint64 originalBytes, qint64 outputBytes) {
    if (originalBytes < 1) return {};
    const double percent = (1.0 - static_cast<double>(outputBytes) / static_cast<double>(originalBytes)) * 100.0;
    const auto whole = static_cast<qint64>(std::trunc(percent));
    if (percent >= 0) return QStringLiteral("\u2212") + QString::number(whole) + QLatin1Char('%');
    return QLatin1Char('+') + QString::number(-whole) + QLatin1Char('%');
}

QString CompressPage::qualityText(double quality) {
    // A hair above the cut, so 0.57 (0.569999… in binary) reads 57 % as the slider shows.
    return QString::number(static_cast<qint64>(std::trunc(quality * 100 + 1e-9))) + QLatin1Char('%');
}

bool CompressPage::canCompress(const CompressModel& model) {
    if (model.isRunning()) return false;
    for (const CompressJob& job : model.jobs()) {
        if (job.isPending()) return true;
    }
    return false;
}

CompressPage::CompressPage(CompressModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("compressPage"));
    setAcceptDrops(true);

    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The files take what the options leave. Short of room both give up width from what
    // they would like, so neither is squeezed to its least while the other keeps all it
    // wants (a stretch factor would make the files give up everything first).
    panes->addWidget(filesPane());
    panes->addWidget(new Divider(Qt::Vertical, this));
    panes->addWidget(settingsColumn());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(panes, 1);
    column->addWidget(bottomBar());

    // Drops count anywhere on the page: the text fields pass them on instead of taking
    // the file names as text.
    for (QLineEdit* field : findChildren<QLineEdit*>()) field->setAcceptDrops(false);

    connect(&model_, &CompressModel::jobsChanged, this, &CompressPage::refreshJobs);
    connect(&model_, &CompressModel::optionsChanged, this, &CompressPage::refreshOptions);
    connect(&model_, &CompressModel::runningChanged, this, &CompressPage::refreshRunning);
    connect(&model_, &CompressModel::thumbnailChanged, this, [this](const QByteArray& path) {
        for (CompressJobRow* row : rows_) {
            if (QByteArray::fromStdString(row->job().filePath()) == path) row->refreshThumbnail();
        }
    });
    refreshJobs();
    refreshOptions();
    refreshRunning();
}

QWidget* CompressPage::filesPane() {
    files_ = new FittingStack(this);
    files_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* zone = new DropZone(files_);
    dropZone_ = zone;
    dropZone_->setObjectName(QStringLiteral("dropZone"));
    auto* symbol = new SymbolIcon(QStringLiteral("photo.on.rectangle.angled"), 44, Tone::secondary, zone);
    auto* title = new TextLabel(tr("Drop Photos and Videos Here"), TextStyle::title3, Tone::primary, zone);
    title->setTextStyle(TextStyle::title3, QFont::DemiBold);
    // The title takes the zone's whole width and centres its lines, so a narrow pane
    // wraps it instead of keeping the pane as wide as the title on one line. (The policy
    // before the wrap: a wrapped label asks for the height of its lines through it.)
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    auto* message = new TextLabel(tr("Or use Compress from the Space Map, Find or Old Files. Copies are saved as "
                                     "\u201cname-compressed\u201d; originals stay unless you choose otherwise."),
                                  TextStyle::callout, Tone::secondary, zone);
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    message->setMaximumWidth(TypeScale::pixels(380));
    auto* choose = new QPushButton(tr("Choose Files…"), zone);
    choose->setObjectName(QStringLiteral("chooseFiles"));
    choose->setMinimumHeight(choose->sizeHint().height() + 8);  // the large control size
    choose->setFont(TypeScale::font(TextStyle::body));
    connect(choose, &QPushButton::clicked, this, [this] { model_.chooseFiles(); });
    zone->setTitle(title);
    auto* stack = new QVBoxLayout(zone);
    // The border's inset of 20 and 12 more inside it.
    const int padding = TypeScale::pixels(32);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(TypeScale::pixels(12));
    stack->addStretch(1);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(title);
    // The message as wide as the zone up to its widest, centred between two stretches:
    // given its width by the row, it gets the height of its wrapped lines.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(0);
    messageRow->addWidget(message, 1);
    messageRow->addStretch(0);
    stack->addLayout(messageRow);
    stack->addWidget(choose, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    files_->addWidget(dropZone_);

    listHolder_ = new QWidget(files_);
    auto* holderLayout = new QVBoxLayout(listHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(listHolder_);
    scroll->setObjectName(QStringLiteral("jobList"));
    scroll->setAccessibleName(tr("Jobs"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(content);
    rowsLayout_->setContentsMargins(10, 10, 10, 10);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    scroll->setWidget(content);
    holderLayout->addWidget(scroll);
    listOutline_ = new ListOutline(listHolder_);
    listOutline_->setObjectName(QStringLiteral("listOutline"));
    files_->addWidget(listHolder_);
    return files_;
}

QWidget* CompressPage::settingsColumn() {
    auto* scroll = new OptionsColumn(this);
    scroll->setObjectName(QStringLiteral("settings"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    auto section = [&](const QString& title) {
        column->addWidget(new GroupHeading(title, std::nullopt, content));
        auto* card = new Card(12, content);
        card->body()->setSpacing(10);
        column->addWidget(card);
        column->addSpacing(12);
        return card->body();
    };

    auto toggle = [&](QVBoxLayout* into, const char* name, const QString& label) {
        auto* box = new QCheckBox(content);
        box->setObjectName(QString::fromLatin1(name));
        into->addWidget(toggleRow(label, box, content));
        return box;
    };
    // "At most … MB": a decimal field 60 wide with up to `decimals` fraction digits.
    auto megabytes = [&](QVBoxLayout* into, const char* name, int decimals, QDoubleSpinBox*& field) {
        field = new DecimalField(decimals, content);
        field->setObjectName(QString::fromLatin1(name));
        field->setFixedWidth(TypeScale::pixels(60));
        QWidget* row = formRow(tr("At most"), {field, new TextLabel(QStringLiteral("MB"))}, content);
        row->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("MB"), QStringLiteral("Row")));
        into->addWidget(row);
        return row;
    };
    // A picker of every value, labelled by its raw value.
    auto choices = [&](QVBoxLayout* into, const char* name, const QString& label, const auto& values) {
        QComboBox* combo = picker(QString::fromLatin1(name), content);
        for (auto value : values) combo->addItem(text(rawValue(value)), static_cast<int>(value));
        into->addWidget(formRow(label, {combo}, content));
        return combo;
    };

    // Photos.
    QVBoxLayout* photos = section(tr("Photos"));
    format_ = choices(photos, "format", tr("Format"), model_.availableFormats());
    resize_ = choices(photos, "resize", tr("Resize"), allResizeChoices);
    customEdge_ = new QSpinBox(content);
    customEdge_->setObjectName(QStringLiteral("customEdge"));
    customEdge_->setRange(1, 1'000'000);
    customEdge_->setGroupSeparatorShown(true);
    customEdge_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    customEdge_->setAlignment(Qt::AlignRight);
    customEdge_->setFixedWidth(TypeScale::pixels(70));
    customEdgeRow_ = formRow(tr("Longest edge"), {customEdge_, new TextLabel(QStringLiteral("px"))}, content);
    customEdgeRow_->setObjectName(QStringLiteral("customEdgeRow"));
    photos->addWidget(customEdgeRow_);
    useTargetSize_ = toggle(photos, "useTargetSize", tr("Target size"));
    targetRow_ = megabytes(photos, "targetMB", 2, targetMB_);
    quality_ = new QSlider(Qt::Horizontal, content);
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->setRange(300, 950);  // thousandths: 0.3 … 0.95, fine enough to feel continuous
    // The keys step by what the percentage beside it shows: one point, five a page.
    quality_->setSingleStep(10);
    quality_->setPageStep(50);
    qualityText_ = new TextLabel(QString(), TextStyle::body, Tone::primary);
    qualityText_->setObjectName(QStringLiteral("qualityText"));
    qualityText_->setFixedWidth(TypeScale::pixels(36));
    qualityText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualityRow_ = formRow(tr("Quality"), {quality_, qualityText_}, content);
    qualityRow_->setObjectName(QStringLiteral("qualityRow"));
    static_cast<QHBoxLayout*>(qualityRow_->layout())->setStretchFactor(quality_, 3);
    photos->addWidget(qualityRow_);
    pngNote_ = new TextLabel(tr("PNG is lossless, so only resizing makes it smaller."), TextStyle::caption,
                             Tone::secondary, content);
    pngNote_->setObjectName(QStringLiteral("pngNote"));
    pngNote_->setWordWrap(true);
    photos->addWidget(pngNote_);

    // Videos.
    QVBoxLayout* videos = section(tr("Videos"));
    makeGIF_ = toggle(videos, "makeGIF", tr("Make a GIF instead"));
    codec_ = choices(videos, "codec", tr("Codec"), model_.availableCodecs());
    container_ = choices(videos, "container", tr("File type"), VideoCompressor::allContainers);
    resolution_ = choices(videos, "resolution", tr("Size"), VideoCompressor::allResolutions);
    useVideoTarget_ = toggle(videos, "useVideoTarget", tr("Target size"));
    videoTargetRow_ = megabytes(videos, "videoTargetMB", 1, videoTargetMB_);

    // Output.
    QVBoxLayout* output = section(tr("Output"));
    saveCopies_ = new QPushButton(content);
    saveCopies_->setObjectName(QStringLiteral("saveCopies"));
    auto* menu = new QMenu(saveCopies_);
    menu->addAction(tr("Next to Originals"), this, [this] { model_.setOutputFolder(std::nullopt); });
    menu->addAction(tr("Choose Folder…"), this, [this] { model_.chooseOutputFolder(); });
    saveCopies_->setMenu(menu);
    output->addWidget(formRow(tr("Save copies"), {saveCopies_}, content));
    removeOriginals_ = toggle(output, "removeOriginals", tr("Move originals to the Trash when the copy is smaller"));
    column->addStretch(1);
    scroll->setWidget(content);

    // Every control writes to the model at once.
    connect(format_, &QComboBox::activated, this,
            [this] { model_.setFormat(static_cast<ImageCompressor::Format>(format_->currentData().toInt())); });
    connect(resize_, &QComboBox::activated, this,
            [this] { model_.setResize(static_cast<ResizeChoice>(resize_->currentData().toInt())); });
    connect(customEdge_, &QSpinBox::valueChanged, this, [this](int value) { model_.setCustomEdge(value); });
    connect(useTargetSize_, &QCheckBox::toggled, this, [this](bool on) { model_.setUseTargetSize(on); });
    connect(targetMB_, &QDoubleSpinBox::valueChanged, this, [this](double value) { model_.setTargetMB(value); });
    connect(quality_, &QSlider::valueChanged, this, [this](int value) { model_.setQuality(value / 1000.0); });
    connect(makeGIF_, &QCheckBox::toggled, this, [this](bool on) { model_.setMakeGIF(on); });
    connect(codec_, &QComboBox::activated, this,
            [this] { model_.setCodec(static_cast<VideoCompressor::Codec>(codec_->currentData().toInt())); });
    connect(container_, &QComboBox::activated, this, [this] {
        model_.setContainer(static_cast<VideoCompressor::Container>(container_->currentData().toInt()));
    });
    connect(resolution_, &QComboBox::activated, this, [this] {
        model_.setResolution(static_cast<VideoCompressor::Resolution>(resolution_->currentData().toInt()));
    });
    connect(useVideoTarget_, &QCheckBox::toggled, this, [this](bool on) { model_.setUseVideoTarget(on); });
    connect(videoTargetMB_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { model_.setVideoTargetMB(value); });
    connect(removeOriginals_, &QCheckBox::toggled, this, [this](bool on) { model_.setRemoveOriginals(on); });
    return scroll;
}

QWidget* CompressPage::bottomBar() {
    auto* bar = new BottomBar(nullptr, this);
    addFiles_ = new QPushButton(tr("Add Files…"), bar);
    addFiles_->setObjectName(QStringLiteral("addFiles"));
    addFiles_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    clearList_ = new QPushButton(tr("Clear List"), bar);
    clearList_->setObjectName(QStringLiteral("clearList"));
    runSpinner_ = new Spinner(16, bar);
    runSpinner_->setObjectName(QStringLiteral("runSpinner"));
    compress_ = new ProminentButton(tr("Compress"), bar);
    compress_->setObjectName(QStringLiteral("compress"));
    bar->row()->addWidget(addFiles_);
    bar->row()->addWidget(clearList_);
    bar->row()->addStretch(1);
    bar->row()->addWidget(runSpinner_);
    bar->row()->addWidget(compress_);

    connect(addFiles_, &QPushButton::clicked, this, [this] { model_.chooseFiles(); });
    connect(clearList_, &QPushButton::clicked, this, [this] { model_.clearJobs(); });
    connect(compress_, &QPushButton::clicked, this, [this] { model_.run(); });
    // "Compress" is the page's default button.
    KeyboardFocus::setDefaultAction(compress_, this);
    return bar;
}

void CompressPage::refreshJobs() {
    const QList<CompressJob>& jobs = model_.jobs();
    files_->setCurrentWidget(jobs.isEmpty() ? dropZone_ : listHolder_);
    // Jobs are only appended and changed in place between clears; anything else starts
    // the rows afresh.
    bool inPlace = rows_.size() <= static_cast<std::size_t>(jobs.size());
    for (std::size_t i = 0; inPlace && i < rows_.size(); ++i) {
        inPlace = rows_[i]->job().id == jobs[static_cast<qsizetype>(i)].id;
    }
    if (!inPlace) {
        rebuildRows();
    } else {
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setJob(jobs[static_cast<qsizetype>(i)]);
        for (qsizetype i = static_cast<qsizetype>(rows_.size()); i < jobs.size(); ++i) {
            auto* row = new CompressJobRow(model_, jobs[i], i % 2 == 1, rowsLayout_->parentWidget());
            rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
            rows_.push_back(row);
        }
    }
    refreshRunning();
}

void CompressPage::rebuildRows() {
    for (CompressJobRow* row : rows_) {
        rowsLayout_->removeWidget(row);
        delete row;
    }
    rows_.clear();
    const QList<CompressJob>& jobs = model_.jobs();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        auto* row = new CompressJobRow(model_, jobs[i], i % 2 == 1, rowsLayout_->parentWidget());
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
        rows_.push_back(row);
    }
}

void CompressPage::refreshOptions() {
    const bool lossy = ImageCompressor::isLossy(model_.format());
    select(format_, static_cast<int>(model_.format()));
    select(resize_, static_cast<int>(model_.resize()));
    // A field is only set when it shows another value, so typing is never interrupted.
    if (customEdge_->value() != model_.customEdge()) {
        const QSignalBlocker quiet(customEdge_);
        customEdge_->setValue(model_.customEdge());
    }
    customEdgeRow_->setVisible(model_.resize() == ResizeChoice::custom);
    {
        const QSignalBlocker quiet(useTargetSize_);
        useTargetSize_->setChecked(model_.useTargetSize());
    }
    useTargetSize_->setEnabled(lossy);
    if (targetMB_->value() != model_.targetMB()) {
        const QSignalBlocker quiet(targetMB_);
        targetMB_->setValue(model_.targetMB());
    }
    const int sliderValue = static_cast<int>(std::lround(model_.quality() * 1000));
    if (quality_->value() != sliderValue) {
        const QSignalBlocker quiet(quality_);
        quality_->setValue(sliderValue);
    }
    qualityText_->setFullText(qualityText(model_.quality()));
    targetRow_->setVisible(lossy && model_.useTargetSize());
    qualityRow_->setVisible(lossy && !model_.useTargetSize());
    pngNote_->setVisible(!lossy);

    const bool gif = model_.makeGIF();
    {
        const QSignalBlocker quiet(makeGIF_);
        makeGIF_->setChecked(gif);
    }
    select(codec_, static_cast<int>(model_.codec()));
    select(container_, static_cast<int>(model_.container()));
    select(resolution_, static_cast<int>(model_.resolution()));
    codec_->setEnabled(!gif);
    container_->setEnabled(!gif);
    resolution_->setEnabled(!gif && !model_.useVideoTarget());
    {
        const QSignalBlocker quiet(useVideoTarget_);
        useVideoTarget_->setChecked(model_.useVideoTarget());
    }
    useVideoTarget_->setEnabled(!gif);
    if (videoTargetMB_->value() != model_.videoTargetMB()) {
        const QSignalBlocker quiet(videoTargetMB_);
        videoTargetMB_->setValue(model_.videoTargetMB());
    }
    videoTargetRow_->setVisible(model_.useVideoTarget() && !gif);

    const std::optional<std::string>& folder = model_.outputFolder();
    const QString shownFolder = folder ? QFile::decodeName(QByteArray::fromStdString(*folder)) : QString();
    QString title = tr("Next to Originals");
    if (folder) {
        title = QFileInfo(shownFolder).fileName();
        if (title.isEmpty()) title = shownFolder;  // the root folder has no name of its own
    }
    saveCopies_->setText(plainButtonText(title));
    saveCopies_->setToolTip(plainToolTip(shownFolder));
    {
        const QSignalBlocker quiet(removeOriginals_);
        removeOriginals_->setChecked(model_.removeOriginals());
    }
}

void CompressPage::refreshRunning() {
    const bool running = model_.isRunning();
    runSpinner_->setVisible(running);
    clearList_->setEnabled(!running && !model_.jobs().isEmpty());
    compress_->setEnabled(canCompress(model_));
}

void CompressPage::setDropTarget(bool on) {
    if (isDropTarget_ == on) return;
    isDropTarget_ = on;
    static_cast<DropZone*>(dropZone_)->setHighlighted(on);
    listOutline_->setVisible(on);
    if (on) listOutline_->raise();
}

void CompressPage::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDropTarget(true);
}

void CompressPage::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CompressPage::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTarget(false);
}

void CompressPage::dropEvent(QDropEvent* event) {
    setDropTarget(false);
    // Each file joins the list by itself, after the drop has been answered.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        // The name's bytes as the URL carries them: a name that is no UTF-8 stays itself.
        const std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
        QMetaObject::invokeMethod(
            this,
            [model = QPointer<CompressModel>(&model_), path] {
                if (model) model->add(std::vector<std::string>{path});
            },
            Qt::QueuedConnection);
    }
    event->acceptProposedAction();
}

}  // namespace korvane
