/*
 * Collects the waveforms of one source into the database object, writes them to a file, reads such
 * a file back and paints the hits as a density image. StartDatabaseCollection opens a collection
 * and AddSignalToDB feeds it one waveform per call, until the run count is reached, the source's
 * scales change or a stop is requested. The stop writes the file, and a collected and a loaded
 * database both end in FinishCollection. The database object carries the state between calls: the
 * collecting flag, the waveform count and the mark that the drawing is out of date, without which
 * DrawDataBase paints nothing.
 */
#include "analysis/histogram/DataBase.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "analysis/AnalysisTier.h"
#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "core/SaveRecall.h"
#include "display/DisplayServices.h"
#include "display/ScopeCRT.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "signal/DataBaseObj.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

std::string DbText(const TAnalysisTier& st, const char* key) { return st.Framework.Env.Text(key); }

void RefreshZoomScales(TAnalysisTier& st) { st.Display.ZoomDefinedScales.Update(st); }

bool DbVisibleOn(const TAnalysisTier& st) {
    const TOnOffAppleHandler* h = st.Core.SaveRecall.DBVisible;
    return h && h->GetValueForProgram();
}

// 0 means no limit: AddSignalToDB compares the waveform count only with a positive number.
int RunUntilCount(const TAnalysisTier& st) {
    const TIntEditApplHandler* h = st.Core.SaveRecall.RunUntil;
    return h ? static_cast<int>(h->GetValueForProgram()) : 0;
}

void Hint(TAnalysisTier& st, const std::string& text, int timeMs) {
    TDataBaseObj& db = GetDatabaseObj(st);
    db.SetHintID(st.Core.Hints.UpdateHint(db.HintID(), text, timeMs, false, htInfo));
}

// After the file was written or read: the database is shown as a finished collection.
void FinishCollection(TAnalysisTier& st) {
    TDataBaseObj& db = GetDatabaseObj(st);
    db.SetCollecting(false);
    st.Signal.SignalSources.SetEnablity(snDB, true);
    Hint(st, FormatTextWithInt("Database contain %d Waveforms", db.GetSignalsCount()), 5000);
    // The mark has to come before either way of drawing, since DrawDataBase returns at once while
    // the drawing counts as valid.
    db.InvalidateQev();
    if (DbVisibleOn(st))
        DrawDataBase(st);
    else if (TOnOffAppleHandler* v = st.Core.SaveRecall.DBVisible)
        v->ChangeValueFromProgram(true);  // its own change draws
}

bool WriteDB(TAnalysisTier& st) {
    TDataBaseObj& db = GetDatabaseObj(st);
    std::string error, bytes;
    // The whole file is built in memory first, so a failure here leaves the file on disk
    // untouched.
    bool ok = db.WriteToBytes(bytes, &error);
    if (ok) {
        try {
            WriteFileReplacing(st, db.FileName(), bytes, "database file");
        } catch (const std::exception& e) {
            ok = false;
            error = WriteFailureReason(e);
        }
    }
    st.Analysis.Database.LastFileError = ok ? std::string() : error;
    // After a failed write the database is switched off as a source, and the caller then does not
    // run FinishCollection, which would switch it on again.
    st.Signal.SignalSources.SetEnablity(snDB, ok);
    RefreshZoomScales(st);
    if (!ok) {
        const std::string text = "The database file " + db.FileName() + " could not be written: " + error;
        // A script collecting remotely is not watched by anyone who could close a dialog.
        if (st.Analysis.Database.ForRemote)
            PostRemoteFailure(st, text);
        else
            PostAnalysisMessage(st, text);
    }
    return ok;
}

}  // namespace

TDataBaseObj& GetDatabaseObj(TAnalysisTier& st) { return *st.Signal.DataBaseObj(); }

void PostAnalysisMessage(TAnalysisTier& st, const std::string& text) {
    st.Analysis.Database.PostedMessages.push_back(text);
}

void ShowPostedAnalysisMessages(TAnalysisTier& st) {
    std::vector<std::string> pending;
    // The list is taken out before the first dialog opens. A message posted while a dialog is up
    // lands in the emptied list and waits for the next call, instead of changing the vector being
    // walked.
    pending.swap(st.Analysis.Database.PostedMessages);
    for (const std::string& m : pending) st.Env().DialogService().ShowMessage(m);
}

void StartDatabaseCollection(TAnalysisTier& st, const std::string& file, int source, bool forRemote) {
    TDataBaseObj& db = GetDatabaseObj(st);
    // Kept for the whole collection: WriteDB reads it when the file is written, long after this
    // call has returned.
    st.Analysis.Database.ForRemote = forRemote;
    db.DB_Close();
    db.StartDB();
    db.AssignFileName(file);
    db.SetHintID(
        st.Core.Hints.AddHint(FormatTextWithString(DbText(st, "StartCollectionDatabase"), file), 0, false, htInfo));
    db.SelectSource(source);
}

void CloseDatabase(TAnalysisTier& st) {
    GetDatabaseObj(st).DB_Close();
    CallHook(st.Signal.Hooks.DestroySignalLayer, static_cast<int>(snDB));
}

// Returns false only when the file is refused. With why given the reason goes there and no dialog
// opens; without it the user gets the dialog.
bool LoadDatabaseFile(TAnalysisTier& st, const std::string& file, std::string* why) {
    // The whole file is read and checked first: a refused one leaves the database shown (or the one
    // collecting) as it was.
    TDataBaseFile content;
    std::string error;
    const bool ok = TDataBaseObj::ParseFile(file, content, &error);
    st.Analysis.Database.LastFileError = ok ? std::string() : error;
    if (!ok) {
        // A remote client reads the text the box shows, in the user's language, and then what was wrong.
        if (why)
            *why = DbText(st, "DatabaseDamaged") + " (" + file + ": " + error + ")";
        else
            st.Env().DialogService().ShowMessage(DbText(st, "DatabaseDamaged") + "\n" + file + ": " + error);
        return false;
    }
    // The save menu's clear lets go of the database before, then this one is shown.
    if (TSideCommandAppleHandler* clear = st.Core.SaveRecall.DBClear)
        clear->ExecCommandFromProgram();
    else
        CloseDatabase(st);
    TDataBaseObj& db = GetDatabaseObj(st);
    db.StartDB();
    db.AssignFileName(file);
    // The parsed content is moved, not copied, so content must not be read after this line.
    db.TakeFile(std::move(content));
    st.Signal.SignalSources.SetEnablity(snDB, true);
    RefreshZoomScales(st);
    FinishCollection(st);
    return true;
}

void AddSignalToDB(TAnalysisTier& st) {
    TDataBaseObj& db = GetDatabaseObj(st);
    if (!db.DB_Open() || !db.Collecting()) return;
    const int source = db.Source();
    if (st.Signal.SignalStatus.GetSigStatus(source) == ssIsAbsent) return;
    const TSignalObj& sig = st.Signal.YT(source);
    const bool realTime = IsRealTimeMode(st);
    // The first waveform sets the database up from its source, so a scale change matters only from
    // the second one on. A waveform that arrives with changed scales is not added; the collection
    // ends with what it holds.
    if (db.GetSignalsCount() == 0) {
        db.PrepareFromSource(sig, realTime);
        if (sig.Spectrum()) PostAnalysisMessage(st, "The Source is Spectrum");
    } else if (st.Signal.FlagOfScalesChange.GetSignalScaleChanged(source)) {
        StopDatabaseAcq_WriteDB_and_DrawDB(st);
        return;
    }
    db.AddWaveform(sig, realTime);
    Hint(st, FormatTextWithInt("Database: Waveform No %d added", db.GetSignalsCount()), 0);
    const int until = RunUntilCount(st);
    // The count is tested after adding: with a limit of 100 the hundredth waveform is still stored
    // and then ends the collection.
    if (until > 0 && db.GetSignalsCount() >= until) StopDatabaseAcq_WriteDB_and_DrawDB(st);
}

// Does nothing unless a collection is running. Both outcomes of the write switch collecting off,
// so a second call has no effect.
void StopDatabaseAcq_WriteDB_and_DrawDB(TAnalysisTier& st) {
    TDataBaseObj& db = GetDatabaseObj(st);
    if (!db.Collecting()) return;
    // Collecting stays on here, so a stop that comes before the first waveform does not end the
    // collection.
    if (db.GetSignalsCount() == 0) return;  // nothing collected yet: nothing to write
    if (WriteDB(st)) {
        FinishCollection(st);
    } else {
        // Collecting stops with the failure: the hits stay in memory and the message is not repeated by
        // every later acquisition.
        db.SetCollecting(false);
    }
}

// Each early return leaves the drawing marked as it was, so a call that came before startup was
// complete or before a panel existed is made good by a later one.
void DrawDataBase(TAnalysisTier& st) {
    if (!st.Core.Startup.StartupCompleted) return;
    TDataBaseObj& db = GetDatabaseObj(st);
    if (!db.DrawingInvalid()) return;
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel) return;
    TTotalSignalLayer* l = panel->GetSignalLayer(snDB, tpkPoint, tikGradient);
    if (!l) return;
    l->SetDBLayer(true);
    panel->BeginUpdate();
    l->ClearMe();
    const int points = db.PointCount();
    const double left = db.Time_LeftScreen_Main(), step = db.ArgNaTchkMain();
    l->NewBeginSignalPainting(points, false, 1, 0, left, db.TimeFreq_ToDiv(), 0, db.VoltByDivZoom(),
                              db.SmartVertPosition(), db.SmartVertOffset());
    // The value of a row is the same in every column, so it is worked out once per row rather than
    // once per occupied cell.
    std::array<double, kDbRows> rowValue{};
    for (int r = 0; r < kDbRows; ++r) rowValue[static_cast<size_t>(r)] = db.GetVoltOf_Y_MarkerZoom(r);
    // Column i lies at left + i * step: with left -5 and step 0.01, column 250 is at -2.5. Empty
    // cells add no point, and a count above INT_MAX is held there because the layer takes a signed
    // int.
    for (int i = 0; i < points; ++i) {
        const uint32_t* c = db.Column(i);
        const double t = left + i * step;
        for (int r = 0; r < kDbRows; ++r)
            if (c[r])
                l->Add_DB_Point(t, i, rowValue[static_cast<size_t>(r)],
                                static_cast<int>(std::min<uint32_t>(c[r], INT_MAX)));
    }
    l->FinishOfSignal(0);
    panel->EndUpdate();
    // Marked valid only after the whole image is in the layer.
    db.SetDrawingValid();
}

void DrawDatabaseIfVisible(TAnalysisTier& st) {
    TDataBaseObj& db = GetDatabaseObj(st);
    if (db.DB_Open() && IsSourceDisplayOn(st, snDB) && DbVisibleOn(st)) DrawDataBase(st);
}

void DatabaseVisibilityChanged(TAnalysisTier& st, bool visible) {
    TDataBaseObj& db = GetDatabaseObj(st);
    if (visible) {
        // Hiding destroys the layer, so the image has to be painted anew even if the hits did not
        // change.
        db.InvalidateQev();
        if (db.DB_Open()) DrawDataBase(st);
    } else {
        CallHook(st.Signal.Hooks.DestroySignalLayer, static_cast<int>(snDB));
    }
}

void InstallDatabaseUnit(TAnalysisTier& st) {
    // The hooks keep this pointer, so the tier must live as long as any of them can be called.
    TAnalysisTier* p = &st;
    TSaveRecallHooks& sr = st.Core.SaveRecall.Hooks;
    sr.DatabaseOpen = [p] { return GetDatabaseObj(*p).DB_Open(); };
    sr.OpenDatabaseFileName = [p] { return GetDatabaseObj(*p).FileName(); };
    sr.CloseDatabase = [p] { CloseDatabase(*p); };
    sr.StartDatabase = [p](const std::string& file, int source, bool forRemote) {
        StartDatabaseCollection(*p, file, source, forRemote);
    };
    sr.LoadDatabase = [p](const std::string& file, std::string* why) { return LoadDatabaseFile(*p, file, why); };
    sr.DatabaseVisibilityChanged = [p](bool visible) { DatabaseVisibilityChanged(*p, visible); };
    st.Instrument.Acq.Engine.StopDatabaseAcquisition = [p] { StopDatabaseAcq_WriteDB_and_DrawDB(*p); };
    st.Display.Hooks.InvalidateDatabase = [p] { GetDatabaseObj(*p).InvalidateQev(); };
    st.Display.ZoomDefinedScales.Hooks.DatabaseSource = [p] {
        const TDataBaseObj& db = GetDatabaseObj(*p);
        // -1 stands for no source while no database is open.
        return db.DB_Open() ? db.Source() : -1;
    };
}

}  // namespace zs
