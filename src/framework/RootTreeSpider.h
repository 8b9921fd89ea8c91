#pragma once
// The root of the settings tree: one factory per handler kind, through which every unit declares its
// settings, and the replay of setup lines.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/TreeSpider.h"

namespace zs {

class TRootTreeSpider : public TTreeSpider {
public:
    explicit TRootTreeSpider(TSettingsEnv* env);

    // Files "Header" and installs the handler resolver.
    void InitRootSpider();

    // Files a handler made elsewhere (a subclass of a kind) and returns it.
    template <class T>
    T* AddHandler(const std::string& S, std::shared_ptr<T> h, bool UpdateHnd = false) {
        h->SetEnv(Env());
        T* raw = h.get();
        AddCommand(S, std::move(h), UpdateHnd);
        return raw;
    }

    TOnOffAppleHandler* AddOnOffHandler(const std::string& S, const std::string& aName, bool InitVal,
                                        TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);
    TOnOffAppleHandler* AddOnOffCommand(const std::string& S, bool InitVal, TApplChangeProc aBeforeChange,
                                        TApplChangeProc aAfterChange);

    TSourceButtonAppleHandler* AddSourceBtnHandler(const std::string& S, const std::string& aName, bool InitVal,
                                                   TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                                   uint64_t SourceBits);
    TSourceButtonAppleHandler* AddSourceButtonCommand(const std::string& S, bool InitVal, TApplChangeProc aBeforeChange,
                                                      TApplChangeProc aAfterChange, uint64_t SourceBits);

    TRadioSwApplHandler* AddRadioSwHandler(const std::string& S, const std::string& aName, int InitVal,
                                           uint64_t DisabledBtns, bool UpdateHnd, TApplChangeProc aBeforeChange,
                                           TApplChangeProc aAfterChange, const std::string& ItemMnemonics);
    TRadioSwApplHandler* AddRadioSwCommand(const std::string& S, int InitVal, uint64_t DisabledBtns, bool UpdateHnd,
                                           TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                           const std::string& ItemMnemonics);

    TDropDownApplHandler* AddDropDownHandler(const std::string& S, const std::string& aName, int InitVal,
                                             uint64_t DisabledBtns, bool UpdateHnd, TApplChangeProc aBeforeChange,
                                             TApplChangeProc aAfterChange, const std::string& ItemMnemonics,
                                             uint64_t SourceBits);
    TDropDownApplHandler* AddDropDownSwCommand(const std::string& S, int InitVal, uint64_t DisabledBtns,
                                               bool UpdateHnd, TApplChangeProc aBeforeChange,
                                               TApplChangeProc aAfterChange, const std::string& ItemMnemonics,
                                               uint64_t SourceBits);

    TCheckSwApplHandler* AddCheckHandler(const std::string& S, const std::string& aName, uint64_t InitVal,
                                         uint64_t DisabledBtns, TApplChangeProc aBeforeChange,
                                         TApplChangeProc aAfterChange, const std::string& ItemMnemonics);
    TCheckSwApplHandler* AddCheckSwCommand(const std::string& S, uint64_t InitVal, uint64_t DisabledBtns,
                                           TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                           const std::string& ItemMnemonics);

    TGridCommandsHandler* AddGridCommandsHandler(const std::string& S, const std::string& aName,
                                                 uint64_t DisabledBtns, TApplChangeProc aExecute,
                                                 const std::string& ItemMnemonics);
    TGridCommandsHandler* AddGridCommandsCommand(const std::string& S, uint64_t DisabledBtns,
                                                 TApplChangeProc aExecute, const std::string& ItemMnemonics);

    TMainCommandAppleHandler* AddMainMenuHandler(const std::string& S, const std::string& aName,
                                                 const std::string& MenuMnemonic, int ARadioMenuItem,
                                                 TApplChangeProc aWhatDo);
    TMainCommandAppleHandler* AddMainMenuCommand(const std::string& S, const std::string& MenuMnemonic,
                                                 int ARadioMenuItem, TApplChangeProc aWhatDo);

    TSideCommandAppleHandler* AddSideMenuExecHandler(const std::string& S, const std::string& aName,
                                                     TApplChangeProc aAfterChange);
    TSideCommandAppleHandler* AddSideMenuCommand(const std::string& S, TApplChangeProc aAfterChange);

    TLabelApplHandler* AddLabelApplHandler(const std::string& S, const std::string& aName,
                                           const std::string& InitString, uint64_t SourceBits);

    TSourceApplHandler* AddSourceListBoxHndlr(const std::string& S, const std::string& aName, int InitVal,
                                              TApplChangeProc aBeforeChange, uint64_t DisabledItems,
                                              TApplChangeProc aAfterChange,
                                              TTextAndBgColorOfItemFunc GetTextAndBgColorOfItem,
                                              TSourceItemsDelimitedStringsFunc GetSourceItemsDelimitedStrings,
                                              const std::string& ItemMnemonics);
    TSourceApplHandler* AddSourceListBoxHandler(const std::string& S, int InitVal, TApplChangeProc aBeforeChange,
                                                uint64_t DisabledItems, TApplChangeProc aAfterChange,
                                                TTextAndBgColorOfItemFunc GetTextAndBgColorOfItem,
                                                TSourceItemsDelimitedStringsFunc GetSourceItemsDelimitedStrings,
                                                const std::string& ItemMnemonics);

    TFlyListBoxHandler* AddFlyListBoxHandler(const std::string& S, const std::string& aName, int InitVal,
                                             TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);

    TTextStringAppleHandler* AddTextStringHandler(const std::string& S, const std::string& aName,
                                                  TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);
    TTextStringAppleHandler* AddTextStringCommand(const std::string& S, TApplChangeProc aBeforeChange,
                                                  TApplChangeProc aAfterChange);

    TApplStringHandler* AddGpibStringHandler(const std::string& S, TApplStringFunction AGpibStringFunct,
                                             uint8_t Tag);
    TApplComplexObjHandler* AddComplexObjectHandler(const std::string& S,
                                                    TApplComplexObjControlFunction ControlFunction);

    TDoubleEditApplHandler* AddDoubleEditHandler(const std::string& S, const std::string& aName,
                                                 TApplChangeProc aBeforeChange, TAFuncReturnValue ReturnValue,
                                                 TAFuncVarToStr VarToStr, TApplChangeProc aAfterChange,
                                                 double Feature, double Atom, double FineStep,
                                                 TAStepMode FineStepMode, double CoarseStep,
                                                 TAStepMode CoarseStepMode, double Max, double Mid, double Min,
                                                 int ResultDigits, TAMegaMicro MegaMicro,
                                                 const std::string& Dimension, uint64_t SourceBits,
                                                 TIncrementType aIncType, double InitVal);
    TDoubleEditApplHandler* AddDoubleNewEditSwCommand(const std::string& S, TApplChangeProc aBeforeChange,
                                                      TAFuncReturnValue ReturnValue, TAFuncVarToStr VarToStr,
                                                      TApplChangeProc aAfterChange, double Feature, double Atom,
                                                      double FineStep, TAStepMode FineStepMode, double CoarseStep,
                                                      TAStepMode CoarseStepMode, double Max, double Mid,
                                                      double Min, int ResultDigits, TAMegaMicro MegaMicro,
                                                      const std::string& Dimension, uint64_t SourceBits,
                                                      TIncrementType aIncType, double InitVal);

    TIntEditApplHandler* AddIntEditHandler(const std::string& S, const std::string& aName, int64_t InitVal,
                                           TApplChangeProc aBeforeChange, TAFuncReturnValue ReturnValue,
                                           TAFuncVarToStr VarToStr, TApplChangeProc aAfterChange, int64_t Feature,
                                           double FineStep, TAStepMode FineStepMode, double CoarseStep,
                                           TAStepMode CoarseStepMode, double Max, double Mid, double Min,
                                           int ResultDigits, TAMegaMicro MegaMicro, const std::string& Dimension,
                                           uint64_t SourceBits);
    TIntEditApplHandler* AddIntNewEditSwCommand(const std::string& S, int64_t InitVal, TApplChangeProc aBeforeChange,
                                                TAFuncReturnValue ReturnValue, TAFuncVarToStr VarToStr,
                                                TApplChangeProc aAfterChange, int64_t Feature, double FineStep,
                                                TAStepMode FineStepMode, double CoarseStep,
                                                TAStepMode CoarseStepMode, double Max, double Mid, double Min,
                                                int ResultDigits, TAMegaMicro MegaMicro,
                                                const std::string& Dimension, uint64_t SourceBits);

    TPseudo_EditApplHandler* AddPseudo_EditApplHandler(
        const std::string& S, const std::string& Name, TPseudo_EditApplHandler::TGetProgressValue GetProgressValueFromBoss,
        TPseudo_EditApplHandler::TSendEditCommand SendEditCommandToBoss,
        TPseudo_EditApplHandler::TGetDirectValue GetDirectValueFromBoss,
        TPseudo_EditApplHandler::TSendDirectValue SendDirectValueToBoss, bool MiddleButtonIcon_D,
        TEditProgressType BehavProgrType, int ResultDigits, TAMegaMicro MegaMicro, uint64_t SourceBits,
        TIncrementType aIncType);

    // Replays setup lines in two passes; a failing line stops the replay with
    // "Punkt: <index>; Command: <line>".
    void ExecuteSetupsStringList(const std::vector<std::string>& sl);
    // The same, but a line that raises or answers "ERROR" is handed to onFault (once, in the first
    // pass) and skipped, and the replay goes on with the next line.
    using TSetupLineFault = std::function<void(size_t index, const std::string& line, const std::string& message)>;
    void ExecuteSetupsStringList(const std::vector<std::string>& sl, const TSetupLineFault& onFault);

    // Runs one command line as a remote client would and returns the reply.
    std::string Exec(const std::string& line, bool UndoSetup = false) {
        std::string r;
        ExecuteStringOfCommands(line, UndoSetup, r);
        return r;
    }

    TOnOffAppleHandler* HeaderHandler() const { return FHeader; }

private:
    TOnOffAppleHandler* FHeader = nullptr;
};

}  // namespace zs
