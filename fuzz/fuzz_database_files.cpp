// Waveform database files: the input is a ".wdb" file given to the database reader. A file refused
// leaves the database as it was; a file taken is written again by the database's own writer, and what
// that writes reads back and writes the same bytes once more.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "signal/DataBaseObj.h"

using namespace zs;

namespace {

std::string Written(const TDataBaseObj& db) {
    std::ostringstream out(std::ios::binary);
    if (!db.WriteToStream(out, nullptr)) fuzz::Broken("a database could not be written");
    return out.str();
}

bool Read(TDataBaseObj& db, const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    return db.ReadFromStream(in, bytes.size(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20 * 4096 + 361 + 16) return -1;  // a 20-point database and a little more
    static TDataBaseObj db(snDB);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int pointsBefore = db.PointCount();
    const std::string before = pointsBefore > 0 ? Written(db) : std::string();
    if (!Read(db, bytes)) {
        if (db.PointCount() != pointsBefore || (pointsBefore > 0 && Written(db) != before))
            fuzz::Broken("a refused database file changed the database");
        return 0;
    }
    const std::string once = Written(db);
    if (once.size() != bytes.size()) fuzz::Broken("a database file taken is not as long as its header says");
    TDataBaseObj again(snDB);
    if (!Read(again, once)) fuzz::Broken("a database file the program wrote is refused");
    if (Written(again) != once) fuzz::Broken("a database file does not write back as it was read");
    return 0;
}
