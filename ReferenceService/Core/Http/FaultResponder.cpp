/*
 * Applies a matched fault rule to an httplib response. wrap asks the context's fault plan once per
 * request: an "instead" rule skips the real handler, while an "after" rule runs the handler and
 * then edits its answer. apply works in a fixed order (status and clearing, body, scripted
 * headers, Range, stall, drop), so a drop sends the already altered body.
 */
#include "ReferenceService/Core/Http/FaultResponder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

#include "ReferenceService/Core/Http/ServiceContext.h"

namespace mws {
namespace {

void replaceBody(const FaultRule& rule, httplib::Response& response) {
    // Content-Type is read before any edit and set again afterwards, so an "instead" answer, whose
    // headers were cleared, still carries application/json.
    std::string type = response.get_header_value("Content-Type");
    if (type.empty()) {
        type = "application/json";
    }
    switch (rule.body) {
        case FaultRule::Body::unchanged:
            return;
        case FaultRule::Body::empty:
            response.body.clear();
            break;
        case FaultRule::Body::malformed:
            response.body = "{\"broken";
            break;
        case FaultRule::Body::missingField:
            response.body = FaultResponder::withoutField(response.body, rule.field);
            break;
        case FaultRule::Body::text:
            response.body = rule.bodyText;
            break;
    }
    response.set_header("Content-Type", type);
}

// Sends the headers with the full Content-Length, then `keepBytes` of the body, then ends the
// connection: the content provider's refusal makes the server close the socket.
void dropAfter(std::size_t keepBytes, httplib::Response& response) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    if (body->empty()) {
        // Example: an empty body with keepBytes 0 announces one byte, writes none, and the
        // provider's false return ends the connection.
        body->push_back(' ');  // announce one byte, so that the client sees the break
    }
    std::string type = response.get_header_value("Content-Type");
    response.body.clear();
    response.set_content_provider(
        body->size(), type.empty() ? "application/json" : type,
        [body, keepBytes](size_t offset, size_t, httplib::DataSink& sink) {
            // Example: a 10-byte body with keepBytes 4 writes bytes 0 to 3 and returns true; the
            // next call at offset 4 fails the test and returns false, leaving 4 of 10 announced
            // bytes sent.
            if (offset < keepBytes && offset < body->size()) {
                size_t count = std::min(keepBytes, body->size()) - offset;
                sink.write(body->data() + offset, count);
                return offset + count < body->size();
            }
            return false;
        });
}

}  // namespace

std::string FaultResponder::withoutField(const std::string& body, const std::string& field) {
    // Parsing without exceptions turns any text that is not JSON into a discarded value, which is
    // returned unchanged.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) {
        return body;
    }
    if (json.is_object()) {
        json.erase(field);
    } else if (json.is_array()) {
        for (nlohmann::json& element : json) {
            if (element.is_object()) {
                element.erase(field);
            }
        }
    }
    // dump() reserialises compactly, and nlohmann::json keeps object keys sorted, so the key order
    // may differ from the handler's.
    return json.dump();
}

void FaultResponder::apply(const FaultRule& rule, httplib::Response& response,
                           ServiceContext& context) {
    if (rule.apply == FaultRule::Apply::instead) {
        // For "instead", the status defaults to 200, and the handler's headers and body are wiped
        // before the rule's own parts are added.
        response.status = rule.status.value_or(200);
        response.headers.clear();
        response.body.clear();
    } else if (rule.status) {
        response.status = *rule.status;
    }
    replaceBody(rule, response);
    // Scripted headers replace the normal ones of the same name.
    for (const auto& [name, value] : rule.headers) {
        response.headers.erase(name);
        response.set_header(name, value);
    }
    if (rule.range) {
        response.headers.erase("Range");
        response.set_header("Range", *rule.range);
    }
    if (rule.stallMs) {
        // The stall blocks this worker thread after the answer is built and before httplib sends
        // it.
        context.waitUnlessStopping(std::chrono::milliseconds(*rule.stallMs));
    }
    if (rule.dropAfterBytes) {
        dropAfter(*rule.dropAfterBytes, response);
    }
}

FaultResponder::Handler FaultResponder::wrap(ServiceContext& context, FaultEndpoint endpoint,
                                             Handler handler) {
    return [&context, endpoint, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& response) {
        // The request carries only the endpoint; chunk and filename stay empty for these routes.
        std::optional<FaultRule> rule = context.fault(FaultRequest{endpoint, {}, {}});
        if (rule && rule->apply == FaultRule::Apply::instead) {
            apply(*rule, response, context);
            return;
        }
        handler(request, response);
        // An "after" rule edits what the real handler produced, including its status unless the
        // rule sets one.
        if (rule) {
            apply(*rule, response, context);
        }
    };
}

}  // namespace mws
