#pragma once

#include <httplib.h>

#include <functional>

#include "ReferenceService/Core/Faults/FaultRule.h"

namespace mws {

class ServiceContext;

// Turns a scripted fault into the answer: replaces the normal answer ("instead") or alters it
// ("after"): status, headers, "Range", body (empty, malformed, missing a field, any text), a
// stall before answering, or a connection dropped after some body bytes.
//
// THREADING CONTRACT: stateless; callable from any request thread.
class FaultResponder {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static void apply(const FaultRule& rule, httplib::Response& response, ServiceContext& context);

    // Wraps a route: asks the fault plan first, then answers normally and/or with the fault.
    static Handler wrap(ServiceContext& context, FaultEndpoint endpoint, Handler handler);

    // The normal JSON answer without `field` (in an object, and in every element of an array).
    static std::string withoutField(const std::string& body, const std::string& field);
};

}  // namespace mws
