/*
 * Answers dialogs without a user and filters the messages of repeated set-ups. Begin and End must
 * be paired: the outermost Begin stores the target service and empties FRaised, and the outermost
 * End settles which messages stand. In between, the filter records each new message and passes on
 * those not already standing.
 */
#include "common/DialogService.h"

#include <algorithm>

#include "common/ErrorLines.h"

namespace zs {

void TNonInteractiveDialogService::ShowMessage(const std::string& text) { WriteToStderr(text); }

int TNonInteractiveDialogService::Ask(const std::string& caption, const std::string& text,
                                      const std::vector<std::string>& buttons, int defaultButton) {
    std::string answer = (defaultButton >= 0 && defaultButton < static_cast<int>(buttons.size()))
                             ? buttons[static_cast<size_t>(defaultButton)]
                             : std::string("?");
    WriteToStderr(caption + ": " + text + " [answered: " + answer + "]");
    return defaultButton;
}

IDialogService& TStandingMessages::Begin(IDialogService& shown) {
    if (FDepth++ == 0) {
        FShown = &shown;
        FRaised.clear();
    }
    return FFilter;
}

void TStandingMessages::End(bool completed) {
    // A surplus End is ignored, and an inner one just lowers the depth, so its completed flag has
    // no effect.
    if (FDepth == 0 || --FDepth > 0) return;
    if (completed) {
        FStanding = std::move(FRaised);
    } else {
        // A set-up cut short may not have reached its other messages, so the standing ones stay
        // and the new ones are added without duplicates.
        for (std::string& t : FRaised)
            if (std::find(FStanding.begin(), FStanding.end(), t) == FStanding.end()) FStanding.push_back(std::move(t));
    }
    FRaised.clear();
    FShown = nullptr;
}

void TStandingMessages::TFilter::ShowMessage(const std::string& text) {
    TStandingMessages& o = FOwner;
    const auto has = [&text](const std::vector<std::string>& l) {
        return std::find(l.begin(), l.end(), text) != l.end();
    };
    if (has(o.FRaised)) return;
    // Recorded even if it is not shown again; otherwise a completed End would drop a message that
    // is still being raised.
    o.FRaised.push_back(text);
    if (!has(o.FStanding) && o.FShown) o.FShown->ShowMessage(text);
}

int TStandingMessages::TFilter::Ask(const std::string& caption, const std::string& text,
                                    const std::vector<std::string>& buttons, int defaultButton) {
    return FOwner.FShown ? FOwner.FShown->Ask(caption, text, buttons, defaultButton) : defaultButton;
}

void TStandingMessages::TFilter::Beep() {
    if (FOwner.FShown) FOwner.FShown->Beep();
}

void TStandingMessages::TFilter::BeepTone(int frequencyHz, int durationMs) {
    if (FOwner.FShown) FOwner.FShown->BeepTone(frequencyHz, durationMs);
}

IDialogService& DefaultDialogService() {
    static TNonInteractiveDialogService service;
    return service;
}

}  // namespace zs
