#include "core/StartupState.h"

#include "common/TextUtil.h"
#include "core/RemoteServer.h"

namespace zs {

bool FindCommandLineSwitch(const std::vector<std::string>& params, const std::string& name, bool exact) {
    if (exact) return params.size() == 1 && params[0] == name;
    const std::string wanted = UpperAscii(name);
    for (const std::string& p : params)
        if (UpperAscii(p) == wanted) return true;
    return false;
}

bool ParseProgramOptions(const std::vector<std::string>& args, TProgramOptions& options, std::string& error) {
    options = {};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--non-interactive") {
            options.NonInteractive = true;
        } else if (a == "--remote-tcp" || a.rfind("--remote-tcp=", 0) == 0) {
            std::string value;
            if (a == "--remote-tcp") {
                if (i + 1 >= args.size()) {
                    error = "--remote-tcp needs a port number from 1 to 65535";
                    return false;
                }
                value = args[++i];
            } else {
                value = a.substr(13);
            }
            uint16_t port = 0;
            if (!ParseRemoteTcpPort(value, port, error)) return false;
            options.RemoteTcpPort = port;
        } else {
            options.Parameters.push_back(a);
        }
    }
    return true;
}

}  // namespace zs
