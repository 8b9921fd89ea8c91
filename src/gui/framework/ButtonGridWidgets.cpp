/*
 * Draws a button grid from the faces its logic supplies and turns keys into presses and focus
 * moves. Space presses at once and starts FRepeat, which decides when further presses fall due;
 * the single-shot FTimer merely wakes RepeatTick for the next one. A release or a loss of focus
 * stops the repeat before the logic gets SpaceUp. For painting, each face becomes a theme record,
 * drawn in the logic's order.
 */
#include "gui/framework/ButtonGridWidgets.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>

#include "gui/framework/ControlPictures.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

namespace {
int64_t SteadyMs() {
    // Started on the first call and shared by all grids; only differences between readings matter.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
}  // namespace

TApplButtonsGridWidget::TApplButtonsGridWidget(QWidget* parent)
    : TAppleStyleControlWidget(parent, true), FClock(SteadyMs) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { RepeatTick(); });
}

void TApplButtonsGridWidget::SetItems(const std::vector<std::string>& items) { Grid().SetItems(items); }

void TApplButtonsGridWidget::SetRowsHeight(int h) {
    Grid().SetRowsHeight(h);
    // The height is read after the row height is set, since it follows from it; the resize then
    // reports the final size back to the grid.
    resize(width(), Grid().Height());
}

void TApplButtonsGridWidget::resizeEvent(QResizeEvent* e) {
    Grid().SetClientSize(width(), height());
    TAppleStyleControlWidget::resizeEvent(e);
}

TThemaRecord TApplButtonsGridWidget::FaceRecord(const TGridFace& f, QPainter* p) {
    TApplButtonsGrid& g = Grid();
    TThemaRecord r;
    InitThemaRecord(r, p, f.Frame, palette().color(backgroundRole()));
    r.Stage = f.Stage;
    r.Caption = f.Caption.Caption;
    r.InnerLeft = f.Sides.InnerLeft;
    r.InnerTop = f.Sides.InnerTop;
    r.InnerRight = f.Sides.InnerRight;
    r.InnerBottom = f.Sides.InnerBottom;
    // An item's own icon goes before the caption's picture. The strip is used only if neither
    // names one, so a named picture that is not found leaves the face without an icon.
    const std::string picture = f.ItemIcon ? f.Icon.Resource : f.Caption.Picture;
    if (!picture.empty()) {
        r.aIcone = ControlPicture(picture);
        // Faces are rebuilt on every paint, so each missing name is reported once. The bars make
        // whole names match: "ok" is not found in "|ok2|".
        if (!r.aIcone && FMissingReported.find("|" + picture + "|") == std::string::npos) {
            FMissingReported += "|" + picture + "|";
            g.ReportBindingFault("an item names the picture \"" + picture + "\", which does not exist");
        }
        if (f.ItemIcon) {
            r.IconZone = f.Icon.IconZone;
            r.Icon_On = f.Icon.IconOn;
            r.IconBG_On = f.Icon.IconBgOn;
            r.IconBGZone = f.Icon.BgZone;
        }
    } else if (f.StripIcon && IconStrip()) {
        r.aIcone = IconStrip();
        r.IconZone = f.StripZone;
        r.IconBG_On = f.StripIconBg;
        r.IconBGZone = f.StripBgZone;
    }
    return r;
}

std::vector<TThemaRecord> TApplButtonsGridWidget::FaceRecords(QPainter* p) {
    TApplButtonsGrid& g = Grid();
    std::vector<TThemaRecord> records;
    // A grid without buttons still paints one face.
    if (g.GetButtonsCount() == 0) {
        records.push_back(FaceRecord(g.EmptyFace(), p));
        return records;
    }
    for (const TApplButtonsGrid::TFace& face : g.PaintOrder())
        records.push_back(FaceRecord(g.FaceOf(face.Index, face.Stage), p));
    return records;
}

void TApplButtonsGridWidget::PaintFace(QPainter& p) {
    for (const TThemaRecord& r : FaceRecords(&p)) Thema().DrawThema(r);
}

void TApplButtonsGridWidget::keyPressEvent(QKeyEvent* e) {
    TApplButtonsGrid& g = Grid();
    switch (e->key()) {
        case Qt::Key_Space:
            if (e->isAutoRepeat()) return;  // our own repeat stands in for the desktop's
            g.SpaceDown();
            FRepeat.Start(FClock());
            ArmTimer();
            return;
        case Qt::Key_Up: return g.MoveFocusUp();
        case Qt::Key_Down: return g.MoveFocusDown();
        case Qt::Key_Left: return g.MoveFocusLeft();
        case Qt::Key_Right: return g.MoveFocusRight();
        default: return TAppleStyleControlWidget::keyPressEvent(e);
    }
}

void TApplButtonsGridWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Space) return TAppleStyleControlWidget::keyReleaseEvent(e);
    if (e->isAutoRepeat()) return;
    // The repeat ends first, so no later tick can press again after the release.
    StopRepeat();
    Grid().SpaceUp();
}

void TApplButtonsGridWidget::focusOutEvent(QFocusEvent* e) {
    // A key released elsewhere never reaches us: end the press here.
    if (FRepeat.Active()) {
        StopRepeat();
        Grid().SpaceUp();
    }
    TAppleStyleControlWidget::focusOutEvent(e);
}

void TApplButtonsGridWidget::ArmTimer() {
    if (!FRepeat.Active()) return;
    // Due at 1250 with the clock at 1100 waits 150 ms; at 1300 the difference is negative and
    // becomes 0, so the tick comes as soon as the event loop is free.
    FTimer.start(static_cast<int>(std::max<int64_t>(0, FRepeat.NextDueMs() - FClock())));
}

void TApplButtonsGridWidget::StopRepeat() {
    FRepeat.Stop();
    FTimer.stop();
}

void TApplButtonsGridWidget::RepeatTick() {
    // A late tick catches up: 335 ms after the press, the repeats for 250, 290 and 330 ms are
    // owed. Active() is tested each time because a press can move the focus away, which stops the
    // repeat.
    for (int n = FRepeat.TakeDue(FClock()); n > 0 && FRepeat.Active(); --n) Grid().SpaceDown();
    ArmTimer();
}

}  // namespace zs::gui
