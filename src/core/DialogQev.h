#pragma once
// The program's message dialog with button captions of the caller's choosing ("N/U" hides a button),
// the two-stage confirmation built on it, and the renumbering of a container's tab order by position.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zs {

struct TCoreTier;

enum Tfocus : int { tfLeft, tfMiddle, tfRight };

// Modal results of the three buttons; closing the window counts as the right button.
constexpr int kMrIgnore = 5;  // left
constexpr int kMrOk = 1;      // middle
constexpr int kMrCancel = 2;  // right, or the close box

inline constexpr const char* kHiddenButtonCaption = "N/U";

// What SetText works out from the captions and the focus.
struct TDlgQevLayout {
    std::array<bool, 3> Visible{};  // left, middle, right
    int ActiveButton = 0;           // 0 none, 1 left, 2 middle, 3 right: takes the focus
    bool HasCancelButton = false;   // the right button answers Escape
    bool HasDefaultButton = false;  // the middle button answers Enter
};
TDlgQevLayout DlgQevLayout(const std::array<std::string, 3>& captions, Tfocus focus);

struct TDlgQevRequest {
    std::string Title;
    std::string Text;
    std::array<std::string, 3> Captions;  // left, middle, right
    bool ShowMark = true;
    Tfocus Focus = tfMiddle;
    TDlgQevLayout Layout;
};
// Shows the dialog modally and returns its modal result (5, 1 or 2).
using TShowDlgQevFunc = std::function<int(const TDlgQevRequest&)>;

// Through the program's dialog form when the window installed one (state.Core.ShowDlgQevForm), else
// as a question of the dialog service: the visible buttons in order, the focused one as the default.
int ShowDlgQev(TCoreTier& st, const std::string& Title, const std::string& Text, const std::string& IgnoreCaption,
               const std::string& OkCaption, const std::string& CancelCaption, bool ShowMark, Tfocus Focus);
// True only when both stages are answered with the middle button.
bool ConfirmTwice(TCoreTier& st, const std::string& Title, const std::string& Text, const std::string& OkCaption,
                  const std::string& CancelCaption, const std::string& SecondText);

// A control of a container whose tab order is renumbered.
struct TTabNode {
    bool IsContainer = false;  // a form or a panel
    bool Windowed = true;
    bool TabStop = false;
    int Left = 0;
    int Top = 0;
    std::vector<TTabNode> Children;  // in the container's order
    int TabOrder = -1;               // set by SetTabStopOrderForContainer
    void* Tag = nullptr;             // the control it stands for
};
// Renumbers the tab order of the container's children by position ("X%.4d,Y%.4d" columns first,
// else "Y%.4d,X%.4d"), keys compared as text without regard to case; of two equal keys the later
// child comes first. Child containers are renumbered the same way. Raises the assertion
// "Procedure SetTabStopOrderForContainer" when the node is no container.
void SetTabStopOrderForContainer(TTabNode& Container, bool ColumnsFirst);

}  // namespace zs
