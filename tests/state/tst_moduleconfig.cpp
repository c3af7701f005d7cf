// Module names from the Launcher configuration document and the liveness list built from them.
#include "contracts/HostInterface.h"
#include "common/Journal.h"
#include "state/ModuleConfig.h"
#include "tests/support/HostDouble.h"

#include <QtTest>

// The tests follow the order ModuleConfig needs: fill the launcher document, read the names from
// it, then build the liveness list against the real-time double. The journal is shared by the
// whole process, so tests that attach a local log detach it again at their end.
class ModuleConfigTest : public QObject {
    Q_OBJECT

private slots:
    void moduleNames_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("names");
        // ORVEX is left out of the list, but the children of its Load element are still taken.
        QTest::newRow("top-level Load and its children, in document order")
            << QByteArray("<L><Load ModuleName=\"ORVEX\"><M ModuleName=\"Scenelink\"/><M ModuleName=\"Plotter\"/></Load>"
                          "<Load ModuleName=\"Extra\"/></L>")
            << QStringList{"Scenelink", "Plotter", "Extra"};
        // The exclusion works at both levels: RealTime is a Load here and ORVEX a child. A occurs
        // first as a child and again as a Load, and keeps its first position.
        QTest::newRow("RealTime and ORVEX are not watched, duplicates once")
            << QByteArray("<L><Load ModuleName=\"RealTime\"><X ModuleName=\"A\"/><X ModuleName=\"ORVEX\"/></Load>"
                          "<Load ModuleName=\"A\"/><Load ModuleName=\"B\"/></L>")
            << QStringList{"A", "B"};
        // A Load with an empty name still has its children read, and a missing ModuleName counts
        // as an empty one.
        QTest::newRow("empty names and other elements are skipped")
            << QByteArray("<L><Load ModuleName=\"\"><X/><X ModuleName=\"A\"/></Load><Other ModuleName=\"Z\"/></L>")
            << QStringList{"A"};
        QTest::newRow("grandchildren are not modules")
            << QByteArray("<L><Load><X><Y ModuleName=\"Deep\"/></X></Load></L>") << QStringList{};
        // "orvex" differs from the excluded "ORVEX" and is kept, while the lower-case load element
        // is not a Load, so Q is ignored.
        QTest::newRow("names are case-sensitive")
            << QByteArray("<L><Load ModuleName=\"orvex\"/><load ModuleName=\"Q\"/></L>") << QStringList{"orvex"};
        QTest::newRow("empty document") << QByteArray() << QStringList{};
    }
    void moduleNames()
    {
        QFETCH(QByteArray, xml);
        QDomDocument doc;
        // The result is ignored on purpose: parsing the empty row fails and leaves an empty
        // document, which must give an empty list.
        doc.setContent(xml);
        QTEST(ModuleConfig::moduleNamesOf(doc), "names");
    }

    void livenessFieldsInOrderWithJournal()
    {
        hostdouble::HostDouble h;
        journal::attach(&h.log, "[ORVEX] ");
        ModuleConfig cfg;
        // This is a reference to the configuration's own document; a copy of the handle could be
        // detached from it by setContent().
        QDomDocument &doc = cfg.launcherDocument();
        doc.setContent(QByteArray("<L><Load ModuleName=\"ORVEX\"/><Load ModuleName=\"Scenelink\"/><Load ModuleName=\"Plotter\"/></L>"));
        cfg.readModuleNames();
        QVERIFY(cfg.liveness().empty()); // nothing published yet
        cfg.buildLiveness(&h.realTime);
        QCOMPARE(h.log.texts(), (QStringList{"[ORVEX] Создание поля в Shared Memory: Scenelink_Alive",
                                             "[ORVEX] Создание поля в Shared Memory: Plotter_Alive"}));
        QCOMPARE(int(cfg.liveness().size()), 2);
        QCOMPARE(cfg.liveness()[0].name, QStringLiteral("Scenelink"));
        QCOMPARE(cfg.liveness()[1].name, QStringLiteral("Plotter"));
        QVERIFY(cfg.liveness()[0].handle >= 0);
        QVERIFY(h.realTime.exists("Scenelink_Alive"));
        // The flag starts at 0, so a module is not reported alive before a tick has tested its
        // counter.
        QCOMPARE(int(cfg.liveness()[1].alive.load()), 0);

        cfg.buildLiveness(&h.realTime); // once per object
        // A second round of field creation would have raised the count from 2 to 4.
        QCOMPARE(h.log.texts().size(), 2);
        // The log belongs to h, which is destroyed on return, so the journal must let go of it
        // first.
        journal::attach(nullptr, "");
    }

    void noModulesIsLoggedOnce()
    {
        hostdouble::HostDouble h;
        journal::attach(&h.log, "[ORVEX] ");
        ModuleConfig cfg;
        cfg.launcherDocument().setContent(QByteArray("<L><Load ModuleName=\"ORVEX\"/></L>"));
        cfg.readModuleNames();
        cfg.buildLiveness(&h.realTime);
        // ORVEX is the only module and is excluded, so the count is 0. The leading "E " is how the
        // double's texts() marks an error line.
        QCOMPARE(h.log.texts(), QStringList{"E [ORVEX] Количество Alive модулей 0"});
        QVERIFY(cfg.liveness().empty());
        journal::attach(nullptr, "");
    }

    void journalBeforeAttachIsDropped()
    {
        hostdouble::HostDouble h;
        journal::attach(nullptr, "[ORVEX] ");
        journal::info(QStringLiteral("нет"));
        journal::attach(&h.log, "[ORVEX] ");
        journal::error(QStringLiteral("Ошибка"));
        const auto lines = h.log.lines();
        // Only the second message arrives: the first was neither stored nor replayed when the log
        // was attached.
        QCOMPARE(int(lines.size()), 1);
        QVERIFY(lines[0].error);
        // Local 8-bit code page: Windows-1251 on the stations (and under the tests' wine), UTF-8 on Linux.
#ifdef Q_OS_WIN
        QCOMPARE(lines[0].bytes, QByteArray("[ORVEX] \xCE\xF8\xE8\xE1\xEA\xE0"));
#else
        // The six Cyrillic letters take twelve bytes in UTF-8, and the ASCII prefix is the same in
        // both encodings.
        QCOMPARE(lines[0].bytes, QByteArray("[ORVEX] \xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"));
#endif
        journal::attach(nullptr, "");
    }
};

QTEST_GUILESS_MAIN(ModuleConfigTest)
#include "tst_moduleconfig.moc"
