#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Update/Framework/ApplicationLauncher.h"

namespace mw {

// Starts the new version as a process of its own session (it outlives this one) and watches it
// from a thread: when it ends within `startGrace` it failed; it took over once it has run for
// `startGrace` and `instanceAnswers` said yes; when that never happens within `answerDeadline`
// it failed and is ended. Before the start `releaseInstance` lets go of this process's place as
// the running instance so the new one can take it; after a failure `reclaimInstance` takes it
// back.
//
// THREADING CONTRACT: as ApplicationLauncher; the hooks run on the watching thread
// (`instanceAnswers`) and the main loop (the other two). The main loop must outlive the
// launcher's watches.
class ProcessApplicationLauncher final : public ApplicationLauncher {
public:
    struct Configuration {
        std::vector<std::string> arguments;  // after the executable
        std::chrono::milliseconds startGrace{5000};
        std::chrono::milliseconds answerDeadline{10000};
        std::function<bool()> instanceAnswers;
        std::function<void()> releaseInstance;
        std::function<void()> reclaimInstance;
    };

    ProcessApplicationLauncher(fnd::MainLoop& mainLoop, Configuration configuration);
    ~ProcessApplicationLauncher() override;

    void launch(const std::filesystem::path& executable,
                std::function<void(const std::optional<std::string>&)> done) override;

    // True when something accepts a connection on the UNIX socket at `path`.
    static bool socketAnswers(const std::string& path);

private:
    struct Watch;

    fnd::MainLoop& mainLoop_;
    Configuration configuration_;
    std::shared_ptr<Watch> watch_;
};

}  // namespace mw
