#pragma once
// The settings tree: every handler filed under its colon-separated mnemonic path. The tree is the
// command language: it splits command lines, looks paths up level by level, answers whole-branch
// queries, writes setup lines and the command list.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/AppleHandler.h"
#include "framework/CommandWait.h"

namespace zs {

class TTreeSpider;
class TCommandLineRun;

// One line of the command list: the handler's path, then its type line (a tab, the kind and its items
// or range) with a blank after every comma, e.g. "Acq:Mode\tSelector-type \t[Sample, Average]".
std::string CommandListLine(const TAppleHandler& h);

struct TMnemonicItem {
    uint16_t FCreateNr = 0;
    std::string FMnemonic;
    std::shared_ptr<TAppleHandler> FHandler;
    std::unique_ptr<TTreeSpider> FChild;
};

class TTreeSpider {
public:
    TTreeSpider(TSettingsEnv* env, TTreeSpider* parent, std::string mnemonic);
    virtual ~TTreeSpider();
    TTreeSpider(const TTreeSpider&) = delete;
    TTreeSpider& operator=(const TTreeSpider&) = delete;

    // Files a handler under a path (used by the factories). Returns the filed handler.
    void AddCommand(const std::string& S, std::shared_ptr<TAppleHandler> AHandler, bool UpdateHnd);

    // Runs a command line; on the root.
    void ExecuteStringOfCommands(const std::string& ComStr, bool UndoSetup, std::string& Respond);

    // The handler of a full path, or none.
    TAppleHandler* GetHandlerOfCommand(const std::string& Command) const;
    TAppleHandler* FindHandlerOfFullMnemonic(const std::string& text) const { return GetHandlerOfCommand(text); }

    void GetCommonQuerry(std::string& Result);
    // The path of item Index as the tree prints it (upper case, "*" directly followed by its command).
    std::string GetFullNameOfHandler(int Index, bool WithIndent, bool WithName) const;
    void FillSetupStringList(std::vector<std::string>& sl, int Lvl = 0);
    // The command list of the branch: CommandListLine of every handler, CR LF after each.
    void PrintFullMnemonicsForAllHeaders(std::ostream& out);
    void UpdateAllSwitcersInAllHeaders();
    void UpdateColorsForColoredHandlers();
    void SetDisablityOfSignalSource(uint64_t bits);
    void SetHiddenOfSourceToSpider(uint64_t bits);

    TTreeSpider* GetChild(int Index) const;
    TAppleHandler* GetHandler(int Index) const;
    void PutChild(int Index, std::unique_ptr<TTreeSpider> node);
    void PutHandler(int Index, std::shared_ptr<TAppleHandler> handler);
    int GetCount() const { return static_cast<int>(FList.size()); }
    const TMnemonicItem& Item(int Index) const { return FList.at(static_cast<size_t>(Index)); }

    void ClearListOfCommand();
    void SetIndexInParentForAllChildSpiders();

    const std::string& SpiderMnemonic() const { return FSpiderMnemonic; }
    TTreeSpider* Parent() const { return FParent; }
    int IndexInParent() const { return FIndexInParent; }
    TSettingsEnv* Env() const { return FEnv; }

    // Every handler of the branch, depth first in creation order.
    template <class F>
    void ForEachHandler(F&& f) {
        const std::vector<int> order = FCreationOrder;  // callbacks may file new settings
        for (int i : order) {
            auto& item = FList[static_cast<size_t>(i)];
            if (item.FHandler) f(*item.FHandler);
            if (item.FChild) item.FChild->ForEachHandler(f);
        }
    }

protected:
    friend class TCommandLineRun;
    // Mnemonic order: code units; a proper prefix is the same mnemonic unless either holds a digit.
    static int CompareMnemonics(std::string_view m, std::string_view k);
    // Leftmost item that is the same mnemonic as key, or -1; `insertAt` receives the sorted position.
    int FindItem(std::string_view key, int& insertAt) const;
    // What follows the mnemonic looked up at one level.
    enum class TFollows { End, Colon, Star };
    // Looks up one level of S from position p (0-based). Returns the item index or -1; p is left on
    // the ":" that follows, on the "*" of the star level, or on the last character at the end.
    int ChooseMnemonicAndFindIt(const std::string& S, size_t& p, bool Add, TFollows& follows);
    // Runs one command from this node; `current` is set to the node that holds the handler once one has run.
    void ExecuteCommand(const std::string& Command, const std::string& Arguments, std::string& Respond, size_t startPos,
                        bool UndoSetup, bool Querry, TTreeSpider*& current);
    // The reply of a command the tree cannot take, noted as a command error of the client.
    void Refuse(std::string& Respond) const;
    // The first level of the path is an item of this node.
    bool HoldsFirstMnemonic(const std::string& Command);
    void AddCommandFrom(const std::string& S, const std::shared_ptr<TAppleHandler>& AHandler, size_t pos,
                        bool UpdateHnd);
    bool CheckIndex(int Index) const;

    TSettingsEnv* FEnv;
    std::string FSpiderMnemonic;
    TTreeSpider* FParent;
    int32_t FIndexInParent = 0;
    std::vector<TMnemonicItem> FList;
    // Item indexes in creation order, kept alongside the sorted list for the walks that print.
    std::vector<int> FCreationOrder;
};

// One command line on its way through the tree: it can run in slices, command by command, so that a
// server can give other clients their turn during a long line. The reply is the line's whole reply,
// as ExecuteStringOfCommands gives it.
//
// A line that carries waits (carryWaits) lets a command that has to wait hand its wait over: the line
// then stands still at that command, and each later Run makes one step of the wait once it is due
// (WakeAt) before going on with the next command. Any other line runs such a command to its end.
class TCommandLineRun {
public:
    TCommandLineRun(TTreeSpider& root, std::string line, bool UndoSetup, bool carryWaits = false);
    // Runs commands until the line ends or, after a command, the budget has passed; true when done.
    // At least one command runs per call, unless a command waits and its next step is not yet due.
    bool Run(std::chrono::steady_clock::duration budget);
    void RunToEnd() { Run(std::chrono::steady_clock::duration::max() / 2); }
    bool Done() const { return FDone; }
    std::string TakeRespond() { return std::move(FRespond); }
    // A command of the line ran as a query, so the line answers even when its reply is empty (a
    // whole-branch query of disabled settings, a button's query with "Header" off).
    bool HeldQuery() const { return FHeldQuery; }
    // When the next Run has work: the waiting command's next step, or now (the epoch) when none waits.
    std::chrono::steady_clock::time_point WakeAt() const;

private:
    void RunOne(bool bySeparator);
    void FinishCommand(const std::string& reply, bool bySeparator, bool query);
    // One step of the waiting command when it is due; true once it is done.
    bool StepWait();
    bool Finish();

    TTreeSpider& FRoot;
    TTreeSpider* FCurrent;  // the node of the previous command of this line
    // The star level, while the commands since the last one that ran in a branch began with "*".
    TTreeSpider* FStarLevel = nullptr;
    std::string FLine;
    bool FUndoSetup;
    size_t FPos = 0;
    enum { BeforeCmd, InCmd, AfterCmd, InArg } FState = BeforeCmd;
    std::string FCmd, FArg, FRespond;
    bool FQuery = false, FInQuote = false, FDone = false, FHeldQuery = false;
    size_t FKeep = 0;
    bool FCarryWaits = false;
    std::optional<TCommandWait> FWait;  // the command that waits, and how it was ended
    bool FWaitBySeparator = false, FWaitQuery = false;
    bool FLastStarted = false;        // the line's last command has started
    uint32_t FWaitClientCommand = 0;  // the client command the wait belongs to
};

}  // namespace zs
