#pragma once

#include <QPicture>

namespace lumaru {

// The main window's start picture, 960 by 498: a dark cinema gradient with a soft spotlight
// towards the upper middle, the product's name and how to begin over it. Kept as painting steps
// (the gradient and the title's few kilobytes of letters) rather than as the whole picture's
// pixels, which would hold two megabytes for as long as the picture shows.
QPicture StartPicture();

}  // namespace lumaru
