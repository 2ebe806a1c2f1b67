#pragma once

#include <string_view>

namespace lumaru::demo {

// The ads a demo route shows one after another before its film: 30 s of colour bars counting down,
// with a tone (src/demo/media/demo-long-ad.mp4, made by scripts/make-demo-clip.sh), served at
// kDemoLongAdClipPath.
extern const std::string_view kDemoLongAdClip;
inline constexpr std::string_view kDemoLongAdClipPath = "/media/demo-long-ad.mp4";

}  // namespace lumaru::demo
