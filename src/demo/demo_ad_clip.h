#pragma once

#include <string_view>

namespace lumaru::demo {

// The ad a demo route page plays before its video: 2 s of colour bars and a tone in MP4
// (src/demo/media/demo-ad.mp4, made by scripts/make-demo-clip.sh), served at kDemoAdClipPath.
extern const std::string_view kDemoAdClip;
inline constexpr std::string_view kDemoAdClipPath = "/media/demo-ad.mp4";

}  // namespace lumaru::demo
