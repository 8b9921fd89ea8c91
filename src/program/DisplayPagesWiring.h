#pragma once
// The display's result pages, top texts and marker-type layers connected with the modules that fill
// them: the measurement page from the measurement table, the page stack's marker screens, the layers'
// settings, and the hooks of the acquisition and the core that update them.
#include <string>

namespace zs {

struct TProgramState;

void InstallDisplayPages(TProgramState& st);
// The annotations of the page on top of the page stack: the measurements' on the measurement page, none
// on any other.
void RefreshAnnotationsOfTopPage(TProgramState& st);
// Copies the measurement table into its result page (rows rebuilt when their count changed).
void SyncMeasurePage(TProgramState& st);

}  // namespace zs
