/*
 * Shows eight branch values as bars around a middle line, beside two decimation editors and a
 * result label. Visibility drives everything: the show event starts the test session and a timer
 * that takes a new graph from the signal, and the hide event stops both. The Close button, Escape
 * and the closing of the owner's window therefore all just hide the window. One instance is kept
 * and shown again on later calls.
 */
#include "gui/instrument/BranchPlacesWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "gui/core/WindowPlacement.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/MnemonicPanel.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// The QPointer turns null by itself when the window is deleted, for instance along with its owner,
// so the next request makes a new window instead of using a dangling pointer.
QPointer<TfrmBranchPlaces>& Form() {
    static QPointer<TfrmBranchPlaces> f;
    return f;
}

// Colours of the paint box, given in blue-green-red order as the window's palette had them.
QColor Bgr(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

void TBranchPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const int top = TBranchBars::kHeaderHeight;
    p.fillRect(0, 0, w, top, Bgr(0xF0CAA6));
    p.fillRect(0, top, w, h - top, Qt::white);
    const int middle = top + (h - top) / 2;
    const TBranchBars bars = BranchBars(FGraph, h);
    // Whole-pixel columns: a width of 320 gives 40 each, with bars 20 wide starting 10 in. A width
    // of 325 still gives 40 and leaves five pixels free at the right.
    const int column = w / 8;
    QFont f("Arial", 10);
    p.setFont(f);
    for (int i = 0; i < 8; ++i) {
        const int x = i * column;
        const int bar = bars.Heights[static_cast<size_t>(i)];
        if (bar != 0) {
            // Positive bars stand on the middle line and negative ones hang from it: with the
            // middle at 110, a bar of 30 fills rows 80 to 109 and one of -30 fills rows 110 to
            // 139.
            const QRect r(x + column / 4, bar > 0 ? middle - bar : middle, column / 2, std::abs(bar));
            p.fillRect(r, i == bars.Marked ? Bgr(255) : Bgr(0x8000));
        }
        p.setPen(Bgr(0xCC6600));
        p.drawText(QRect(x, 0, column, top), Qt::AlignCenter, QString::fromStdString(BranchHeaderText(i)));
        if (i > 0) {
            p.setPen(Qt::black);
            p.drawLine(x, 0, x, h);
        }
    }
    // Drawn last, so that the middle line crosses the bars and the column lines unbroken.
    p.setPen(Bgr(0x00FF00));
    p.drawLine(0, middle, w, middle);
}

TfrmBranchPlaces::TfrmBranchPlaces(TProgramState& st, QWidget* owner) : QWidget(owner, Qt::Window), FState(st) {
    setObjectName("frmBranchPlaces");
    setWindowTitle("Branch Places");
    // The commands are registered before any control below is given its mnemonic.
    RegisterBranchPlacesCommands(st);
    FBox = new TBranchPaintBox(this);
    FBox->setObjectName("pbBranches");
    FBox->setMinimumSize(320, 200);
    auto* panel = new TMnemonicPanel(this);
    panel->setObjectName("pnlDecimation");
    // An absolute group: the window is no side-menu form that would give its controls a prefix.
    panel->SetGroupMnem(":Shadow:BrnchPlcs");
    panel->setFixedWidth(116);
    int y = 26;
    // The panel already has its group when the editors are made. They are 45 high and step by 74,
    // at 26 and 100, which leaves 29 pixels between them and puts the result label at 174.
    for (const auto& [mnemonic, label] : {std::pair{"Dec100", "Dec*100"}, std::pair{"Dec1", "Dec*1"}}) {
        auto* e = new TApplEditorWidget(panel, st.Env(), &st.Framework.Editors);
        e->setObjectName(QString("ed") + mnemonic);
        e->setGeometry(8, y, 100, 45);
        e->SetMnemonics(mnemonic);
        e->ApplCompLabel()->SetText(label);
        y += 74;
    }
    auto* res = new TApplLabelWidget(st.Env(), panel);
    res->setObjectName("lbDecRes");
    res->setGeometry(8, y, 100, 45);
    res->SetMnemonics("DecRes");
    res->ApplCompLabel()->SetText("DecValue");
    // What the test does to the user's settings, said where the user sees it.
    auto* note = new QLabel(
        "While this window is open, Ch1 is on at 200 mV/div, offset -600 mV, Narrow band, and its converter "
        "runs the branch test; a decimation sets the time base. Close puts them back as they were.",
        this);
    note->setObjectName("lblTestSetUp");
    note->setWordWrap(true);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    // Hiding keeps the window and its controls for the next show, and the hide event ends the
    // session.
    connect(close, &QPushButton::clicked, this, [this] { hide(); });
    auto* top = new QHBoxLayout;
    top->addWidget(FBox, 1);
    top->addWidget(panel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(close, 0, Qt::AlignBottom);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(bottom);
    resize(520, 320);
    // Only the interval is set here, four graphs a second; the timer runs from the show event to
    // the hide event.
    FFollow.setInterval(250);
    connect(&FFollow, &QTimer::timeout, this, [this] { TakeBranchesOfChannel1(); });
}

TfrmBranchPlaces::~TfrmBranchPlaces() = default;

// Puts a given graph into the box. While the window is visible, the next timer tick that finds a
// graph in the signal replaces it.
void TfrmBranchPlaces::ShowGraph(const std::array<double, 8>& BrA, int Mid, int value) {
    TBranchGraph g;
    g.Values = BrA;
    g.Middle = Mid;
    g.Value = value;
    FBox->SetGraph(g);
}

void TfrmBranchPlaces::TakeBranchesOfChannel1() {
    TBranchGraph g;
    // When the signal yields no graph, the box keeps the last one.
    if (BranchGraphOfSignal(FState.Signal.YT(0), g)) FBox->SetGraph(g);
}

void TfrmBranchPlaces::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt can send a show event again without a hide between, so the session is started only if it
    // is not running yet. Starting the timer again merely restarts its interval.
    if (!FSession.Shown()) FSession.Show(FState);
    FFollow.start();
}

// Qt also sends this when the window system hides the window, as minimising may do; the session
// then ends too and starts anew with the next show event.
void TfrmBranchPlaces::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    FFollow.stop();
    if (FSession.Shown()) FSession.Hide(FState);
}

void TfrmBranchPlaces::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window wherever the focus is in it, as Close does; a value editor that has a
    // typed value to take back takes Escape first.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    // Other keys, and Escape with a modifier, take Qt's usual way.
    QWidget::keyPressEvent(e);
}

// Watches the owner's top-level window: its close event hides this window first, which ends the
// session before the owner handles the event. The event itself is passed on.
bool TfrmBranchPlaces::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Close && isVisible()) hide();
    return QWidget::eventFilter(watched, e);
}

// While the window exists, `st` and `owner` of later calls are ignored: it stays with the state
// and owner of the first call. Placement too happens only at creation, so a window the user has
// moved is not put back by this code.
TfrmBranchPlaces* ShowBranchPlacesForm(TProgramState& st, QWidget* owner) {
    QPointer<TfrmBranchPlaces>& f = Form();
    if (!f) {
        f = new TfrmBranchPlaces(st, owner);
        if (owner) {
            // Over the scope screen, 160 pixels in from its left and 50 down from its top: never over the
            // main window's menus and strips.
            const QRect area = WorkAreaOfMainWindow(owner->window());
            f->move(area.topLeft() + QPoint(160, 50));
            owner->window()->installEventFilter(f);
        }
    }
    f->show();
    f->raise();
    return f;
}

// Null until the window is first shown and after it is deleted; a hidden window is still returned.
TfrmBranchPlaces* BranchPlacesForm() { return Form(); }

}  // namespace zs::gui
