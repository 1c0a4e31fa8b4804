#pragma once

#include "Marlowind/Service/Endpoint.h"

namespace mw {

// The session calls: `me` (GET, answers the user) and `logout` (POST, answer not read).
//
// THREADING CONTRACT: immutable value; safe from any thread.
class AuthorizationEndpoint : public Endpoint {
public:
    enum class Case { me, logout };

    explicit AuthorizationEndpoint(Case which) : case_(which) {}

    Case which() const { return case_; }
    std::string path() const override;
    HttpMethod method() const override;
    std::optional<nlohmann::ordered_json> parameters() const override { return std::nullopt; }

    bool operator==(const AuthorizationEndpoint& other) const { return case_ == other.case_; }

private:
    Case case_;
};

}  // namespace mw
