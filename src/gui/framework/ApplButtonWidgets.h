#pragma once
// The widgets of the single buttons and the value label: each draws its logic's face and forwards the keys.
#include <QWidget>

#include <string>

#include "framework/controls/ApplLabel.h"
#include "framework/controls/SingleButtons.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

// Paints a button face as every single button does: the face, its icon or picture, and the focus ring.
// A picture that does not exist is left out and reported once per control.
class TButtonFacePainter {
public:
    void Paint(QPainter& p, TAppleStyleControlWidget& w, TCustomApplButton& b);
    // The face as it is painted (on `p`, or on no canvas to look at what it shows).
    TThemaRecord Record(QPainter* p, TAppleStyleControlWidget& w, TCustomApplButton& b);

private:
    std::string FMissingReported;
};

class TCustomApplButtonWidget : public TAppleStyleControlWidget {
public:
    explicit TCustomApplButtonWidget(QWidget* parent) : TAppleStyleControlWidget(parent, false) {}
    virtual TCustomApplButton& Button() = 0;
    TAppleStyleControlAbstract& Logic() override { return Button(); }
    // The face as it is painted now, on no canvas.
    TThemaRecord FaceRecord() { return FPainter.Record(nullptr, *this, Button()); }

protected:
    void PaintFace(QPainter& p) override { FPainter.Paint(p, *this, Button()); }
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    TButtonFacePainter FPainter;
};

// One widget class per kind; each holds its logic.
template <class TLogic>
class TApplButtonWidgetOf : public TCustomApplButtonWidget {
public:
    TApplButtonWidgetOf(TSettingsEnv& env, QWidget* parent = nullptr)
        : TCustomApplButtonWidget(parent), FLogic(env, *this) {
        resize(103, 24);
    }
    TLogic& Button() override { return FLogic; }
    TLogic& Control() { return FLogic; }

private:
    TLogic FLogic;
};

class TApplOnOffButtonWidget : public TApplButtonWidgetOf<TApplOnOffButton> {
public:
    using TApplButtonWidgetOf::TApplButtonWidgetOf;
};

class TApplSourceOnOffBtnWidget : public TApplButtonWidgetOf<TApplSourceOnOffBtn> {
public:
    using TApplButtonWidgetOf::TApplButtonWidgetOf;
};

class TAppleSideMenuCommandBtnWidget : public TApplButtonWidgetOf<TAppleSideMenuCommandBtn> {
public:
    using TApplButtonWidgetOf::TApplButtonWidgetOf;
};

// The main command button opens its drop menu with the right mouse button.
class TAppleMainCommandBtnWidget : public TApplButtonWidgetOf<TAppleMainCommandBtn> {
public:
    using TApplButtonWidgetOf::TApplButtonWidgetOf;
    // The drop menu as a pop-up menu; its actions are named "Item" and the number.
    class QMenu* MakePopupMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

// A dialog's push button: it closes its dialog with its modal result; Enter and Escape reach the Default
// and Cancel buttons of the dialog.
class TApplePassiveBtnWidget : public TApplButtonWidgetOf<TApplePassiveBtn> {
public:
    TApplePassiveBtnWidget(TSettingsEnv& env, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

class TApplLabelWidget : public TAppleStyleControlWidget {
public:
    TApplLabelWidget(TSettingsEnv& env, QWidget* parent = nullptr);
    TAppleStyleControlAbstract& Logic() override { return FLogic; }
    TApplLabel& Control() { return FLogic; }

protected:
    void PaintFace(QPainter& p) override;

private:
    TApplLabel FLogic;
};

}  // namespace zs::gui
