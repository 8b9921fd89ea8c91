#pragma once
// Save and recall of waveforms: the four memory zones M1..M4 kept in files, waveform files and the
// waveform database reached through file dialogs, the deferred save and load requests, and the
// "Save:" settings (the setup files themselves are core/SaveRecall.h).
#include <string>

#include "core/SaveRecall.h"

namespace zs {

struct TSignalTier;

// --- Memory zones and waveform files ---
// Copies the source into the memory zone and writes the zone's file; false when the file could not be
// written (shown, or with why given put there; the memory still shows the record).
bool StoreSignalInMemory(TSignalTier& st, int source, int zone, std::string* why = nullptr);
bool LoadMemoryZoneFromFile(TSignalTier& st, int zone, const std::string& path, bool quiet);
bool LoadTextFileIntoMemory(TSignalTier& st, int zone, const std::string& path);
void RestoreMemoryZones(TSignalTier& st);
void ClearMemoryZone(TSignalTier& st, int zone);
void ClearAllMemoryZones(TSignalTier& st);
void SetAllMemoriesVisible(TSignalTier& st, bool on);
void UpdateMemoryHandlersEnabling(TSignalTier& st);
bool StoreSelectedSourceInMemory(TSignalTier& st, std::string* why = nullptr);
bool SaveSignalToBinaryFile(TSignalTier& st, int source, const std::string& path);
bool SaveSignalToTextFile(TSignalTier& st, int source, const std::string& path, bool valuesOnly);
bool SaveWaveformToFile(TSignalTier& st, int source, const std::string& name, int type);

// --- File dialogs and the deferred save and load paths ---
void SaveWaveformAsWithDialog(TSignalTier& st, int explicitSource = -1);
void LoadWaveformWithDialog(TSignalTier& st);
void SaveDatabaseAsWithDialog(TSignalTier& st, int explicitSource = -1);
void LoadDatabaseWithDialog(TSignalTier& st);
void RequestStoreSourceInMemory(TSignalTier& st, int source, int zone);
void RequestSaveSourceToDisk(TSignalTier& st, int source, bool toDatabase);
void RequestLoadWaveformIntoMemory(TSignalTier& st, int zone);
// The deferred requests, in their order (the end-of-pass update of the acquisition calls this).
void ServeSaveRecallRequests(TSignalTier& st);
void RefreshSaveSettings(TSignalTier& st);
// "Save:": the memory zones, the disk file and the database, with the setup file commands among them.
void RegisterSaveCommands(TSignalTier& st);

}  // namespace zs
