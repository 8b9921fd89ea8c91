#pragma once
// The measurements' annotations drawn by the display's annotation layers.
namespace zs {

struct TProgramState;

void InstallMeasAnnotations(TProgramState& st);

}  // namespace zs
