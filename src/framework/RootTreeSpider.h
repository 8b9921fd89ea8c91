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

// What the long factories below are given, filled by field name in declaration order; a field left out
// keeps the default written here (every field has one, so leaving it out draws no compiler warning).
struct TRadioSwSpec {
    int InitVal = 0;
    uint64_t DisabledBtns = 0;
    bool UpdateHnd = false;  // replaces a handler already filed under the path
    TApplChangeProc BeforeChange = nullptr;
    TApplChangeProc AfterChange = nullptr;
    std::string ItemMnemonics{};
};

struct TDropDownSpec {
    int InitVal = 0;
    uint64_t DisabledBtns = 0;
    bool UpdateHnd = false;
    TApplChangeProc BeforeChange = nullptr;
    TApplChangeProc AfterChange = nullptr;
    std::string ItemMnemonics{};
    uint64_t SourceBits = 0;
};

struct TCheckSwSpec {
    uint64_t InitVal = 0;
    uint64_t DisabledBtns = 0;
    TApplChangeProc BeforeChange = nullptr;
    TApplChangeProc AfterChange = nullptr;
    std::string ItemMnemonics{};
};

struct TSourceListBoxSpec {
    int InitVal = 0;
    TApplChangeProc BeforeChange = nullptr;
    uint64_t DisabledItems = 0;
    TApplChangeProc AfterChange = nullptr;
    TTextAndBgColorOfItemFunc GetTextAndBgColorOfItem = nullptr;
    TSourceItemsDelimitedStringsFunc GetSourceItemsDelimitedStrings = nullptr;
    std::string ItemMnemonics{};
};

struct TDoubleEditSpec {
    TApplChangeProc BeforeChange = nullptr;
    TAFuncReturnValue ReturnValue = nullptr;
    TAFuncVarToStr VarToStr = nullptr;
    TApplChangeProc AfterChange = nullptr;
    double Feature = 0;
    double Atom = 0;
    double FineStep = 0;
    TAStepMode FineStepMode = tasmValueAbs;
    double CoarseStep = 0;
    TAStepMode CoarseStepMode = tasmValueAbs;
    double Max = 0;
    double Mid = 0;
    double Min = 0;
    int ResultDigits = 0;
    TAMegaMicro MegaMicro = ammNone;
    std::string Dimension{};
    uint64_t SourceBits = 0;
    TIncrementType IncType = itVertical;
    double InitVal = 0;
};

// The atom of an integer edit is always 1, and it keeps the vertical increment type.
struct TIntEditSpec {
    int64_t InitVal = 0;
    TApplChangeProc BeforeChange = nullptr;
    TAFuncReturnValue ReturnValue = nullptr;
    TAFuncVarToStr VarToStr = nullptr;
    TApplChangeProc AfterChange = nullptr;
    int64_t Feature = 0;
    double FineStep = 0;
    TAStepMode FineStepMode = tasmValueAbs;
    double CoarseStep = 0;
    TAStepMode CoarseStepMode = tasmValueAbs;
    double Max = 0;
    double Mid = 0;
    double Min = 0;
    int ResultDigits = 0;
    TAMegaMicro MegaMicro = ammNone;
    std::string Dimension{};
    uint64_t SourceBits = 0;
};

// BehavProgrType, ResultDigits and MegaMicro describe the owner's number; the handler itself does not use
// them, as the owner formats the text and reports the progress.
struct TPseudoEditSpec {
    TPseudo_EditApplHandler::TGetProgressValue GetProgressValueFromBoss = nullptr;
    TPseudo_EditApplHandler::TSendEditCommand SendEditCommandToBoss = nullptr;
    TPseudo_EditApplHandler::TGetDirectValue GetDirectValueFromBoss = nullptr;
    TPseudo_EditApplHandler::TSendDirectValue SendDirectValueToBoss = nullptr;
    bool MiddleButtonIcon_D = false;
    TEditProgressType BehavProgrType = teptUndefined;
    int ResultDigits = 0;
    TAMegaMicro MegaMicro = ammNone;
    uint64_t SourceBits = 0;
    TIncrementType IncType = itVertical;
};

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

    TRadioSwApplHandler* AddRadioSwHandler(const std::string& S, const std::string& aName, TRadioSwSpec spec);
    TRadioSwApplHandler* AddRadioSwCommand(const std::string& S, TRadioSwSpec spec);

    TDropDownApplHandler* AddDropDownHandler(const std::string& S, const std::string& aName, TDropDownSpec spec);
    TDropDownApplHandler* AddDropDownSwCommand(const std::string& S, TDropDownSpec spec);

    TCheckSwApplHandler* AddCheckHandler(const std::string& S, const std::string& aName, TCheckSwSpec spec);
    TCheckSwApplHandler* AddCheckSwCommand(const std::string& S, TCheckSwSpec spec);

    TGridCommandsHandler* AddGridCommandsHandler(const std::string& S, const std::string& aName, uint64_t DisabledBtns,
                                                 TApplChangeProc aExecute, const std::string& ItemMnemonics);
    TGridCommandsHandler* AddGridCommandsCommand(const std::string& S, uint64_t DisabledBtns, TApplChangeProc aExecute,
                                                 const std::string& ItemMnemonics);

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

    TSourceApplHandler* AddSourceListBoxHndlr(const std::string& S, const std::string& aName, TSourceListBoxSpec spec);
    TSourceApplHandler* AddSourceListBoxHandler(const std::string& S, TSourceListBoxSpec spec);

    TFlyListBoxHandler* AddFlyListBoxHandler(const std::string& S, const std::string& aName, int InitVal,
                                             TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);

    TTextStringAppleHandler* AddTextStringHandler(const std::string& S, const std::string& aName,
                                                  TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);
    TTextStringAppleHandler* AddTextStringCommand(const std::string& S, TApplChangeProc aBeforeChange,
                                                  TApplChangeProc aAfterChange);

    TApplStringHandler* AddGpibStringHandler(const std::string& S, TApplStringFunction AGpibStringFunct, uint8_t Tag);
    TApplComplexObjHandler* AddComplexObjectHandler(const std::string& S,
                                                    TApplComplexObjControlFunction ControlFunction);

    TDoubleEditApplHandler* AddDoubleEditHandler(const std::string& S, const std::string& aName, TDoubleEditSpec spec);
    TDoubleEditApplHandler* AddDoubleNewEditSwCommand(const std::string& S, TDoubleEditSpec spec);

    TIntEditApplHandler* AddIntEditHandler(const std::string& S, const std::string& aName, TIntEditSpec spec);
    TIntEditApplHandler* AddIntNewEditSwCommand(const std::string& S, TIntEditSpec spec);

    TPseudo_EditApplHandler* AddPseudo_EditApplHandler(const std::string& S, const std::string& Name,
                                                       TPseudoEditSpec spec);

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
