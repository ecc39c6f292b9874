#pragma once
// The version resource of a loaded 32-bit PE image, read as the image lies in memory: which
// product it names and its file version. The plug-in reads it from other modules of the
// process to tell a copy of itself, and which version that copy is, without loading a
// library (no version.dll under the loader lock). Every read goes through the caller, which
// says whether those bytes can be read; the header and the resource tree are checked, not
// trusted, so a garbled or hostile image gives no answer rather than a wild read.

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// Bytes of the image by their offset from its base.
class ImageBytes {
  public:
    virtual ~ImageBytes() = default;
    // False, and nothing read, when any of the bytes cannot be read.
    virtual bool Read(std::uint32_t offset, void* out, std::uint32_t size) = 0;
};

// The image's version resource (its first name and language) as "1.0.0", when its
// ProductName is productName: "" when it carries no fixed version; none when the image has no
// readable version resource or names another product.
std::optional<std::string> ProductVersion(ImageBytes& image, const char16_t* productName);

}  // namespace host
