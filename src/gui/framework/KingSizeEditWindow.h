#pragma once
// The floating, stay-on-top window that carries the large-value editor when the main window's fixed one
// is not used; the display's large-value logic creates, places, captions and frees it through its hooks.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "program/ProgramState.h"

namespace zs::gui {

class TApplKingSizeEditorWidget;

// The large-value editor as both places show it: named "...FloatComp" (it binds to the full mnemonic it
// is given, wherever it sits) and in the large bold font.
TApplKingSizeEditorWidget* MakeKingSizeEditor(TProgramState& st, QWidget* parent);

class TfrmKingSizeEdit : public QWidget {
public:
    explicit TfrmKingSizeEdit(TProgramState& st, QWidget* parent = nullptr);
    ~TfrmKingSizeEdit() override;
    TApplKingSizeEditorWidget* Editor() const { return FEditor; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void Forget();

    TProgramState& FSt;
    TApplKingSizeEditorWidget* FEditor;
};

// The window as the display's hooks keep it: made on the first show, freed by the display.
class TKingSizeEditWindowHolder {
public:
    explicit TKingSizeEditWindowHolder(TProgramState& st);
    // Takes the hooks away and frees the window.
    ~TKingSizeEditWindowHolder();
    TKingSizeEditWindowHolder(const TKingSizeEditWindowHolder&) = delete;
    TKingSizeEditWindowHolder& operator=(const TKingSizeEditWindowHolder&) = delete;

    TfrmKingSizeEdit* Window() const { return FWindow.get(); }
    void Show(const std::string& label, int left, int top, const std::string& fullMnemonic);
    void Free();

private:
    TProgramState& FSt;
    std::unique_ptr<TfrmKingSizeEdit> FWindow;
    // Freed windows whose deletion waits for the event loop.
    std::vector<QPointer<TfrmKingSizeEdit>> FFreed;
};

}  // namespace zs::gui
