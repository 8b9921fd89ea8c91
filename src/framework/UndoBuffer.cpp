#include "framework/UndoBuffer.h"

#include <algorithm>

#include "common/Assert.h"
#include "common/ScopedValue.h"

namespace zs {

int TUndoBuffer::Next(int i) {
    ZS_ASSERT(i >= 0 && i < kSize, "Incorrect Index");
    return i == kSize - 1 ? 0 : i + 1;
}

int TUndoBuffer::Prev(int i) {
    ZS_ASSERT(i >= 0 && i < kSize, "Incorrect Index");
    return i == 0 ? kSize - 1 : i - 1;
}

TUndoBuffer::TUndoBuffer(TSettingsEnv* env) : FEnv(env) {
    for (auto& l : FList) l = std::make_unique<TUndoStep>();
    FReadingItem = std::make_unique<TUndoStep>();
    ClearUndoRedoObject();
}

void TUndoBuffer::SetUndoEmpty(bool v) {
    FHidedUndoBufferEmpty = v;
    if (OnUndoEmptyChanged) OnUndoEmptyChanged(v);
}

void TUndoBuffer::SetRedoEmpty(bool v) {
    FHidedRedoBufferEmpty = v;
    if (OnRedoEmptyChanged) OnRedoEmptyChanged(v);
}

void TUndoBuffer::ClearUndoRedoObject() {
    SetUndoEmpty(true);
    SetRedoEmpty(true);
    FIndex = FFirstWriteInd = FLastWriteInd = 0;
    FWritingItem = FList[0].get();
    FWritingItem->clear();
    FLastMoutionRight = FCurrectItemEmpty = FStartNewItem = true;
    FAge = 1;
    // The settings were set anew: an open group has nothing left to give back.
    for (TGroup& g : FGroups) g.Entries.clear();
    FOutsideRecorded = FWritingIsGroup = false;
}

namespace {

bool SameHandler(const TUndoEntry& e, const TAppleHandler* h) {
    if (!h) return false;
    const std::shared_ptr<TAppleHandler> held = e.Handler.lock();
    return held.get() == h;
}

bool Holds(const TUndoStep& step, const TAppleHandler* h) {
    return std::any_of(step.begin(), step.end(), [h](const TUndoEntry& e) { return SameHandler(e, h); });
}

// A step gives each setting back once: the value it had first.
void Gather(TUndoStep& step, TUndoEntry e, const TAppleHandler* h) {
    if (h && Holds(step, h)) return;
    step.push_back(std::move(e));
}

}  // namespace

bool TUndoBuffer::OutsideGroup() const {
    if (FGroups.empty() || !FEnv) return false;
    if (FEnv->UndoReplayFlag) return true;
    return FEnv->ClientCommand != 0 && FEnv->ClientCommand != FGroups.back().OpenedIn;
}

void TUndoBuffer::StartPutting() {
    if (!FEnabled || FTakingBack) return;
    // What a setup replay or an undo replay changes belongs to the step that replay is in: a setting
    // that records its state during one (the database line of every setup does) must not split it.
    if (FEnv && (FEnv->RestoreFlag || FEnv->UndoReplayFlag)) return;
    // Everything a window does while its group is open is that one group.
    if (!FGroups.empty() && !OutsideGroup()) return;
    ++FAge;
    FStartNewItem = true;
}

int32_t TUndoBuffer::RecordingAge() {
    // Back in a group after a client's change: a fresh age, so that a setting the client recorded is
    // recorded for the group again (the group keeps the first value of each setting only).
    if (FOutsideRecorded && !FGroups.empty() && !OutsideGroup()) {
        ++FAge;
        FOutsideRecorded = false;
    }
    return FAge;
}

void TUndoBuffer::AddCommand(const std::string& text, TAppleHandler* handler) {
    if (!FEnabled || FTakingBack) return;
    TUndoEntry e;
    e.Text = text;
    if (handler) {
        e.Handler = handler->weak_from_this();
        e.Command = handler->Command();
    }
    if (!FGroups.empty()) {
        if (!OutsideGroup()) {
            Gather(FGroups.back().Entries, std::move(e), handler);
            return;
        }
        // The client's value stands: no group puts back what the setting held before it.
        if (handler)
            for (TGroup& g : FGroups)
                std::erase_if(g.Entries, [handler](const TUndoEntry& x) { return SameHandler(x, handler); });
        FOutsideRecorded = true;
    }
    AppendToRing(std::move(e));
}

void TUndoBuffer::AppendToRing(TUndoEntry e) {
    if (FStartNewItem) {
        if (!(FLastMoutionRight && FCurrectItemEmpty)) {
            if (FLastMoutionRight)
                FIndex = Next(FIndex);
            else
                FLastMoutionRight = true;  // after an undo the slot of the undone step is reused
            FWritingItem = FList[static_cast<size_t>(FIndex)].get();
            FWritingItem->clear();
            FLastWriteInd = FIndex;
            if (Next(FIndex) == FFirstWriteInd) FFirstWriteInd = Next(FFirstWriteInd);
        }
        FWritingIsGroup = false;
        SetRedoEmpty(true);
    }
    ZS_ASSERT(FWritingItem != nullptr, "Write Item not Defined!");
    if (FWritingIsGroup) {
        const std::shared_ptr<TAppleHandler> h = e.Handler.lock();
        if (h && Holds(*FWritingItem, h.get())) return;
    }
    FWritingItem->push_back(std::move(e));
    FStartNewItem = false;
    FCurrectItemEmpty = false;
    if (FLastMoutionRight && FHidedUndoBufferEmpty) SetUndoEmpty(false);
}

void TUndoBuffer::OpenGroup() {
    TGroup g;
    g.OpenedIn = FEnv ? FEnv->ClientCommand : 0;
    FGroups.push_back(std::move(g));
    // Every setting the group's window changes records its value now, also one recorded a moment ago.
    ++FAge;
    FOutsideRecorded = false;
}

void TUndoBuffer::CloseGroup(bool takeBack) {
    ZS_ASSERT(!FGroups.empty(), "Undo Group not Opened!");
    TUndoStep entries = std::move(FGroups.back().Entries);
    FGroups.pop_back();
    if (takeBack) {
        const TFlagScope taking(FTakingBack);
        Replay(entries);
        // A setting put back can move one put back before it (the delay follows the trigger position on the
        // timebase put back after both): once more, which changes only what was moved.
        Replay(entries);
        return;
    }
    if (!FGroups.empty()) {
        TUndoStep& outer = FGroups.back().Entries;
        for (TUndoEntry& e : entries) {
            const std::shared_ptr<TAppleHandler> h = e.Handler.lock();
            Gather(outer, std::move(e), h.get());
        }
        return;
    }
    if (entries.empty() || !FEnabled) return;
    FStartNewItem = true;  // a step of its own
    for (TUndoEntry& e : entries) AppendToRing(std::move(e));
    FWritingIsGroup = true;
}

TUndoStep* TUndoBuffer::SwapOut() {
    // The replay records into the spare, which takes the step's place in the ring; the step's own list
    // becomes the next spare.
    FReadingItem->clear();
    std::swap(FReadingItem, FList[static_cast<size_t>(FIndex)]);
    FWritingItem = FList[static_cast<size_t>(FIndex)].get();
    FWritingIsGroup = false;
    ++FAge;
    // A step opened earlier that recorded nothing must not make the replay open a step of its own.
    FStartNewItem = false;
    return FReadingItem.get();
}

TUndoStep* TUndoBuffer::StartUndo() {
    if (!FEnabled) return nullptr;
    ZS_ASSERT(!FHidedUndoBufferEmpty, "Undo Buffer EMPTY!");
    if (FLastMoutionRight)
        FLastMoutionRight = false;
    else
        FIndex = Prev(FIndex);
    TUndoStep* step = SwapOut();
    if (FIndex == FFirstWriteInd) SetUndoEmpty(true);
    SetRedoEmpty(false);
    return step;
}

TUndoStep* TUndoBuffer::StartRedo() {
    if (!FEnabled) return nullptr;
    ZS_ASSERT(!FHidedRedoBufferEmpty, "Redo Buffer EMPTY!");
    if (FLastMoutionRight)
        FIndex = Next(FIndex);
    else
        FLastMoutionRight = true;
    TUndoStep* step = SwapOut();
    if (FIndex == FLastWriteInd) SetRedoEmpty(true);
    SetUndoEmpty(false);
    return step;
}

void TUndoBuffer::KillRedoBuffer() {
    FLastWriteInd = FIndex;
    SetRedoEmpty(true);
}

namespace {

// The undo-replay flag for the life of a scope, also when a replayed setting raises.
class TReplayFlag {
public:
    explicit TReplayFlag(TSettingsEnv* e) : FEnv(e), FBefore(e && e->UndoReplayFlag) {
        if (FEnv) FEnv->UndoReplayFlag = true;
    }
    ~TReplayFlag() {
        if (FEnv) FEnv->UndoReplayFlag = FBefore;
    }
    TReplayFlag(const TReplayFlag&) = delete;
    TReplayFlag& operator=(const TReplayFlag&) = delete;

private:
    TSettingsEnv* FEnv;
    bool FBefore;
};

}  // namespace

void TUndoBuffer::Replay(const TUndoStep& step) {
    // The controls that follow the settings rebind once the whole step is back.
    const TBindingFollowers::TChangeScope following(FEnv ? &FEnv->BindingFollowers : nullptr);
    const TReplayFlag flag(FEnv);
    for (const TUndoEntry& e : step) {
        std::shared_ptr<TAppleHandler> h = e.Handler.lock();
        TAppleHandler* target = h.get();
        if (!target && FEnv && FEnv->HandlerResolver && !e.Command.empty()) target = FEnv->HandlerResolver(e.Command);
        if (target) target->ExecUndoCommand(e.Text);
    }
}

void TUndoBuffer::ReplayUndoOrRedo(bool redo, bool killRedo) {
    {
        const TReplayFlag flag(FEnv);
        TUndoStep* step = nullptr;
        if (redo) {
            if (!FHidedRedoBufferEmpty) step = StartRedo();
        } else {
            if (!FHidedUndoBufferEmpty) step = StartUndo();
        }
        if (step) Replay(*step);
    }
    if (killRedo) KillRedoBuffer();
}

void InstallUndoHooks(TSettingsEnv& env, TUndoBuffer& buffer) {
    env.StartUndoStepProc = [&buffer] { buffer.StartPutting(); };
    env.UndoAgeFunc = [&buffer] { return buffer.RecordingAge(); };
    env.AddUndoCommandProc = [&buffer](const std::string& text, TAppleHandler* h) { buffer.AddCommand(text, h); };
}

}  // namespace zs
