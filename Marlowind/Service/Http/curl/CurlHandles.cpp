#include "Marlowind/Service/Http/curl/CurlHandles.h"

#include <mutex>
#include <new>

namespace mw {

void ensureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void appendCurlHeader(CurlSlist& list, const char* line) {
    curl_slist* appended = curl_slist_append(list.get(), line);
    if (appended == nullptr) {
        throw std::bad_alloc();
    }
    static_cast<void>(list.release());
    list.reset(appended);
}

}  // namespace mw
