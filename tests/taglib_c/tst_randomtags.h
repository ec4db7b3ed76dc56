#pragma once

#include "savecheck.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace RandomTags {
struct Case;
}

class TestRandomTags : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path() const;
    // The files before and after a failing save, where the tester can look at them.
    void keep(quint32 seed, const QByteArray &before, const QByteArray &after) const;
    // Fewer features and a smaller file that still show a fault of the same kind.
    void printReproducer(const RandomTags::Case &failing, const SaveCheck::Change &change,
                         const QString &kind) const;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // tst_randomtags.cpp: saves of random files through the binding
    void savesKeepWhatOthersWrote();
    void classes_data();
    void classes();

    // tst_savecheck.cpp: what the check of a save calls a fault
    void checkJudgesContent_data();
    void checkJudgesContent();
};
