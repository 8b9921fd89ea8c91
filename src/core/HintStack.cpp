/*
 * Keeps an ordered pile of short messages and draws each in its own window of the bound screen.
 * The back of FHints is the top hint. Adding, updating and removing end by giving the hint that is
 * then on top its window and its time. One timer serves the whole stack, so it runs for the top
 * hint, and FTimeOfTopHintStart remembers when that run began so the time left can be worked out
 * when a newer hint covers it.
 */
#include "core/HintStack.h"

#include <algorithm>

#include "common/Assert.h"

namespace zs {

namespace {

constexpr size_t kMaxHintChars = 2048;

// Byte offsets of the characters of a UTF-8 text, and its end.
std::vector<size_t> CharStarts(const std::string& s) {
    std::vector<size_t> starts;
    // A byte of the form 10xxxxxx continues a character and starts none. "aé" has three bytes and
    // gives 0, 1, 3; the extra end entry lets character i be the span from starts[i] to starts[i +
    // 1].
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

}  // namespace

THintColors HintColorsOf(THintType type) {
    return type == htError ? THintColors{0x00FFFF, 0x00007F} : THintColors{0x000000, 0xCCFFFF};
}

std::vector<std::string> SplitHintText(const std::string& text, int width,
                                       const std::function<int(const std::string&)>& textWidth) {
    std::vector<size_t> starts = CharStarts(text);
    // Cutting the list of starts, not the bytes, keeps the end on a character boundary, so no
    // UTF-8 sequence is split.
    if (starts.size() - 1 > kMaxHintChars) starts.resize(kMaxHintChars + 1);
    const std::string s = text.substr(0, starts.back());
    const size_t n = starts.size() - 1;
    // Width of every character alone, and of the text from character i to the end.
    std::vector<int> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = textWidth(s.substr(starts[i], starts[i + 1] - starts[i]));
    std::vector<long> tail(n + 1, 0);
    for (size_t i = n; i-- > 0;) tail[i] = tail[i + 1] + w[i];

    size_t prefix = 0;  // characters of the longest prefix that fits
    long sum = 0;
    while (prefix < n && sum + w[prefix] <= width) sum += w[prefix++];
    // An empty text also leaves here, so the result has at least one line; DrawOrUpdateHint relies
    // on that for lines[0].
    if (prefix == n) return {s};

    size_t brk = prefix;
    // If the rest is too wide even after the longest prefix, moving the break back would only
    // widen it. With 15 characters of width 1 and a width of 10, prefix is 10 and lowest becomes
    // 5, so breaks from 10 down to 5 are tried.
    if (tail[prefix] <= width) {
        // The break may move back as far as the rest still fits.
        size_t lowest = prefix;
        while (lowest > 0 && tail[lowest - 1] <= width) --lowest;
        bool found = false;
        // The kind of separator counts before its position: a backslash far back wins over a blank
        // near the end. The break lies after the separator, which stays on the first line.
        for (char sep : {'\\', ' ', '-'}) {
            for (size_t b = prefix; b >= lowest && b > 0; --b) {
                if (s[starts[b - 1]] == sep && starts[b] - starts[b - 1] == 1) {
                    brk = b;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    return {s.substr(0, starts[brk]), s.substr(starts[brk])};
}

// ---------------------------------------------------------------------------------------------------
THintStack::THintStack(TTimer timer) : FTimer(std::move(timer)) {}

THintStack::~THintStack() = default;

void THintStack::StartTimer(int ms) {
    FTimerInterval = ms;
    FTimerRunning = true;
    if (FTimer.Start) FTimer.Start(ms);
}

void THintStack::StopTimer() {
    FTimerRunning = false;
    if (FTimer.Stop) FTimer.Stop();
}

int THintStack::FindText(const std::string& S) const {
    for (size_t i = 0; i < FHints.size(); ++i)
        if (FHints[i].Text == S) return static_cast<int>(i);
    return -1;
}

int THintStack::FindKeyWord(int k) const {
    for (size_t i = 0; i < FHints.size(); ++i)
        if (FHints[i].Hint->FHintKeyWord == k) return static_cast<int>(i);
    return -1;
}

// Returns the key word for later updates and removal. A text already in the stack keeps its key
// word; a new one gets the next number, starting at 1.
int THintStack::AddHint(const std::string& S, int aTimeMs, bool aStacked, THintType ahintType) {
    StopTimer();
    int key = 0;
    const int found = FindText(S);
    if (found < 0) {
        DropTopIfUnstacked();
        key = ++FNextKeyWord;
    } else {
        TMyHint& h = *FHints[static_cast<size_t>(found)].Hint;
        key = h.FHintKeyWord;
        // Showing the top text again only renews its time: window and key word stay. Without a
        // time the timer remains stopped from above.
        if (static_cast<size_t>(found) + 1 == FHints.size()) {
            ZS_ASSERT(h.FStacked == aStacked && h.FHintType == ahintType,
                      "THintStack.AddHint: the hint \"" + S + "\" is shown with another kind");
            h.FTimeMs = aTimeMs;
            if (aTimeMs > 0) {
                FTimeOfTopHintStart = Now();
                StartTimer(aTimeMs);
            }
            return key;
        }
        DelHint(key);
    }
    auto hint = std::make_unique<TMyHint>();
    hint->FHintKeyWord = key;
    hint->FStacked = aStacked;
    hint->FTimeMs = aTimeMs;
    hint->FHintType = ahintType;
    FHints.push_back(TEntry{S, std::move(hint)});
    DrawHintNoAndSetTimer(FHints.size() - 1);
    return key;
}

void THintStack::DropTopIfUnstacked() {
    if (FHints.empty()) return;
    TMyHint& top = *FHints.back().Hint;
    if (!top.FStacked) {
        FHints.pop_back();
        return;
    }
    // A covered timed hint is charged for the time it was shown. Of 5000 ms, 1200 ms shown leaves
    // 3800 for its return; 4950 ms shown leaves 50, which is under 100, so the hint is dropped.
    if (top.FTimeMs > 0) {
        const double left = top.FTimeMs - (Now() - FTimeOfTopHintStart);
        if (left >= 100)
            top.FTimeMs = static_cast<int>(left);
        else
            FHints.pop_back();
    }
}

void THintStack::DrawHintNoAndSetTimer(size_t n) {
    TEntry& e = FHints.at(n);
    if (FCRT) {
        // A hint that returns to the top still has its window and isn't drawn again. The growing
        // number keeps the window names distinct.
        if (!e.Hint->FHintWindow) {
            e.Hint->FHintWindow = FCRT->CreateHintWindow("MyHintWindow" + std::to_string(++FWindowNumber));
            e.Hint->NotFirstTime = false;
            if (e.Hint->FHintWindow) DrawOrUpdateHint(e);
        }
    }
    // The time runs even without a screen or window.
    if (e.Hint->FTimeMs > 0) {
        FTimeOfTopHintStart = Now();
        StartTimer(e.Hint->FTimeMs);
    }
}

void THintStack::DrawOrUpdateHint(TEntry& e) {
    IHintWindow& win = *e.Hint->FHintWindow;
    const THintColors c = HintColorsOf(e.Hint->FHintType);
    // The split width and the right edge of the rectangles below must stay the same FWidth - 6, or
    // lines that were found to fit would be clipped.
    const std::vector<std::string> lines =
        SplitHintText(e.Text, FWidth - 6, [&win](const std::string& t) { return win.TextWidth(t); });
    const int h = win.LineHeight();
    const bool two = lines.size() > 1;
    // Size and colours are set on the first drawing and when the hint changes between one and two
    // lines. With a line height of 16 the window is 19 or 35 high.
    if (!e.Hint->NotFirstTime || two != e.Hint->FTwoString) {
        win.SetDimensionAndScreenColor(FLeft, FTop, FWidth, h * static_cast<int>(lines.size()) + 3, c.Background);
        win.SetFontColor(c.Text);
        win.SetVisible(true);
        e.Hint->NotFirstTime = true;
        e.Hint->FTwoString = two;
    }
    win.BeginUpdate();
    win.PutTextAtRectWithoutRefreshRect(0, 0, FWidth - 6, h + 1, 3, lines[0], 1);
    if (two) win.PutTextAtRectWithoutRefreshRect(0, h, FWidth - 6, 2 * h + 1, 3, lines[1], 1);
    win.EndUpdate();
}

void THintStack::DeleteTop() {
    StopTimer();
    if (!FHints.empty()) FHints.pop_back();
    if (!FHints.empty()) DrawHintNoAndSetTimer(FHints.size() - 1);
}

void THintStack::TopHintExpired() { DeleteTop(); }

// An unknown key word is ignored, so an owner may remove a hint that has already expired. Removing
// a hint below the top leaves the running timer alone.
void THintStack::DelHint(int aHintKeyWord) {
    const int i = FindKeyWord(aHintKeyWord);
    if (i < 0) return;
    if (static_cast<size_t>(i) + 1 == FHints.size())
        DeleteTop();
    else
        FHints.erase(FHints.begin() + i);
}

// Changes the text in place only for the top hint with the same kind. Otherwise AddHint decides,
// and its key word may differ from CurHintKeyWord, so the caller must keep the returned one.
int THintStack::UpdateHint(int CurHintKeyWord, const std::string& S, int aTimeMs, bool aStacked, THintType ahintType) {
    if (!FHints.empty()) {
        TEntry& top = FHints.back();
        if (top.Hint->FHintKeyWord == CurHintKeyWord && top.Hint->FStacked == aStacked &&
            top.Hint->FHintType == ahintType) {
            StopTimer();
            FTimerInterval = aTimeMs;
            top.Hint->FTimeMs = aTimeMs;
            top.Text = S;
            if (top.Hint->FHintWindow) DrawOrUpdateHint(top);
            if (aTimeMs > 0) {
                FTimeOfTopHintStart = Now();
                StartTimer(aTimeMs);
            }
            return CurHintKeyWord;
        }
    }
    return AddHint(S, aTimeMs, aStacked, ahintType);
}

void THintStack::SetScrAndDimensions(IHintScreen* aCRT, int l, int w, int t) {
    if (FCRT)
        for (TEntry& e : FHints) e.Hint->FHintWindow.reset();
    FCRT = aCRT;
    FVisible = aCRT != nullptr;
    FLeft = l;
    FWidth = w;
    FTop = t;
    // Without a screen the hints and the top hint's running timer stay as they are.
    if (!FCRT) return;
    // Every window is drawn again from the bottom up; only the top hint's time runs, so a permanent
    // top hint is not ended by the time of a hint below it.
    for (TEntry& e : FHints) {
        e.Hint->FHintWindow = FCRT->CreateHintWindow("MyHintWindow" + std::to_string(++FWindowNumber));
        e.Hint->NotFirstTime = false;
        if (e.Hint->FHintWindow) DrawOrUpdateHint(e);
    }
    StopTimer();
    if (!FHints.empty() && FHints.back().Hint->FTimeMs > 0) {
        FTimeOfTopHintStart = Now();
        StartTimer(FHints.back().Hint->FTimeMs);
    }
}

}  // namespace zs
