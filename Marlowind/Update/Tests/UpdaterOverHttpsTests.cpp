// The whole updater against the reference service over HTTPS: the service serves the feeds
// and archives from a folder of the test, the application's key is one the test made, and a
// stand-in for the new version (a small script) either takes over as the running instance or
// fails to start. Checked each time: what the user saw (published update, states, alert,
// printed lines) and what is on disk (the `current` link, the version folders, leftovers).

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Marlowind/Service/Tests/Support/ScopedEnvironment.h"
#include "Marlowind/Update/Framework/AppcastUpdater.h"
#include "Marlowind/Update/Framework/ProcessApplicationLauncher.h"
#include "Marlowind/Update/Framework/curl/CurlArchiveDownloader.h"
#include "Marlowind/Update/SoftwareUpdaterService.h"
#include "Marlowind/Update/Tests/Support/ReleaseArchive.h"
#include "Tests/Support/Waiting.h"

namespace mw {
namespace {
namespace fs = std::filesystem;
using test::ArchiveEntry;
using Kind = test::ArchiveEntry::Kind;

// A stand-in for a new version that takes over: it answers on the instance socket (its first
// argument) for a few seconds, then ends by itself.
constexpr const char* kTakesOver =
    "#!/bin/sh\n"
    "exec python3 -c 'import socket, sys, time\n"
    "s = socket.socket(socket.AF_UNIX)\n"
    "s.bind(sys.argv[1])\n"
    "s.listen(4)\n"
    "time.sleep(4)' \"$1\"\n";
// A new version that ends at once.
constexpr const char* kFailsToStart = "#!/bin/sh\nexit 3\n";

// Bytes that gzip cannot shrink, so an archive is as large as its content.
std::string noise(std::size_t size) {
    // A fixed seed gives the same bytes on every run for a given size.
    std::mt19937 generator(20);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // Only the low 8 bits of each 32-bit draw are kept as the byte.
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// Each test gets its own folder, a reference service that serves root/updates, and a RealMainLoop
// running on its own thread. Updater objects are made and used only on that loop, through onLoop.
// The test thread waits, polls through the loop and reads the disk. The state history is the one
// exception: it is filled on the loop and read here under statesMutex.
class UpdaterOverHttpsTest : public ::testing::Test {
public:
    // Runs `step` on the application's main loop and waits for its result.
    template <class F>
    auto onLoop(F&& step) -> std::invoke_result_t<F&> {
        return loop.sync(std::forward<F>(step));
    }

    void SetUp() override {
        // The pid and the test name keep concurrent runs and successive tests apart. remove_all
        // clears whatever an earlier run left under the same name.
        root = fs::temp_directory_path() /
               ("mw-update-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        for (const char* folder : {"updates", "downloads", "build"}) {
            fs::create_directories(root / folder);
        }
        // The layout is installRoot/<version>/bin/marlowind, with `current` being a relative
        // directory link to the version folder's name.
        installRoot = root / "lib" / "marlowind";
        keys = Ed25519::generateKeyPair();
        // Version 0.1.0 is installed and running.
        fs::create_directories(installRoot / "0.1.0" / "bin");
        std::ofstream(installRoot / "0.1.0" / "bin" / "marlowind") << "#!/bin/sh\n";
        fs::permissions(installRoot / "0.1.0" / "bin" / "marlowind", fs::perms(0755));
        fs::create_directory_symlink("0.1.0", installRoot / "current");
        // Both feeds exist with no items before the service starts. No item is made here, so
        // itemFor never runs while service is still null.
        writeFeeds({}, {});
        service = std::make_unique<test::ReferenceServiceProcess>(
            root / "data", std::vector<std::string>{"--updates", (root / "updates").string()});
        // The enclosure URLs that itemFor writes use this same host.
        environment.set("MW_UPDATE_HOST", service->host());
        // The loop thread starts last, once everything it can touch exists.
        loopThread = std::thread([this] { loop.run(); });
    }

    void TearDown() override {
        // The beta updater goes before the beta driver and delegate, which it was made from by
        // reference. The service and the http session are released on the loop, as they were made
        // there.
        onLoop([this] {
            betaUpdater.reset();
            betaDriver.reset();
            betaDelegate.reset();
            updaterService.reset();
            http.reset();
        });
        // The loop thread is stopped before the service process ends, and the folder is removed
        // only after the service no longer serves from it.
        loop.quit();
        loopThread.join();
        service.reset();
        fs::remove_all(root);
    }

    // A release of `version` in the updates folder, signed with `signingKey` (the
    // application's by default); returns its feed item.
    std::string publish(const std::string& version, const std::vector<ArchiveEntry>& entries,
                        std::optional<std::string> signingKey = std::nullopt) {
        // The archive's URL path is /linux-update/<name>, as itemFor writes it.
        const std::string name = "marlowind-" + version + ".tar.gz";
        test::writeTarGz(root / "updates" / name, entries);
        // Any other key yields a signature that the application's public key rejects.
        return itemFor(version, name, signingKey.value_or(keys.secretKeyBase64));
    }

    // A sound release of 0.2.0 with one more entry, signed with the application's key.
    std::string publishWith(const ArchiveEntry& extra) {
        // The base is the sound release whose program is kTakesOver. The extra entry comes last.
        auto entries = test::releaseEntries("0.2.0", kTakesOver);
        entries.push_back(extra);
        return publish("0.2.0", entries);
    }

    // Signs the archive as it is on disk at call time and announces its current size as the
    // length, so changing the file after this call makes the item stale.
    std::string itemFor(const std::string& version, const std::string& name,
                        const std::string& signingKey, bool critical = false) {
        const fs::path archive = root / "updates" / name;
        // If signing fails, value_or("") writes an empty signature attribute.
        const auto signature = Ed25519::signFile(archive, signingKey);
        std::ostringstream item;
        item << "<item><title>Marlowind " << version << "</title>"
             << "<pubDate>Sat, 12 Dec 2026 10:00:00 +0000</pubDate>"
             << "<mw:version>" << version << "</mw:version>"
             << (critical ? "<mw:criticalUpdate/>" : "") << "<enclosure url=\"https://"
             << (service ? service->host() : std::string("x")) << "/linux-update/" << name
             << "\" length=\"" << fs::file_size(archive)
             << "\" type=\"application/gzip\" mw:edSignature=\"" << signature.value_or("")
             << "\"/></item>\n";
        return item.str();
    }

    // Both feeds are rewritten whole on each call, with items in the given order. Stable items go
    // to appcast.xml and beta items to appcast-beta.xml.
    void writeFeeds(const std::vector<std::string>& stable, const std::vector<std::string>& beta) {
        auto write = [this](const char* name, const std::vector<std::string>& items) {
            std::ofstream feed(root / "updates" / name);
            feed << "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                    "xmlns:mw=\"https://marlowind.com/xml-namespaces/update\"><channel>"
                    "<title>Marlowind</title>\n";
            for (const std::string& item : items) {
                feed << item;
            }
            feed << "</channel></rss>\n";
        };
        write("appcast.xml", stable);
        write("appcast-beta.xml", beta);
    }

    // The application's update service, wired to the real updater as the application wires
    // it, on the test's main loop. Must run on the loop.
    void makeService() {
        // The http session is kept as a member because the beta updater reuses it. The downloader
        // and the launcher are owned through services, which the factory lambda captures by copy.
        http = std::make_shared<CurlHttpSession>(
            loop, CurlHttpSession::Configuration{service->caFile().string()});
        auto downloader = std::make_shared<CurlArchiveDownloader>(
            loop, CurlArchiveDownloader::Configuration{service->caFile().string()});
        ProcessApplicationLauncher::Configuration launch;
        // kTakesOver binds this path and listens for 4 seconds, within the 8-second answer
        // deadline. kFailsToStart ends at once with status 3, and that status appears in the
        // rollback message.
        launch.arguments = {(root / "instance.sock").string()};
        launch.startGrace = std::chrono::milliseconds(1000);
        launch.answerDeadline = std::chrono::milliseconds(8000);
        const std::string socketPath = (root / "instance.sock").string();
        launch.instanceAnswers = [socketPath] {
            return ProcessApplicationLauncher::socketAnswers(socketPath);
        };
        auto launcher = std::make_shared<ProcessApplicationLauncher>(loop, launch);
        AppcastUpdater::Configuration configuration;
        // This matches the 0.1.0 folder and the `current` link made in SetUp.
        configuration.runningVersion = "0.1.0";
        configuration.systemVersion = "12";
        configuration.publicKey = Ed25519::decodePublicKey(keys.publicKeyBase64);
        configuration.installRoot = installRoot;
        configuration.downloadParent = root / "downloads";
        AppcastUpdater::Services services;
        services.mainLoop = &loop;
        services.http = http;
        services.downloader = downloader;
        services.launcher = launcher;
        // Takeover only sets a flag here; tests wait for it as the sign that the new version
        // answered.
        services.terminate = [this] { terminated = true; };
        // The service builds the updater from its own driver and delegate through the factory.
        // Alert keys go to alerts and printed lines go to out.
        updaterService = std::make_shared<SoftwareUpdaterService>(
            loop,
            [configuration, services](UserDriver& driver, UpdaterDelegate& delegate) {
                return AppcastUpdater::make(driver, delegate, configuration, services);
            },
            [this](const std::string& key) { alerts.push_back(key); }, out);
        // Null models are kept too, so published.back() tells whether the last update ended. Every
        // non-null model also gets its states recorded under statesMutex, because seenStates reads
        // them off the loop.
        subscription = updaterService->currentUpdatePublisher().sink(
            [this](const std::shared_ptr<SoftwareUpdateModel>& model) {
                published.push_back(model);
                if (model) {
                    stateSubscriptions.push_back(
                        model->state.sink([this](const SoftwareUpdateState& state) {
                            std::lock_guard lock(statesMutex);
                            states.push_back(state);
                        }));
                }
            });
    }

    // Checks (not silently) and waits for the offered update; its version, or absent when the
    // check ended without one.
    std::optional<std::string> checkAndWaitForOffer(bool silent = false) {
        // The service is made lazily, on the loop, by the first check. Clearing out makes sure the
        // markers searched for below come from this check alone.
        onLoop([&] {
            if (!updaterService) {
                makeService();
            }
            out.str("");
            updaterService->checkForUpdates(silent);
        });
        // The check counts as ended once a model is current or a not-found or error line is
        // printed. It waits for the default time of waitFor.
        const bool ended = testsupport::waitFor([&] {
            return onLoop([&] {
                return updaterService->currentUpdate() != nullptr ||
                       out.str().find("showUpdateNotFoundWithError") != std::string::npos ||
                       out.str().find("showUpdaterError") != std::string::npos;
            });
        });
        EXPECT_TRUE(ended) << "the check never ended; printed: " << printed();
        return onLoop([&]() -> std::optional<std::string> {
            const auto model = updaterService->currentUpdate();
            return model ? model->version : std::nullopt;
        });
    }

    SoftwareUpdateState::Kind waitForStateOtherThan(
        std::vector<SoftwareUpdateState::Kind> passing) {
        // If no model ever appears, the result stays `received`.
        SoftwareUpdateState::Kind last = SoftwareUpdateState::Kind::received;
        const bool settled = testsupport::waitFor(
            [&] {
                return onLoop([&] {
                    const auto model = updaterService->currentUpdate();
                    if (!model) {
                        // No current update also ends the wait, for example after a cancel.
                        return true;
                    }
                    last = model->state.value().kind;
                    // Example: with the four working kinds passed in, a failed install returns
                    // `error` as soon as it is set.
                    return std::find(passing.begin(), passing.end(), last) == passing.end();
                });
            },
            30.0);
        EXPECT_TRUE(settled) << "the update stayed in state " << static_cast<int>(last)
                             << "; printed: " << printed();
        return last;
    }

    std::string printed() {
        // out is touched only on the loop, so it is read there too.
        return onLoop([&] { return out.str(); });
    }

    std::vector<SoftwareUpdateState> seenStates() {
        // Returns a copy taken under the lock, so the caller can iterate over it while the loop
        // keeps appending.
        std::lock_guard lock(statesMutex);
        return states;
    }

    // Nothing of an update is left outside the version folders: no download, no unpacked
    // folder.
    void expectNoLeftovers(const std::string& context) {
        EXPECT_TRUE(fs::is_empty(root / "downloads")) << context;
        for (const auto& entry : fs::directory_iterator(installRoot)) {
            // rfind(prefix, 0) == 0 is a starts-with test, so no entry may begin with
            // ".incoming-".
            EXPECT_NE(entry.path().filename().string().rfind(".incoming-", 0), 0u)
                << context << ": " << entry.path();
        }
    }

    // Returns the link's target text, for example "0.1.0" as created in SetUp.
    std::string currentTarget() { return fs::read_symlink(installRoot / "current").string(); }

    fs::path root;
    fs::path installRoot;
    Ed25519::KeyPair keys;
    test::ScopedEnvironment environment;
    std::unique_ptr<test::ReferenceServiceProcess> service;
    fnd::RealMainLoop loop;
    std::thread loopThread;

    // Main loop only.
    std::ostringstream out;
    std::vector<std::string> alerts;
    std::shared_ptr<CurlHttpSession> http;
    std::shared_ptr<SoftwareUpdaterService> updaterService;
    std::vector<std::shared_ptr<SoftwareUpdateModel>> published;
    fnd::Cancellable subscription;
    std::vector<fnd::Cancellable> stateSubscriptions;
    // Set by services.terminate.
    bool terminated = false;
    std::shared_ptr<UpdaterUserDriver> betaDriver;
    std::shared_ptr<UpdaterDelegateAdapter> betaDelegate;
    std::shared_ptr<AppcastUpdater> betaUpdater;
    // Holds "none" when the beta check ends without an update.
    std::optional<std::string> betaOffered;

    std::mutex statesMutex;
    std::vector<SoftwareUpdateState> states;
};

TEST_F(UpdaterOverHttpsTest, ANewerStableReleaseIsDownloadedVerifiedInstalledAndTakesOver) {
    // Feed order doesn't choose the offer: 0.3.0 is listed second yet wins as the highest stable
    // version above 0.1.0. 0.0.9 is older, and 0.4.0-beta.1 is only in the beta feed.
    writeFeeds({publish("0.2.0", test::releaseEntries("0.2.0", kTakesOver)),
                publish("0.3.0", test::releaseEntries("0.3.0", kTakesOver)),
                publish("0.0.9", test::releaseEntries("0.0.9", kTakesOver))},
               {publish("0.4.0-beta.1", test::releaseEntries("0.4.0-beta.1", kTakesOver))});

    ASSERT_EQ(checkAndWaitForOffer(), "0.3.0");
    EXPECT_NE(printed().find("Received update: Optional(\"0.3.0\")\n"), std::string::npos);
    onLoop([&] { updaterService->installUpdate(); });
    ASSERT_TRUE(testsupport::waitFor([&] { return onLoop([&] { return terminated; }); }, 30.0))
        << "the new version never took over; printed: " << printed();

    // The archive's top folder marlowind-0.3.0 becomes the version folder 0.3.0, and the relative
    // library link keeps its target.
    EXPECT_EQ(currentTarget(), "0.3.0");
    EXPECT_TRUE(fs::is_regular_file(installRoot / "0.3.0" / "bin" / "marlowind"));
    EXPECT_EQ(fs::read_symlink(installRoot / "0.3.0" / "lib" / "libmarlowind-support.so"),
              "libmarlowind-support.so.1");
    EXPECT_TRUE(fs::exists(installRoot / "0.1.0")) << "the previous version stays for a rollback";
    expectNoLeftovers("after the installation");

    const auto seen = seenStates();
    ASSERT_FALSE(seen.empty());
    // States compare by value; downloading(1.0) means the whole announced length arrived.
    const auto downloadEnd =
        std::find(seen.begin(), seen.end(), SoftwareUpdateState::downloading(1.0));
    EXPECT_NE(downloadEnd, seen.end()) << "the download reached its announced length";
    EXPECT_NE(std::find(seen.begin(), seen.end(), SoftwareUpdateState::extracting(1.0)),
              seen.end());
    // `installing` is the last state recorded before terminate was called.
    EXPECT_EQ(seen.back(), SoftwareUpdateState::installing());
    const auto model = onLoop([&] { return updaterService->currentUpdate(); });
    EXPECT_EQ(model->receivedDataLength,
              fs::file_size(root / "updates" / "marlowind-0.3.0.tar.gz"));
}

TEST_F(UpdaterOverHttpsTest, TheBetaReleaseIsOfferedOnlyFromTheBetaFeed) {
    writeFeeds({publish("0.2.0", test::releaseEntries("0.2.0", kTakesOver))},
               {publish("0.2.0", test::releaseEntries("0.2.0", kTakesOver)),
                publish("0.3.0-beta.2", test::releaseEntries("0.3.0-beta.2", kTakesOver))});
    // 0.2.0 is in both feeds, but the service's updater reads only the stable feed.
    EXPECT_EQ(checkAndWaitForOffer(), "0.2.0");

    // The beta feed, through an adapter that includes beta versions.
    onLoop([&] {
        // The beta updater is built by hand on the loop. It shares the fixture's http session,
        // uses a launcher with default configuration and sets no system version.
        betaDriver = std::make_shared<UpdaterUserDriver>(loop, nullptr, out);
        betaDelegate = std::make_shared<UpdaterDelegateAdapter>(out);
        betaDelegate->includingBetaVersions = true;
        AppcastUpdater::Configuration configuration;
        configuration.runningVersion = "0.1.0";
        configuration.publicKey = Ed25519::decodePublicKey(keys.publicKeyBase64);
        configuration.installRoot = installRoot;
        configuration.downloadParent = root / "downloads";
        AppcastUpdater::Services services;
        services.mainLoop = &loop;
        services.http = http;
        services.downloader = std::make_shared<CurlArchiveDownloader>(
            loop, CurlArchiveDownloader::Configuration{service->caFile().string()});
        services.launcher = std::make_shared<ProcessApplicationLauncher>(
            loop, ProcessApplicationLauncher::Configuration{});
        betaUpdater = AppcastUpdater::make(*betaDriver, *betaDelegate, configuration, services);
        // The callback is set before checkForUpdates, so even an immediate answer is recorded.
        betaDriver->onUpdateReceived = [this](const std::shared_ptr<SoftwareUpdateModel>& model) {
            betaOffered = model ? model->version : std::optional<std::string>("none");
        };
        betaUpdater->checkForUpdates();
    });
    ASSERT_TRUE(testsupport::waitFor([&] {
        return onLoop([&] { return betaOffered.has_value(); });
    })) << printed();
    EXPECT_EQ(onLoop([&] { return betaOffered; }), "0.3.0-beta.2");
}

TEST_F(UpdaterOverHttpsTest, EveryUnsafeOrDamagedReleaseIsRefusedWithNothingInstalled) {
    // Each case publishes one 0.2.0 release and names the fragment its error description must
    // contain.
    struct Case {
        const char* name;
        std::function<std::string(UpdaterOverHttpsTest&)> item;
        const char* expectedError;
    };
    const std::vector<Case> cases = {
        {"signed with another key",
         [](UpdaterOverHttpsTest& t) {
             // A key generated just for this call, unknown to the application.
             return t.publish("0.2.0", test::releaseEntries("0.2.0", kTakesOver),
                              Ed25519::generateKeyPair().secretKeyBase64);
         },
         "not signed by the maker"},
        {"truncated after signing",
         [](UpdaterOverHttpsTest& t) {
             const std::string item = t.publish("0.2.0", test::releaseEntries("0.2.0", kTakesOver));
             const fs::path archive = t.root / "updates" / "marlowind-0.2.0.tar.gz";
             const auto signature = Ed25519::signFile(archive, t.keys.secretKeyBase64);
             // The file is cut to half its size after its full signature was taken.
             fs::resize_file(archive, fs::file_size(archive) / 2);
             // The feed announces the truncated size, so the download itself succeeds.
             std::string changed =
                 t.itemFor("0.2.0", "marlowind-0.2.0.tar.gz", t.keys.secretKeyBase64);
             // 16 is the length of `mw:edSignature="`. The item's own signature, made over the
             // truncated file, is swapped for the full file's signature.
             const auto at = changed.find("mw:edSignature=\"") + 16;
             changed.replace(at, changed.find('"', at) - at, *signature);
             return changed;
         },
         "not signed by the maker"},
        {"truncated and signed so",
         [](UpdaterOverHttpsTest& t) {
             test::writeTarGz(t.root / "updates" / "marlowind-0.2.0.tar.gz",
                              test::releaseEntries("0.2.0", kTakesOver));
             const fs::path archive = t.root / "updates" / "marlowind-0.2.0.tar.gz";
             // Here the signature is made over the truncated bytes, so it verifies, and the
             // failure comes from unpacking.
             fs::resize_file(archive, fs::file_size(archive) / 2);
             return t.itemFor("0.2.0", "marlowind-0.2.0.tar.gz", t.keys.secretKeyBase64);
         },
         "could not be unpacked"},
        {"parent-folder entries",
         [](UpdaterOverHttpsTest& t) {
             // The name climbs three levels above the release's top folder; the loop below checks
             // that root/escaped never appears.
             return t.publishWith({"marlowind-0.2.0/../../../escaped", Kind::file, "x", 0644, ""});
         },
         "leads out of its folder"},
        {"absolute symlink",
         [](UpdaterOverHttpsTest& t) {
             return t.publishWith(
                 {"marlowind-0.2.0/lib/passwd", Kind::symlink, "", 0777, "/etc/passwd"});
         },
         "link to an absolute path"},
        {"set-uid helper",
         [](UpdaterOverHttpsTest& t) {
             // 04755 sets the set-uid bit on top of 0755.
             return t.publishWith({"marlowind-0.2.0/bin/helper", Kind::file, "x", 04755, ""});
         },
         "set-uid"},
        {"no program",
         [](UpdaterOverHttpsTest& t) {
             // The archive holds only a README, so there is no bin/marlowind to start.
             return t.publish("0.2.0", {{"marlowind-0.2.0/README", Kind::file, "x", 0644, ""}});
         },
         "could not be installed"},
    };
    // Cases run one after another in the same fixture. Each one rewrites the stable feed, so every
    // check sees only that case's release.
    for (const Case& each : cases) {
        writeFeeds({each.item(*this)}, {});
        ASSERT_EQ(checkAndWaitForOffer(), "0.2.0") << each.name;
        onLoop([&] { updaterService->installUpdate(); });
        const auto last = waitForStateOtherThan(
            {SoftwareUpdateState::Kind::received, SoftwareUpdateState::Kind::downloading,
             SoftwareUpdateState::Kind::extracting, SoftwareUpdateState::Kind::installing});
        EXPECT_EQ(last, SoftwareUpdateState::Kind::error) << each.name;
        const auto state = onLoop([&] { return updaterService->currentUpdate()->state.value(); });
        ASSERT_TRUE(state.error.has_value()) << each.name;
        EXPECT_NE(state.error->description.find(each.expectedError), std::string::npos)
            << each.name << ": " << state.error->description;
        EXPECT_NE(printed().find("showUpdaterError: " + state.error->description + "\n"),
                  std::string::npos)
            << each.name;
        EXPECT_EQ(currentTarget(), "0.1.0") << each.name;
        EXPECT_FALSE(fs::exists(installRoot / "0.2.0")) << each.name;
        EXPECT_FALSE(fs::exists(root / "escaped")) << each.name;
        expectNoLeftovers(each.name);
        EXPECT_FALSE(onLoop([&] { return terminated; })) << each.name;
        // Cancelling clears the errored update, so the next case's check starts with no current
        // update.
        onLoop([&] { updaterService->cancelUpdate(); });  // the close button
    }
}

TEST_F(UpdaterOverHttpsTest, ANewVersionThatFailsToStartIsRolledBack) {
    // The 0.2.0 program exits at once with status 3.
    writeFeeds({publish("0.2.0", test::releaseEntries("0.2.0", kFailsToStart))}, {});
    ASSERT_EQ(checkAndWaitForOffer(), "0.2.0");
    onLoop([&] { updaterService->installUpdate(); });
    const auto last = waitForStateOtherThan(
        {SoftwareUpdateState::Kind::received, SoftwareUpdateState::Kind::downloading,
         SoftwareUpdateState::Kind::extracting, SoftwareUpdateState::Kind::installing});
    ASSERT_EQ(last, SoftwareUpdateState::Kind::error) << printed();
    EXPECT_EQ(currentTarget(), "0.1.0");
    // The rollback puts `current` back and removes the folder of the version that failed.
    EXPECT_FALSE(fs::exists(installRoot / "0.2.0"));
    EXPECT_FALSE(onLoop([&] { return terminated; }));
    EXPECT_NE(printed().find("showUpdaterError: Version 0.2.0 did not start (the new version ended "
                             "at its start with status 3); version 0.1.0 is back in use.\n"),
              std::string::npos)
        << printed();
}

TEST_F(UpdaterOverHttpsTest, ACheckThatFindsNothingAlertsOnlyWhenTheUserStartedIt) {
    // Neither listed release is newer than the running 0.1.0, so the check ends without an offer.
    writeFeeds({publish("0.1.0", test::releaseEntries("0.1.0", kTakesOver)),
                publish("0.0.9", test::releaseEntries("0.0.9", kTakesOver))},
               {});
    // A silent check still prints the not-found line but raises no alert.
    EXPECT_FALSE(checkAndWaitForOffer(true).has_value());
    EXPECT_NE(printed().find("showUpdateNotFoundWithError: "), std::string::npos);
    // The alert would be queued right behind the answer: a round trip through the loop
    // passes it.
    onLoop([] {});
    EXPECT_TRUE(onLoop([&] { return alerts.empty(); }));
    // The check that found nothing published a null model.
    EXPECT_EQ(onLoop([&] { return published.back(); }), nullptr);

    onLoop([&] { out.str(""); });
    // Started by the user, the same check raises the no-updates alert.
    EXPECT_FALSE(checkAndWaitForOffer(false).has_value());
    ASSERT_TRUE(testsupport::waitFor([&] { return onLoop([&] { return !alerts.empty(); }); }));
    EXPECT_EQ(onLoop([&] { return alerts; }),
              std::vector<std::string>{"softwareupdater.desc.noupdates"});
}

TEST_F(UpdaterOverHttpsTest, CancellingDuringTheDownloadRemovesThePartialFile) {
    // The 1 MiB of noise keeps the archive well above the 256 KiB at which the first answer breaks
    // off.
    writeFeeds(
        {publish("0.2.0", {{"marlowind-0.2.0/bin/marlowind", Kind::file, kTakesOver, 0755, ""},
                           {"marlowind-0.2.0/share/blob", Kind::file, noise(1 << 20), 0644, ""}})},
        {});
    // The archive's first answer breaks off after 256 KiB; the request that resumes it stalls.
    service->setFaults(R"({"faults": [
        {"endpoint": "update", "skip": 1, "times": 1, "apply": "after", "dropAfterBytes": 262144},
        {"endpoint": "update", "skip": 1, "apply": "after", "stallMs": 30000}]})");
    ASSERT_EQ(checkAndWaitForOffer(), "0.2.0");
    onLoop([&] { updaterService->installUpdate(); });
    // Waits until the first answer's 262144 bytes have arrived, while the resumed request stalls.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return onLoop(
            [&] { return updaterService->currentUpdate()->receivedDataLength >= 262144; });
    })) << printed();
    EXPECT_FALSE(fs::is_empty(root / "downloads")) << "the partial download is on disk";

    onLoop([&] { updaterService->cancelUpdate(); });
    // This is checked with no wait after the cancel returns from the loop, so the partial file
    // must already be gone by then.
    EXPECT_TRUE(fs::is_empty(root / "downloads")) << "the partial file went with the cancel";
    EXPECT_NE(printed().find("userDidCancelDownload\n"), std::string::npos);
    // The cancel ends the update, which publishes a null model.
    EXPECT_EQ(onLoop([&] { return published.back(); }), nullptr);
    EXPECT_EQ(currentTarget(), "0.1.0");
}

TEST_F(UpdaterOverHttpsTest, ADownloadThatBreaksOffGoesOnFromWhereItStopped) {
    writeFeeds(
        {publish("0.2.0", {{"marlowind-0.2.0/bin/marlowind", Kind::file, kTakesOver, 0755, ""},
                           {"marlowind-0.2.0/share/blob", Kind::file, noise(1 << 20), 0644, ""}})},
        {});
    // Only the break-off fault is set, so the resumed request runs to the end.
    service->setFaults(R"({"faults": [
        {"endpoint": "update", "skip": 1, "times": 1, "apply": "after", "dropAfterBytes": 262144}]})");
    ASSERT_EQ(checkAndWaitForOffer(), "0.2.0");
    onLoop([&] { updaterService->installUpdate(); });
    // The new version taking over shows that the resumed file passed verification and unpacking.
    ASSERT_TRUE(testsupport::waitFor([&] { return onLoop([&] { return terminated; }); }, 30.0))
        << printed();
    EXPECT_EQ(currentTarget(), "0.2.0");
    // Counted once: the second request asked only for the rest.
    EXPECT_EQ(onLoop([&] { return updaterService->currentUpdate()->receivedDataLength; }),
              fs::file_size(root / "updates" / "marlowind-0.2.0.tar.gz"));
}

}  // namespace
}  // namespace mw
