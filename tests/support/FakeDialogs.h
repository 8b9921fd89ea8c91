#pragma once
// A scripted dialog service: records every message and question and answers from a queue (or with the
// default button when the queue is empty).
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "common/DialogService.h"

namespace zs::test {

class FakeDialogs : public IDialogService {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
            int defaultButton) override {
        questions.push_back(caption + ": " + text);
        (void)buttons;
        if (answers.empty()) return defaultButton;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void Beep() override { ++beeps; }
    void BeepTone(int frequencyHz, int durationMs) override { tones.emplace_back(frequencyHz, durationMs); }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<int> answers;
    int beeps = 0;
    std::vector<std::pair<int, int>> tones;  // frequency, duration
};

}  // namespace zs::test
