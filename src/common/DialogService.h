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

}  // namespace zs
