/*
 * Returns the demo user, creating him on the first call with a hashed password, the demo picture
 * and a workspace he owns; the last lookup picks up the current workspace that createWorkspace
 * set.
 */
#include "ReferenceService/Core/Storage/DemoAccount.h"

#include "ReferenceService/Core/Security/PasswordHasher.h"
#include "ReferenceService/Core/Storage/DemoPicture.h"

namespace mws {

UserRecord DemoAccount::ensure(ServiceStore& store) {
    if (std::optional<UserRecord> existing = store.findUserByEmail(email)) {
        return *existing;
    }
    UserRecord user = store.createUser(
        {email, PasswordHasher::hash(password), "Demo", "User", std::string(kDemoPicturePath)});
    store.createWorkspace(user.id, workspaceName);
    return *store.findUserById(user.id);
}

}  // namespace mws
