#include "support/testenvironment.h"
#include <QtTest>
class TestFoundation : public QObject { Q_OBJECT private Q_SLOTS: void smoke() {} };
CORVELLA_TEST_CORE_MAIN(TestFoundation)
#include "tst_foundation.moc"
