#include <QApplication>

#include "app/program.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The browser profile lives under this name in the user's data and cache directories.
    QApplication::setApplicationName(QStringLiteral("lumaru"));
    return lumaru::ProgramStart();
}
