#pragma once
// The waveform database signal objects, reduced to what the signal module needs before the database
// itself is built: the class chain and the redraw mark. The database adds its hit grid, collecting and
// file handling here.
#include "signal/SignalObj.h"

namespace zs {

// A signal object with a hit grid.
class TDB_CustomObj : public TCustomSignalObj {
public:
    using TCustomSignalObj::TCustomSignalObj;
    // Marks the picture for redrawing.
    void InvalidateQev() { FInvalidate_DB = true; }

protected:
    bool FInvalidate_DB = false;
};

// The global waveform database (signal index 13).
class TDataBaseObj : public TDB_CustomObj {
public:
    using TDB_CustomObj::TDB_CustomObj;
};

}  // namespace zs
