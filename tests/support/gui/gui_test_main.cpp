#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "blocking/filter_lists.h"
#include "toolkit/browser_profile.h"
#include "toolkit/user_folders.h"

// Window tests run on the offscreen platform with a real browser engine; as root the engine's
// sandbox must be off.
int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-first-run", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The browsers' profile and the program's kept files live in a folder of this run's own,
    // never in the user's folders.
    const QTemporaryDir storage;
    if (!storage.isValid()) {
        return 2;
    }
    // Apart, so that a test can forget the kept files and keep the profile, or the other way.
    lumaru::SetBrowserStorageRoot(storage.filePath(QStringLiteral("browser")));
    lumaru::SetUserFoldersRoot(storage.filePath(QStringLiteral("user")));
    // A small list of the tests' own ad hosts, read at once, in place of the shipped lists.
    lumaru::SetFilterListsFolder(QStringLiteral(LUMARU_TEST_FILTERS_DIR));
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    lumaru::ReleaseBrowserProfile();
    return result;
}
