#pragma once
// The waveform database unit: collecting acquisitions of one source into the database object, writing
// and reading its ".wdb" file, drawing it as a density image on the database's signal layer, and the
// services the save menu and the acquisition pipeline call.
#include <string>

namespace zs {

struct TAnalysisTier;
class TDataBaseObj;

TDataBaseObj& GetDatabaseObj(TAnalysisTier& st);

// Save menu: a new collection into that file of acquisitions of the source (Ch1..F4). forRemote: a
// remote client started it, and a failed write is told to the remote clients (PostRemoteFailure).
void StartDatabaseCollection(TAnalysisTier& st, const std::string& file, int source, bool forRemote = false);
// Save menu: reads and draws the file; false (with the damaged-file message, or with why filled in
// instead) when it is refused.
bool LoadDatabaseFile(TAnalysisTier& st, const std::string& file, std::string* why = nullptr);
void CloseDatabase(TAnalysisTier& st);

// The acquisition pipeline: one waveform of the source, and the stop of a collection (writes the file).
void AddSignalToDB(TAnalysisTier& st);
void StopDatabaseAcq_WriteDB_and_DrawDB(TAnalysisTier& st);

void DrawDataBase(TAnalysisTier& st);
void DrawDatabaseIfVisible(TAnalysisTier& st);
void DatabaseVisibilityChanged(TAnalysisTier& st, bool visible);

// Messages raised inside the acquisition path wait here; the main loop shows them at its top.
void PostAnalysisMessage(TAnalysisTier& st, const std::string& text);
void ShowPostedAnalysisMessages(TAnalysisTier& st);

// Installs the database services of the save menu, the display and the acquisition pipeline.
void InstallDatabaseUnit(TAnalysisTier& st);

}  // namespace zs
