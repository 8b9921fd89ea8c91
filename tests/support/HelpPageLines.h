#pragma once
// The remote lines a help page gives a user in one of its <pre id="..."> blocks, read from the page that
// the program opens for a help context, so a test can follow the page's own words.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HelpAndAbout.h"

namespace zs::test {

inline std::vector<std::string> HelpPageRemoteLines(const std::string& helpFile, int context, const std::string& id) {
    const THelpTarget page = ResolveHelpContext(helpFile, "zarnsample", context);
    EXPECT_TRUE(page.Error.empty()) << page.Error;
    std::ifstream in(page.Path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = text.str();
    const std::string open = "<pre id=\"" + id + "\">";
    const size_t from = html.find(open);
    const size_t to = from == std::string::npos ? from : html.find("</pre>", from);
    EXPECT_NE(to, std::string::npos) << page.Path << " holds no block \"" << id << "\"";
    std::vector<std::string> lines;
    if (to == std::string::npos) return lines;
    std::istringstream block(html.substr(from + open.size(), to - from - open.size()));
    for (std::string line; std::getline(block, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace zs::test
