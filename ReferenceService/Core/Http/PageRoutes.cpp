#include "ReferenceService/Core/Http/PageRoutes.h"

#include <ctime>

#include "ReferenceService/Core/Http/FaultResponder.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Http/ServiceContext.h"
#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "ReferenceService/Core/WebAssets.h"

namespace mws {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* contentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; media-src 'self'; style-src 'self'; "
    "script-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

void sendPage(Response& response, int status, const std::string& html) {
    response.status = status;
    response.set_header("Content-Security-Policy", contentSecurityPolicy);
    response.set_content(html, "text/html; charset=utf-8");
}

std::string pageHead(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           HttpSupport::htmlEscape(title) +
           "</title><link rel=\"stylesheet\" href=\"/static/service.css\"></head><body>";
}

std::string loginPage(const std::string& action, const std::string& next,
                      const std::string& problem) {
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
        HttpSupport::htmlEscape(action) + "\"><input type=\"hidden\" name=\"next\" value=\"" +
        HttpSupport::htmlEscape(next) +
        "\"><button id=\"signin\" type=\"submit\">Sign in</button></form></main></body></html>";
    return html;
}

void showLogin(const Request& request, Response& response) {
    std::string next = request.get_param_value("next");
    sendPage(response, 200,
             loginPage(request.get_param_value("action"),
                       HttpSupport::isLocalPath(next) ? next : "", ""));
}

std::string withQueryItem(const std::string& address, const std::string& name,
                          const std::string& value) {
    char separator = address.find('?') == std::string::npos ? '?' : '&';
    return address + separator + name + "=" + HttpSupport::urlEncode(value);
}

void signIn(ServiceContext& context, const Request& request, Response& response) {
    std::string action = request.get_param_value("action");
    std::string next = request.get_param_value("next");
    if (!HttpSupport::isLocalPath(next)) {
        next = "";
    }
    std::optional<UserRecord> user =
        context.store.findUserByEmail(request.get_param_value("email"));
    // An unknown address costs the same hashing as a wrong password, so the answer's timing
    // does not tell which addresses have accounts.
    static const std::string unknownUserHash = PasswordHasher::hash("unknown user");
    const std::string& storedHash = user ? user->passwordHash : unknownUserHash;
    bool passwordMatches = PasswordHasher::verify(request.get_param_value("password"), storedHash);
    if (!user || !passwordMatches) {
        context.log.info("a sign-in failed");
        return sendPage(response, 401, loginPage(action, next, "Wrong e-mail or password."));
    }
    std::string sessionId = context.sessions.startSession(user->id);
    context.log.info("user " + user->uid + " signed in");
    response.set_header("Set-Cookie", context.sessions.setCookieValue(sessionId));
    response.status = 303;
    if (action == "recorder") {
        response.set_header("Location",
                            withQueryItem(context.config.callbackUrl, "session_id", sessionId));
    } else {
        response.set_header("Location", next.empty() ? "/" : next);
    }
}

void redirectToSignIn(const Request& request, Response& response) {
    response.status = 303;
    response.set_header("Location", "/auth/login?next=" + HttpSupport::urlEncode(request.path));
}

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
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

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
                formatTime(recording.createdAtSeconds) + "</span></li>";
        }
    }
    html += "</ul></main></body></html>";
    sendPage(response, 200, html);
}

void staticAsset(const Request& request, Response& response) {
    std::optional<WebAsset> asset = webAsset(std::string(request.matches[1]));
    if (!asset) {
        return HttpSupport::sendError(response, 404, "no such file");
    }
    response.set_content(std::string(asset->text), std::string(asset->contentType).c_str());
}

}  // namespace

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
