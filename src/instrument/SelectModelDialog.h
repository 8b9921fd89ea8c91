#pragma once
// The logic of the "Select Instrument Model" dialog: the models offered for the simulated instrument,
// which one is current and which one the next start will use, and what "OK" and "Restart Now" do.
#include <string>
#include <vector>

namespace zs {

struct TInstrumentTier;

class TSelectModelDialog {
public:
    static constexpr const char* kCaption = "Select Instrument Model";
    static constexpr const char* kRestartLabel = "To apply this change, close the program and restart";
    static constexpr const char* kOk = "OK";
    static constexpr const char* kRestartNow = "Restart Now";
    static constexpr const char* kCancel = "Cancel";

    // Lists the selectable models and chooses the current one.
    explicit TSelectModelDialog(TInstrumentTier& st);

    // Model names; the current one ends with the text "_Current", the next start's with "_Next Run".
    const std::vector<std::string>& Items() const { return FItems; }
    const std::vector<int>& Models() const { return FModels; }
    int ChosenIndex() const { return FIndex; }
    int ChosenModel() const { return FIndex >= 0 ? FModels[static_cast<size_t>(FIndex)] : 0; }
    // The restart label and the two buttons: only for a model other than the one the next start uses.
    bool ChangePending() const { return FChangePending; }

    void Choose(int i);
    // Both do nothing while disabled and give whether the change was made (a file that can't be
    // written is reported). Restart Now then starts a new copy of the program and closes the main
    // window.
    bool Ok();
    bool RestartNow();

private:
    TInstrumentTier& FState;
    std::vector<int> FModels;
    std::vector<std::string> FItems;
    int FIndex = -1;
    bool FChangePending = false;
};

// Makes model the next start's model: with it current for a moment the simulated unit's identity is
// written for it (in demo mode), the next-run model is set and the factory setup recalled; then the
// previous model and year are back (also when it throws).
void ApplyNextRunModel(TInstrumentTier& st, int model);

}  // namespace zs
