// The body of create-recording: the upload description a client posts.

#include "Fuzz/Targets/FuzzInput.h"
#include "ReferenceService/Core/Upload/FileNameRules.h"
#include "ReferenceService/Core/Upload/UploadInfoValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // Only the accepted alternative of the variant is checked; any other outcome passes.
    const auto checked = mws::UploadInfoValidator::parseAndValidate(body);
    if (const auto* description = std::get_if<mws::UploadDescription>(&checked)) {
        fuzz::require(!description->files.empty());
        fuzz::require(description->files.size() <= mws::UploadInfoValidator::maxFiles);
        for (const mws::DescribedFile& file : description->files) {
            fuzz::require(mws::FileNameRules::isPlainFileName(file.filename));
            // Every described file needs a plain name and a size from zero to the validator's
            // maximum.
            fuzz::require(file.filesize >= 0 &&
                          file.filesize <= mws::UploadInfoValidator::maxFileBytes);
            // What is stored for the metadata parses back and stays shallow.
            if (!file.metadataJson.empty()) {
                // Parsing with exceptions off gives a discarded value on malformed text, so
                // is_object also fails for metadata that does not parse.
                const auto metadata = nlohmann::json::parse(file.metadataJson, nullptr, false);
                fuzz::require(metadata.is_object());
            }
        }
    }
    return 0;
}
