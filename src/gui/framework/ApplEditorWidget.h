#pragma once
// The value editor's widget: it draws the value box, the progress strip and the five step buttons from
// the editor's state, runs the repeat timer the editor asks for and forwards mouse, keys and menu.
#include <QElapsedTimer>
#include <QTimer>

#include "framework/controls/ApplEditor.h"
#include "gui/framework/AppleStyleControlWidget.h"

class QMenu;

namespace zs::gui {

class TApplEditorWidget : public TAppleStyleControlWidget {
public:
    // `kingSize`: the large layout for touch screens.
    TApplEditorWidget(QWidget* parent, TSettingsEnv& env, TEditorShared* shared, bool kingSize = false);
    ~TApplEditorWidget() override;

    TAppleStyleControlAbstract& Logic() override { return FKind; }
    TApplEditor& Kind() { return FKind; }
    TValueEditorLogic& Editor() { return FKind.Editor(); }
    // The editor's menu ("Calculator", "Max", "Mid", "Min"); nullptr once taken away.
    QMenu* Menu() const { return FMenu; }
    void RemoveMenu();
    std::string CaptionLabelText() const;
    // The repeat timer, for tests that look at its interval.
    const QTimer& RepeatTimer() const { return FTimer; }
    QSize sizeHint() const override;

protected:
    void PaintFace(QPainter& p) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TApplEditor FKind;
    QTimer FTimer;
    QElapsedTimer FClock;
    QMenu* FMenu = nullptr;
};

// The large editor of the touch screens.
class TApplKingSizeEditorWidget : public TApplEditorWidget {
public:
    TApplKingSizeEditorWidget(QWidget* parent, TSettingsEnv& env, TEditorShared* shared)
        : TApplEditorWidget(parent, env, shared, true) {}
};

}  // namespace zs::gui
