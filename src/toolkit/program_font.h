#pragma once

namespace lumaru {

// Makes a Simplified Chinese face the program's font, before any window is built: the face the
// skins name, with the desktop's own face after it for what the first two do not cover. Left to
// the desktop's face, Han text falls back to whatever CJK face the font system lists first,
// which without a Chinese locale is a Japanese one: the captions show Japanese glyph forms until
// a skin applies, and the program holds that face's tables beside the skin's face for as long as
// it runs.
void UseProgramFont();

}  // namespace lumaru
