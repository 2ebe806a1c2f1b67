#pragma once

#include <QString>

namespace lumaru {

// A folder of data the program ships beside itself (the filter lists, the stand-ins): the one a
// test handed in when there is one, else share/lumaru/<name> beside the installed program, else
// the build tree's copy, for a program run from the build tree.
QString ShippedFolder(const QString& handedIn, const QString& name, const QString& buildTreeCopy);

}  // namespace lumaru
