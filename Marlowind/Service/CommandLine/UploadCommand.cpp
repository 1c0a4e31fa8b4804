/*
 * Runs the upload command as a chain of asynchronous steps. begin checks the folder, type and
 * manifest, builds the upload description and creates the service. chooseWorkspace lists the
 * user's workspaces, create makes the recording, upload sends the files and finish reports the
 * result. Each network callback captures shared_from_this, so the command lives while the service
 * holds one of them. A failure at any step ends the chain through done_ with a usage, sign-in,
 * workspace or failure code.
 */
#include "Marlowind/Service/CommandLine/UploadCommand.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/TerminalText.h"
#include "Marlowind/Service/ServerEnvironment.h"
#include "Marlowind/Service/Upload/EditorAddress.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"
#include "Marlowind/Service/Upload/UploadAddress.h"
#include "Marlowind/Service/Upload/UploadInfoFactory.h"

namespace mw {

// Built once on first use and shared by later calls; begin matches Options::type against it
// exactly, so "ProductHowTo" is refused.
const std::vector<std::string>& UploadCommand::captureTypes() {
    static const std::vector<std::string> types = {
        "productHowTo",       "newFeature",       "knowledgeBase", "frequentlyAskedQuestion",
        "customerOnboarding", "employeeTraining", "supportTicket", "other"};
    return types;
}

void UploadCommand::start(const ServiceCommandContext& context, Options options,
                          ServiceCommandContext::Done done) {
    // The command must be owned by a shared_ptr, because the later steps call shared_from_this,
    // which throws std::bad_weak_ptr otherwise. The local owner goes away when start returns, and
    // the callbacks keep the command alive.
    auto command = std::make_shared<UploadCommand>(context, std::move(options), std::move(done));
    command->begin();
}

UploadCommand::UploadCommand(const ServiceCommandContext& context, Options options,
                             ServiceCommandContext::Done done)
    : context_(context), options_(std::move(options)), done_(std::move(done)) {}

void UploadCommand::begin() {
    // The error_code overload does not throw: a missing or unreadable path yields false and is
    // reported as "not a folder".
    std::error_code error;
    if (!std::filesystem::is_directory(options_.folder, error)) {
        done_(context_.fail(ServiceExitCode::usage, "not a folder: " + options_.folder.string()));
        return;
    }
    const auto& types = captureTypes();
    if (std::find(types.begin(), types.end(), options_.type) == types.end()) {
        done_(context_.fail(ServiceExitCode::usage, "unknown recording type: " + options_.type));
        return;
    }
    std::vector<ManifestEntry> manifest;
    try {
        // A recording keeps its manifest in its folder; --manifest names another one.
        manifest = ManifestEntry::readFile(options_.manifest.empty()
                                               ? options_.folder / ManifestEntry::kFileName
                                               : options_.manifest);
    } catch (const std::exception& failure) {
        // Any exception from reading or parsing the manifest becomes a usage failure carrying its
        // message.
        done_(context_.fail(ServiceExitCode::usage, failure.what()));
        return;
    }
    if (manifest.empty()) {
        done_(context_.fail(ServiceExitCode::usage, "the manifest lists no file"));
        return;
    }
    // Local checks come before the sign-in check, so a bad folder, type or manifest is reported
    // even when the user is signed out.
    info_ = UploadInfoFactory::makeUploadInfo(
        manifest, options_.recordingType, UploadInfoFactory::kLinuxRecorderOs,
        UploadInfoFactory::currentOsVersion(), UploadInfoFactory::currentAppVersion());
    // The title and type from the options replace whatever the factory put there.
    info_.title = options_.title;
    info_.type = options_.type;
    if (!context_.authorization()->hasSessionId()) {
        done_(context_.fail(ServiceExitCode::notSignedIn, "not signed in (run: marlowind login)"));
        return;
    }
    // The service is made only once every local check has passed, so no request goes out for
    // invalid input.
    service_ = UploadService::make(context_.session(), context_.keychain(), context_.mainLoop(),
                                   context_.networkLog());
    chooseWorkspace();
}

void UploadCommand::chooseWorkspace() {
    service_->fetchWorkspacesResult(
        [self =
             shared_from_this()](const NetworkResult<std::vector<UploadWorkspaceInfoDto>>& result) {
            // A null pointer means the variant holds the NetworkError, which std::get then reads.
            const auto* list = std::get_if<std::vector<UploadWorkspaceInfoDto>>(&result);
            if (list == nullptr) {
                self->done_(self->context_.failRequest(std::get<NetworkError>(result),
                                                       "cannot list the workspaces"));
                return;
            }
            if (list->empty()) {
                self->done_(self->context_.fail(ServiceExitCode::noWorkspace,
                                                "you have no workspace to upload to"));
                return;
            }
            const auto& wanted = self->options_.workspaceUid;
            if (!wanted) {
                // With no workspace named, the first one in the order the service returned is
                // used.
                self->create(list->front().uid);
                return;
            }
            // A mistyped or foreign workspace would be refused by create-recording, and that
            // refusal signs the user out: check it against the user's own list first.
            const bool known = std::any_of(list->begin(), list->end(),
                                           [&](const auto& item) { return item.uid == *wanted; });
            if (!known) {
                self->done_(self->context_.fail(
                    ServiceExitCode::usage,
                    "no workspace " + terminalSafe(*wanted) +
                        " among yours; you are still signed in (see: marlowind workspaces)"));
                return;
            }
            self->create(*wanted);
        });
}

void UploadCommand::create(const std::string& workspaceUid) {
    // Kept for the editor address that finish prints.
    workspaceUid_ = workspaceUid;
    service_->createRecordingResult(
        info_, workspaceUid,
        [self = shared_from_this()](const NetworkResult<UploadFilesInfoDto>& result) {
            if (const auto* answer = std::get_if<UploadFilesInfoDto>(&result)) {
                self->upload(*answer);
                return;
            }
            self->done_(self->context_.failRequest(
                std::get<NetworkError>(result),
                "cannot create the recording (you are signed out; the folder is kept)"));
        });
}

void UploadCommand::upload(const UploadFilesInfoDto& answer) {
    recording_ = answer;
    // Files with no upload address are each reported false first. earlyFailures_ is the number of
    // those reports to skip before the one that counts.
    const auto missing = filesWithoutUploadAddress(info_, answer.uploads);
    earlyFailures_ = static_cast<int>(missing.size());
    for (const auto& filename : missing) {
        context_.err() << "marlowind: the service gave no upload address for " << filename
                       << std::endl;
    }
    progressBar_ =
        std::make_unique<ProgressBar>(context_.err(), options_.interactiveProgress,
                                      "uploading " + options_.folder.filename().string());
    // The bar is drawn at 0 before the first progress callback arrives.
    progressBar_->update(0);
    service_->uploadFiles(
        options_.folder, info_, answer.uploads,
        [self = shared_from_this()](bool success) {
            // Files without an address are reported false at once; the last report is final.
            if (++self->reports_ > self->earlyFailures_) {
                self->finish(success);
            }
        },
        [self = shared_from_this()](int percent) {
            // The bar stays below 100 until the final report.
            self->progressBar_->update(std::min(percent, 99));
        });
}

void UploadCommand::finish(bool success) {
    // The service holds this command through its callbacks: let it go once the report is out
    // (not from inside the service's own call).
    context_.mainLoop().async([self = shared_from_this()] { self->service_.reset(); });
    if (success) {
        progressBar_->update(100);
    }
    progressBar_->finish();
    // On failure the bar is finished without reaching 100.
    if (!success) {
        done_(context_.fail(ServiceExitCode::failed,
                            "upload failed; the folder is kept: " + options_.folder.string()));
        return;
    }
    context_.out() << "uploaded " << info_.files.size()
                   << " files: " << terminalSafe(editorAddress()) << std::endl;
    done_(ServiceExitCode::success);
}

std::string UploadCommand::editorAddress() const {
    // recording_ is set in upload before any report can reach finish, so dereferencing it here
    // finds a value.
    return mw::editorAddress(*recording_, workspaceUid_, ServerEnvironment::webAppBaseAddress());
}

}  // namespace mw
