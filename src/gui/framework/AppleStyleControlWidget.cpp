/*
 * Hosts a control's Qt-free logic in a widget and keeps its caption label in step. Mouse and focus
 * events are translated and passed to Logic(), which answers through the Host methods. The label
 * is a sibling of the control, not a child, so moves, resizes, parent changes and destruction each
 * have to be carried over to it by hand. Painting tells the logic first, refreshes the label
 * colour, fills the background and then leaves the face to PaintFace.
 */
#include "gui/framework/AppleStyleControlWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>

#include "common/DialogService.h"
#include "framework/SettingsEnv.h"
#include "gui/framework/ControlPictures.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

namespace {

TShiftStateA ShiftOf(const QMouseEvent* e) {
    TShiftStateA s;
    const Qt::KeyboardModifiers m = e->modifiers();
    s.Shift = m & Qt::ShiftModifier;
    s.Ctrl = m & Qt::ControlModifier;
    s.Alt = m & Qt::AltModifier;
    // On a release, buttons() no longer holds the button that went up, so button() is added.
    // Letting go of the left button alone still reports Left.
    const Qt::MouseButtons b = e->buttons() | e->button();
    s.Left = b & Qt::LeftButton;
    s.Right = b & Qt::RightButton;
    s.Middle = b & Qt::MiddleButton;
    return s;
}

TMouseButtonA ButtonOf(const QMouseEvent* e) {
    switch (e->button()) {
        case Qt::LeftButton: return mbLeftA;
        case Qt::RightButton: return mbRightA;
        // Side buttons also count as the middle one.
        default: return mbMiddleA;
    }
}

}  // namespace

TMyBoundLabel::TMyBoundLabel(TAppleStyleControlWidget* control)
    : QWidget(control->parentWidget()), FControl(control), FColor(ColorOfBGR(0x666666)) {
    setObjectName(control->objectName() + "_Label");
    QFont f = control->font();
    f.setPixelSize(9 + 3);  // 9 points
    setFont(f);
    // Clicks on the label go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(100, 15);
}

void TMyBoundLabel::SetText(const std::string& t) {
    FText = t;
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    // Measured in bold, the wider face used while enabled, so the size holds for both states. The
    // extra pixel of height leaves room for the shadow drawn one pixel lower.
    resize(QFontMetrics(bold).horizontalAdvance(QString::fromStdString(t)) + 2, fm.height() + 1);
    update();
}

void TMyBoundLabel::SetFontColor(const QColor& c) {
    // Each paint of the control sets the colour again; without this test every one would also
    // repaint the label.
    if (c == FColor) return;
    FColor = c;
    update();
}

void TMyBoundLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString s = QString::fromStdString(FText);
    QFont f = font();
    // The light shadow goes first and the dark text over it, one pixel higher. FColor is used only
    // in the other branch.
    if (FControl && FControl->isEnabled()) {
        f.setBold(true);
        p.setFont(f);
        p.setPen(ColorOfBGR(0xDFDFDF));
        p.drawText(rect().translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, s);
        p.setPen(ColorOfBGR(0x202020));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, s);
    } else {
        p.setFont(f);
        p.setPen(FColor);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, s);
    }
}

TAppleStyleControlWidget::TAppleStyleControlWidget(QWidget* parent, bool editLabelEnabled) : QWidget(parent) {
    // Only the family is the control's own: the size still follows the form.
    QFont face;
    face.setFamilies(ControlFontFamilies());
    setFont(face);
    setGeometry(4, 0, 103, 65);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Created last: if the calls above raise events, the handlers find FLabel null and leave
    // before calling Logic(), which is still pure virtual during this constructor.
    if (editLabelEnabled) FLabel = new TMyBoundLabel(this);
}

// The label belongs to the parent, so it would outlive the control and keep a dangling FControl.
// If the parent has already deleted it, the guarded pointer is null and nothing happens.
TAppleStyleControlWidget::~TAppleStyleControlWidget() { delete FLabel.data(); }

std::string TAppleStyleControlWidget::HostOwnerName() const {
    const QWidget* w = window();
    return w ? w->objectName().toStdString() : std::string();
}

void TAppleStyleControlWidget::HostSetEnabled(bool enabled) {
    if (enabled != isEnabled()) setEnabled(enabled);
    UpdateLabelColor();
}

void TAppleStyleControlWidget::HostSetVisible(bool visible) { setVisible(visible); }

void TAppleStyleControlWidget::HostSetLabelVisible(bool visible) {
    if (FLabel) FLabel->setVisible(visible);
}

void TAppleStyleControlWidget::HostPlaceLabel() {
    if (!FLabel) return;
    const TAppleStyleControlAbstract& l = Logic();
    // x() and y() are in the parent's coordinates, which the label shares.
    FLabel->move(l.LabelLeft(x()), l.LabelTop(y()));
}

TIconStripSize TAppleStyleControlWidget::HostLoadIconStrip(const std::string& name) {
    // Cleared first, so an unknown name leaves no strip behind and returns an empty size.
    FIconStrip = QImage();
    const QImage* img = ControlPicture(name);
    if (!img) return {};
    FIconStrip = *img;
    return {FIconStrip.width(), FIconStrip.height()};
}

void TAppleStyleControlWidget::UpdateLabelColor() {
    if (FLabel) FLabel->SetFontColor(ColorOfBGR(Logic().LabelFontColor()));
}

void TAppleStyleControlWidget::CopySwitcherImageToClipboard() {
    QWidget* parent = parentWidget();
    QWidget* form = window();
    if (!parent || !form) return;
    QRect r = geometry();
    // Only the top edge moves, so the area grows to take in the label. A control at y = 40, 65
    // high, with its label at y = 24 gives rows 24 to 104, and 26 to 102 after the trim.
    if (FLabel && FLabel->isVisible() && !FLabel->Text().empty()) r.setTop(FLabel->y());
    r.adjust(2, 2, -2, -2);
    // geometry() is relative to the parent while grab() counts from the form, so the offset
    // between them is added.
    r.translate(parent->mapTo(form, QPoint(0, 0)));
    const QPixmap shot = form->grab(r);
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setPixmap(shot);
    Logic().Env().DialogService().BeepTone(3000, 50);
}

void TAppleStyleControlWidget::paintEvent(QPaintEvent*) {
    TAppleStyleControlAbstract& l = Logic();
    // Told before anything is drawn, so that the colour and face below use the state it leaves.
    l.Painted();
    UpdateLabelColor();
    QPainter p(this);
    p.setFont(font());
    p.fillRect(rect(), palette().color(backgroundRole()));
    PaintFace(p);
}

void TAppleStyleControlWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    Logic().MouseDown(ButtonOf(e), ShiftOf(e), pt.x(), pt.y());
}

void TAppleStyleControlWidget::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    Logic().MouseUp(ButtonOf(e), ShiftOf(e), pt.x(), pt.y());
}

void TAppleStyleControlWidget::leaveEvent(QEvent* e) {
    Logic().MouseLeave();
    QWidget::leaveEvent(e);
}

void TAppleStyleControlWidget::focusInEvent(QFocusEvent* e) {
    Logic().SetHasFocus(true);
    update();
    QWidget::focusInEvent(e);
}

void TAppleStyleControlWidget::focusOutEvent(QFocusEvent* e) {
    Logic().SetHasFocus(false);
    update();
    QWidget::focusOutEvent(e);
}

void TAppleStyleControlWidget::moveEvent(QMoveEvent* e) {
    HostPlaceLabel();
    QWidget::moveEvent(e);
}

void TAppleStyleControlWidget::resizeEvent(QResizeEvent* e) {
    HostPlaceLabel();
    UpdateLabelColor();
    QWidget::resizeEvent(e);
}

void TAppleStyleControlWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ParentChange && FLabel) {
        // The label sits beside the control, on the same parent.
        FLabel->setParent(parentWidget());
        HostPlaceLabel();
        // Giving a widget a new parent hides it, so a label that should be visible must be shown
        // again.
        if (Logic().LabelVisible()) FLabel->show();
    } else if (e->type() == QEvent::FontChange && FLabel) {
        QFont f = FLabel->font();
        // Only the family is taken over; the label keeps its own pixel size.
        f.setFamily(font().family());
        FLabel->setFont(f);
    } else if (e->type() == QEvent::EnabledChange) {
        UpdateLabelColor();
    }
    QWidget::changeEvent(e);
}

}  // namespace zs::gui
