#pragma once
// The "Display" side menu: the trace style, persistence, screen format and graticule on "Style/Screen",
// the side-menu place, the colour table and the colour-grade palette on "View/Color". The per-trace
// controls follow the trace chosen on the page, "Place on Graticule" the chosen waveform and format.
#include <array>

#include "display/DisplaySideMenu.h"
#include "gui/program/SideMenuFrame.h"

namespace zs::gui {

class TApplEditorWidget;
class TApplRadioBtnsGridWidget;
class TApplePassiveBtnWidget;
class TDropDownListBox;

class TDispl_SM_Apple : public TAppleSideMenuForm {
public:
    TDispl_SM_Apple(TProgramState& st, QWidget* owner);
    const TDisplayMenuBinding& Binding() const { return FBinding; }
    // Fills the colour-element list with the 64 element names.
    void SetItemsList();
    // What a colour dialog chose for the selected element, as "Set Color" applies it (one undo step).
    void ApplyElementColor(unsigned rgb);
    // What a colour dialog chose for palette colour n = 1..5 (one undo step).
    void ApplyGradeColor(int n, unsigned rgb);

    // Asks for a colour, starting from `initial`; false when cancelled. A colour dialog unless replaced.
    std::function<bool(unsigned initial, unsigned& chosen)> PickColor;

protected:
    void ChangeFewMnemonics() override;
    // Rebinds when the trace chosen, the per-trace mode or the screen format choose other settings.
    void FollowSettings() override;
    void showEvent(QShowEvent* e) override;

private:
    TDisplayMenuBinding FBinding;
    TApplRadioBtnsGridWidget* FInkStyle;
    TApplRadioBtnsGridWidget* FChartStyle;
    TApplRadioBtnsGridWidget* FPlaceOnGratic;
    TApplEditorWidget* FPersistTime;
    TApplEditorWidget* FRefreshTime;
    TDropDownListBox* FItems;
    std::array<TApplePassiveBtnWidget*, 5> FPaletteButtons{};
    bool FRebinding = false;
};

// Registers the form with the side-menu frame (menu index 3).
void RegisterDisplaySideMenu();

}  // namespace zs::gui
