#include "common/DialogService.h"

#include <cstdio>

namespace zs {

void TNonInteractiveDialogService::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "zarnsample: %s\n", text.c_str());
}

int TNonInteractiveDialogService::Ask(const std::string& caption, const std::string& text,
                                      const std::vector<std::string>& buttons, int defaultButton) {
    std::string answer = (defaultButton >= 0 && defaultButton < static_cast<int>(buttons.size()))
                             ? buttons[static_cast<size_t>(defaultButton)]
                             : std::string("?");
    std::fprintf(stderr, "zarnsample: %s: %s [answered: %s]\n", caption.c_str(), text.c_str(), answer.c_str());
    return defaultButton;
}

IDialogService& DefaultDialogService() {
    static TNonInteractiveDialogService service;
    return service;
}

}  // namespace zs
