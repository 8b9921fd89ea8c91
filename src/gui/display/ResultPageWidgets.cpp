/*
 * Shows two sets of bitmaps rendered by models in the program state: a strip of text zones, and a
 * page control with its active page. Each widget polls on a timer, comparing the sum of its
 * models' revisions and the screen colour with what its last whole paint showed, and asks for a
 * repaint when they differ. Painting renders the models and then records the new sum. Mouse input
 * is handed to the models, followed by an immediate check. Both widgets install callbacks in the
 * state that their destructors clear, so the state must outlive them.
 */
#include "gui/display/ResultPageWidgets.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWheelEvent>

#include "display/ColorModel.h"
#include "display/DisplayPages.h"
#include "display/DisplayState.h"
#include "display/StatusTexts.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"

namespace zs {

namespace {

constexpr uint32_t kButtonFace = 0xC8D0D4;  // $00BBGGRR

// The screen's colour ($00BBGGRR): the top-text strip and the measurement area take it, as the scope
// panel does.
uint32_t ScreenColour(const TProgramState& st) { return st.Signal.Colors.ScreenElementValue(63) & 0xFFFFFFu; }

// 0xC8D0D4 becomes red 212, green 208, blue 200.
QColor QColorOf(uint32_t bgr) { return QColor(bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF); }

// The image only refers to the bitmap's memory, so it must be drawn before the bitmap is resized
// or rendered again.
QImage ImageOf(const TTextBitmap& b) {
    return QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_RGB32);
}

TMyPageControl& PC(TProgramState& st) { return st.Display.Pages.PageControl; }

// A paint of part of a widget (a child shown or hidden over it) draws only that part: what changed
// elsewhere has been shown only once a paint covered the whole widget.
bool PaintsWhole(const QWidget& w, const QPaintEvent& e) { return QRegion(w.rect()).subtracted(e.region()).isEmpty(); }

}  // namespace

int ResultPageAreaHeight(TProgramState& st) {
    // Counts as on if the lookup leaves the variable untouched.
    bool on = true;
    OnOffSettingValue(&st.Env(), "Displ:MeasArea", on);
    const TMyPageControl& pc = PC(st);
    // The area shows whatever pages it has (the scales page from the start) while the setting is on.
    return on && pc.MyVisible() ? pc.Height() : 0;
}

// ---------------------------------------------------------------------------------------------------
TTopTextStripWidget::TTopTextStripWidget(TProgramState& st, QWidget* parent) : QWidget(parent), FState(st) {
    FZoneWanted.fill(true);
    FZoneShown.fill(true);
    setObjectName("TopTextZones");
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTrigDelay.setSingleShot(true);
    TTopTextZone& trig = GetTopTextZone(st, ttzTrig);
    // The trigger zone asks for a delay through this callback and hears of its end through
    // DelayExpired. Starting the timer again while it runs restarts the delay.
    trig.StartTimer = [this](int ms) { FTrigDelay.start(ms); };
    connect(&FTrigDelay, &QTimer::timeout, this, [this] { GetTopTextZone(FState, ttzTrig).DelayExpired(); });
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start(50);
    // The stopped marker right of the zones. It comes and goes by its colour, not by showing and hiding
    // the label: each show asks the window system where the pointer is (a round trip to the X server),
    // and a script's run of Singles would ask at every acquisition.
    auto* stopped = new QLabel(tr("STOPPED"), this);
    stopped->setObjectName("StoppedMarker");
    QFont bold = stopped->font();
    bold.setBold(true);
    stopped->setFont(bold);
    stopped->setAttribute(Qt::WA_TransparentForMouseEvents);
    FStopped = stopped;
    auto show = [this](bool shown) {
        FStoppedShown = shown;
        ColourStoppedMarker();
    };
    // ColourStoppedMarker uses FStopped, so this first call has to come after the label is stored
    // there.
    show(false);
    PlaceZones();
    st.Display.Pages.TopTextHooks.ShowStoppedMarker = show;
    RefreshTopStatusTexts(st);
}

// Both callbacks capture this widget and would otherwise be called after it is gone.
TTopTextStripWidget::~TTopTextStripWidget() {
    GetTopTextZone(FState, ttzTrig).StartTimer = nullptr;
    FState.Display.Pages.TopTextHooks.ShowStoppedMarker = nullptr;
}

void TTopTextStripWidget::ColourStoppedMarker() {
    // Red, as dark or as light as it must be to read on the screen's colour.
    const QColor c =
        FStoppedShown ? QColorOf(ReadableTextColour(0x4040FF, ScreenColour(FState))) : QColor(Qt::transparent);
    QPalette p = FStopped->palette();
    // Poll comes here whenever it finds a difference; returning on an equal colour avoids a
    // needless palette change.
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    FStopped->setPalette(p);
}

void TTopTextStripWidget::SetZoneShown(int zone, bool shown) {
    // This is only the wish; PlaceZones works out from all wishes and the width which zones are
    // really shown. A zone number out of range throws.
    bool& z = FZoneWanted.at(static_cast<size_t>(zone));
    if (z == shown) return;
    z = shown;
    PlaceZones();
    update();
}

void TTopTextStripWidget::PlaceZones() {
    const TTopTextArrangement a = ArrangeTopTextZones(FZoneWanted, width());
    if (a.Shown != FZoneShown || a.Lefts != FLefts) update();
    FZoneShown = a.Shown;
    FLefts = a.Lefts;
    // The stopped marker right of the last zone shown.
    int end = 0;
    // The last shown zone in index order sets the end: at left 400 and 120 wide it gives 520, and
    // the marker starts at 532. With no zone shown the marker starts at 12.
    for (int z = 0; z < kTopTextZoneCount; ++z)
        if (FZoneShown[static_cast<size_t>(z)]) end = FLefts[static_cast<size_t>(z)] + TopTextZonePlacement(z).Width;
    if (FStopped) FStopped->setGeometry(end + 12, 10, 80, 20);
}

void TTopTextStripWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    PlaceZones();
}

void TTopTextStripWidget::Poll() {
    uint64_t sum = 0;
    // Hidden zones count too, as they do in paintEvent; the two sums must cover the same zones or
    // they would never agree.
    for (const TTopTextZone& z : FState.Display.Pages.TopTexts.Zones) sum += z.Revision();
    if (sum != FShown || ScreenColour(FState) != FShownColour) {
        ColourStoppedMarker();
        update();
    }
}

void TTopTextStripWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const uint32_t background = ScreenColour(FState);
    p.fillRect(rect(), QColorOf(background));
    ITextRasterizer* text = FState.Display.Env.Text;
    uint64_t sum = 0;
    for (int z = 0; z < kTopTextZoneCount; ++z) {
        TTopTextZone& zone = GetTopTextZone(FState, z);
        const TTopTextPlacement at = TopTextZonePlacement(z);
        // Leaves 2 pixels free above and below, so a 40 pixel strip gives 36 pixel zones; a very
        // low strip still gets 8.
        zone.SetSize(at.Width, std::max(height() - 4, 8));
        zone.Render(text, background);
        // Read after SetSize and Render, so a revision raised by either already counts as shown.
        sum += zone.Revision();
        if (FZoneShown[static_cast<size_t>(z)]) p.drawImage(FLefts[static_cast<size_t>(z)], 2, ImageOf(zone.Bitmap()));
    }
    if (PaintsWhole(*this, *e)) {
        FShown = sum;
        FShownColour = background;
    }
}

// ---------------------------------------------------------------------------------------------------
TPageControlWidget::TPageControlWidget(TProgramState& st, QWidget* parent, std::function<void()> relayout)
    : QWidget(parent), FState(st), FScroll(new QScrollBar(Qt::Vertical, this)) {
    setObjectName("page_ctrl_MeasurementArea");
    // Without tracking, moves would arrive only while a button is held, and the page control could
    // not follow a hovering pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    TMyPageControl& pc = PC(st);
    pc.Text = st.Display.Env.Text;
    // The first layout sets the middle size.
    pc.Layout();
    // Set after the first Layout, so a height change in that call does not ask the window to lay
    // itself out during construction.
    pc.OnHeightChange = [relayout](int) {
        if (relayout) relayout();
    };
    // Scrolling only shifts where the page's bitmap is drawn, so a repaint is enough.
    connect(FScroll, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(&FUpdateTimer, &QTimer::timeout, this, [this] { Tick(); });
    FUpdateTimer.start(100);
}

TPageControlWidget::~TPageControlWidget() {
    PC(FState).OnHeightChange = nullptr;
    PC(FState).Text = nullptr;
}

// Runs on the timer and after mouse input, so the effect of a click shows without waiting for the
// next 100 ms tick. The page's values are brought in only while the area is visible, and without
// an active page the page control's revision counts alone.
void TPageControlWidget::Tick() {
    TMyPageControl& pc = PC(FState);
    if (pc.MyVisible()) pc.UpdatePage();
    const TBottomPage* page = pc.ActivePage();
    const uint64_t rev = pc.Revision() + (page ? page->Revision() : 0);
    if (rev != FShown || ScreenColour(FState) != FShownColour) {
        PlaceScrollBar();
        update();
    }
}

void TPageControlWidget::PlaceScrollBar() {
    const TBottomPage* page = PC(FState).ActivePage();
    if (!page) {
        FScroll->hide();
        return;
    }
    const TPixelRect b = page->Bounds();
    // The part of the content that does not fit: 300 pixels of content in a 200 pixel page give a
    // range of 0 to 100. When everything fits, the range is 0 and the bar is hidden.
    const int over = page->ContentHeight() - b.Height();
    FScroll->setGeometry(b.Right - 16, b.Top, 16, std::max(b.Height(), 0));
    FScroll->setRange(0, std::max(over, 0));
    FScroll->setPageStep(std::max(b.Height(), 1));
    FScroll->setSingleStep(kPageLineHeight);
    FScroll->setVisible(over > 0);
}

void TPageControlWidget::resizeEvent(QResizeEvent*) {
    // The new width goes in first, because PlaceScrollBar reads the page's bounds.
    PC(FState).SetWidth(width());
    PlaceScrollBar();
}

void TPageControlWidget::paintEvent(QPaintEvent* e) {
    TMyPageControl& pc = PC(FState);
    QPainter p(this);
    const uint32_t background = ScreenColour(FState);
    p.fillRect(rect(), QColorOf(background));
    pc.Render(background, kButtonFace);
    p.drawImage(0, 0, ImageOf(pc.Bitmap()));
    uint64_t rev = pc.Revision();
    if (TBottomPage* page = pc.ActivePage()) {
        page->Render(FState.Display.Env.Text, background);
        const TPixelRect b = page->Bounds();
        // A hidden bar counts as position 0; mousePressEvent must use the same rule, or clicks
        // would hit other lines than those drawn.
        const int top = FScroll->isVisible() ? FScroll->value() : 0;
        // The clip keeps a scrolled page off the tabs: with the page's top at 20 and the bar at
        // 30, the bitmap starts at y = -10.
        p.setClipRect(b.Left, b.Top, b.Width(), b.Height());
        p.drawImage(b.Left, b.Top - top, ImageOf(page->Bitmap()));
        rev += page->Revision();
    }
    if (PaintsWhole(*this, *e)) {
        FShown = rev;
        FShownColour = background;
    }
}

void TPageControlWidget::mouseMoveEvent(QMouseEvent* e) {
    PC(FState).MouseMove(e->position().toPoint().x(), e->position().toPoint().y(), e->buttons() != Qt::NoButton);
    Tick();
}

void TPageControlWidget::leaveEvent(QEvent*) {
    PC(FState).MouseLeave();
    Tick();
}

void TPageControlWidget::wheelEvent(QWheelEvent* e) {
    // One wheel notch is 120 units and moves one line; turning up lowers the value, and the scroll
    // bar keeps it within its range.
    if (FScroll->isVisible()) FScroll->setValue(FScroll->value() - e->angleDelta().y() / 120 * kPageLineHeight);
}

void TPageControlWidget::mousePressEvent(QMouseEvent* e) {
    TMyPageControl& pc = PC(FState);
    const QPoint at = e->position().toPoint();
    // Shows the items as a popup menu and waits for the choice. An item without a name becomes a
    // separator. The result is the chosen item's name, carried in the action's object name, or an
    // empty string when the menu is dismissed or has no items.
    auto run = [this, e](const std::vector<TPageMenuItem>& items) -> std::string {
        if (items.empty()) return {};
        QMenu menu(this);
        for (const TPageMenuItem& i : items) {
            if (i.Name.empty()) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(QString::fromStdString(i.Caption));
            a->setObjectName(QString::fromStdString(i.Name));
            a->setEnabled(i.Enabled);
            a->setCheckable(i.Checked);
            a->setChecked(i.Checked);
            if (i.Default) menu.setDefaultAction(a);
        }
        QAction* chosen = menu.exec(e->globalPosition().toPoint());
        return chosen ? chosen->objectName().toStdString() : std::string();
    };
    // The top 18 pixel rows belong to the page control, with left and right clicks; below them
    // only right clicks count, and they go to the active page.
    if (at.y() < 18) {
        if (e->button() == Qt::LeftButton) pc.LeftClick(at.x(), at.y());
        if (e->button() == Qt::RightButton) {
            const std::string name = run(pc.RightClick(at.x(), at.y()));
            pc.MenuItemChosen(name);
        }
    } else if (e->button() == Qt::RightButton) {
        if (TBottomPage* page = pc.ActivePage()) {
            const TPixelRect b = page->Bounds();
            const int top = FScroll->isVisible() ? FScroll->value() : 0;
            // Converts to page content coordinates: a click at y = 60 with the page's top at 20
            // and the bar at 30 is content row 70.
            const std::string name = run(page->RightClickAt(at.x() - b.Left, at.y() - b.Top + top));
            if (!name.empty()) page->PopUpMenuItemChosen(name);
        }
    }
    Tick();
}

}  // namespace zs
