/*
 * Turns a form's controls into an ordered page list and, from a page count alone, works out the
 * page to show and the selector's layout.
 */
#include "core/SideMenuPages.h"

#include <algorithm>
#include <set>

namespace zs {

std::vector<int> BuildPageList(const std::vector<TPageCandidate>& controls, uint8_t disPanels) {
    const int n = std::min<int>(static_cast<int>(controls.size()), 101);
    std::vector<std::pair<int, int>> keyed;  // (order key, control index): a stable sort keeps control order
    for (int i = 0; i < n; ++i) {
        const TPageCandidate& c = controls[static_cast<size_t>(i)];
        if (c.IsMenuPanel && c.Enabled) keyed.emplace_back(std::max(0, c.Tag), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> pages;
    std::set<std::string> met;
    int distinct = 0;
    for (const auto& [key, index] : keyed) {
        (void)key;
        // A repeated caption is dropped before counting, so it uses up no bit: with captions A, A,
        // B and disPanels 2, B has k = 1 and is left out.
        if (!met.insert(controls[static_cast<size_t>(index)].Caption).second) continue;
        const int k = distinct++;
        // The mask has eight bits, so the ninth distinct page and later ones are listed whatever
        // it holds.
        if (k < 8 && (disPanels >> k) & 1U) continue;
        pages.push_back(index);
    }
    return pages;
}

int ClampTopPanel(int page, int pageCount) {
    if (pageCount <= 0) return 0;
    return page < 1 || page > pageCount ? 1 : page;
}

int PageSelectorColumns(int pageCount, bool twoRows) { return twoRows ? (pageCount + 1) / 2 : pageCount; }

int HotPanelHeight(int pageCount, bool twoRows) {
    if (pageCount <= 1) return 28;
    return twoRows ? 75 : 56;
}

}  // namespace zs
