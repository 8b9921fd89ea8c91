#pragma once
// The drop-down list boxes: the face shows the selected item with an arrow part at its right end; a press
// drops a list of the enabled items below the control, and a chosen row selects that item through the
// setting. Three kinds: a one-of-n selector with a fixed item list, a signal-source selector (items,
// hidden sources and colours from the setting) and a list whose items the setting changes at run time.
#include <QListWidget>
#include <QPointer>

#include <string>
#include <vector>

#include "framework/controls/DropDownListBox.h"
#include "gui/framework/AppleStyleControlWidget.h"

namespace zs::gui {

class TDropDownListBoxWidget : public TAppleStyleControlWidget {
public:
    TDropDownListBoxWidget(QWidget* parent, TSettingsEnv& env, TDropDownKind kind);
    ~TDropDownListBoxWidget() override;
    TAppleStyleControlAbstract& Logic() override { return FKind; }
    TCustomDropDownListBox& Kind() { return FKind; }
    TDropDownListLogic& List() { return FKind.List(); }
    // The dropped list while shown, else nullptr.
    QListWidget* DroppedList() const { return FDropped; }
    void DropDown();
    void CloseDropDown();
    // A row of the dropped list was chosen.
    void RowChosen(int row);
    QSize sizeHint() const override { return {103, kDropDownDefaultHeight}; }

protected:
    void PaintFace(QPainter& p) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TCustomDropDownListBox FKind;
    QPointer<QListWidget> FDropped;
};

// A one-of-n setting with the items given by the form.
class TDropDownListBox : public TDropDownListBoxWidget {
public:
    TDropDownListBox(QWidget* parent, TSettingsEnv& env) : TDropDownListBoxWidget(parent, env, ddkRadio) {}
    void SetItems(const std::vector<std::string>& items) { List().SetItems(items); }
};

// A signal-source setting: items, hidden sources and colours come from the setting.
class TSourceListBox : public TDropDownListBoxWidget {
public:
    TSourceListBox(QWidget* parent, TSettingsEnv& env) : TDropDownListBoxWidget(parent, env, ddkSource) {}
};

// A setting whose item list changes at run time.
class TFlyListBox : public TDropDownListBoxWidget {
public:
    TFlyListBox(QWidget* parent, TSettingsEnv& env) : TDropDownListBoxWidget(parent, env, ddkFly) {}
};

}  // namespace zs::gui
