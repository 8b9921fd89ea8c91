/*
 * Works out which of three buttons a message shows and which gets the focus, then asks through the
 * installed form or, without one, through the dialog service, and gives the same modal results
 * either way. The two-stage confirmation runs that question twice. Separately, a tree of control
 * nodes gets its tab order from sorted position keys.
 */
#include "core/DialogQev.h"

#include <algorithm>
#include <cstdio>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "core/CoreTier.h"

namespace zs {

TDlgQevLayout DlgQevLayout(const std::array<std::string, 3>& captions, Tfocus focus) {
    TDlgQevLayout l;
    for (size_t i = 0; i < 3; ++i) l.Visible[i] = captions[i] != kHiddenButtonCaption;
    // Each row starts with the wanted button and goes on to its fallbacks. With tfRight and the
    // right button hidden, row {2, 1, 0} settles on the middle one, so ActiveButton is 2; with all
    // three hidden it stays 0.
    static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
    for (int b : kOrder[focus]) {
        if (l.Visible[static_cast<size_t>(b)]) {
            l.ActiveButton = b + 1;
            break;
        }
    }
    l.HasCancelButton = l.Visible[2];
    l.HasDefaultButton = l.Visible[1];
    return l;
}

int ShowDlgQev(TCoreTier& st, const std::string& Title, const std::string& Text, const std::string& IgnoreCaption,
               const std::string& OkCaption, const std::string& CancelCaption, bool ShowMark, Tfocus Focus) {
    TDlgQevRequest r{Title, Text, {IgnoreCaption, OkCaption, CancelCaption}, ShowMark, Focus, {}};
    r.Layout = DlgQevLayout(r.Captions, Focus);
    if (st.Core.ShowDlgQevForm) return st.Core.ShowDlgQevForm(r);

    static constexpr int kResults[3] = {kMrIgnore, kMrOk, kMrCancel};
    std::vector<std::string> buttons;
    std::vector<int> results;
    int defaultIndex = -1;
    for (size_t i = 0; i < 3; ++i) {
        if (!r.Layout.Visible[i]) continue;
        // The index counts visible buttons only: with the left one hidden and the right one
        // focused, the default is 1, not 2. The results list is filled in step, so the answer can
        // index it directly.
        if (r.Layout.ActiveButton == static_cast<int>(i) + 1) defaultIndex = static_cast<int>(buttons.size());
        buttons.push_back(r.Captions[i]);
        results.push_back(kResults[i]);
    }
    const int answer = st.Env().DialogService().Ask(Title, Text, buttons, defaultIndex);
    if (answer < 0 || answer >= static_cast<int>(results.size())) return kMrCancel;  // the close box
    return results[static_cast<size_t>(answer)];
}

bool ConfirmTwice(TCoreTier& st, const std::string& Title, const std::string& Text, const std::string& OkCaption,
                  const std::string& CancelCaption, const std::string& SecondText) {
    if (ShowDlgQev(st, Title, Text, kHiddenButtonCaption, OkCaption, CancelCaption, true, tfRight) != kMrOk)
        return false;
    const std::string second = SecondText + "\r\r\r\r\n" + std::string(19, ' ') + "Are you sure?";
    return ShowDlgQev(st, "Confirmation", second, kHiddenButtonCaption, "Yes", "No", true, tfRight) == kMrOk;
}

void SetTabStopOrderForContainer(TTabNode& Container, bool ColumnsFirst) {
    ZS_ASSERT(Container.IsContainer, "Procedure SetTabStopOrderForContainer");
    struct TKeyed {
        std::string Key;
        size_t Added;
        TTabNode* Node;
    };
    std::vector<TKeyed> list;
    for (TTabNode& child : Container.Children) {
        // A skipped child keeps its TabOrder, and a container that is not windowed is not
        // descended into.
        if (!child.Windowed || !(child.IsContainer || child.TabStop)) continue;
        // Zero padding makes text order match numeric order for 0 to 9999: 20 becomes "0020" and
        // sorts before "0100".
        char key[32];
        if (ColumnsFirst)
            std::snprintf(key, sizeof key, "X%.4d,Y%.4d", child.Left, child.Top);
        else
            std::snprintf(key, sizeof key, "Y%.4d,X%.4d", child.Top, child.Left);
        list.push_back({UpperAscii(key), list.size(), &child});
        if (child.IsContainer) SetTabStopOrderForContainer(child, ColumnsFirst);
    }
    std::sort(list.begin(), list.end(), [](const TKeyed& a, const TKeyed& b) {
        if (a.Key != b.Key) return a.Key < b.Key;
        // Added is unique within the list, so equal keys still get a definite order although
        // std::sort is not stable.
        return a.Added > b.Added;
    });
    for (size_t i = 0; i < list.size(); ++i) list[i].Node->TabOrder = static_cast<int>(i);
}

}  // namespace zs
