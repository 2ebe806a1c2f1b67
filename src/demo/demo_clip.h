#pragma once

#include <string_view>

namespace lumaru::demo {

// The route pages' film: 6 minutes of H.264 and AAC in MP4 that show their own minutes and
// seconds, with a soft tick each second (src/demo/media/demo-clip.mp4, made by
// scripts/make-demo-clip.sh), served at kDemoClipPath.
extern const std::string_view kDemoClip;
inline constexpr std::string_view kDemoClipPath = "/media/demo-clip.mp4";

}  // namespace lumaru::demo
