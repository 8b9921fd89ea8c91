#pragma once
// The text labels of the sources Ch1..M4: settings of the command language ("Label:<s>:Text", ":View",
// ":HorPos"), drawn on the screen each source is shown on, numbered per screen in source order. After an
// acquisition the labels are drawn again when something asked for it. The "Labels" window edits them
// through the functions below.
#include <array>
#include <functional>
#include <string>

namespace zs {

struct TDisplayTier;
class TRadioSwApplHandler;
class TOnOffAppleHandler;
class TSourceApplHandler;
class TLabelApplHandler;
class TTextStringAppleHandler;

inline constexpr int kLabelSources = 12;  // Ch1..M4

struct TScreenLabels {
    TSourceApplHandler* Source = nullptr;    // "Label:Source"
    TLabelApplHandler* ShownText = nullptr;  // "SHADOW:Label:Text"
    TOnOffAppleHandler* Edit = nullptr;      // "SHADOW:Label:Edit"
    std::array<TTextStringAppleHandler*, kLabelSources> Text{};
    std::array<TOnOffAppleHandler*, kLabelSources> View{};
    std::array<TRadioSwApplHandler*, kLabelSources> HorPos{};
    // Raised by every change of what the labels show; the repaint after an acquisition draws them.
    bool RedrawDue = false;
    // Labels drawn on screen 1..4 in the last pass.
    std::array<int, 4> OnScreen{};
    // Set by the "Labels" window while it is open: its edit box follows the edit switch, and its panel
    // follows the label source and its text.
    std::function<void(bool editing)> ShowEditBox;
    std::function<void()> SourceChanged;
};

void RegisterLabelCommands(TDisplayTier& st);
void InstallScreenLabels(TDisplayTier& st);

// Frees the twelve label layers and draws each label whose source is on a screen, is switched on and
// has a text, numbered per screen.
void DrawScreenLabels(TDisplayTier& st);
void RequestLabelRedraw(TDisplayTier& st);
// Source 0..11 becomes the label source (16 keeps the present one); then the window opens.
void ShowLabelsDialog(TDisplayTier& st, int source);

// --- What the window's controls do ---
int LabelSource(const TDisplayTier& st);
const std::string& LabelText(const TDisplayTier& st, int source);
// The source's text; the "Label:<s>:Text" setting takes it.
void SetLabelText(TDisplayTier& st, int source, const std::string& text);
// "Add Label": the source's full signal name as its text, and the label shown.
void AddLabel(TDisplayTier& st, int source);
void DeleteLabel(TDisplayTier& st, int source);
// Typing the label source's text: the edit switch on (the window's edit box opens), after "Add Label" when
// the source has no text yet, so that what is typed becomes the text.
void EditLabelText(TDisplayTier& st);
void SetAllLabelsView(TDisplayTier& st, bool view);
void SetAllLabelsHorPos(TDisplayTier& st, int pos);           // 0 Left, 1 Center, 2 Right
bool AddLabelEnabled(const TDisplayTier& st, int source);     // while the text is empty
bool DeleteLabelEnabled(const TDisplayTier& st, int source);  // while there is a text
// The label source's text shown, its View and the edit switch enabled as its text allows.
void UpdateLabelSource(TDisplayTier& st);

}  // namespace zs
