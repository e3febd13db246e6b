#pragma once
// Constants of the product line that the suite's programs share.
namespace common {

// The maker's LonMark manufacturer ID: characters 2 to 6 of the program ID
// of the maker's devices (and of its configuration and image files), as five
// upper-case hexadecimal digits.
inline constexpr const char* kMakerManufacturerId = "9F3A7";

}  // namespace common
