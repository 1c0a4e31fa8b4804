#pragma once

#include <iosfwd>

#include "Marlowind/Update/Framework/UpdaterDelegate.h"

namespace mw {

// Answers the updater's questions: the beta feed when beta versions are included, the stable
// feed otherwise; a cancelled download is noted on `out`.
//
// THREADING CONTRACT: main thread only.
class UpdaterDelegateAdapter final : public UpdaterDelegate {
public:
    explicit UpdaterDelegateAdapter(std::ostream& out);

    // False on creation; nothing in the application changes it.
    bool includingBetaVersions = false;

    std::optional<std::string> feedUrlString() override;
    void userDidCancelDownload() override;

private:
    std::ostream& out_;
};

}  // namespace mw
