#pragma once
// The "Scales" result page with one line per visible signal on the main screen and in every zoom zone.
// (Which signals' scales changed since the last acquisition is signal/ScaleChangeFlags.h.)
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

struct TDisplayTier;

// What the scales tracking needs of a result page; the result pages provide it.
class IScalesPage {
public:
    virtual ~IScalesPage() = default;
    virtual void SetHeaders(const std::string& headers, const std::string& columnWidths) = 0;
    virtual bool AllLinesDestroyed() const = 0;
    virtual void ClearAllLines() = 0;
    virtual void AddLine(uint64_t colourBits, const std::string& name) = 0;
    virtual void SetCell(int line, int column, const std::string& text) = 0;
    virtual void Rebuild() = 0;
    virtual void AllLinesCreated() = 0;
};

// The hooks of TScalesPageHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SCALES_PAGE_HOOKS(X)                                                                           \
    /* The page of the measurement area with this caption, or none; opening one; bringing it to front. */ \
    X(GetPage, IScalesPage*(const std::string& caption))                                                  \
    X(OpenPage, IScalesPage*(const std::string& caption))                                                 \
    X(MakeActive, void(IScalesPage*))                                                                     \
    /* Zone n of the zoom zones is drawn in the dimmed colour (false). */                                 \
    X(ZoneDimmed, bool(int zone))                                                                         \
    /* The source signal of the waveform database (none: the database's own name is shown). */            \
    X(DatabaseSource, int())
// clang-format on

struct TScalesPageHooks {
    ZS_HOOK_GROUP(ZS_SCALES_PAGE_HOOKS)
};

class TZoomDefinedScales {
public:
    static constexpr int kMaxLines = 60;

    // Run from the repaint step after every acquisition and after math, database and timebase changes.
    void Update(TDisplayTier& st, bool unconditionally = false);
    // Raised by a display colour change and by the zoom settings that change the lines.
    void RequestRebuild() { FRebuildRequested = true; }

    int DisplayedLines() const { return FDisplayedLines; }

    TScalesPageHooks Hooks;

private:
    int FDisplayedLines = 0;
    std::array<int, kMaxLines> FlinesSignalsCode{};
    bool FRebuildRequested = false;
};

}  // namespace zs
