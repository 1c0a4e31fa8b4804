/*
 * Serves the browser pages: the sign-in form and its POST handler, the editor page, the list of a
 * user's recordings and two static files. Every HTML answer goes through sendPage, which adds a
 * content security policy. The sign-in form carries action, state, next and a form token in hidden
 * fields, so a rejected post re-renders the same form, and a successful one either redirects to
 * next or hands the new session id to the recorder's callback address. Pages that need a user send
 * visitors without a session to the form with their path as next.
 */
#include "ReferenceService/Core/Http/PageRoutes.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "ReferenceService/Core/Http/FaultResponder.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/ServiceContext.h"
#include "ReferenceService/Core/Http/SignInGuard.h"
#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "ReferenceService/Core/WebAssets.h"

namespace mws {
namespace {

using httplib::Request;
using httplib::Response;

// Only the site's own scripts, styles and media, plus data: images; no plugins, no <base> and no
// framing. Inline script is blocked, so the recorder hand-off page moves on with a meta refresh
// and a link.
constexpr const char* contentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; media-src 'self'; style-src 'self'; "
    "script-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

void sendPage(Response& response, int status, const std::string& html) {
    response.status = status;
    response.set_header("Content-Security-Policy", contentSecurityPolicy);
    response.set_content(html, "text/html; charset=utf-8");
}

// The title is escaped; the head links the stylesheet and opens <body>, and callers append the
// page's <main> after it.
std::string pageHead(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           HttpSupport::htmlEscape(title) +
           "</title><link rel=\"stylesheet\" href=\"/static/service.css\"></head><body>";
}

// The recorder's `state`: handed back unchanged in the callback so the recorder can tell its
// own sign-in from one another page started. Anything but a short token is dropped.
std::string recorderState(const Request& request) {
    std::string state = request.get_param_value("state");
    // Values over 128 characters or holding anything but letters, digits, '-' and '_' are dropped
    // whole, not trimmed: "ab-1" is kept, "ab 1" gives "". Empty means no state to hand back.
    if (state.empty() || state.size() > 128) {
        return "";
    }
    for (char character : state) {
        const bool allowed =
            (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
            (character >= '0' && character <= '9') || character == '-' || character == '_';
        if (!allowed) {
            return "";
        }
    }
    return state;
}

// What one sign-in form carries besides the visitor's input.
struct LoginForm {
    // "recorder" when the form serves the recorder; any other value leads to a redirect to next.
    std::string action;
    std::string state;
    // A local path or empty; empty leads to "/".
    std::string next;
    // Shown in an alert above the form; empty shows none.
    std::string problem;
};

// Every value placed in an attribute goes through htmlEscape, so a quote in next or action cannot
// end the attribute.
std::string loginPage(const LoginForm& form, const std::string& formToken) {
    const std::string& action = form.action;
    const std::string& problem = form.problem;
    std::string html = pageHead("Sign in to Marlowind");
    html += "<main class=\"card\"><h1>Sign in to Marlowind</h1>";
    if (action == "recorder") {
        html += "<p>After signing in you return to the Marlowind recorder.</p>";
    }
    if (!problem.empty()) {
        html += "<p class=\"problem\" role=\"alert\">" + HttpSupport::htmlEscape(problem) + "</p>";
    }
    html +=
        "<form method=\"post\" action=\"/auth/login\">"
        "<label>E-mail <input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" "
        "required autofocus></label>"
        "<label>Password <input id=\"password\" name=\"password\" type=\"password\" "
        "autocomplete=\"current-password\" required></label>"
        "<input type=\"hidden\" name=\"action\" value=\"" +
        HttpSupport::htmlEscape(action) + "\"><input type=\"hidden\" name=\"state\" value=\"" +
        HttpSupport::htmlEscape(form.state) + "\"><input type=\"hidden\" name=\"" +
        SignInGuard::kFieldName + "\" value=\"" + HttpSupport::htmlEscape(formToken) +
        "\"><input type=\"hidden\" name=\"next\" value=\"" + HttpSupport::htmlEscape(form.next) +
        "\"><button id=\"signin\" type=\"submit\">Sign in</button></form></main></body></html>";
    return html;
}

// Rebuilt from the request each time, so a rejected post re-renders with what it carried; next
// survives only if isLocalPath accepts it: "/recordings" is kept, "//other.host" becomes "".
LoginForm formOf(const Request& request, std::string problem) {
    std::string next = request.get_param_value("next");
    return LoginForm{request.get_param_value("action"), recorderState(request),
                     HttpSupport::isLocalPath(next) ? next : "", std::move(problem)};
}

// The form with a fresh token (and its cookie).
void sendLoginPage(Response& response, int status, const LoginForm& form) {
    // A new token and its cookie for every rendering, failed tries included.
    const SignInGuard::FormToken token = SignInGuard::newFormToken();
    response.set_header("Set-Cookie", token.setCookie);
    // Under "no-referrer" a browser posts the form with "Origin: null"; "same-origin" lets it
    // name this site to this site, and still tells no other site anything.
    response.headers.erase("Referrer-Policy");
    response.set_header("Referrer-Policy", "same-origin");
    sendPage(response, status, loginPage(form, token.value));
}

bool isWebAddress(const std::string& address) {
    return address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
}

// After a successful sign-in for the recorder: the outcome, then the recorder's callback.
std::string signedInPage(const std::string& callback) {
    // Escaped once for both the refresh URL and the link; the browser decodes "&amp;" back to "&",
    // so the callback's query arrives intact.
    const std::string escaped = HttpSupport::htmlEscape(callback);
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"refresh\" content=\"0; url=" +
           escaped +
           "\"><title>Signed in to Marlowind</title>"
           "<link rel=\"stylesheet\" href=\"/static/service.css\"></head><body>"
           "<main class=\"card\"><h1>You are signed in</h1>"
           "<p role=\"status\">Returning to the Marlowind recorder. If it does not open, "
           "<a id=\"open-recorder\" href=\"" +
           escaped + "\">open Marlowind</a>.</p></main></body></html>";
}

void showLogin(const Request& request, Response& response) {
    sendLoginPage(response, 200, formOf(request, ""));
}

std::string withQueryItem(const std::string& address, const std::string& name,
                          const std::string& value) {
    char separator = address.find('?') == std::string::npos ? '?' : '&';
    return address + separator + name + "=" + HttpSupport::urlEncode(value);
}

// Checks run in this order: origin, form token, failure throttle, then the password hash. Only a
// wrong address or password is recorded as a failure; each refusal re-renders the form with its
// own status and message.
void signIn(ServiceContext& context, const Request& request, Response& response) {
    std::string action = request.get_param_value("action");
    std::string next = formOf(request, "").next;
    if (!SignInGuard::hasAllowedOrigin(request, HttpSupport::allowedOrigins(context))) {
        context.log.info("a sign-in from another site was refused");
        return sendLoginPage(response, 403,
                             formOf(request, "This sign-in did not come from this site."));
    }
    if (!SignInGuard::hasValidFormToken(request)) {
        context.log.info("a sign-in without its form token was refused");
        return sendLoginPage(response, 403,
                             formOf(request, "The sign-in form expired. Please sign in again."));
    }
    std::string account = request.get_param_value("email");
    // The throttle key is lower-cased, so "Ann@x" and "ann@x" share one failure count.
    std::transform(account.begin(), account.end(), account.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Asked before any hashing, so a throttled account costs no hash work.
    if (!context.signInGuard.mayTry(account, request.remote_addr)) {
        context.log.info("a sign-in was refused after too many failures");
        return sendLoginPage(
            response, 429,
            formOf(request, "Too many failed sign-ins. Please try again in 15 minutes."));
    }
    std::optional<UserRecord> user =
        context.store.findUserByEmail(request.get_param_value("email"));
    // An unknown address costs the same hashing as a wrong password, so the answer's timing
    // does not tell which addresses have accounts.
    static const std::string unknownUserHash = PasswordHasher::hash("unknown user");
    const std::string& storedHash = user ? user->passwordHash : unknownUserHash;
    bool passwordMatches = PasswordHasher::verify(request.get_param_value("password"), storedHash);
    // An unknown user and a wrong password get the same 401 and message.
    if (!user || !passwordMatches) {
        context.log.info("a sign-in failed");
        context.signInGuard.recordFailure(account, request.remote_addr);
        return sendLoginPage(response, 401, formOf(request, "Wrong e-mail or password."));
    }
    context.signInGuard.recordSuccess(account);
    std::string sessionId = context.sessions.startSession(user->id);
    context.log.info("user " + user->uid + " signed in");
    response.set_header("Set-Cookie", context.sessions.setCookieValue(sessionId));
    // 303 makes the browser follow Location with a GET, so a reload does not post the password
    // again.
    response.status = 303;
    if (action == "recorder") {
        // The recorder gets the session id in its callback; state follows only when recorderState
        // accepted one.
        std::string callback = withQueryItem(context.config.callbackUrl, "session_id", sessionId);
        if (const std::string state = recorderState(request); !state.empty()) {
            callback = withQueryItem(callback, "state", state);
        }
        // A browser cannot show an address of the recorder's own scheme: it hands it to the
        // recorder and keeps the page it had, which after a failed try said "Wrong e-mail or
        // password." So a browser's form gets a page of its own that says how this try went
        // and then opens the callback.
        if (request.get_header_value("Sec-Fetch-Dest") == "document" && !isWebAddress(callback)) {
            // sendPage sets 200, replacing the 303, so the browser shows this page instead of
            // following a redirect.
            return sendPage(response, 200, signedInPage(callback));
        }
        response.set_header("Location", callback);
    } else {
        response.set_header("Location", next.empty() ? "/" : next);
    }
}

// Only the path is carried, not the query, URL-encoded: "/go/open-recording/w/r" becomes
// next=%2Fgo%2Fopen-recording%2Fw%2Fr, which formOf decodes and checks with isLocalPath again.
void redirectToSignIn(const Request& request, Response& response) {
    response.status = 303;
    response.set_header("Location", "/auth/login?next=" + HttpSupport::urlEncode(request.path));
}

// matches[1] and matches[2] are the workspace and recording uids from the route pattern. A missing
// workspace and one the user has no role in get the same 403; a recording of another workspace
// gets the same 404 as a missing one. Every recording gets the same static page; this route only
// decides who may load it.
void editor(ServiceContext& context, const Request& request, Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        return redirectToSignIn(request, response);
    }
    std::optional<WorkspaceRecord> workspace = context.store.findWorkspace(request.matches[1]);
    if (!workspace || !context.store.roleIn(user->id, workspace->id)) {
        return sendPage(response, 403,
                        pageHead("Not yours") +
                            "<main class=\"card\"><h1>This workspace is not yours</h1></main>");
    }
    std::optional<RecordingRecord> recording = context.store.findRecording(request.matches[2]);
    if (!recording || recording->workspaceId != workspace->id) {
        return sendPage(
            response, 404,
            pageHead("Not found") + "<main class=\"card\"><h1>No such recording</h1></main>");
    }
    sendPage(response, 200, std::string(webAsset("editor.html")->text));
}

std::string formatTime(std::int64_t seconds) {
    std::time_t time = seconds;
    // gmtime_r fills the caller's struct, so parallel workers share no static result; 0 gives
    // "1970-01-01 00:00 UTC", well inside the 32-byte buffer.
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// Whether every file of the recording arrived.
bool isComplete(ServiceContext& context, const RecordingRecord& recording) {
    // A recording with no uploads counts as complete, since the loop never runs.
    for (const UploadRecord& upload : context.store.uploadsOf(recording.id)) {
        if (!upload.isComplete()) {
            return false;
        }
    }
    return true;
}

// Each of the user's recordings is paired with its workspace from workspacesOf; one whose
// workspace is not in that list is left out. Each listed recording costs one uploadsOf query for
// the completeness note.
void recordingList(ServiceContext& context, const Request& request, Response& response) {
    std::optional<UserRecord> user = context.sessions.userOf(request);
    if (!user) {
        return redirectToSignIn(request, response);
    }
    std::string html = pageHead("Your recordings") +
                       "<main class=\"card wide\"><h1>Recordings of " +
                       HttpSupport::htmlEscape(user->email) + "</h1><ul class=\"recordings\">";
    std::vector<WorkspaceRecord> workspaces = context.store.workspacesOf(*user);
    for (const RecordingRecord& recording : context.store.recordingsOf(user->id)) {
        for (const WorkspaceRecord& workspace : workspaces) {
            if (workspace.id != recording.workspaceId) {
                continue;
            }
            html +=
                "<li><a href=\"/go/open-recording/" + workspace.uid + "/" + recording.uid + "\">" +
                HttpSupport::htmlEscape(recording.title.empty() ? "Untitled" : recording.title) +
                "</a> <span class=\"muted\">" + HttpSupport::htmlEscape(workspace.name) + ", " +
                formatTime(recording.createdAtSeconds) + "</span>" +
                (isComplete(context, recording)
                     ? ""
                     : " <span class=\"problem\">upload did not finish</span>") +
                "</li>";
        }
    }
    html += "</ul></main></body></html>";
    sendPage(response, 200, html);
}

void staticAsset(const Request& request, Response& response) {
    // The route's pattern admits only editor.js and service.css; a name without an asset gets a
    // JSON 404.
    std::optional<WebAsset> asset = webAsset(std::string(request.matches[1]));
    if (!asset) {
        return HttpSupport::sendError(response, 404, "no such file");
    }
    response.set_content(std::string(asset->text), std::string(asset->contentType).c_str());
}

}  // namespace

// Login POST and the editor run inside FaultResponder::wrap with their endpoint tags; the login
// GET, the list and the static files do not. The lambdas keep a reference to context, so it must
// outlive the server. Each editor path segment is 1 to 128 characters without '/'.
void PageRoutes::install(httplib::Server& server, ServiceContext& context) {
    server.Get("/auth/login", showLogin);
    server.Post("/auth/login",
                FaultResponder::wrap(context, FaultEndpoint::login,
                                     [&context](const Request& request, Response& response) {
                                         signIn(context, request, response);
                                     }));
    server.Get(R"(/go/open-recording/([^/]{1,128})/([^/]{1,128}))",
               FaultResponder::wrap(context, FaultEndpoint::editor,
                                    [&context](const Request& request, Response& response) {
                                        editor(context, request, response);
                                    }));
    server.Get("/", [&context](const Request& request, Response& response) {
        recordingList(context, request, response);
    });
    server.Get(R"(/static/(editor\.js|service\.css))", staticAsset);
}

}  // namespace mws
