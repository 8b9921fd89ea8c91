/*
 * Shows one jitter plot per window and links it to the engine through a shared view object. The
 * constructor registers FView in the program state under the plot kind; the engine draws on the
 * view's screen and calls Changed, which lays out the label and buttons again. User events go the
 * other way: Post queues them to the owner, and the queued call asks the engine to redraw. A
 * resize is held back by a timer, which rebuilds the screen before asking for the redraw. The two
 * hooks at the end open and free the windows.
 */
#include "gui/integrity/JitterGraphWindow.h"

#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/HelpAndAbout.h"
#include "core/WindowFit.h"
#include "gui/core/QtText.h"
#include "gui/core/WindowPlacement.h"
#include "integrity/JitterUnit.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

constexpr int kClientWidth = 491, kClientHeight = 282;
constexpr int kButtonWidth = 24, kButtonHeight = 20;

// The colour word holds red in its low byte, then green, then blue: 0x0000FF gives (255, 0, 0),
// pure red. RebuildScreen packs the background colour in the same order.
QColor ColorOf(uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The open windows, by plot kind, of the one program state.
std::array<QPointer<TJitterGraphFrm>, kJtrPlotCount>& JitterWindows() {
    // A QPointer turns null when its window is deleted, for instance together with its owner, so a
    // stale entry reads as no window.
    static std::array<QPointer<TJitterGraphFrm>, kJtrPlotCount> w;
    return w;
}

}  // namespace

TJitterGraphFrm::TJitterGraphFrm(TProgramState& st, int kind, QWidget* owner)
    : QWidget(owner, Qt::Window), FState(st), FBtnNum(kind) {
    // Close hides the window without deleting it; hideEvent reports that, and Release is what
    // frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setProperty("helpContext", kHelpJitter);
    resize(kClientWidth, kClientHeight);
    // The form's Tahoma at the form's 8 points; where it is missing, the sans font of its width.
    QFont tahoma;
    tahoma.setFamilies({"Tahoma", "Liberation Sans", "DejaVu Sans"});
    tahoma.setPointSize(8);
    setFont(tahoma);
    FLabel = new QLabel(this);
    FLabel->hide();
    FClose = new QPushButton(QStringLiteral("Close"), this);
    connect(FClose, &QPushButton::clicked, this, [this] { close(); });
    FCombo = new QWidget(this);
    FCombo->hide();
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = new QPushButton(FCombo);
        b->setFixedSize(kButtonWidth, kButtonHeight);
        b->setCheckable(true);
        b->setChecked(i == 2);
        connect(b, &QPushButton::pressed, this, [this, i] {
            FView.PressButton(i);
            Post(1, 1);
        });
        FBtns[static_cast<size_t>(i)] = b;
        FComboLabels[static_cast<size_t>(i)] = new QLabel(FCombo);
    }
    // The timer is restarted by each resize event, so dragging the border rebuilds the screen
    // once, 200 ms after the last change.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(200);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // The redraw is posted after the new screen is in place, since RebuildScreen leaves it
        // filled with the plain background.
        RebuildScreen();
        FView.TimerRunning = false;
        Post(1, 0);
    });
    FView.Changed = [this] { ShowViewState(); };
    st.Integrity.Jitter.Views[static_cast<size_t>(kind)] = &FView;
    RebuildScreen();
}

TJitterGraphFrm::~TJitterGraphFrm() {
    // The callback is dropped first so that the view can't call into a half-destroyed window. The
    // slot is cleared just when it still holds this view, as a newer window of the same kind may
    // have taken it.
    FView.Changed = nullptr;
    auto& slot = FState.Integrity.Jitter.Views[static_cast<size_t>(FBtnNum)];
    if (slot == &FView) slot = nullptr;
}

// The kind must be the one given to the constructor: Release and the destructor find the
// registered view by FBtnNum.
void TJitterGraphFrm::SetParams(const std::string& caption, int kind, bool ddjVsBit) {
    FBtnNum = kind;
    setWindowTitle(Q(caption));
    FView.DDJvsBit = ddjVsBit;
    if (ddjVsBit) {
        FView.LoweredBtn = -1;
        FBtns[2]->setChecked(false);
    }
}

bool TJitterGraphFrm::TimerRunning() const { return FTimer->isActive(); }

void TJitterGraphFrm::Release() {
    // Set before hide(), because hide() runs hideEvent, which would otherwise report the window as
    // closed by the user.
    FReleased = true;
    auto& slot = FState.Integrity.Jitter.Views[static_cast<size_t>(FBtnNum)];
    if (slot == &FView) slot = nullptr;
    hide();
    deleteLater();
}

void TJitterGraphFrm::RebuildScreen() {
    // A margin of 3 pixels surrounds the screen and the bottom row takes the rest: a 491 x 282
    // window gives a screen of 485 x 249. Neither side goes below 40.
    FGrTop = FGrLeft = 3;
    FGrWidth = std::max(40, width() - 6);
    FGrHeight = std::max(40, height() - 33);
    // The view lets go of the old screen before the assignment below destroys it, and gets the new
    // one once it is set up.
    FView.Screen = nullptr;
    FView.Drawn = false;
    FScreen = std::make_unique<TScanLinesTextScreen>();
    FScreen->SetTextRasterizer(&FText);
    FScreen->SetFontColor(0);
    const QColor bg = palette().color(QPalette::Window);
    FScreen->SetDimensionAndScreenColor(FGrLeft, FGrTop, FGrWidth, FGrHeight);
    const uint32_t bgr = static_cast<uint32_t>(bg.red() | (bg.green() << 8) | (bg.blue() << 16));
    FScreen->SetColor(bgr);
    // The axis texts are opaque boxes: on the form's colour, not on black under a black font.
    FScreen->Bitmap().BrushColor = bgr;
    FScreen->FillScrWithDefaultColor();
    // Screen coordinates are shifted by the margin into window coordinates; both corners belong to
    // the rectangle.
    FScreen->OnUpdateRect = [this](int l, int t, int r, int b) {
        update(QRect(QPoint(l + FGrLeft, t + FGrTop), QPoint(r + FGrLeft, b + FGrTop)));
    };
    FView.Screen = FScreen.get();
    const int bottom = height() - 27;
    FLabel->setGeometry(6, bottom + 4, 200, 20);
    FClose->setGeometry(width() - 81, bottom + 2, 75, 24);
    LayOutCombo();
    update();
}

// The panel takes the bottom row between the sample count (when it is shown) and Close. With b the
// button width and D what is left of the panel, each label is D / 3 wide below 195, else 65. A font
// wider than the form's Tahoma widens the labels to their longest text, and the window as far as the
// row then needs.
void TJitterGraphFrm::LayOutCombo() {
    const int bottom = height() - 27;
    const int left = FView.LabelShown ? FLabel->x() + FLabel->fontMetrics().horizontalAdvance(FLabel->text()) + 12 : 6;
    FCombo->setGeometry(left, bottom, std::max(0, FClose->x() - 6 - left), 26);
    const int b = kButtonWidth;
    // A panel 250 wide leaves D = 250 - 72 - 28 = 150, so the labels are 50 wide; at 398 D is 298
    // and they stay at 65.
    const int D = FCombo->width() - 3 * b - 28;
    int w = D < 195 ? std::max(0, D / 3) : 65;
    int longest = 0;
    for (const QLabel* l : FComboLabels) longest = std::max(longest, l->fontMetrics().horizontalAdvance(l->text()) + 4);
    if (FView.ComboShown && longest > w) {
        w = longest;
        // With labels of 100 the row needs 3 * (24 + 100 + 12) = 408; a panel of 398 lacks 10, so
        // the window grows by 10.
        if (const int missing = 3 * (b + w + 12) - FCombo->width(); missing > 0) {
            resize(width() + missing, height());  // lays the row out again once its screen is rebuilt
            KeepOnScreen(*this);
            return;
        }
    }
    int x = 0;
    for (size_t i = 0; i < 3; ++i) {
        FBtns[i]->move(x, 3);
        FComboLabels[i]->setGeometry(x + b + 4, 3, w, kButtonHeight);
        x += b + w + 12;
    }
}

void TJitterGraphFrm::ShowViewState() {
    FLabel->setVisible(FView.LabelShown);
    FCombo->setVisible(FView.ComboShown);
    if (FView.LabelShown) FLabel->setText(Q(FView.Label));
    if (FView.ComboShown) {
        for (size_t i = 0; i < 3; ++i) {
            FComboLabels[i]->setText(Q(FView.ComboLabels[i]));
            // BtnEnabled counts for the DDJ-versus-bit plot alone. There the buttons also stay
            // unchecked, while in the other plots the one equal to LoweredBtn is down.
            const bool enabled = !FView.DDJvsBit || FView.BtnEnabled[i];
            FBtns[i]->setEnabled(enabled);
            const QColor c = enabled ? ColorOf(FView.BtnColors[i]) : palette().color(QPalette::Window);
            FBtns[i]->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
            FBtns[i]->setChecked(static_cast<int>(i) == FView.LoweredBtn && !FView.DDJvsBit);
        }
    }
    LayOutCombo();
}

// Code 0 reports the closing, 1 redraws, and another code redraws with param as the x position.
// The call captures the state and the kind by value and is queued on the parent, so it still
// arrives when this window is gone by then.
void TJitterGraphFrm::Post(int code, int param) {
    TProgramState* p = &FState;
    const int kind = FBtnNum;
    QObject* target = parent() ? parent() : this;
    QMetaObject::invokeMethod(
        target,
        [p, kind, code, param] {
            if (code == 0)
                JitterPlotWindowClosed(*p, kind);
            else if (code == 1)
                RedrawJitterPlot(*p, kind, 1, -1);
            else
                RedrawJitterPlot(*p, kind, 2, param);
        },
        Qt::QueuedConnection);
}

void TJitterGraphFrm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!FScreen || FScreen->Width() <= 0) return;
    const TSLBMP& bmp = FScreen->Bitmap();
    // The QImage wraps the screen's own pixels without copying them, so the bitmap must stay alive
    // until drawImage returns.
    const QImage raster(reinterpret_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), bmp.BytesPerLine(),
                        QImage::Format_RGB32);
    p.drawImage(FGrLeft, FGrTop, raster);
}

void TJitterGraphFrm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FView.TimerRunning = true;
    FTimer->start();
}

void TJitterGraphFrm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Spontaneous hide events come from the window system, such as minimizing, and don't count as
    // closing the plot.
    if (!FReleased && !e->spontaneous()) Post(0, 0);
}

void TJitterGraphFrm::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (FView.DDJvsBit && FView.ComboShown && ScreenRect().contains(at)) Post(2, at.x() - FGrLeft);
}

void InstallJitterWindows(TProgramState& st, QWidget* owner) {
    TProgramState* p = &st;
    QPointer<QWidget> o(owner);
    st.Integrity.Jitter.Hooks.OpenPlotWindow = [p, o](int kind) {
        if (kind < 0 || kind >= kJtrPlotCount || !o) return;
        QPointer<TJitterGraphFrm>& w = JitterWindows()[static_cast<size_t>(kind)];
        if (w) return;
        w = new TJitterGraphFrm(*p, kind, o);
        w->SetParams(JitterPlotCaption(*p, kind), kind, kind == jpDDJvsBit);
        // Apart from each other, in the order of the plots, over the main window's scope screen (not over
        // its menus and strips); the frame the desktop gives the main window is the one each plot window gets.
        const QSize frame = w->size() + (o->frameGeometry().size() - o->size());
        const QRect area = WorkAreaOfMainWindow(o);
        const TScreenPoint at = TiledWindowPlace(kind, jpBERBathtub, frame.width(), frame.height(),
                                                 {area.left(), area.top(), area.right() + 1, area.bottom() + 1});
        w->move(at.X, at.Y);
        w->show();
        RedrawJitterPlot(*p, kind, 0, -1);
    };
    st.Integrity.Jitter.Hooks.ClosePlotWindow = [](int kind) {
        if (kind < 0 || kind >= kJtrPlotCount) return;
        QPointer<TJitterGraphFrm>& w = JitterWindows()[static_cast<size_t>(kind)];
        if (w) w->Release();
        // Release deletes later, from the event loop; emptying the entry now lets the same kind
        // open again before that.
        w = nullptr;
    };
}

}  // namespace zs::gui
