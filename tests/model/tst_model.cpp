#include "tst_model.h"

#include "foundation/config.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

LogCapture::LogCapture()
{
    Logging::LogEntryAdded = [this](const std::shared_ptr<const Logging::LogEntry> &entry) {
        m_entries << entry->Level + QLatin1Char('|') + entry->Category + QLatin1Char('|') +
                         entry->Message;
    };
}

LogCapture::~LogCapture()
{
    Logging::LogEntryAdded = nullptr;
}

QStringList LogCapture::withLevel(const QString &level) const
{
    QStringList found;
    for (const QString &entry : m_entries) {
        if (entry.startsWith(level + QLatin1Char('|')))
            found << entry;
    }
    return found;
}

QFunctionPointer libraryFunction(const QString &path, const char *name)
{
    // A QLibrary that goes away leaves the library loaded; the tag layer shares the same copy.
    return QLibrary(path).resolve(name);
}

QString buildLibrary(const QString &name)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/lib") +
                           name);
}

void TestModel::initTestCase()
{
    Config::Read();
    m_realLibrary = TagLib::libraryPath();
    // Our binding has a folder of its own; the fakes stay in lib/.
    QCOMPARE(m_realLibrary, QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../lib/corvella/libtag_c")));
}

void TestModel::init()
{
    // A folder whose path is not ASCII, so that every file test also covers path conversion.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                            QStringLiteral("/Hörbücher – 朗読 🎧-XXXXXX"));
    QVERIFY(m_dir->isValid());
    Config::SetWriteCombinedAuthorNarrator(true);
    Config::SetWriteComposer(false);
    PictureCache::clear();
    TagLib::setLibraryPath(m_realLibrary);
}

void TestModel::cleanup()
{
    Logging::LogEntryAdded = nullptr;
    TagLib::setLibraryPath(m_realLibrary);
    m_dir.reset();
}

QString TestModel::tempPath(const QString &name) const
{
    return m_dir->filePath(name);
}

CORVELLA_TEST_CORE_MAIN(TestModel)
