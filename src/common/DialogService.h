#pragma once
// The one way logic code shows a message or asks a question. The program installs a Qt dialog, tests a
// scripted fake; without either, the non-interactive service answers with the default and writes the
// text to stderr, so a headless run never blocks.
#include <string>
#include <vector>

namespace zs {

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // A plain message box with one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A question with free button captions; returns the index of the chosen button, or
    // defaultButton when nobody can answer.
    virtual int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                    int defaultButton) = 0;
    // A short, never blocking beep.
    virtual void Beep() {}
    // A tone of the given pitch and length, returning at once; a service without a speaker of its own
    // gives its beep (frequency 0 asks for the default beep).
    virtual void BeepTone(int frequencyHz, int durationMs) { Beep(); }
};

class TNonInteractiveDialogService : public IDialogService {
public:
    void ShowMessage(const std::string& text) override;
    int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
            int defaultButton) override;
};

// The service used when nothing else was installed.
IDialogService& DefaultDialogService();

// The messages of a set-up that is made again and again (each new link to the instrument makes its own):
// a message one set-up showed stands while each later set-up raises it again, and is not shown again
// meanwhile; once a set-up has gone through to its end without it, it is shown the next time it comes.
// Questions and beeps pass unchanged.
class TStandingMessages {
public:
    // A set-up begins; its messages are to go through the service returned, which shows them by `shown`.
    // Begun already (a set-up inside another): the same service, nothing new begins.
    IDialogService& Begin(IDialogService& shown);
    // The set-up has ended; completed: it ran to its end (one cut short ends no message's standing).
    void End(bool completed);
    bool InProgress() const { return FDepth > 0; }

private:
    class TFilter : public IDialogService {
    public:
        explicit TFilter(TStandingMessages& owner) : FOwner(owner) {}
        void ShowMessage(const std::string& text) override;
        int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                int defaultButton) override;
        void Beep() override;
        void BeepTone(int frequencyHz, int durationMs) override;

    private:
        TStandingMessages& FOwner;
    };

    TFilter FFilter{*this};
    IDialogService* FShown = nullptr;
    int FDepth = 0;
    std::vector<std::string> FStanding;  // shown by earlier set-ups and raised by each since
    std::vector<std::string> FRaised;    // raised by the set-up in progress
};

}  // namespace zs
