#include "support/testenvironment.h"

#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace TestEnvironment {

namespace {
std::unique_ptr<QTemporaryDir> &home()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void isolate()
{
    if (home())
        return;
    home() =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvella-test-XXXXXX"));
    const QByteArray root = QFile::encodeName(home()->path());
    QDir(home()->path()).mkpath(QStringLiteral("data"));
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    // The spelling checker's personal word list.
    qputenv("ENCHANT_CONFIG_DIR", root + "/enchant");
    QDir(home()->path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home()->path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    // Temporary files too: a test that looks for what the program left behind must not see the
    // files of test programs running beside it.
    QDir(home()->path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", root + "/tmp");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The system's own walk: a test may leave names that Qt cannot decode, and so not remove.
    std::atexit([] {
        TestHelpers::removeTree(home()->path());
        home().reset();
    });
}

QString dataHome()
{
    return home()->path() + QStringLiteral("/data");
}

} // namespace TestEnvironment
