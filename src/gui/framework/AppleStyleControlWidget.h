#pragma once
// The widget side of every styled bound control: it is the host of the control's Qt-free logic (the
// containers around it, its names, showing, enabling and repainting it), owns the caption label above
// it, forwards mouse and focus input to the logic and paints the background; each kind paints its face
// over it in PaintFace.
//
// A kind holds its logic as a member and returns it from Logic():
//     class TFooWidget : public TAppleStyleControlWidget {
//         TFoo FLogic{env, *this};
//         TAppleStyleControlAbstract& Logic() override { return FLogic; }
//     };
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

#include "framework/controls/AppleStyleControl.h"
#include "gui/framework/MnemonicContainer.h"

namespace zs::gui {

class TAppleStyleControlWidget;

// The caption label above a control: bold with a light shadow while the control is enabled, plain grey
// while it is disabled.
class TMyBoundLabel : public QWidget {
public:
    explicit TMyBoundLabel(TAppleStyleControlWidget* control);
    void SetText(const std::string& t);
    const std::string& Text() const { return FText; }
    void SetFontColor(const QColor& c);
    QColor FontColor() const { return FColor; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TAppleStyleControlWidget* FControl;
    std::string FText;
    QColor FColor;
};

class TAppleStyleControlWidget : public QWidget, public IControlHost, public ISwitcherWidget {
public:
    TAppleStyleControlWidget(QWidget* parent, bool editLabelEnabled);
    ~TAppleStyleControlWidget() override;

    virtual TAppleStyleControlAbstract& Logic() = 0;
    const TAppleStyleControlAbstract& Logic() const { return const_cast<TAppleStyleControlWidget*>(this)->Logic(); }
    TAppl_Switcher& Switcher() override { return Logic(); }

    // Shortcuts for forms.
    void SetMnemonics(const std::string& m) { Logic().SetMnemonics(m); }
    void SetCaption(const std::string& c) { Logic().SetCaption(c); }

    TMyBoundLabel* ApplCompLabel() const { return FLabel; }
    // The loaded icon strip, or nullptr (no Icons_Res, or no such picture).
    const QImage* IconStrip() const { return FIconStrip.isNull() ? nullptr : &FIconStrip; }
    void CopySwitcherImageToClipboard();

    // IControlHost
    std::vector<TMnemonicStep> HostAncestors() const override { return MnemonicAncestorsOf(this); }
    std::string HostName() const override { return objectName().toStdString(); }
    std::string HostOwnerName() const override;
    void HostSetEnabled(bool enabled) override;
    void HostSetVisible(bool visible) override;
    void HostSetLabelVisible(bool visible) override;
    void HostRepaint() override { update(); }
    void HostTakeFocus() override { setFocus(Qt::MouseFocusReason); }
    void HostCopyImageToClipboard() override { CopySwitcherImageToClipboard(); }
    void HostPlaceLabel() override;
    TIconStripSize HostLoadIconStrip(const std::string& name) override;

protected:
    // The kind's face, painted over the background.
    virtual void PaintFace(QPainter& p) = 0;

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void UpdateLabelColor();

    QPointer<TMyBoundLabel> FLabel;
    QImage FIconStrip;
};

}  // namespace zs::gui
