// hostile-repeat: tells a hang of Wine's graph from a hang of the switcher by
// rendering hostile files many times with and without a switcher in the
// graph. Each file's outcomes are tallied; a hang ends the program (exit 3)
// with the stacks of every thread.
#include "tests/kit/HostileCorpus.h"
#include "tests/kit/ModuleUnderTest.h"
#include "tests/kit/ScopedCom.h"
#include "tests/kit/ScratchFolder.h"
#include "tools/hostile-repeat/GraphRound.h"
#include "tools/hostile-repeat/RepeatOptions.h"
#include "tools/hostile-repeat/RoundWatch.h"

#include <cctype>
#include <cstdio>
#include <map>

namespace {

// The corpus's own name, or the form the test gives it (every mark an underscore).
bool SameCase(const std::string& corpusName, const std::string& asked)
{
    if (corpusName == asked)
        return true;
    std::string plain = corpusName;
    for (char& ch : plain)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return plain == asked || "DISABLED_" + plain == asked;
}

struct Selected {
    const qxtest::HostileCase* hostile;
    std::wstring path;
    std::map<std::string, int> outcomes;
};

// The named cases, or every case the test does not skip.
bool Select(const RepeatOptions& options, const std::vector<qxtest::HostileCase>& corpus, std::vector<Selected>* cases)
{
    if (options.wholeCorpus) {
        for (const qxtest::HostileCase& c : corpus)
            if (!c.knownFault)
                cases->push_back({&c, L"", {}});
        return true;
    }
    for (const std::string& name : options.caseNames) {
        const qxtest::HostileCase* found = nullptr;
        for (const qxtest::HostileCase& c : corpus)
            if (SameCase(c.name, name))
                found = &c;
        if (!found) {
            std::fprintf(stderr, "hostile-repeat: no case %s (see --list)\n", name.c_str());
            return false;
        }
        cases->push_back({found, L"", {}});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    RepeatOptions options;
    std::string error;
    if (!ParseRepeatOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "hostile-repeat: %s\n%s", error.c_str(), kRepeatUsage);
        return 2;
    }
    std::vector<qxtest::HostileCase> corpus = qxtest::HostileCorpus();
    if (options.list) {
        for (const qxtest::HostileCase& c : corpus)
            std::printf("%s%s%s\n", c.name.c_str(), c.knownFault ? "  skipped: " : "", c.knownFault ? c.knownFault : "");
        return 0;
    }
    std::vector<Selected> cases;
    if (!Select(options, corpus, &cases))
        return 2;

    qxtest::ScopedCom com;
    if (FAILED(com.Result()))
        return 1;
    if (options.withSwitcher && !qxtest::ModuleUnderTest::Instance().Loaded()) {
        std::fprintf(stderr, "hostile-repeat: %s\n",
                     qxtest::Utf8(qxtest::ModuleUnderTest::Instance().LoadError()).c_str());
        return 1;
    }
    qxtest::ScratchFolder folder(L"qxrepeat");
    for (Selected& c : cases) {
        const qxtest::HostileCase& h = *c.hostile;
        c.path = folder.PathOf(h.fileName.empty() ? std::wstring(h.name.begin(), h.name.end()) + L".avi" : h.fileName);
        if (!folder.Made() || !qxtest::WriteFileBytes(c.path, h.bytes)) {
            std::fprintf(stderr, "hostile-repeat: cannot write %s\n", h.name.c_str());
            return 1;
        }
    }

    RoundWatch watch(options.deadlineMs, options.hold);
    if (!watch.Started())
        return 1;
    for (int round = 1; round <= options.rounds; ++round) {
        for (Selected& c : cases) {
            watch.Begin(round, c.hostile->name.c_str());
            RoundResult result = RenderRound(c.path, options.withSwitcher, &watch);
            watch.End();
            ++c.outcomes[result.Describe()];
        }
    }
    std::printf("%d rounds %s switcher, none hung:\n", options.rounds, options.withSwitcher ? "with" : "without");
    for (const Selected& c : cases)
        for (const auto& outcome : c.outcomes)
            std::printf("  %-28s %4d x %s\n", c.hostile->name.c_str(), outcome.second, outcome.first.c_str());
    return 0;
}
