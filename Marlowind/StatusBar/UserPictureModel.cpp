/*
 * Loads and keeps the signed-in user's picture. showUser parses the image address, then answers
 * from a per-model cache keyed by that address, or sends a GET through the session and publishes a
 * loading state with the initials. finished runs from the session's answer: it clears the
 * in-flight address and handle, checks the response, then either caches and publishes the bytes or
 * publishes a failure. loading_ and loadingAddress_ are shared by both methods and describe at
 * most one request under way.
 */
#include "Marlowind/StatusBar/UserPictureModel.h"

#include "Marlowind/Service/Url.h"

#include <utility>

namespace mw {

namespace {

// The first character of `text`, whole: a name may start with a letter of several bytes.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // The lead byte sets the length: 0xF0 and above takes 4 bytes, 0xE0 and above 3, 0xC0 and
    // above 2, anything else 1. The test's É starts with a lead byte of the two-byte kind.
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    // min stops a sequence cut short by the end of the text from being read past its end: a lone
    // three-byte lead gives a one-byte result.
    return text.substr(0, std::min(length, text.size()));
}

}  // namespace

UserPictureModel::UserPictureModel(std::shared_ptr<HttpSession> session)
    : session_(std::move(session)) {}

UserPictureModel::~UserPictureModel() {
    loading_.cancel();
}

std::string UserPictureModel::initials(const AppUserDto& user) {
    // If both names are empty, the first character of the e-mail is used; "Ada" with an empty last
    // name gives just "A".
    std::string letters = firstCharacter(user.firstName) + firstCharacter(user.lastName);
    return letters.empty() ? firstCharacter(user.email) : letters;
}

void UserPictureModel::showUser(const std::optional<AppUserDto>& user) {
    const std::optional<Url> address =
        user && user->image ? Url::parse(*user->image) : std::nullopt;
    // If the same address is already loading, returning keeps that request rather than cancelling
    // and resending it. The published initials stay those of the earlier call.
    if (address && address->string() == loadingAddress_) {
        return;  // already on its way
    }
    loading_.cancel();
    loadingAddress_.clear();
    // No user, an address that failed to parse, or any scheme but https publishes the default
    // Picture: state none, with no bytes and no initials.
    if (!user || !address || address->scheme() != "https") {
        picture.send({});
        return;
    }
    const std::string letters = initials(*user);
    // A cached address publishes loaded at once with no request, using the current user's
    // initials.
    if (const auto cached = cache_.find(address->string()); cached != cache_.end()) {
        picture.send({Picture::State::loaded, cached->second, letters});
        return;
    }
    picture.send({Picture::State::loading, {}, letters});
    loadingAddress_ = address->string();
    HttpRequest request{HttpMethod::get, *address, {}, nullptr};
    // The handle is cancelled before this model goes, so the answer never outlives it.
    loading_ = session_->send(
        std::move(request), [this, key = address->string(), letters](const DataResponse& response) {
            finished(key, letters, response);
        });
}

void UserPictureModel::finished(const std::string& address, const std::string& initials,
                                const DataResponse& response) {
    loadingAddress_.clear();
    loading_ = {};
    // A response counts only with no error, a 2xx status, and between 1 and kMaximumPictureBytes
    // bytes of data. A 404, an empty 200, or one byte over the limit all fail.
    const bool ok = !response.error && response.response &&
                    response.response->statusCode / 100 == 2 && response.data &&
                    !response.data->empty() && response.data->size() <= kMaximumPictureBytes;
    if (!ok) {
        picture.send({Picture::State::failed, {}, initials});
        return;
    }
    // Only successes are cached, so an address that failed is fetched again on the next showUser
    // of this model.
    cache_[address] = *response.data;
    picture.send({Picture::State::loaded, *response.data, initials});
}

}  // namespace mw
