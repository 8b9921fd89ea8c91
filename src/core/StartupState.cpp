/*
 * Sorts the words of the command line into a TProgramOptions and supplies the texts for --help and
 * --version. ParseProgramOptions walks the words from left to right and stops at the first one
 * that settles the outcome, which is either a refusal with its error text or a request for help or
 * the version. Words it does not own pass on unchanged in Parameters, where FindCommandLineSwitch
 * can look a name up in such a list. Nothing is printed here and no state is kept between calls.
 */
#include "core/StartupState.h"

#include "common/TextUtil.h"
#include "core/HelpAndAbout.h"
#include "core/RemoteServer.h"

namespace zs {

bool FindCommandLineSwitch(const std::vector<std::string>& params, const std::string& name, bool exact) {
    // With exact, a second word of whatever kind makes the answer false: {"Demo", "USB"} does not
    // match "Demo", while {"Demo"} does.
    if (exact) return params.size() == 1 && params[0] == name;
    const std::string wanted = UpperAscii(name);
    for (const std::string& p : params)
        if (UpperAscii(p) == wanted) return true;
    return false;
}

bool ParseProgramOptions(const std::vector<std::string>& args, TProgramOptions& options, std::string& error) {
    // Everything the caller had in options is dropped first, so RemoteTcpPort is -1 again unless
    // this command line sets it. After a refusal, options still holds what was read before the bad
    // word.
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
                // The increment consumes the next word as the value, so the loop does not see it
                // again. This holds for a word with a dash too: in "--remote-tcp --help" the port
                // parser gets "--help" and no usage is shown.
                value = args[++i];
            } else {
                // 13 is the length of "--remote-tcp=", so "--remote-tcp=5025" leaves "5025" and a
                // bare "--remote-tcp=" leaves an empty value for the port parser to judge.
                value = a.substr(13);
            }
            uint16_t port = 0;
            if (!ParseRemoteTcpPort(value, port, error)) return false;
            options.RemoteTcpPort = port;
        } else if (a == "--help" || a == "-h") {
            options.ShowUsage = true;
            // Order matters here: "--help --bogus" succeeds because the second word is never
            // reached, while "--bogus --help" is refused at the first.
            return true;
        } else if (a == "--version") {
            options.ShowVersion = true;
            return true;
        } else if (a == "--set-access-code" || a == "--access-codes-file") {
            // The installer's command runs on its own, before any window (see main()).
            error = a + " is taken only by \"zarnsample --set-access-code KIND [--access-codes-file PATH]\"";
            return false;
        } else if (a.size() > 1 && a[0] == '-' && UpperAscii(a) != "-EMBEDDING") {
            // A word that looks like an option but is none: refused rather than taken for an instrument's
            // name and ignored, so that a typo does not start the program on the stored instrument.
            error = "unknown option \"" + a + "\"";
            return false;
        } else {
            // "-Embedding" arrives here in whatever case it was typed and keeps that spelling, so
            // whoever reads Parameters has to compare it without regard to case.
            options.Parameters.push_back(a);
        }
    }
    return true;
}

std::string ProgramUsageText() {
    return "usage: zarnsample [USB | LAN_IP=<address> | Demo] [--non-interactive] [--remote-tcp PORT] "
           "[-Embedding]\n"
           "       zarnsample WriteListOfCommands [--non-interactive]\n"
           "       zarnsample --set-access-code adjustment|privileged|probe [--access-codes-file PATH]\n"
           "       zarnsample --help | --version\n"
           "\n"
           "  USB, LAN_IP=<address>, Demo  the instrument to start on (an address of the stored LAN list);\n"
           "                               without it the stored start-up instrument, or USB with Shift held\n"
           "  --non-interactive            every dialog takes its default answer and writes its text to stderr\n"
           "  --remote-tcp PORT            also serve the command language on 127.0.0.1:PORT (1 to 65535)\n"
           "  -Embedding                   started by a remote client: no start-up questions, Demo on failure\n"
           "  WriteListOfCommands          write every remote command with its type line, one a line, to\n"
           "                               Others/List_of_TX5800_Commands.txt in the data folder (a save\n"
           "                               dialog offers that name when a window can be shown) and end\n"
           "  --set-access-code KIND       store the access code of a service entry (read from the terminal\n"
           "                               or the first line of a pipe); --access-codes-file names the file\n"
           "  --help, -h                   print this text\n"
           "  --version                    print the program's version\n";
}

std::string ProgramVersionLine() { return "zarnsample " + FileVersionText(0) + "\n"; }

}  // namespace zs
