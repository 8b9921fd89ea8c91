#pragma once
// What every value editor shares: the editor last focused by a click, whether a large editor is being
// used, the focus notification (the display's large-value logic listens) and the keypad's opener, plus
// the keypad's own state. One instance lives in the framework state; editors point at it.
#include <functional>
#include <memory>
#include <string>

#include "common/HookList.h"

namespace zs {

class TValueEditorLogic;
class TEditApplHandler;
class TProtoEditApplHandler;

// What the large-value logic needs to know of an editor that gains or loses the focus.
struct TEditorFocusInfo {
    std::string ComponentName{};
    std::string UniqueName{};
    std::string KingSizeLabel{};
    std::string LabelText{};  // the caption label's text
    std::string FullMnemonic{};
    int ScreenLeft = 0, ScreenTop = 0;
};

// The modal keypad form as the keypad logic drives it; the widget layer makes it.
class ICalculatorForm {
public:
    virtual ~ICalculatorForm() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // Binds the keypad's own editor to the setting and takes its menu away.
    virtual void BindEditor(const std::string& fullMnemonic) = 0;
    // The keypad's own editor (bound by BindEditor).
    virtual TValueEditorLogic* Editor() = 0;
    // Shows the form modally; 1 for OK, 2 for Cancel.
    virtual int ShowModal() = 0;
    // Closes a modal run with the given result.
    virtual void CloseWith(int modalResult) = 0;
    virtual bool IsShown() const = 0;
};

struct TCalculatorState {
    // Made on first use and kept to the end of the program.
    std::unique_ptr<ICalculatorForm> Form;
    // The setting of the editor that opened the keypad.
    TProtoEditApplHandler* CurrentSetting = nullptr;
    // The keypad's editor was typing after the last key.
    bool Direct = false;
};

// The hooks of TEditorShared as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_EDITOR_SHARED_HOOKS(X)                                                                       \
    /* Told of every focus change of an editor (installed by the program for the large-value logic). */ \
    X(EditorFocusHook, void(bool HasFocus, const TEditorFocusInfo& Editor, bool MnemonicChanged,        \
                            bool KingSizeInUse, bool LabelChanged))                                     \
    /* "Calculator" of an editor's menu (installed by the keypad's registration). */                    \
    X(CalculatorHook, void(TValueEditorLogic& Editor))                                                  \
    /* Makes the keypad form (installed by the window layer). */                                        \
    X(CreateCalculatorForm, std::unique_ptr<ICalculatorForm>())
// clang-format on

struct TEditorShared {
    TValueEditorLogic* LastClickedEditor = nullptr;
    bool KingSizeEditorInUse = false;
    // The large-value editor in use now (the main window's fixed one or the floating window's), or none.
    TValueEditorLogic* CurrentKingSizeEditor = nullptr;
    // Editors made so far: each takes the next number for its unique name.
    int EditorInstances = 0;

    ZS_HOOK_GROUP(ZS_EDITOR_SHARED_HOOKS)

    TCalculatorState Calc;

    TEditorShared() = default;
    TEditorShared(const TEditorShared&) = delete;
    TEditorShared& operator=(const TEditorShared&) = delete;
    // The keypad's editor goes with its form; it must not notify modules that are already gone.
    ~TEditorShared() {
        EditorFocusHook = nullptr;
        CalculatorHook = nullptr;
        Calc.Form.reset();
    }
};

}  // namespace zs
