/*
 * Checks that CommandTable builds every menu, toolbar and entry of the main window with the
 * expected caption, hint, shortcut, check mark, places and handler, and that choosing an entry
 * runs only its own handler. Each test builds a fresh QMainWindow with its own table.
 * HandlerRecorder binds every handler name, so a test sees which ones ran. The RecordingReporter
 * is installed before each test and removed after it, and collects the messages of failing
 * handlers. Data-driven tests take the entry or container name from the row tag, which is also the
 * object name looked up.
 */
#include "app/commands/CommandTable.h"
#include "app/commands/EditEntryAction.h"
#include "platform/CommandGuard.h"
#include "platform/OrdnixError.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Stands in for the error display: each message reported while a test runs is kept in errors, so
// the test can compare the whole list.
class RecordingReporter final : public ErrorReporter
{
public:
    void showError(const QString& message) override { errors.append(message); }
    QStringList errors;
};

// The handler names of the command table; the recorder binds all of them, so a test sees which
// one an entry really runs.
const QStringList allHandlers = {
    QStringLiteral("SelektierteDatenstzeimIEanzeigen1Click"),
    QStringLiteral("actExitExecute"),
    QStringLiteral("actCsvExportExecute"),
    QStringLiteral("actCsvImportExecute"),
    QStringLiteral("actAktualisierenExecute"),
    QStringLiteral("actKatalogOeffnenExecute"),
    QStringLiteral("newopenClick"),
    QStringLiteral("ffnenselektierteDatenstze1Click"),
    QStringLiteral("OhneVorschauffnenalleDatenstze1Click"),
    QStringLiteral("OhneVorschauffnenselektierteDatenstze1Click"),
    QStringLiteral("OrdnerbaumEinscannenClick"),
    QStringLiteral("AlleMediendatenladen1Click"),
    QStringLiteral("actFehlendeDateienPruefenExecute"),
    QStringLiteral("actFehlendeEntfernenExecute"),
    QStringLiteral("actPruefsummenExecute"),
    QStringLiteral("actOrdnerVerschobenExecute"),
    QStringLiteral("actDoppelteAnzeigenExecute"),
    QStringLiteral("Aut1Click"),
    QStringLiteral("AutomarkeausDateinameableiten1Click"),
    QStringLiteral("Bildauflsungberechnen1Click"),
    QStringLiteral("Spaltenhinzufgenentfernen1Click"),
    QStringLiteral("Optionen1Click"),
    QStringLiteral("actGridNativeStyleExecute"),
    QStringLiteral("actMultiSelectExecute"),
    QStringLiteral("actShowIndicatorExecute"),
    QStringLiteral("actShowGroupByBoxExecute"),
    QStringLiteral("actColumnAutoWidthExecute"),
    QStringLiteral("miStorageActiveClick"),
    QStringLiteral("miStoringGridLookFeelClick"),
    QStringLiteral("Store1Click"),
    QStringLiteral("Restore1Click"),
    QStringLiteral("miIniStoreTypeClick"),
    QStringLiteral("miRegistryStoreTypeClick"),
    QStringLiteral("miMemoryStoreTypeClick"),
    QStringLiteral("Info1Click"),
    QStringLiteral("dxBarButton10Click"),
    QStringLiteral("dxBarButton9Click"),
    QStringLiteral("dxBarButton1Click"),
    QStringLiteral("dxBarButton2Click"),
    QStringLiteral("dxBarButton3Click"),
    QStringLiteral("dxBarButton4Click"),
    QStringLiteral("dxBarButton5Click"),
    QStringLiteral("dxBarButton12Click"),
    QStringLiteral("dxBarButton13Click"),
    QStringLiteral("dxBarButton14Click"),
    QStringLiteral("dxBarButton15Click"),
    QStringLiteral("dxBarButton16Click"),
    QStringLiteral("dxBarEdit2Change"),
    QStringLiteral("dxBarEdit3Change"),
    QStringLiteral("dxBarEdit4Change"),
    QStringLiteral("dxBarEdit5Change"),
    QStringLiteral("dxBarEdit6Change"),
    QStringLiteral("dxBarEdit8Change"),
    QStringLiteral("dxBarEdit9Change"),
    QStringLiteral("dxBarEdit10Change"),
    QStringLiteral("dxBarLargeButton1Click"),
    QStringLiteral("Image1Click"),
    QStringLiteral("SpeedButton1Click"),
};

// Binds both a plain and a text callback under every handler name, so whichever kind an entry
// calls is recorded. A text call is logged as "handler:text", for example "dxBarEdit2Change:Wert".
struct HandlerRecorder
{
    explicit HandlerRecorder(CommandTable& table)
    {
        for (const QString& handler : allHandlers) {
            table.bind(handler, [this, handler] { runs.append(handler); });
            table.bindText(handler, [this, handler](const QString& text) { runs.append(handler + u':' + text); });
        }
    }
    QStringList runs;
};

// Splits a space-separated data column into names; SkipEmptyParts turns an empty column, like the
// places of actCsvImport, into an empty list.
QStringList words(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Names of the menus, menu bar and toolbars that show the action, sorted.
QStringList placesOf(QAction* action)
{
    QStringList places;
    // Objects other than menus, the menu bar and toolbars are left out. Sorting makes the
    // comparison independent of the order in which the table added the action to its places.
    for (QObject* shown : action->associatedObjects()) {
        if (qobject_cast<QMenu*>(shown) || qobject_cast<QMenuBar*>(shown) || qobject_cast<QToolBar*>(shown))
            places.append(shown->objectName());
    }
    places.sort();
    return places;
}

// A menu's or toolbar's entries by name in order, "|" for a divider.
QString contentsOf(QWidget* container)
{
    QStringList names;
    // A submenu shows up under the object name of its menu action, as "Datei1" in the main menu
    // row expects.
    for (QAction* action : container->actions())
        names.append(action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names.join(QLatin1Char(' '));
}

QAction* itemOf(const CommandTable& table, const QString& name)
{
    // A submenu is enabled and disabled through its menu action, so menus and plain entries can be
    // set and read alike.
    if (QMenu* menu = table.menu(name))
        return menu->menuAction();
    return table.action(name);
}

} // namespace

// Each test slot builds its own window and table, so no test sees state left by another.
class TestCommandTable : public QObject
{
    Q_OBJECT

private slots:
    // QStandardPaths then answers with test locations, so any standard folder used while the tests
    // run is a test one, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Messages of handlers that fail in this test go to m_reporter. cleanup() removes it again and
    // empties the list, so one test's messages never reach the next.
    void init() { CommandGuard::setReporter(&m_reporter); }
    void cleanup()
    {
        CommandGuard::setReporter(nullptr);
        m_reporter.errors.clear();
    }

    // Every name from CommandTable::entries() is distinct and becomes exactly one action on the
    // window.
    void everyEntryIsDeclaredOnce()
    {
        QStringList declared;
        for (const CommandEntry& entry : CommandTable::entries())
            declared.append(entry.name);
        // Adding or removing an entry means changing entry_data and this count together.
        QCOMPARE(declared.size(), 66); // the rows of entry_data
        // A set as large as the list shows that no name is declared twice.
        QCOMPARE(QSet<QString>(declared.begin(), declared.end()).size(), declared.size());

        QMainWindow window;
        CommandTable table(&window);
        // Exactly one QAction per name, even for entries shown in several menus and toolbars: the
        // places share the action instead of copying it.
        for (const QString& name : declared)
            QCOMPARE(window.findChildren<QAction*>(name).size(), 1);
    }

    // One row per entry, tagged with the entry's object name. places lists, separated by spaces
    // and in any order, the containers that show the entry.
    void entry_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint"); // empty: no hint
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("check"); // "on", "off" or empty for a plain entry
        QTest::addColumn<QString>("places");

        // Captions and hints arrive as QString because they hold non-ASCII text; the other columns
        // are plain ASCII and go through fromLatin1.
        const auto row = [](const char* name, const QString& caption, const QString& hint, const char* shortcut,
                            const char* handler, const char* check, const char* places) {
            QTest::newRow(name) << caption << hint << QString::fromLatin1(shortcut) << QString::fromLatin1(handler)
                                << QString::fromLatin1(check) << QString::fromLatin1(places);
        };
        // An empty hint; entry() then leaves the tool tip unchecked.
        const QString none;

        // The columns in order are tag, caption, hint, shortcut, handler, check and places. This
        // entry sits in Datei1 and in dxBarPopupMenu1 as one shared action.
        row("SelektierteDatenstzeimIEanzeigen2", QStringLiteral("Selektierte Datensätze im &IE anzeigen"),
            QStringLiteral("Alle markierten Datensätze werden im Internet Explorer dargestellt"), "Alt+I",
            "SelektierteDatenstzeimIEanzeigen1Click", "", "Datei1 dxBarPopupMenu1");
        row("beenden1", QStringLiteral("E&xit"), QStringLiteral("Press to quit the demo-program"), "Alt+X",
            "actExitExecute", "", "Datei1");
        row("newopen", QStringLiteral("Mit Vorschau einscannen - &alle Datensätze"),
            QStringLiteral("Mit Vorschau einscannen - alle Datensätze"), "Alt+A", "newopenClick", "",
            "Bilderladen1 dxBarPopupMenu1");
        row("ffnenselektierteDatenstze1", QStringLiteral("Mit Vorschau einscannen - &selektierte Datensätze"),
            QStringLiteral("Mit Vorschau einscannen - selektierte Datensätze"), "", "ffnenselektierteDatenstze1Click",
            "", "Bilderladen1 dxBarPopupMenu1");
        row("OhneVorschauffnenalleDatenstze1", QStringLiteral("Ohne Vorschau einscannen - alle Datensätze"),
            QStringLiteral("Ohne Vorschau einscannen - alle Datensätze"), "", "OhneVorschauffnenalleDatenstze1Click",
            "", "Bilderladen1 dxBarPopupMenu1");
        row("OhneVorschauffnenselektierteDatenstze1",
            QStringLiteral("Ohne Vorschau einscannen - selektierte Datensätze"),
            QStringLiteral("Ohne Vorschau einscannen - selektierte Datensätze"), "",
            "OhneVorschauffnenselektierteDatenstze1Click", "", "Bilderladen1 dxBarPopupMenu1");
        row("actOrdnerbaumEinscannen", QStringLiteral("Ordnerbaum einscannen…"),
            QStringLiteral("Die Bilder eines Ordners und aller Ordner darunter einscannen (ohne Galerieseiten)"), "",
            "OrdnerbaumEinscannenClick", "", "Bilderladen1 dxBarPopupMenu1");
        row("actFehlendeDateienPruefen", QStringLiteral("Fehlende Dateien prüfen"),
            QStringLiteral("Prüft für jeden Datensatz der Seite, ob seine Datei vorhanden ist, fehlt oder auf einem "
                           "nicht eingebundenen Laufwerk liegt (offline)"),
            "", "actFehlendeDateienPruefenExecute", "", "Extra1 dxBarPopupMenu3");
        row("actFehlendeEntfernen", QStringLiteral("Fehlende Datensätze entfernen"),
            QStringLiteral("Entfernt die angezeigten Datensätze, deren Datei bei der letzten Prüfung fehlte"), "",
            "actFehlendeEntfernenExecute", "", "Extra1 dxBarPopupMenu3");
        row("actOrdnerVerschoben", QStringLiteral("Ordner verschoben…"),
            QStringLiteral(
                "Die Datensätze des Ordners des gewählten Datensatzes folgen ihren Dateien an den neuen Ort"),
            "", "actOrdnerVerschobenExecute", "", "Extra1 dxBarPopupMenu3");
        row("actPruefsummen", QStringLiteral("Prüfsummen berechnen"),
            QStringLiteral("Liest die Dateien der Datensätze ohne Prüfsumme und speichert ihren Inhaltsabdruck"), "",
            "actPruefsummenExecute", "", "Extra1 dxBarPopupMenu3");
        row("actDoppelteAnzeigen", QStringLiteral("Doppelte Dateien anzeigen"),
            QStringLiteral("Zeigt nur die Datensätze, deren Datei mit gleichem Inhalt mehrfach im Katalog liegt, "
                           "nach Prüfsumme gruppiert"),
            "", "actDoppelteAnzeigenExecute", "", "Extra1 dxBarPopupMenu3");
        row("AlleMediendatenladen1", QStringLiteral("Alle Medien einscannen"), QStringLiteral("Alle Medien einscannen"),
            "", "AlleMediendatenladen1Click", "", "Medialaden1 dxBarPopupMenu3 dxBarPopupMenu4");
        row("Aut1", QStringLiteral("Automarke aus Datei&pfad ableiten"), none, "", "Aut1Click", "",
            "Extra1 dxBarPopupMenu1");
        row("AutomarkeausDateinameableiten1", QStringLiteral("Automarke aus Datei&name ableiten"), none, "",
            "AutomarkeausDateinameableiten1Click", "", "Extra1 dxBarPopupMenu1");
        row("Bildauflsungberechnen1", QStringLiteral("&Bildauflösung berechnen"), none, "",
            "Bildauflsungberechnen1Click", "", "Extra1 dxBarPopupMenu1");
        row("Spaltenhinzufgenentfernen1", QStringLiteral("&Spalten hinzufügen - entfernen"), none, "",
            "Spaltenhinzufgenentfernen1Click", "", "Extra1 dxBarPopupMenu1");
        row("Optionen1", QStringLiteral("&Optionen"), none, "Alt+O", "Optionen1Click", "", "Setup1");
        row("miNativeStyle", QStringLiteral("&Native Style"),
            QStringLiteral("Setting this option changes the appearance of grid items to Native style"), "",
            "actGridNativeStyleExecute", "", "miGridLookandFeel");
        // Checkable and checked from the start; how choosing it changes the mark is tested in
        // checkMarks.
        row("MultiSelect1", QStringLiteral("&Multi Select"),
            QStringLiteral("Determines whether multiple rows can be selected within a view"), "",
            "actMultiSelectExecute", "on", "Optionen2");
        row("Indikator1", QStringLiteral("&Indicator"),
            QStringLiteral("Determines whether the row indicator is visible"), "", "actShowIndicatorExecute", "on",
            "Optionen2");
        row("myShowGroupByBox", QStringLiteral("GroupByBox"),
            QStringLiteral("Determines whether the grouping panel is visible"), "", "actShowGroupByBoxExecute", "on",
            "Optionen2");
        row("ColumnAutoWith1", QStringLiteral("Column Auto Width"),
            QStringLiteral("Determines whether column widths are changed in order to display all columns without "
                           "using the horizontal scrollbar"),
            "", "actColumnAutoWidthExecute", "", "Optionen2");
        row("miStorageActive", QStringLiteral("Aktuelle Einstellungen speichern"), none, "", "miStorageActiveClick",
            "on", "Speicherung1");
        row("miStoringGridLookFeel", QStringLiteral("Aktuelle Tabelleneinstellungen speichern"), none, "",
            "miStoringGridLookFeelClick", "on", "Speicherung1");
        row("Store1", QStringLiteral("Ihre Konfiguration speichern"), none, "Alt+S", "Store1Click", "",
            "Speicherung1 dxBarPopupMenu1");
        row("Restore1", QStringLiteral("Ihre letzte Konfiguration laden"), none, "Alt+L", "Restore1Click", "",
            "Speicherung1 dxBarPopupMenu1");
        // Of the three storage locations, only the ini file starts marked.
        row("miIniStoreType", QStringLiteral("&ini File"), none, "", "miIniStoreTypeClick", "on", "miStorageType");
        row("miRegistryStoreType", QStringLiteral("&Registry"), none, "", "miRegistryStoreTypeClick", "off",
            "miStorageType");
        row("miMemoryStoreType", QStringLiteral("&Memory"), none, "", "miMemoryStoreTypeClick", "off", "miStorageType");
        // The Kind entries have no handler. They form one exclusive group with miUltraFlat
        // checked, as kindSubmenuStaysShut verifies.
        row("miFlat", QStringLiteral("Flat"), none, "", "", "off", "KInd1");
        row("miStandard", QStringLiteral("Standard"), none, "", "", "off", "KInd1");
        row("miUltraFlat", QStringLiteral("Ultra Flat"), none, "", "", "on", "KInd1");
        row("Info1", QStringLiteral("&About"), QStringLiteral("About"), "", "Info1Click", "", "dxBarSubItem4");
        row("dxBarButton10", QStringLiteral("Hilfe"), QStringLiteral("Hilfe"), "", "dxBarButton10Click", "",
            "dxBarSubItem4");
        row("actKatalogOeffnen", QStringLiteral("Katalog &öffnen…"),
            QStringLiteral("Eine andere Katalogdatei oder einen Katalog auf einem PostgreSQL-Server öffnen"), "",
            "actKatalogOeffnenExecute", "", "Datei1");
        row("actAktualisieren", QStringLiteral("&Aktualisieren"),
            QStringLiteral("Liest den Katalog neu: Änderungen anderer Arbeitsplätze erscheinen, Ihre Eingaben bleiben"),
            "F5", "actAktualisierenExecute", "", "mnuAnsicht");
        row("dxBarButton9", QStringLiteral("Quorvel"), QStringLiteral("Quorvel"), "", "dxBarButton9Click", "",
            "dxBarSubItem4");
        row("dxBarButton1", QStringLiteral("&Spalten hinzufügen - entfernen"),
            QStringLiteral("Spalten hinzufügen - entfernen"), "", "dxBarButton1Click", "", "dxBarPopupMenu2");
        row("dxBarButton2", QStringLiteral("einzelner Mediensatz anhören - anschauen"),
            QStringLiteral("einzelner Mediensatz anhören - anschauen"), "", "dxBarButton2Click", "", "dxBarPopupMenu3");
        row("dxBarButton3", QStringLiteral("Spalten hinzufügen - entfernen"),
            QStringLiteral("Spalten hinzufügen - entfernen"), "", "dxBarButton3Click", "", "dxBarPopupMenu3");
        row("dxBarButton4", QStringLiteral("Sonstiges aus Dateipfad ableiten"),
            QStringLiteral("Sonstiges aus Dateipfad ableiten"), "", "dxBarButton4Click", "", "dxBarPopupMenu3");
        row("dxBarButton5", QStringLiteral("Sonstiges1 aus Dateipfad ableiten"),
            QStringLiteral("Sonstiges1 aus Dateipfad ableiten"), "", "dxBarButton5Click", "", "dxBarPopupMenu3");
        row("dxBarButton12", QStringLiteral("CD Daten einscannen"), QStringLiteral("CD Daten einscannen"), "",
            "dxBarButton12Click", "", "dxBarPopupMenu2 dxBarPopupMenu5");
        row("dxBarButton13", QStringLiteral("Spalten hinzufügen - entfernen"),
            QStringLiteral("Spalten hinzufügen - entfernen"), "", "dxBarButton13Click", "", "dxBarPopupMenu5");
        row("dxBarButton14", QStringLiteral("einzelner Mediensatz anhören - anschauen"),
            QStringLiteral("einzelner Mediensatz anhören - anschauen"), "", "dxBarButton14Click", "",
            "dxBarPopupMenu5");
        row("dxBarButton15", QStringLiteral("CD öffnen"), QStringLiteral("CD öffnen"), "", "dxBarButton15Click", "",
            "dxBarPopupMenu2 dxBarPopupMenu5");
        row("dxBarButton16", QStringLiteral("CD schliessen"), QStringLiteral("CD schliessen"), "", "dxBarButton16Click",
            "", "dxBarPopupMenu2 dxBarPopupMenu5");
        row("dxBarEdit3", QStringLiteral("alle Beschreibungen ersetzen durch:"),
            QStringLiteral("alle Beschreibungen ersetzen durch:"), "", "dxBarEdit3Change", "", "dxBarSubItem7");
        row("dxBarEdit2", QStringLiteral("alle Kategorie2 Werte ersetzen durch:"), none, "", "dxBarEdit2Change", "",
            "dxBarSubItem7");
        row("dxBarEdit4", QStringLiteral("alle Produktgruppen1 ersetzen durch:"),
            QStringLiteral("alle Produktgruppen1 ersetzen durch:"), "", "dxBarEdit4Change", "", "dxBarSubItem7");
        row("dxBarEdit5", QStringLiteral("alle Produktgruppen2 ersetzen durch:"),
            QStringLiteral("alle Produktgruppen2 ersetzen durch:"), "", "dxBarEdit5Change", "", "dxBarSubItem7");
        row("dxBarEdit6", QStringLiteral("alle Sonstiges1 ersetzen durch:"),
            QStringLiteral("alle Sonstiges1 ersetzen durch:"), "", "dxBarEdit6Change", "", "dxBarSubItem7");
        row("dxBarEdit8", QStringLiteral("alle Beschreibungen ersetzen durch:"),
            QStringLiteral("alle Beschreibungen ersetzen durch:"), "", "dxBarEdit8Change", "", "dxBarSubItem9");
        row("dxBarEdit9", QStringLiteral("alle Sonstiges ersetzen durch:"),
            QStringLiteral("alle Sonstiges ersetzen durch:"), "", "dxBarEdit9Change", "", "dxBarSubItem9");
        row("dxBarEdit10", QStringLiteral("alle Sonstiges1 ersetzen durch:"),
            QStringLiteral("alle Sonstiges1 ersetzen durch:"), "", "dxBarEdit10Change", "", "dxBarSubItem9");
        row("dxBarLargeButton1", QStringLiteral("Bilder laden"), QStringLiteral("Bilder laden"), "",
            "dxBarLargeButton1Click", "", "ButtonsBilder");
        // Entry name and handler name differ here: dxBarLargeButton2 runs Image1Click, and
        // dxBarLargeButton3 below runs SpeedButton1Click.
        row("dxBarLargeButton2", QStringLiteral("Bildzoom an/aus"), QStringLiteral("Bildzoom an/aus"), "",
            "Image1Click", "", "ButtonsBilder");
        row("dxBarLargeButton3", QStringLiteral("zus. Infos an/aus"), QStringLiteral("zus. Infos an/aus"), "",
            "SpeedButton1Click", "", "ButtonsBilder");
        // No handler, checkable and unchecked: choosing it only flips the mark, and the recorder
        // must see no run.
        row("actMiniaturansicht", QStringLiteral("Miniaturansicht"), QStringLiteral("Miniaturansicht"), "Ctrl+T", "",
            "off", "mnuAnsicht ButtonsBilder");
        // Toolbar buttons reuse handlers of menu entries. dxBarLargeButton4 runs
        // dxBarButton12Click like "CD Daten einscannen", and the next three buttons run the media
        // and help handlers.
        row("dxBarLargeButton4", QStringLiteral("CD einscannen"), QStringLiteral("CD einscannen"), "",
            "dxBarButton12Click", "", "ButtonsDVD");
        row("dxBarLargeButton5", QStringLiteral("Medien einscannen"), QStringLiteral("Medien einscannen"), "",
            "AlleMediendatenladen1Click", "", "ButtonsMedien");
        row("dxBarLargeButton6", QStringLiteral("Mediensatz anschauen/anhören"),
            QStringLiteral("Mediensatz anschauen/anhören"), "", "dxBarButton2Click", "", "ButtonsMedien");
        row("dxBarLargeButton7", QStringLiteral("Hilfe"), QStringLiteral("Hilfe"), "", "dxBarButton10Click", "",
            "ButtonsHilfe");
        // Shown in all five popup menus as one action.
        row("actCsvExport", QStringLiteral("Als CSV exportieren…"),
            QStringLiteral("Die angezeigten Zeilen und Spalten als CSV-Datei für Tabellenkalkulationen speichern"), "",
            "actCsvExportExecute", "",
            "dxBarPopupMenu1 dxBarPopupMenu2 dxBarPopupMenu3 dxBarPopupMenu4 dxBarPopupMenu5");
        // Empty places: the action exists, but no menu or toolbar shows it.
        row("actCsvImport", QStringLiteral("Aus CSV importieren…"),
            QStringLiteral("Zeilen einer CSV-Datei in die gewählte Tabelle übernehmen"), "", "actCsvImportExecute", "",
            "");
    }

    // Compares one built entry with its row: object name, caption, hint, shortcut, handler, check
    // state, places and enabled state, then what choosing it runs.
    void entry()
    {
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        QFETCH(QString, handler);
        QFETCH(QString, check);
        QFETCH(QString, places);
        // The row tag names the entry, so each row looks up its own action by object name.
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        QMainWindow window;
        CommandTable table(&window);
        QAction* action = table.action(name);
        QVERIFY(action);
        QCOMPARE(action->objectName(), name);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        // Without a hint, Qt derives a tool tip from the caption, so only a given hint is compared
        // with the tool tip.
        if (!hint.isEmpty())
            QCOMPARE(action->toolTip(), hint);
        // PortableText spells the key the same way on every platform, for example "Alt+I"; rows
        // without a shortcut expect the empty string.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(table.handlerOf(name), handler);
        // "on" and "off" both mean checkable, and only "on" means checked at start; an empty check
        // column asks for a plain entry.
        QCOMPARE(action->isCheckable(), !check.isEmpty());
        QCOMPARE(action->isChecked(), check == u"on");
        // Both sides are sorted, so a row may list its places in any order.
        QCOMPARE(placesOf(action), [&] {
            QStringList sorted = words(places);
            sorted.sort();
            return sorted;
        }());
        // Right after construction every entry is enabled; switching entries off is left to
        // applyPageEnabling, tested apart.
        QVERIFY(action->isEnabled());

        // Choosing the entry runs exactly its own handler.
        HandlerRecorder recorder(table);
        QStringList expected;
        // An edit entry is confirmed with a text instead of triggered; its text handler must
        // receive exactly that text, recorded as "handler:Wert".
        if (auto* edit = qobject_cast<EditEntryAction*>(action)) {
            edit->confirmText(QStringLiteral("Wert"));
            expected.append(handler + u":Wert");
        } else {
            // Triggering must run the row's handler once and nothing else; an entry without a
            // handler, such as miFlat, must run none.
            action->trigger();
            if (!handler.isEmpty())
                expected.append(handler);
        }
        QCOMPARE(recorder.runs, expected);
    }

    // One row per container, tagged with its object name: the expected title (empty for popup
    // menus, which have none) and the entries in order.
    void containers_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("contents");

        // The menu bar lists its submenus by the names of their menu actions.
        QTest::newRow("Main Menu") << QStringLiteral("Main Menu")
                                   << QStringLiteral("Datei1 Bilderladen1 Medialaden1 Extra1 Setup1 miGridLookandFeel "
                                                     "mnuAnsicht dxBarSubItem4");
        // Dividers appear as "|": the file menu holds three groups, opening a catalogue, the
        // selected-records view and exit.
        QTest::newRow("Datei1") << QStringLiteral("&Datei")
                                << QStringLiteral("actKatalogOeffnen | SelektierteDatenstzeimIEanzeigen2 | beenden1");
        QTest::newRow("Bilderladen1") << QStringLiteral("&Bilder laden")
                                      << QStringLiteral("newopen ffnenselektierteDatenstze1 | "
                                                        "OhneVorschauffnenalleDatenstze1 "
                                                        "OhneVorschauffnenselektierteDatenstze1 | "
                                                        "actOrdnerbaumEinscannen");
        QTest::newRow("Medialaden1") << QStringLiteral("&Media laden") << QStringLiteral("AlleMediendatenladen1");
        // The Extra menu keeps the file checks and the checksum commands in groups of their own,
        // apart from the brand and resolution commands.
        QTest::newRow("Extra1") << QStringLiteral("&Extra")
                                << QStringLiteral(
                                       "Aut1 AutomarkeausDateinameableiten1 | Bildauflsungberechnen1 | "
                                       "actFehlendeDateienPruefen actFehlendeEntfernen actOrdnerVerschoben | "
                                       "actPruefsummen actDoppelteAnzeigen | Spaltenhinzufgenentfernen1");
        QTest::newRow("Setup1") << QStringLiteral("&Setup") << QStringLiteral("Optionen1");
        QTest::newRow("miGridLookandFeel")
            << QStringLiteral("&Tabelleneinstellungen") << QStringLiteral("KInd1 miNativeStyle Optionen2 Speicherung1");
        QTest::newRow("mnuAnsicht") << QStringLiteral("&Ansicht")
                                    << QStringLiteral("actAktualisieren | actMiniaturansicht");
        QTest::newRow("KInd1") << QStringLiteral("Kind") << QStringLiteral("miFlat miStandard miUltraFlat");
        QTest::newRow("Optionen2") << QStringLiteral("Optionen")
                                   << QStringLiteral("MultiSelect1 | Indikator1 myShowGroupByBox ColumnAutoWith1");
        QTest::newRow("Speicherung1") << QStringLiteral("Speicherung")
                                      << QStringLiteral("miStorageActive miStoringGridLookFeel | Store1 Restore1 "
                                                        "miStorageType");
        QTest::newRow("miStorageType") << QStringLiteral("Storage Location")
                                       << QStringLiteral("miIniStoreType miRegistryStoreType miMemoryStoreType");
        QTest::newRow("dxBarSubItem4") << QStringLiteral("&Info")
                                       << QStringLiteral("Info1 dxBarButton10 | dxBarButton9");
        // Both replace menus carry the same title, so only their object names tell them apart.
        QTest::newRow("dxBarSubItem7") << QStringLiteral("Spaltenwerte ersetzen")
                                       << QStringLiteral("dxBarEdit3 dxBarEdit2 dxBarEdit4 dxBarEdit5 dxBarEdit6");
        QTest::newRow("dxBarSubItem9") << QStringLiteral("Spaltenwerte ersetzen")
                                       << QStringLiteral("dxBarEdit8 dxBarEdit9 dxBarEdit10");
        // The image page's context menu gathers entries from several menus, each as the same
        // action that its menu shows.
        QTest::newRow("dxBarPopupMenu1")
            << QString()
            << QStringLiteral("newopen ffnenselektierteDatenstze1 | OhneVorschauffnenalleDatenstze1 "
                              "OhneVorschauffnenselektierteDatenstze1 | actOrdnerbaumEinscannen | "
                              "SelektierteDatenstzeimIEanzeigen2 | Aut1 "
                              "AutomarkeausDateinameableiten1 | dxBarSubItem7 | Spaltenhinzufgenentfernen1 | "
                              "Bildauflsungberechnen1 | Store1 Restore1 | actCsvExport");
        QTest::newRow("dxBarPopupMenu2")
            << QString() << QStringLiteral("dxBarButton12 | dxBarButton15 dxBarButton16 | dxBarButton1 | actCsvExport");
        QTest::newRow("dxBarPopupMenu3") << QString()
                                         << QStringLiteral("AlleMediendatenladen1 | dxBarButton2 | dxBarSubItem9 | "
                                                           "dxBarButton3 | dxBarButton4 dxBarButton5 | "
                                                           "actFehlendeDateienPruefen actFehlendeEntfernen "
                                                           "actOrdnerVerschoben | "
                                                           "actPruefsummen actDoppelteAnzeigen | actCsvExport");
        QTest::newRow("dxBarPopupMenu4") << QString() << QStringLiteral("AlleMediendatenladen1 | actCsvExport");
        QTest::newRow("dxBarPopupMenu5") << QString()
                                         << QStringLiteral("dxBarButton12 | dxBarButton14 | dxBarButton15 "
                                                           "dxBarButton16 | dxBarButton13 | actCsvExport");
        // actMiniaturansicht shows on this toolbar and in the Ansicht menu as one action.
        QTest::newRow("ButtonsBilder") << QStringLiteral("Buttons Bilder")
                                       << QStringLiteral("dxBarLargeButton1 dxBarLargeButton2 dxBarLargeButton3 "
                                                         "actMiniaturansicht");
        QTest::newRow("ButtonsDVD") << QStringLiteral("Buttons CD") << QStringLiteral("dxBarLargeButton4");
        QTest::newRow("ButtonsMedien") << QStringLiteral("Buttons Medien")
                                       << QStringLiteral("dxBarLargeButton5 dxBarLargeButton6");
        QTest::newRow("ButtonsHilfe") << QStringLiteral("Buttons Hilfe") << QStringLiteral("dxBarLargeButton7");
    }

    // The container is looked up by name on the window, not through the table, so it must really
    // be a child of the window.
    void containers()
    {
        QFETCH(QString, title);
        QFETCH(QString, contents);
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        QMainWindow window;
        CommandTable table(&window);
        auto* container = window.findChild<QWidget*>(name);
        QVERIFY(container);
        QCOMPARE(contentsOf(container), contents);
        // Menus must also be reachable through table.menu() and must not be open after building;
        // toolbars carry their title as their window title.
        if (auto* menu = qobject_cast<QMenu*>(container)) {
            QCOMPARE(table.menu(name), menu);
            QCOMPARE(menu->title(), title);
            QVERIFY(!menu->isVisible());
        } else {
            QCOMPARE(container->windowTitle(), title);
        }
    }

    // All four toolbars must share one row at the top, with 32-pixel icons and the text under
    // them.
    void placementOnTheWindow()
    {
        QMainWindow window;
        CommandTable table(&window);
        // The table installs its menu bar as the window's own.
        QCOMPARE(window.menuBar(), table.menuBar());
        QCOMPARE(table.menuBar()->objectName(), QStringLiteral("Main Menu"));

        const QStringList bars = {QStringLiteral("ButtonsBilder"), QStringLiteral("ButtonsDVD"),
                                  QStringLiteral("ButtonsMedien"), QStringLiteral("ButtonsHilfe")};
        for (const QString& name : bars) {
            QToolBar* bar = table.toolBar(name);
            QVERIFY(bar);
            // No break before any bar, so they stay in a single row.
            QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
            QVERIFY(!window.toolBarBreak(bar));
            QCOMPARE(bar->iconSize(), QSize(32, 32));
            QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            for (QAction* action : bar->actions()) {
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                QVERIFY(button);
                // The button's tool tip must be the entry's caption, whatever hint the entry has.
                QCOMPARE(button->toolTip(), action->text());
                // The desktop icon theme is found even without a desktop session.
                QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
            }
        }
    }

    // The "Bilder laden" button has a drop-down arrow that opens the image page's context menu,
    // while a click on the button itself runs only its own handler.
    void dropDownButton()
    {
        QMainWindow window;
        CommandTable table(&window);
        HandlerRecorder recorder(table);
        QAction* load = table.action(QStringLiteral("dxBarLargeButton1"));
        auto* button =
            qobject_cast<QToolButton*>(table.toolBar(QStringLiteral("ButtonsBilder"))->widgetForAction(load));
        QVERIFY(button);
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(button->menu(), table.menu(QStringLiteral("dxBarPopupMenu1")));

        button->click();
        // Exactly one run: the click must not also choose an entry of the attached menu.
        QCOMPARE(recorder.runs, QStringList{QStringLiteral("dxBarLargeButton1Click")});
    }

    // An entry shown in several menus is one QAction, so a caption or state changed through one
    // place shows in every place.
    void sharedEntryIsOneAction()
    {
        QMainWindow window;
        CommandTable table(&window);
        QAction* inMenu = nullptr;
        for (QAction* action : table.menu(QStringLiteral("Bilderladen1"))->actions()) {
            if (action->objectName() == u"newopen")
                inMenu = action;
        }
        // newopen is the first entry of dxBarPopupMenu1, as the containers data lists it.
        QAction* inPopup = table.menu(QStringLiteral("dxBarPopupMenu1"))->actions().constFirst();
        QCOMPARE(inMenu, inPopup);

        inPopup->setText(QStringLiteral("Marke aus Datei&pfad ableiten"));
        inPopup->setEnabled(false);
        QCOMPARE(inMenu->text(), QStringLiteral("Marke aus Datei&pfad ableiten"));
        QVERIFY(!inMenu->isEnabled());
    }

    // For each page index, the items of pageEnabling's list that must end up enabled; all other
    // listed items must end up disabled.
    void pageEnabling_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("enabled");

        QTest::newRow("image") << 0
                               << QStringLiteral("Extra1 Bilderladen1 SelektierteDatenstzeimIEanzeigen2 "
                                                 "dxBarLargeButton1 dxBarLargeButton2 dxBarLargeButton3 "
                                                 "dxBarLargeButton4 dxBarLargeButton5");
        // On page 1 only three large buttons stay on; for example, Extra1 and dxBarLargeButton2
        // must be off.
        QTest::newRow("disc") << 1 << QStringLiteral("dxBarLargeButton1 dxBarLargeButton4 dxBarLargeButton5");
        QTest::newRow("media") << 2
                               << QStringLiteral("Medialaden1 dxBarLargeButton1 dxBarLargeButton4 dxBarLargeButton5 "
                                                 "dxBarLargeButton6");
        QTest::newRow("setup") << 3 << QStringLiteral("dxBarLargeButton1 dxBarLargeButton4 dxBarLargeButton5");
    }

    void pageEnabling()
    {
        QFETCH(int, page);
        QFETCH(QString, enabled);
        const QStringList on = words(enabled);
        // The items the page rules switch; submenus are reached through their menu actions via
        // itemOf.
        const QStringList items = {QStringLiteral("Extra1"),
                                   QStringLiteral("Bilderladen1"),
                                   QStringLiteral("Medialaden1"),
                                   QStringLiteral("SelektierteDatenstzeimIEanzeigen2"),
                                   QStringLiteral("dxBarLargeButton1"),
                                   QStringLiteral("dxBarLargeButton2"),
                                   QStringLiteral("dxBarLargeButton3"),
                                   QStringLiteral("dxBarLargeButton4"),
                                   QStringLiteral("dxBarLargeButton5"),
                                   QStringLiteral("dxBarLargeButton6")};

        QMainWindow window;
        CommandTable table(&window);
        // Start from the opposite state, so every item must be set, not only some.
        for (const QString& item : items)
            itemOf(table, item)->setEnabled(!on.contains(item));

        // Page indices 0 to 3 follow the data rows: image, disc, media, setup.
        table.applyPageEnabling(page);

        for (const QString& item : items)
            QVERIFY2(itemOf(table, item)->isEnabled() == on.contains(item), qPrintable(item));
        // A disabled submenu leaves its entries usable elsewhere, and "Kind" never opens.
        QVERIFY(table.action(QStringLiteral("newopen"))->isEnabled());
        QVERIFY(table.action(QStringLiteral("Aut1"))->isEnabled());
        QVERIFY(!table.menu(QStringLiteral("KInd1"))->menuAction()->isEnabled());
        // The toolbar button follows its entry.
        QToolBar* bar = table.toolBar(QStringLiteral("ButtonsBilder"));
        QCOMPARE(bar->widgetForAction(table.action(QStringLiteral("dxBarLargeButton2")))->isEnabled(),
                 on.contains(QStringLiteral("dxBarLargeButton2")));
    }

    // The Kind submenu is disabled from the start, and no page turns it on. Its three entries form
    // one exclusive group with Ultra Flat marked.
    void kindSubmenuStaysShut()
    {
        QMainWindow window;
        CommandTable table(&window);
        QMenu* kind = table.menu(QStringLiteral("KInd1"));
        QVERIFY(!kind->menuAction()->isEnabled());
        // Runs through every page index the data rows use.
        for (int page = 0; page < 4; ++page) {
            table.applyPageEnabling(page);
            QVERIFY(!kind->menuAction()->isEnabled());
        }

        // The group is reached through one of its actions; it must be exclusive, hold all three
        // Kind entries and start with Ultra Flat checked.
        QActionGroup* group = table.action(QStringLiteral("miFlat"))->actionGroup();
        QVERIFY(group);
        QVERIFY(group->isExclusive());
        QCOMPARE(group->actions().size(), 3);
        QCOMPARE(group->checkedAction(), table.action(QStringLiteral("miUltraFlat")));
    }

    // Whether choosing a checkable entry flips its mark before the handler runs depends on the
    // entry. Each row gives whether a handler is bound, the mark that handler sees and the mark
    // afterwards.
    void checkMarks_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("markSeenByHandler");
        QTest::addColumn<bool>("markAfter");

        // Grid options: the handler inverts the mark itself, so choosing must not flip it first.
        QTest::newRow("grid option, handler inverts") << QStringLiteral("MultiSelect1") << true << true << false;
        // Indikator1 starts checked, and with nothing bound triggering must leave it checked;
        // markSeenByHandler goes unused because nothing records.
        QTest::newRow("grid option, not bound") << QStringLiteral("Indikator1") << false << true << true;
        // Storage switches: the click toggles the mark, then the handler sees the new state.
        QTest::newRow("storage switch") << QStringLiteral("miStorageActive") << true << false << false;
        // miRegistryStoreType starts unchecked: the click marks it, the handler sees true, and the
        // mark stays.
        QTest::newRow("storage location") << QStringLiteral("miRegistryStoreType") << true << true << true;
    }

    void checkMarks()
    {
        QFETCH(QString, entry);
        QFETCH(bool, bound);
        QFETCH(bool, markSeenByHandler);
        QFETCH(bool, markAfter);

        QMainWindow window;
        CommandTable table(&window);
        QAction* action = table.action(entry);
        const bool handlerInverts = entry == u"MultiSelect1";
        QList<bool> seen;
        if (bound) {
            table.bind(table.handlerOf(entry), [&] {
                seen.append(action->isChecked());
                if (handlerInverts)
                    action->setChecked(!action->isChecked());
            });
        }
        action->trigger();
        QCOMPARE(seen, bound ? QList<bool>{markSeenByHandler} : QList<bool>{});
        // For miStorageActive: checked at start, the click unchecks it, the handler sees false,
        // and false remains.
        QCOMPARE(action->isChecked(), markAfter);
    }

    // All six Alt shortcuts of entry_data, each with the key to press; F5 and Ctrl+T are not
    // tested here.
    void shortcut_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");

        // Alt+I and Alt+S are also the access keys of "&Info" and "&Setup" in the menu bar.
        QTest::newRow("Alt+I") << QStringLiteral("SelektierteDatenstzeimIEanzeigen2") << int(Qt::Key_I);
        QTest::newRow("Alt+S") << QStringLiteral("Store1") << int(Qt::Key_S);
        QTest::newRow("Alt+X") << QStringLiteral("beenden1") << int(Qt::Key_X);
        QTest::newRow("Alt+A") << QStringLiteral("newopen") << int(Qt::Key_A);
        QTest::newRow("Alt+O") << QStringLiteral("Optionen1") << int(Qt::Key_O);
        QTest::newRow("Alt+L") << QStringLiteral("Restore1") << int(Qt::Key_L);
    }

    void shortcut()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);

        QMainWindow window;
        CommandTable table(&window);
        int runs = 0;
        // Counts runs of the entry's own handler, looked up through handlerOf, so a row needs only
        // the entry name.
        table.bind(table.handlerOf(entry), [&] { ++runs; });
        // Shortcuts only reach an active window, so the test waits until the window really is
        // active.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Twice: Qt hands an ambiguous key to its owners in turn.
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        // Both presses must reach the handler, and no menu may be left open by the access key of a
        // menu bar title.
        QCOMPARE(runs, 2);
        QVERIFY(!QApplication::activePopupWidget());

        // Once disabled, the entry must not run, and the key must not open a menu instead.
        table.action(entry)->setEnabled(false);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(runs, 2);
        QVERIFY(!QApplication::activePopupWidget());
    }

    void altIFollowsThePage()
    {
        QMainWindow window;
        CommandTable table(&window);
        int runs = 0;
        table.bind(QStringLiteral("SelektierteDatenstzeimIEanzeigen1Click"), [&] { ++runs; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        table.applyPageEnabling(CommandTable::DiscPage);
        QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
        QCOMPARE(runs, 0);
        table.applyPageEnabling(CommandTable::ImagePage);
        QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
        QCOMPARE(runs, 1);
    }

    // Traces an edit entry. Return sends "Golf", and Return on the unchanged text sends nothing.
    // Esc restores "Golf", and the following focus loss sends nothing. A focus loss after typing
    // "Polo" sends it, and one after erasing sends an empty string.
    void editEntryConfirmsChangedText()
    {
        QMainWindow window;
        CommandTable table(&window);
        QStringList received;
        // Only the text callback is bound; received keeps each confirmed value in order.
        table.bindText(QStringLiteral("dxBarEdit2Change"), [&](const QString& text) { received.append(text); });

        QMenu* menu = table.menu(QStringLiteral("dxBarSubItem7"));
        // The box is a widget inside the menu, so the menu is opened and exposed before its edit
        // can take keys.
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        auto* box = menu->findChild<QWidget*>(QStringLiteral("dxBarEdit2"));
        QVERIFY(box);
        auto* edit = box->findChild<QLineEdit*>();
        QVERIFY(edit);
        QCOMPARE(box->findChild<QLabel*>()->text(), QStringLiteral("alle Kategorie2 Werte ersetzen durch:"));

        QTest::keyClicks(edit, QStringLiteral("Golf"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(received, QStringList{QStringLiteral("Golf")});

        // The same text once more is no change.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(received, QStringList{QStringLiteral("Golf")});

        // Esc discards the typing, also when the box then loses the focus.
        QTest::keyClicks(edit, QStringLiteral(" GTI"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("Golf"));
        // Sent straight to the edit, so the loss of focus needs no other widget to take the focus.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(edit, &focusOut);
        QCOMPARE(received, QStringList{QStringLiteral("Golf")});

        // Leaving the box confirms, too; an empty text is a text like any other.
        const auto eraseTyping = [edit] {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
        };
        // Select all and delete, so the next typing replaces the old value instead of adding to
        // it.
        eraseTyping();
        QTest::keyClicks(edit, QStringLiteral("Polo"));
        QApplication::sendEvent(edit, &focusOut);
        eraseTyping();
        QApplication::sendEvent(edit, &focusOut);
        // Three confirmations in order: Return with "Golf", focus loss with "Polo", focus loss
        // with the empty text.
        QCOMPARE(received, (QStringList{QStringLiteral("Golf"), QStringLiteral("Polo"), QString()}));
        // The entry's value follows the last confirmed text, here the empty one.
        QCOMPARE(table.editEntry(QStringLiteral("dxBarEdit2"))->value(), QString());
        menu->hide();
    }

    // Renaming the entry must relabel its box in every menu that shows it, also in a menu that
    // took the entry after the table was built.
    void editEntryLabelFollowsCaption()
    {
        QMainWindow window;
        CommandTable table(&window);
        EditEntryAction* entry = table.editEntry(QStringLiteral("dxBarEdit6"));
        QMenu elsewhere;
        elsewhere.addAction(entry);

        // The caption changes only after the second menu holds the entry, so both boxes must
        // follow the change, not merely be built with it.
        entry->setText(QStringLiteral("alle Marke Werte ersetzen durch:"));

        for (QMenu* menu : {table.menu(QStringLiteral("dxBarSubItem7")), &elsewhere}) {
            auto* box = menu->findChild<QWidget*>(QStringLiteral("dxBarEdit6"));
            QVERIFY(box);
            QCOMPARE(box->findChild<QLabel*>()->text(), QStringLiteral("alle Marke Werte ersetzen durch:"));
        }
    }

    // Choosing entries whose handlers were never bound, a plain one and an edit entry, must
    // neither throw nor report an error.
    void unboundEntryDoesNothing()
    {
        QMainWindow window;
        CommandTable table(&window);
        table.action(QStringLiteral("newopen"))->trigger();
        table.editEntry(QStringLiteral("dxBarEdit3"))->confirmText(QStringLiteral("Neu"));
        QVERIFY(m_reporter.errors.isEmpty());
    }

    // A handler that throws OrdnixError must not end the program: its message reaches the
    // reporter, in the order the entries ran.
    void failingHandlerIsReported()
    {
        QMainWindow window;
        CommandTable table(&window);
        table.bind(QStringLiteral("dxBarButton12Click"),
                   [] { throw OrdnixError(QStringLiteral("Die Tabelle „archiv00“ ist gesperrt.")); });
        table.bindText(QStringLiteral("dxBarEdit8Change"),
                       [](const QString& text) { throw OrdnixError(QStringLiteral("Nicht gespeichert: ") + text); });

        // dxBarLargeButton4 reaches the handler bound as dxBarButton12Click, so the first message
        // comes through the toolbar entry.
        table.action(QStringLiteral("dxBarLargeButton4"))->trigger();
        table.editEntry(QStringLiteral("dxBarEdit8"))->confirmText(QStringLiteral("Urlaub"));

        // The messages arrive word for word, in the order the two entries were chosen.
        QCOMPARE(m_reporter.errors, (QStringList{QStringLiteral("Die Tabelle „archiv00“ ist gesperrt."),
                                                 QStringLiteral("Nicht gespeichert: Urlaub")}));
    }

private:
    // Lives as long as the test object, so the pointer handed to CommandGuard stays valid from
    // init() to cleanup().
    RecordingReporter m_reporter;
};

// QTEST_MAIN makes the application object and runs each private slot as a test; every *_data slot
// supplies the rows of the test of the same name.
QTEST_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
