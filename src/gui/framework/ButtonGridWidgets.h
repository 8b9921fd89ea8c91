#pragma once
// The widgets of the button grids: they paint the logic's faces in its order and turn keys into presses
// and focus moves. A held Space presses again after 250 ms and then every 40 ms, whatever the desktop's
// own key repeat is.
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/controls/ButtonGrids.h"
#include "framework/controls/HeldRepeat.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/Thema.h"

namespace zs::gui {

class TApplButtonsGridWidget : public TAppleStyleControlWidget {
public:
    explicit TApplButtonsGridWidget(QWidget* parent);
    virtual TApplButtonsGrid& Grid() = 0;
    TAppleStyleControlAbstract& Logic() override { return Grid(); }

    void SetItems(const std::vector<std::string>& items);
    // Sets the row height and takes the height that follows from it.
    void SetRowsHeight(int h);
    // The clock of the held-key repeat, in milliseconds (tests put a fake one in).
    void SetClock(std::function<int64_t()> clock) { FClock = std::move(clock); }
    // One tick of the repeat timer: presses again as often as repeats fell due.
    void RepeatTick();
    bool Repeating() const { return FRepeat.Active(); }
    // The faces in the order they are painted, as the painter gets them (on `p`, or on no canvas to look at
    // what they show).
    std::vector<TThemaRecord> FaceRecords(QPainter* p = nullptr);

protected:
    void PaintFace(QPainter& p) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    TThemaRecord FaceRecord(const TGridFace& f, QPainter* p);
    void ArmTimer();
    void StopRepeat();

    THeldRepeat FRepeat;
    QTimer FTimer;
    std::function<int64_t()> FClock;
    std::string FMissingReported;
};

template <class TLogic>
class TButtonsGridWidgetOf : public TApplButtonsGridWidget {
public:
    explicit TButtonsGridWidgetOf(TSettingsEnv& env, QWidget* parent = nullptr)
        : TApplButtonsGridWidget(parent), FLogic(env, *this) {
        resize(103, 65);
    }
    TLogic& Grid() override { return FLogic; }
    TLogic& Control() { return FLogic; }

private:
    TLogic FLogic;
};

class TApplRadioBtnsGridWidget : public TButtonsGridWidgetOf<TApplRadioBtnsGrid> {
public:
    using TButtonsGridWidgetOf::TButtonsGridWidgetOf;
};
class TApplCheckBtnsGridWidget : public TButtonsGridWidgetOf<TApplCheckBtnsGrid> {
public:
    using TButtonsGridWidgetOf::TButtonsGridWidgetOf;
};
class TApplCommandBtnsGridWidget : public TButtonsGridWidgetOf<TApplCommandBtnsGrid> {
public:
    using TButtonsGridWidgetOf::TButtonsGridWidgetOf;
};
class TApplPassiveBtnsGridWidget : public TButtonsGridWidgetOf<TApplPassiveBtnsGrid> {
public:
    using TButtonsGridWidgetOf::TButtonsGridWidgetOf;
};

}  // namespace zs::gui
