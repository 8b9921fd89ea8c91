#pragma once
// The three "Initialization" dialogs the connection shows when the instrument cannot be reached: the
// first offers the instrument again, the simulated one or the end, the second asks the user to check
// the cables and power, the third only ends. Each is a language form.
#include <QDialog>

#include <string>
#include <vector>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// Their modal results, as the connection reads them.
inline constexpr int kStartWithInstrument = 6;
inline constexpr int kStartDemo = 7;
inline constexpr int kStartExit = 2;

class TStartDialog : public QDialog {
public:
    struct TButton {
        const char* Name;
        std::string Caption;
        int Result;
    };

protected:
    // `texts` are the lines shown, one label each (Label1, Label2, ...); a closed window answers Exit.
    TStartDialog(TProgramState& st, QWidget* owner, const char* name, const std::vector<std::string>& texts,
                 const std::vector<TButton>& buttons);
    void reject() override { done(kStartExit); }
};

class TDialog1 : public TStartDialog {
public:
    // Without `retry` (the simulated instrument failed) the instrument is not offered again.
    TDialog1(TProgramState& st, QWidget* owner, bool retry = true);
};

class TDialog2 : public TStartDialog {
public:
    TDialog2(TProgramState& st, QWidget* owner, bool retry = true);
};

class TDialog3 : public TStartDialog {
public:
    TDialog3(TProgramState& st, QWidget* owner);
};

// The dialog of failed attempt 1, 2 or 3 (a later one as 3), shown modally; its result.
int RunStartDialog(TProgramState& st, QWidget* owner, int attempt, bool canRetry);

}  // namespace zs::gui
