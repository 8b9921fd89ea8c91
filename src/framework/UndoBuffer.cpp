#include "framework/UndoBuffer.h"

#include "common/Assert.h"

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
}

void TUndoBuffer::StartPutting() {
    if (!FEnabled) return;
    // What a setup replay or an undo replay changes belongs to the step that replay is in: a setting
    // that records its state during one (the database line of every setup does) must not split it.
    if (FEnv && (FEnv->RestoreFlag || FEnv->UndoReplayFlag)) return;
    if (SuppressNewStep && SuppressNewStep()) return;
    ++FAge;
    FStartNewItem = true;
}

void TUndoBuffer::AddCommand(const std::string& text, TAppleHandler* handler) {
    if (!FEnabled) return;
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
        SetRedoEmpty(true);
    }
    ZS_ASSERT(FWritingItem != nullptr, "Write Item not Defined!");
    TUndoEntry e;
    e.Text = text;
    if (handler) {
        e.Handler = handler->weak_from_this();
        e.Command = handler->Command();
    }
    FWritingItem->push_back(std::move(e));
    FStartNewItem = false;
    FCurrectItemEmpty = false;
    if (FLastMoutionRight && FHidedUndoBufferEmpty) SetUndoEmpty(false);
}

TUndoStep* TUndoBuffer::SwapOut() {
    // The replay records into the spare, which takes the step's place in the ring; the step's own list
    // becomes the next spare.
    FReadingItem->clear();
    std::swap(FReadingItem, FList[static_cast<size_t>(FIndex)]);
    FWritingItem = FList[static_cast<size_t>(FIndex)].get();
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

void TUndoBuffer::ReplayUndoOrRedo(bool redo, bool killRedo) {
    struct TFlag {
        TSettingsEnv* e;
        explicit TFlag(TSettingsEnv* x) : e(x) {
            if (e) e->UndoReplayFlag = true;
        }
        ~TFlag() {
            if (e) e->UndoReplayFlag = false;
        }
    } flag(FEnv);
    TUndoStep* step = nullptr;
    if (redo) {
        if (!FHidedRedoBufferEmpty) step = StartRedo();
    } else {
        if (!FHidedUndoBufferEmpty) step = StartUndo();
    }
    if (step) {
        for (const TUndoEntry& e : *step) {
            std::shared_ptr<TAppleHandler> h = e.Handler.lock();
            TAppleHandler* target = h.get();
            if (!target && FEnv && FEnv->HandlerResolver && !e.Command.empty()) target = FEnv->HandlerResolver(e.Command);
            if (target) target->ExecUndoCommand(e.Text);
        }
    }
    if (killRedo) KillRedoBuffer();
}

void InstallUndoHooks(TSettingsEnv& env, TUndoBuffer& buffer) {
    env.StartUndoStepProc = [&buffer] { buffer.StartPutting(); };
    env.UndoAgeFunc = [&buffer] { return buffer.Age(); };
    env.AddUndoCommandProc = [&buffer](const std::string& text, TAppleHandler* h) { buffer.AddCommand(text, h); };
}

}  // namespace zs
