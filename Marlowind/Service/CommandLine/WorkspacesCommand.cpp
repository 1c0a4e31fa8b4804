/*
 * Lists the signed-in user's workspaces. After a local sign-in check it asks the upload service
 * for the list and prints one tab-separated uid and name line each. It ends through done with a
 * request failure, a no-workspace code or success.
 */
#include "Marlowind/Service/CommandLine/WorkspacesCommand.h"

#include <ostream>

#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/TerminalText.h"
#include "Marlowind/Service/Upload/UploadService.h"

namespace mw {

void WorkspacesCommand::start(const ServiceCommandContext& context,
                              ServiceCommandContext::Done done) {
    // The sign-in check comes before the service is built, so no request goes out when signed out.
    if (!context.authorization()->hasSessionId()) {
        done(context.fail(ServiceExitCode::notSignedIn, "not signed in (run: marlowind login)"));
        return;
    }
    auto service = UploadService::make(context.session(), context.keychain(), context.mainLoop(),
                                       context.networkLog());
    service->fetchWorkspacesResult(
        [&context, service,
         done = std::move(done)](const NetworkResult<std::vector<UploadWorkspaceInfoDto>>& result) {
            const auto* list = std::get_if<std::vector<UploadWorkspaceInfoDto>>(&result);
            if (list == nullptr) {
                done(context.failRequest(std::get<NetworkError>(result),
                                         "cannot list the workspaces"));
                return;
            }
            if (list->empty()) {
                done(context.fail(ServiceExitCode::noWorkspace, "you have no workspace"));
                return;
            }
            for (const auto& workspace : *list) {
                // Both fields come from the service, so each is filtered before it reaches the
                // terminal.
                context.out() << terminalSafe(workspace.uid) << '\t' << terminalSafe(workspace.name)
                              << '\n';
            }
            // The output is flushed once, after every line has been written.
            context.out() << std::flush;
            done(ServiceExitCode::success);
        });
}

}  // namespace mw
