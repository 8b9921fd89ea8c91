#pragma once
// The containers of the bound controls: drag-scrolled panels with their position marker (the side-menu
// page and the tool-bar strip are kinds of it) and the bevel panel that stretches its inner panels inside
// one-pixel lines. A scroll panel also follows the wheel, its marker's track and the keyboard focus: a
// control that takes the focus is scrolled into view.
#include <QColor>
#include <QTimer>
#include <QWidget>

#include <string>

#include "framework/controls/ApplSwitcher.h"
#include "framework/controls/ScrollBarPanel.h"
#include "gui/framework/MnemonicContainer.h"

namespace zs::gui {

class TScrollBarPanelWidget : public QWidget {
public:
    TScrollBarPanelWidget(bool vertical, QWidget* parent);
    TScrollBarPanel& Scroll() { return FLogic; }
    // Panels with the same non-zero tag on one window scroll together.
    void SetTag(int tag) { FLogic.SetTag(tag); }
    void UpdateScrollBar(bool AfterUpdaleControls) { FLogic.UpdateScrollBar(AfterUpdaleControls); }
    // Scrolls as little as needed to show `w` (a widget inside the panel) whole, or its top (left) part when it
    // is larger than the panel.
    void EnsureVisible(const QWidget* w);
    // A right press at a point of the contents; empty here.
    virtual void RightClickAt(int x, int y) {
        (void)x;
        (void)y;
    }

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void childEvent(QChildEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Measures the contents again once the events of this pass are done: a child was shown, hidden, moved or
    // resized (a page's panel that shows for a choice), as often as that happens in one pass.
    void RemeasureSoon();

    class TLogic : public TScrollBarPanel {
    public:
        TLogic(TScrollBarPanelWidget& w, bool vertical) : TScrollBarPanel(vertical), FW(w) {}

    protected:
        int ChildCount() const override;
        std::vector<TRectA> VisibleChildRects() const override;
        void MoveChildren(int dx, int dy) override;
        std::vector<TScrollBarPanel*> LinkedPanels() const override;
        void SpringBackTimer(bool on) override;
        void Changed() override;
        void RightClickAt(int x, int y) override { FW.RightClickAt(x, y); }

    private:
        TScrollBarPanelWidget& FW;
    };

    TLogic FLogic;
    QTimer FSpringBack;
    // The position marker: a child above the contents (so that a strip full of buttons shows it too) that
    // lets the mouse through; it is not part of the contents.
    QWidget* FMarker = nullptr;
    // The panel moves its children itself while it scrolls; those moves leave the contents as they were.
    bool FScrolling = false;
    bool FRemeasurePending = false;
};

// One page of a side menu: a vertical scroll panel that gives its group mnemonic to the controls inside and
// ends their chain.
class TApplMenuPanelWidget : public TScrollBarPanelWidget, public IMnemonicContainer {
public:
    explicit TApplMenuPanelWidget(QWidget* parent = nullptr);
    TMnemonicNodeKind MnemonicNodeKind() const override { return mnkMenuPanel; }
    std::string GroupMnemonicText() const override { return FGroup.Group(); }

    const std::string& GroupMnemonics() const { return FGroup.Group(); }
    void SetGroupMnemonics(const std::string& Value) { FGroup.SetGroup(Value, false); }
    void ReRegisterAllSwithersAfterChangeGroupMnemonic(QWidget* pnl = nullptr) {
        ReRegisterAllSwitchersBelow(pnl ? pnl : this);
    }
    bool WithoutFrame() const { return FWithoutFrame; }
    void SetWithoutFrame(bool v);
    const std::string& PanelCaption() const { return FPanelCaption; }
    void SetPanelCaption(const std::string& c) { FPanelCaption = c; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TGroupMnemonicHolder FGroup{[this] { ReRegisterAllSwitchersBelow(this); }};
    bool FWithoutFrame = false;
    std::string FPanelCaption;
};

// The tool-bar strip: scrolls sideways, adds nothing to the mnemonics inside and ends their chain.
class THorizontalScrollPanelWidget : public TScrollBarPanelWidget, public IMnemonicContainer {
public:
    explicit THorizontalScrollPanelWidget(QWidget* parent = nullptr) : TScrollBarPanelWidget(false, parent) {}
    TMnemonicNodeKind MnemonicNodeKind() const override { return mnkHorizontalScrollPanel; }
    void SetScrollBarInVisible(bool v) { Scroll().SetScrollBarInVisible(v); }
};

class TBevelPanelWidget : public QWidget {
public:
    explicit TBevelPanelWidget(QWidget* parent = nullptr);
    void SetBevelLeftUpColor(const QColor& c);
    void SetBevelRightDownColor(const QColor& c);
    void SetBevelLeft(bool v);
    void SetBevelTop(bool v);
    void SetBevelRight(bool v);
    void SetBevelBottom(bool v);
    // Sets every inner panel to the area inside the lines shown.
    void LayoutInnerPanels();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void childEvent(QChildEvent*) override;

private:
    QColor FRightDown{0x80, 0x80, 0x80};
    bool FLeft = true, FTop = true, FRight = true, FBottom = true;
};

}  // namespace zs::gui
