// The result queries a script asks with an item ("Meas:Res? 1", "Mask:Res? POLY3"): with "Header" on
// each reply is the path, ":", the item it echoes and a blank, then what the same query answers with
// "Header" off; a value and an error text alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartedProgram.h"
#include "common/TextUtil.h"
#include "program/MainWindowLogic.h"

namespace zs {
namespace {

struct TEchoCase {
    const char* Query;   // the path, a blank and the item as sent
    const char* Echoed;  // what the reply echoes of the item
    const char* Reply;   // the reply with "Header" off; nullptr: a value, no refusal
    const char* Gap = " ";
};

// The path of a query as the tree spells it in front of a reply.
std::string PathOf(const std::string& query) { return UpperAscii(query.substr(0, query.find('?'))); }

void ExpectTheEcho(TProgramState& st, const std::vector<TEchoCase>& cases) {
    for (const TEchoCase& c : cases) {
        SCOPED_TRACE(c.Query);
        Remote(st, "Header OFF");
        const std::string plain = Remote(st, c.Query);
        if (c.Reply) {
            EXPECT_EQ(plain, c.Reply);
        } else {
            for (const char* refusal : {"OFF", "INVALID", "BAD", "PASSIVE", "NO STATISTIC"})
                EXPECT_EQ(plain.find(refusal), std::string::npos) << plain;
        }
        EXPECT_FALSE(plain.empty());
        Remote(st, "Header ON");
        EXPECT_EQ(Remote(st, c.Query), PathOf(c.Query) + ":" + c.Echoed + c.Gap + plain);
    }
}

TEST(ResultEcho, EveryResultQueryEchoesItsItemBeforeAnErrorText) {
    WithStartedProgram([](TProgramState& st) {
        Acquire(st, 1);
        ExpectTheEcho(st, {
                              {"Meas:Res? 1", "1", "Measure OFF"},
                              {"Meas:Res?", "", "Measure OFF"},
                              {"Meas:Res? 2:mean", "2:mean", "Measure OFF"},
                              {"Limit1:Res? Mean", "Mean", "LIMIT TEST FOR PARAMETER IS PASSIVE"},
                              {"Limit4:Res? 1", "1", "LIMIT TEST FOR PARAMETER IS PASSIVE"},
                              {"Hist:Res? Nothing", "Nothing", "BAD PARAMETER"},
                              {"Eye:Res? 2", "2", "Eye Measure OFF"},
                              {"Mask:Res? POLY3", "POLY3", "BAD POLYGON'S NUMBER"},
                              {"Mask:Res? poly3mar", "POLY3", "BAD POLYGON'S NUMBER"},
                              {"Mask:Res? POLY0", "POLY0", "BAD PARAMETR"},
                              {"Mask:Res? nothing", "NOTHING", "BAD PARAMETR"},
                              {"Mask:Res?", "", "BAD PARAMETR"},
                              {"Jitter:Res? Nonsense", "NONSENSE", "INVALID PARAMETER"},
                              {"Mark:Result? m3", "M3", "Markers OFF", "  "},
                              {"Mark:Result?", "M1", "Markers OFF", "  "},
                          });
    });
}

TEST(ResultEcho, EveryResultQueryEchoesItsItemBeforeAValue) {
    WithStartedProgram([](TProgramState& st) {
        Acquire(st, 1);
        Remote(st, "Meas:Display Param;:Meas:Ch1:XParam Period ON;:Meas:Ch1:YParam PP ON");
        Remote(st, "Limit:TestOn ON;:Limit1:Activ ON");
        Remote(st, "Mark:Type MX");
        Remote(st, "Eye:Measure NRZ;:Eye:XNRZParam BitRate");
        Acquire(st, 3);
        ExpectTheEcho(st, {
                              {"Meas:Res? 1", "1", nullptr},
                              {"Meas:Res? 3", "3", "INVALID NUMBER OF PARAMETER"},
                              {"Meas:Res? 1:Mean", "1:Mean", nullptr},
                              {"Limit1:Res?", "", nullptr},
                              {"Limit2:Res? 2", "2", "LIMIT TEST FOR PARAMETER IS PASSIVE"},
                              {"Hist:Res? Mean", "Mean", nullptr},
                              {"Eye:Res? 1", "1", nullptr},
                              {"Eye:Res? 1:bogus", "1:BOGUS", "BAD STATISTIC PARAMETER"},
                              {"Mask:Res? AllWfm", "ALLWFM", "0"},
                              {"Mask:Res? failsmpl", "FAILSMPL", "0"},
                              {"Jitter:Res? STATE", "STATE", "OFF"},
                              {"Mark:Result? DM", "DM", nullptr, "  "},
                          });
        // A list goes on after the echo with its own line break.
        Remote(st, "Header ON");
        EXPECT_EQ(Remote(st, "Meas:Res? LIST").rfind("MEAS:RES:LIST \r\n1  ", 0), 0u);
        EXPECT_EQ(Remote(st, "Eye:Res? list").rfind("EYE:RES:LIST \r\n1  ", 0), 0u);
    });
}

}  // namespace
}  // namespace zs
