// The fixed texts of the usage screen, byte for byte as the program shows
// them, and where the option rows' usage lines stand between them.
#include "UsageText.h"

// Holds the usage screen as data: WritePage walks each page's list in order, printing a text piece
// as it stands and the usage lines of the row an option piece names.
const char szUsageMaker[] = "the Sonilo project";
const ULONG ulUsageVersionMajor = 0;
// Printed with two digits: 5 would show as 0.05.
const ULONG ulUsageVersionMinor = 17;
const char szUsageNoMessage[] = "played and recorded wave files\n";
const char szUsagePrompt[] = "\nmore options? (y/n)\n";

namespace {

constexpr USAGEPIECE Text(PCSZ psz) { return {psz, nullptr}; }
// A name without a row, or a row without usage text, prints nothing and reports no error.
constexpr USAGEPIECE Option(PCSZ pszName) { return {nullptr, pszName}; }
// WritePage stops only here; a list lacking it would be read past its end.
constexpr USAGEPIECE END = {nullptr, nullptr};

}  // namespace

const USAGEPIECE aUsagePage1[] = {
    Text("Syntax:\n"),
    Text("Sonilo [Options] filename\n"),
    Option("/?"),
    Option("/r"),
    Option("/8"),
    Option("/f"),
    Option("/u"),
    Option("/a"),
    Option("/m"),
    Option("/d"),
    Option("/rb"),
    Option("/st"),
    Option("/et"),
    Option("/ct"),
    Text("times be can specified as hh:mm:ss.ms or ss.ms\n"),
    END,
};

const USAGEPIECE aUsagePage2[] = {
    Option("/i"),
    Option("/sp"),
    Option("/np"),
    Option("/t"),
    Option("/end"),
    Option("/src"),
    Option("/v"),
    Option("/mv"),
    Option("/nocp"),
    Option("/max"),
    Option("/nyc"),
    Option("/nrc"),
    Option("/ycl"),
    END,
};

// When paging, this follows a second yes; otherwise it comes straight after page 2.
const USAGEPIECE aUsagePage3[] = {
    Option("/app"),
    Option("/o"),
    Option("/cfn"),
    Option("/p"),
    Option("/en"),
    Option("/bufcnt"),
    Option("--device"),
    Option("--quiet"),
    Text("several filenames play one after the other; keys > and < skip between them\n"),
    Text("- as the filename of a recording writes a WAV stream to stdout\n"),
    END,
};
