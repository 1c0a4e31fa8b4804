/*
 * Starts the tray application, or hands the launch to an instance already running, and wires the
 * real services into the application model. `run` first builds the Qt application and tries the
 * per-bundle socket; only when no instance answers does it build the main loop, window system,
 * services and model. Each service is built by a factory lambda when the model asks for it. The
 * request handler and the sign-in flow are then attached, and the Qt event loop runs. Every local
 * declared after `qtApplication` is destroyed before it, in reverse order of declaration.
 */
#include "Marlowind/App/Tray/TrayApplication.h"

#include "Foundation/Bundle/Bundle.h"
#include "Foundation/Logging/Log.h"
#include "Marlowind/App/Delegate/AppDelegateModel.h"
#include "Marlowind/App/Delegate/MarlowindApp.h"
#include "Marlowind/App/Settings/AppSettings.h"
#include "Marlowind/App/Settings/UserDefaultsSuite.h"
#include "Marlowind/App/Tray/SingleInstance.h"
#include "Marlowind/App/Windowing/platform/qt/QtMainLoop.h"
#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"
#include "Marlowind/App/Windowing/platform/qt/QtWindowSystem.h"
#include "Marlowind/Audio/AudioManager.h"
#include "Marlowind/Audio/NoMicrophonesAudioManager.h"
#include "Marlowind/DesktopPreparation/platform/linux/MakeDesktopPreparation.h"
#include "Marlowind/Device/UnavailableCaptureDeviceManager.h"
#include "Marlowind/Permissions/PermissionsManager.h"
#include "Marlowind/Permissions/platform/atspi/AtSpiAccessibilityAccess.h"
#include "Marlowind/Permissions/platform/x11/X11ScreenCaptureAccess.h"
#include "Marlowind/Recording/platform/x11/X11CaptureBackendFactory.h"
#include "Marlowind/Selection/platform/x11/X11DesktopWindows.h"
#include "Marlowind/Selection/platform/x11/X11PointerEventSource.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Keychain/KeychainManager.h"
#include "Marlowind/Service/Keychain/SecretStoreFactory.h"
#include "Marlowind/Service/ServerEnvironment.h"
#include "Marlowind/Service/Session/AuthorizationService.h"
#include "Marlowind/Service/Session/PendingSignIn.h"
#include "Marlowind/Service/Upload/UploadService.h"
#include "Marlowind/StatusBar/MainMenuViewModel.h"
#include "Marlowind/StatusBar/UserPictureModel.h"
#include "Marlowind/Update/ApplicationUpdater.h"
#include "Marlowind/Update/Framework/ProcessApplicationLauncher.h"
#include "Marlowind/Views/Localizable.h"
#include "Marlowind/Views/SelectionViews.h"
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateWindow.h"
#include "Marlowind/Views/StatusItem/StatusItemView.h"
#include "Marlowind/Views/Upload/QuitDuringUploadQuestion.h"
#include "Marlowind/Views/ViewCatalogue.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>

#include <iostream>
#include <memory>

namespace mw {

namespace {

// The browser opens addresses; started detached so the GUI thread never waits for it.
bool openInBrowser(const std::string& url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
}

std::optional<std::filesystem::path> instanceSocket() {
    // The path comes from the bundle identifier, so every launch of the same bundle meets at the
    // same socket; it is empty when no path can be formed.
    return SingleInstance::socketPath(std::string(fnd::Bundle::main().identifier));
}

// The services built once, in the order the application model asks for them.
struct Services {
    std::shared_ptr<KeychainManager> keychain;
    std::shared_ptr<CurlHttpSession> httpSession;
    std::unique_ptr<rrc::PulseAudioBackend> audioBackend;
    // What every recording captures from; it outlives the recordings.
    std::unique_ptr<X11CaptureBackendFactory> captureBackends;
};

}  // namespace

bool TrayApplication::handOverUrl(int argc, char** argv, const std::string& url) {
    // A core application without GUI exists only for the hand-over and is gone when this returns;
    // false when there is no socket path or the send fails.
    QCoreApplication core(argc, argv);
    const auto socket = instanceSocket();
    return socket && SingleInstance::sendToRunningInstance(
                         *socket, {SingleInstance::Request::Kind::openUrl, url});
}

int TrayApplication::run(int argc, char** argv, const std::string& callbackUrl) {
    const auto& bundle = fnd::Bundle::main();
    // Both names are set before the QApplication below is constructed.
    QApplication::setApplicationName(
        QString::fromUtf8(bundle.displayName.data(), static_cast<int>(bundle.displayName.size())));
    // No display name of its own: Qt would append it to every window title.
    QApplication::setDesktopFileName(QStringLiteral("marlowind"));
    QApplication qtApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // it lives in the tray
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/marlowind.svg")));

    const auto socket = instanceSocket();
    // A later launch without an address sends an empty request and exits 0; with no socket path,
    // or when no one answers, this launch becomes the running instance.
    if (socket && SingleInstance::sendToRunningInstance(*socket, {})) {
        return 0;  // the running instance shows its last screen again
    }

    std::shared_ptr<SecretStore> secretStore = SecretStoreFactory::makeDefault(std::cerr);
    if (!secretStore) {
        std::cerr << "marlowind: no place to keep the session (no Secret Service and no "
                     "private file)\n";
        // Without a secret store nothing is built and no window appears.
        return 1;
    }
    QtMainLoop mainLoop;
    QtViewRegistry views;
    // The selection's own views first: the catalogue fills what is left with empty panels.
    registerSelectionViews(views);
    registerViews(views);
    // The window system keeps references to the main loop and view registry, which are declared
    // earlier and therefore destroyed after it.
    QtWindowSystem windowSystem(mainLoop, views);
    Application application(windowSystem);

    // The running instance's socket; a new version takes it over when an update installs.
    SingleInstance instance;
    // Empty until the handler is assigned once the scene is built; the updater's reclaim step
    // reads it only when it runs.
    std::function<void(const SingleInstance::Request&)> handleRequest;

    // The factory lambdas below reach these services by reference, so `services` must outlive
    // every call they make.
    Services services;
    services.keychain = std::make_shared<KeychainManager>(secretStore, std::cout);
    // A callback is taken only for a sign-in this application started (any web page can open
    // the callback address).
    auto pendingSignIn = std::make_shared<PendingSignIn>(secretStore);
    services.httpSession = std::make_shared<CurlHttpSession>(
        mainLoop, CurlHttpSession::Configuration{ServerEnvironment::caFile()});
    // The environment is aggregate-initialised, so these arguments must stay in the order of
    // AppDelegateModelEnvironment's fields.
    auto model = std::make_shared<AppDelegateModel>(AppDelegateModelEnvironment{
        mainLoop, windowSystem, application,
        [] { return std::make_shared<AppSettings>(UserDefaultsSuite::shared()); },
        [&mainLoop](std::shared_ptr<AppSettingsProtocol> settings) {
            return std::make_shared<PermissionsManager>(
                mainLoop, std::move(settings), std::make_shared<X11ScreenCaptureAccess>(),
                std::make_shared<AtSpiAccessibilityAccess>());
        },
        [&services] { return AuthorizationService::make(services.httpSession, services.keychain); },
        [&mainLoop, &instance, &handleRequest,
         socket]() -> std::shared_ptr<SoftwareUpdaterProtocol> {
            // Without a socket path only `terminate` is set, and the other hand-over steps stay
            // empty.
            ApplicationUpdater::Handover handover;
            if (socket) {
                const std::string path = socket->string();
                handover.instanceAnswers = [path] {
                    return ProcessApplicationLauncher::socketAnswers(path);
                };
                // Releasing stops listening on the socket; reclaiming listens on it again with the
                // same request handler.
                handover.releaseInstance = [&instance] { instance.stopListening(); };
                handover.reclaimInstance = [&instance, &handleRequest, socket] {
                    instance.listen(*socket, handleRequest);
                };
            }
            // The new version took over: this one ends (exit(): our windows never close).
            handover.terminate = [] { QApplication::exit(0); };
            return ApplicationUpdater::makeService(
                mainLoop, std::move(handover),
                [](const std::string& key) {
                    // The alert is modal: `exec` returns only once it is dismissed.
                    QMessageBox alert(QMessageBox::Information, QStringLiteral("Marlowind"),
                                      localized(key), QMessageBox::Ok);
                    alert.exec();
                },
                std::cout);
        },
        [] { return std::make_shared<TrayMainMenuManager>(); },
        [] { return std::make_shared<UnavailableCaptureDeviceManager>(); },
        [&services, &mainLoop]() -> std::shared_ptr<AudioManagerProtocol> {
            try {
                // The backend is kept in `services` because AudioManager receives only a reference
                // to it.
                services.audioBackend = std::make_unique<rrc::PulseAudioBackend>();
            } catch (const rrc::AudioCaptureError& error) {
                // Recording without a microphone still works.
                std::cerr << "marlowind: no microphones: " << error.what() << "\n";
                // When the PulseAudio backend fails to construct, the model gets an audio manager
                // without microphones.
                return std::make_shared<NoMicrophonesAudioManager>();
            }
            return std::make_shared<AudioManager>(*services.audioBackend, mainLoop,
                                                  rrc::makeSerialQueueFactory());
        },
        [] { return std::make_shared<fnd::Log>(fnd::Log::Category::coordinator); },
        // exit(), not quit(): quit() first asks every window to close, and ours never do.
        [] { QApplication::exit(0); }, [](const std::string& url) { openInBrowser(url); },
        ServerEnvironment::webAppBaseAddress(),
        [&services, &mainLoop]() -> std::shared_ptr<UploadServiceProtocol> {
            // The upload service shares the HTTP session and keychain with the authorization
            // service, so both see the same signed-in session.
            return UploadService::make(services.httpSession, services.keychain, mainLoop,
                                       std::make_shared<fnd::Log>(fnd::Log::Category::network));
        },
        &askToQuitDuringUpload});

    // The desktop's windows and pointer for the selection, before it is first used.
    try {
        // If either constructor throws, neither source is installed and the application runs
        // without window discovery.
        model->coordinator()->useDesktopDiscovery(
            std::make_shared<X11DesktopWindows>("", mainLoop),
            std::make_shared<X11PointerEventSource>("", mainLoop, mainLoop));
    } catch (const std::exception& error) {
        std::cerr << "marlowind: no window discovery: " << error.what() << "\n";
    }
    // Recordings capture the X11 desktop; the run's answers come on the main loop.
    services.captureBackends = std::make_unique<X11CaptureBackendFactory>();
    RecordingBackends recording;
    recording.desktop = makeDesktopPreparation(mainLoop);
    // Each run gets a reference to the single capture backend factory held in `services`.
    recording.makeCapture = [&mainLoop, &services](RecordingRun::Request request) {
        return std::make_shared<RecordingRun>(std::move(request), *services.captureBackends,
                                              mainLoop);
    };
    // Recording backends are installed before MarlowindApp builds the scene from the model.
    model->coordinator()->useRecordingBackends(std::move(recording));
    MarlowindApp marlowind(mainLoop, model);
    marlowind.buildScene();
    // Starting a sign-in opens the address from `begin` in the browser, or an empty string when
    // `begin` yields none; cancelling drops the pending attempt.
    model->coordinator()->authorizationViewModel()->setSignIn(
        [pendingSignIn] { return pendingSignIn->begin().value_or(""); }, &openInBrowser,
        [pendingSignIn] { pendingSignIn->cancel(); });
    StatusItemView statusItem(marlowind.statusBarIconUpdater(), model->statusBarViewModel(),
                              model->mainMenuViewModel(),
                              std::make_shared<UserPictureModel>(services.httpSession));

    // The update window comes up with every update the service publishes.
    SoftwareUpdateWindow updateWindow(model->softwareUpdaterService());
    statusItem.setShowUpdate([&updateWindow] { updateWindow.present(); });

    // A reopen request brings the last screen back. Any other request is treated as a sign-in
    // callback, and its URL is acted on only when `accept` yields a session id for a sign-in this
    // instance began.
    const auto handle = [&marlowind, pendingSignIn](const SingleInstance::Request& request) {
        if (request.kind == SingleInstance::Request::Kind::reopen) {
            marlowind.delegate().applicationShouldHandleReopen();
            return;
        }
        if (const auto sessionId = pendingSignIn->accept({request.url}, std::cout)) {
            marlowind.delegate().handleSessionCallback(*sessionId);
        }
    };
    // The copy lets the updater listen again with the same handler after releasing the socket.
    handleRequest = handle;
    // When listening fails the application still runs; later launches then start a second
    // instance.
    if (!socket || !instance.listen(*socket, handle)) {
        std::cerr << "marlowind: cannot listen for later launches; they will start a second "
                     "instance\n";
    }

    marlowind.delegate().applicationDidFinishLaunching();
    // `show` returns false when the desktop has no system tray; the application keeps running
    // without the icon.
    if (!statusItem.show([&marlowind] { marlowind.statusItemDidAppear(); })) {
        std::cerr << "marlowind: the desktop has no system tray; run marlowind again to bring "
                     "the last window back\n";
    }
    if (!callbackUrl.empty()) {
        // The callback is queued so it is handled once the event loop below is running; `handle`
        // is a local that lives until `run` returns.
        mainLoop.async([&handle, callbackUrl] {
            handle({SingleInstance::Request::Kind::openUrl, callbackUrl});
        });
    }
    const int exitCode = QApplication::exec();
    // Tasks still pending may hold the model and its windows: they go while the window
    // system and the services are still there.
    mainLoop.dropPendingTasks();
    return exitCode;
}

}  // namespace mw
