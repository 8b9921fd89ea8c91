#pragma once
// Which pages a side-menu form lists and which page it shows, without Qt: the form hands its direct
// controls over in control order; the enabled menu panels are its page candidates.
#include <cstdint>
#include <string>
#include <vector>

namespace zs {

struct TPageCandidate {
    bool IsMenuPanel = false;
    bool Enabled = true;
    int Tag = 0;  // order key; a negative tag counts as 0
    std::string Caption;
};

// The listed pages as indexes into `controls`, in display order: by order key, then control order;
// a caption already met is not listed again; the (k+1)-th distinct page is left out when bit k of
// `disPanels` is set. At most the first 101 controls are looked at.
std::vector<int> BuildPageList(const std::vector<TPageCandidate>& controls, uint8_t disPanels);

// The page SetTopPanel takes: 0 or a number beyond the count give page 1; 0 when there is no page.
int ClampTopPanel(int page, int pageCount);

// The page selector's columns: one per page, or in the two-row layout half the pages (rounded up).
int PageSelectorColumns(int pageCount, bool twoRows);

// The header's height: 28 with one page (no selector), else 75 in the two-row layout and 56 otherwise.
int HotPanelHeight(int pageCount, bool twoRows);

}  // namespace zs
