#pragma once

namespace korvane {

// Printed in banners and written into the VERSION key of every output profile.
inline constexpr const char* kCurrentVersion = "Korvane 4.0";

}  // namespace korvane
