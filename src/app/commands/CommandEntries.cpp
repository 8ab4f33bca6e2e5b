// The command table as data: every entry, every menu and toolbar that shows it, and which of them
// follow the active page.

#include "app/commands/CommandEntry.h"
#include "app/commands/CommandLayout.h"

namespace {

using Kind = CommandEntry::Kind;
using Type = CommandContainer::Type;

// Splits a space-separated list into names. Runs of spaces give no empty names, and '|' stays a
// token of its own because only spaces split. For example "a  | b" yields a, |, b, and an empty
// string yields an empty list.
QStringList names(const QString& list)
{
    return list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Builds a single-chord shortcut from Alt plus the key, so alt(Qt::Key_I) is Alt+I.
QKeySequence alt(Qt::Key key)
{
    return QKeySequence(Qt::ALT | key);
}

// Each entry is a CommandEntry filled with designated initializers, and fields left out keep their
// defaults. The designators must follow the struct's declaration order, so a new field goes where
// it is declared, not at the end. Containers and the page-enabling table find entries by name
// only. Handler strings must match exactly the names bound in the command table, for example
// dxBarEdit3Change and Aut1Click in bindToolCommands. A renamed entry or handler has to be renamed
// in all those places.
QList<CommandEntry> makeEntries()
{
    // Several entries reuse one handler string: dxBarLargeButton4 and dxBarButton12 both run
    // dxBarButton12Click, dxBarLargeButton5 runs AlleMediendatenladen1Click, dxBarLargeButton6
    // runs dxBarButton2Click and dxBarLargeButton7 runs dxBarButton10Click. The three Kind entries
    // and actMiniaturansicht carry no handler. writes is set on the scanning, file-check,
    // checksum, resolution, derive, replacement and CSV import entries, and left unset on viewing,
    // export, layout storage and grid option entries.
    return {
        // Menu and context-menu entries
        {.name = QStringLiteral("SelektierteDatenstzeimIEanzeigen2"),
         .caption = QStringLiteral("Selektierte Datensätze im &IE anzeigen"),
         .hint = QStringLiteral("Alle markierten Datensätze werden im Internet Explorer dargestellt"),
         .shortcut = alt(Qt::Key_I),
         .icon = QStringLiteral("web-browser"),
         .handler = QStringLiteral("SelektierteDatenstzeimIEanzeigen1Click")},
        {.name = QStringLiteral("actAktualisieren"),
         .caption = QStringLiteral("&Aktualisieren"),
         .hint = QStringLiteral("Liest den Katalog neu: Änderungen anderer Arbeitsplätze erscheinen, Ihre Eingaben "
                                "bleiben"),
         .shortcut = QKeySequence(Qt::Key_F5),
         .icon = QStringLiteral("view-refresh"),
         .handler = QStringLiteral("actAktualisierenExecute")},
        {.name = QStringLiteral("actKatalogOeffnen"),
         .caption = QStringLiteral("Katalog &öffnen…"),
         .hint = QStringLiteral("Eine andere Katalogdatei oder einen Katalog auf einem PostgreSQL-Server öffnen"),
         .icon = QStringLiteral("document-open"),
         .handler = QStringLiteral("actKatalogOeffnenExecute")},
        {.name = QStringLiteral("beenden1"),
         .caption = QStringLiteral("E&xit"),
         .hint = QStringLiteral("Press to quit the demo-program"),
         .shortcut = alt(Qt::Key_X),
         .icon = QStringLiteral("application-exit"),
         .handler = QStringLiteral("actExitExecute")},
        {.name = QStringLiteral("newopen"),
         .caption = QStringLiteral("Mit Vorschau einscannen - &alle Datensätze"),
         .hint = QStringLiteral("Mit Vorschau einscannen - alle Datensätze"),
         .shortcut = alt(Qt::Key_A),
         .icon = QStringLiteral("insert-image"),
         .handler = QStringLiteral("newopenClick"),
         .writes = true},
        {.name = QStringLiteral("ffnenselektierteDatenstze1"),
         .caption = QStringLiteral("Mit Vorschau einscannen - &selektierte Datensätze"),
         .hint = QStringLiteral("Mit Vorschau einscannen - selektierte Datensätze"),
         .icon = QStringLiteral("image-x-generic"),
         .handler = QStringLiteral("ffnenselektierteDatenstze1Click"),
         .writes = true},
        {.name = QStringLiteral("OhneVorschauffnenalleDatenstze1"),
         .caption = QStringLiteral("Ohne Vorschau einscannen - alle Datensätze"),
         .icon = QStringLiteral("folder-pictures"),
         .handler = QStringLiteral("OhneVorschauffnenalleDatenstze1Click"),
         .writes = true},
        {.name = QStringLiteral("OhneVorschauffnenselektierteDatenstze1"),
         .caption = QStringLiteral("Ohne Vorschau einscannen - selektierte Datensätze"),
         .icon = QStringLiteral("folder-open"),
         .handler = QStringLiteral("OhneVorschauffnenselektierteDatenstze1Click"),
         .writes = true},
        {.name = QStringLiteral("actOrdnerbaumEinscannen"),
         .caption = QStringLiteral("Ordnerbaum einscannen…"),
         .hint = QStringLiteral("Die Bilder eines Ordners und aller Ordner darunter einscannen (ohne Galerieseiten)"),
         .icon = QStringLiteral("folder-pictures"),
         .handler = QStringLiteral("OrdnerbaumEinscannenClick"),
         .writes = true},
        {.name = QStringLiteral("actFehlendeDateienPruefen"),
         .caption = QStringLiteral("Fehlende Dateien prüfen"),
         .hint = QStringLiteral("Prüft für jeden Datensatz der Seite, ob seine Datei vorhanden ist, fehlt oder auf "
                                "einem nicht eingebundenen Laufwerk liegt (offline)"),
         .icon = QStringLiteral("dialog-question"),
         .handler = QStringLiteral("actFehlendeDateienPruefenExecute"),
         .writes = true},
        {.name = QStringLiteral("actFehlendeEntfernen"),
         .caption = QStringLiteral("Fehlende Datensätze entfernen"),
         .hint = QStringLiteral("Entfernt die angezeigten Datensätze, deren Datei bei der letzten Prüfung fehlte"),
         .icon = QStringLiteral("edit-delete"),
         .handler = QStringLiteral("actFehlendeEntfernenExecute"),
         .writes = true},
        {.name = QStringLiteral("actOrdnerVerschoben"),
         .caption = QStringLiteral("Ordner verschoben…"),
         .hint = QStringLiteral("Die Datensätze des Ordners des gewählten Datensatzes folgen ihren Dateien an den "
                                "neuen Ort"),
         .icon = QStringLiteral("folder-move"),
         .handler = QStringLiteral("actOrdnerVerschobenExecute"),
         .writes = true},
        {.name = QStringLiteral("actPruefsummen"),
         .caption = QStringLiteral("Prüfsummen berechnen"),
         .hint = QStringLiteral("Liest die Dateien der Datensätze ohne Prüfsumme und speichert ihren Inhaltsabdruck"),
         .icon = QStringLiteral("document-properties"),
         .handler = QStringLiteral("actPruefsummenExecute"),
         .writes = true},
        {.name = QStringLiteral("actDoppelteAnzeigen"),
         .caption = QStringLiteral("Doppelte Dateien anzeigen"),
         .hint = QStringLiteral("Zeigt nur die Datensätze, deren Datei mit gleichem Inhalt mehrfach im Katalog liegt, "
                                "nach Prüfsumme gruppiert"),
         .icon = QStringLiteral("edit-copy"),
         .handler = QStringLiteral("actDoppelteAnzeigenExecute")},
        {.name = QStringLiteral("AlleMediendatenladen1"),
         .caption = QStringLiteral("Alle Medien einscannen"),
         .icon = QStringLiteral("multimedia-player"),
         .handler = QStringLiteral("AlleMediendatenladen1Click"),
         .writes = true},
        {.name = QStringLiteral("Aut1"),
         .caption = QStringLiteral("Automarke aus Datei&pfad ableiten"),
         .noHint = true,
         .icon = QStringLiteral("folder"),
         .handler = QStringLiteral("Aut1Click"),
         .writes = true},
        {.name = QStringLiteral("AutomarkeausDateinameableiten1"),
         .caption = QStringLiteral("Automarke aus Datei&name ableiten"),
         .noHint = true,
         .icon = QStringLiteral("text-x-generic"),
         .handler = QStringLiteral("AutomarkeausDateinameableiten1Click"),
         .writes = true},
        {.name = QStringLiteral("Bildauflsungberechnen1"),
         .caption = QStringLiteral("&Bildauflösung berechnen"),
         .noHint = true,
         .icon = QStringLiteral("zoom-fit-best"),
         .handler = QStringLiteral("Bildauflsungberechnen1Click"),
         .writes = true},
        {.name = QStringLiteral("Spaltenhinzufgenentfernen1"),
         .caption = QStringLiteral("&Spalten hinzufügen - entfernen"),
         .noHint = true,
         .icon = QStringLiteral("format-justify-fill"),
         .handler = QStringLiteral("Spaltenhinzufgenentfernen1Click")},
        {.name = QStringLiteral("Optionen1"),
         .caption = QStringLiteral("&Optionen"),
         .noHint = true,
         .shortcut = alt(Qt::Key_O),
         .icon = QStringLiteral("preferences-system"),
         .handler = QStringLiteral("Optionen1Click")},

        // Grid options. Their handlers set the check marks themselves; "Native Style" and
        // "Column Auto Width" show none.
        {.name = QStringLiteral("miNativeStyle"),
         .caption = QStringLiteral("&Native Style"),
         .hint = QStringLiteral("Setting this option changes the appearance of grid items to Native style"),
         .icon = QStringLiteral("preferences-desktop-theme"),
         .handler = QStringLiteral("actGridNativeStyleExecute")},
        {.name = QStringLiteral("MultiSelect1"),
         .caption = QStringLiteral("&Multi Select"),
         .hint = QStringLiteral("Determines whether multiple rows can be selected within a view"),
         .kind = Kind::HandlerCheck,
         .checked = true,
         .icon = QStringLiteral("edit-select-all"),
         .handler = QStringLiteral("actMultiSelectExecute")},
        {.name = QStringLiteral("Indikator1"),
         .caption = QStringLiteral("&Indicator"),
         .hint = QStringLiteral("Determines whether the row indicator is visible"),
         .kind = Kind::HandlerCheck,
         .checked = true,
         .icon = QStringLiteral("go-next"),
         .handler = QStringLiteral("actShowIndicatorExecute")},
        {.name = QStringLiteral("myShowGroupByBox"),
         .caption = QStringLiteral("GroupByBox"),
         .hint = QStringLiteral("Determines whether the grouping panel is visible"),
         .kind = Kind::HandlerCheck,
         .checked = true,
         .icon = QStringLiteral("view-sort-ascending"),
         .handler = QStringLiteral("actShowGroupByBoxExecute")},
        {.name = QStringLiteral("ColumnAutoWith1"),
         .caption = QStringLiteral("Column Auto Width"),
         .hint = QStringLiteral("Determines whether column widths are changed in order to display all columns "
                                "without using the horizontal scrollbar"),
         .icon = QStringLiteral("view-fullscreen"),
         .handler = QStringLiteral("actColumnAutoWidthExecute")},

        // Layout storage
        {.name = QStringLiteral("miStorageActive"),
         .caption = QStringLiteral("Aktuelle Einstellungen speichern"),
         .noHint = true,
         .kind = Kind::Check,
         .checked = true,
         .icon = QStringLiteral("document-save"),
         .handler = QStringLiteral("miStorageActiveClick")},
        {.name = QStringLiteral("miStoringGridLookFeel"),
         .caption = QStringLiteral("Aktuelle Tabelleneinstellungen speichern"),
         .noHint = true,
         .kind = Kind::Check,
         .checked = true,
         .icon = QStringLiteral("document-save-as"),
         .handler = QStringLiteral("miStoringGridLookFeelClick")},
        {.name = QStringLiteral("Store1"),
         .caption = QStringLiteral("Ihre Konfiguration speichern"),
         .noHint = true,
         .shortcut = alt(Qt::Key_S),
         .icon = QStringLiteral("document-save"),
         .handler = QStringLiteral("Store1Click")},
        {.name = QStringLiteral("Restore1"),
         .caption = QStringLiteral("Ihre letzte Konfiguration laden"),
         .noHint = true,
         .shortcut = alt(Qt::Key_L),
         .icon = QStringLiteral("document-revert"),
         .handler = QStringLiteral("Restore1Click")},
        // The three locations form no exclusive group; their handlers set the marks.
        {.name = QStringLiteral("miIniStoreType"),
         .caption = QStringLiteral("&ini File"),
         .noHint = true,
         .kind = Kind::Check,
         .checked = true,
         .icon = QStringLiteral("text-x-generic"),
         .handler = QStringLiteral("miIniStoreTypeClick")},
        {.name = QStringLiteral("miRegistryStoreType"),
         .caption = QStringLiteral("&Registry"),
         .noHint = true,
         .kind = Kind::Check,
         .icon = QStringLiteral("preferences-other"),
         .handler = QStringLiteral("miRegistryStoreTypeClick")},
        {.name = QStringLiteral("miMemoryStoreType"),
         .caption = QStringLiteral("&Memory"),
         .noHint = true,
         .kind = Kind::Check,
         .icon = QStringLiteral("media-flash"),
         .handler = QStringLiteral("miMemoryStoreTypeClick")},

        // Grid look; the submenu holding these is never enabled, so they run nothing.
        {.name = QStringLiteral("miFlat"),
         .caption = QStringLiteral("Flat"),
         .noHint = true,
         .kind = Kind::Check,
         .group = QStringLiteral("Kind")},
        {.name = QStringLiteral("miStandard"),
         .caption = QStringLiteral("Standard"),
         .noHint = true,
         .kind = Kind::Check,
         .group = QStringLiteral("Kind")},
        {.name = QStringLiteral("miUltraFlat"),
         .caption = QStringLiteral("Ultra Flat"),
         .noHint = true,
         .kind = Kind::Check,
         .checked = true,
         .group = QStringLiteral("Kind")},

        // Info
        {.name = QStringLiteral("Info1"),
         .caption = QStringLiteral("&About"),
         .hint = QStringLiteral("About"),
         .icon = QStringLiteral("help-about"),
         .handler = QStringLiteral("Info1Click")},
        {.name = QStringLiteral("dxBarButton10"),
         .caption = QStringLiteral("Hilfe"),
         .icon = QStringLiteral("help-browser"),
         .handler = QStringLiteral("dxBarButton10Click")},
        {.name = QStringLiteral("dxBarButton9"),
         .caption = QStringLiteral("Quorvel"),
         .icon = QStringLiteral("emblem-web"),
         .handler = QStringLiteral("dxBarButton9Click")},

        // CSV files for spreadsheets: the rows a grid shows, and rows read into a table
        {.name = QStringLiteral("actCsvExport"),
         .caption = QStringLiteral("Als CSV exportieren…"),
         .hint = QStringLiteral("Die angezeigten Zeilen und Spalten als CSV-Datei für Tabellenkalkulationen speichern"),
         .icon = QStringLiteral("document-save-as"),
         .handler = QStringLiteral("actCsvExportExecute")},
        {.name = QStringLiteral("actCsvImport"),
         .caption = QStringLiteral("Aus CSV importieren…"),
         .hint = QStringLiteral("Zeilen einer CSV-Datei in die gewählte Tabelle übernehmen"),
         .icon = QStringLiteral("document-open"),
         .handler = QStringLiteral("actCsvImportExecute"),
         .writes = true},

        // Context menus of the disc and media grids
        {.name = QStringLiteral("dxBarButton1"),
         .caption = QStringLiteral("&Spalten hinzufügen - entfernen"),
         .hint = QStringLiteral("Spalten hinzufügen - entfernen"),
         .icon = QStringLiteral("format-justify-fill"),
         .handler = QStringLiteral("dxBarButton1Click")},
        {.name = QStringLiteral("dxBarButton2"),
         .caption = QStringLiteral("einzelner Mediensatz anhören - anschauen"),
         .icon = QStringLiteral("media-playback-start"),
         .handler = QStringLiteral("dxBarButton2Click")},
        {.name = QStringLiteral("dxBarButton3"),
         .caption = QStringLiteral("Spalten hinzufügen - entfernen"),
         .icon = QStringLiteral("format-justify-fill"),
         .handler = QStringLiteral("dxBarButton3Click")},
        {.name = QStringLiteral("dxBarButton4"),
         .caption = QStringLiteral("Sonstiges aus Dateipfad ableiten"),
         .hint = QStringLiteral("Sonstiges aus Dateipfad ableiten"),
         .icon = QStringLiteral("folder"),
         .handler = QStringLiteral("dxBarButton4Click"),
         .writes = true},
        {.name = QStringLiteral("dxBarButton5"),
         .caption = QStringLiteral("Sonstiges1 aus Dateipfad ableiten"),
         .hint = QStringLiteral("Sonstiges1 aus Dateipfad ableiten"),
         .icon = QStringLiteral("folder"),
         .handler = QStringLiteral("dxBarButton5Click"),
         .writes = true},
        {.name = QStringLiteral("dxBarButton12"),
         .caption = QStringLiteral("CD Daten einscannen"),
         .icon = QStringLiteral("media-optical"),
         .handler = QStringLiteral("dxBarButton12Click"),
         .writes = true},
        {.name = QStringLiteral("dxBarButton13"),
         .caption = QStringLiteral("Spalten hinzufügen - entfernen"),
         .icon = QStringLiteral("format-justify-fill"),
         .handler = QStringLiteral("dxBarButton13Click")},
        {.name = QStringLiteral("dxBarButton14"),
         .caption = QStringLiteral("einzelner Mediensatz anhören - anschauen"),
         .icon = QStringLiteral("media-playback-start"),
         .handler = QStringLiteral("dxBarButton14Click")},
        {.name = QStringLiteral("dxBarButton15"),
         .caption = QStringLiteral("CD öffnen"),
         .icon = QStringLiteral("media-eject"),
         .handler = QStringLiteral("dxBarButton15Click")},
        {.name = QStringLiteral("dxBarButton16"),
         .caption = QStringLiteral("CD schliessen"),
         .icon = QStringLiteral("drive-optical"),
         .handler = QStringLiteral("dxBarButton16Click")},

        // Column value replacement
        {.name = QStringLiteral("dxBarEdit3"),
         .caption = QStringLiteral("alle Beschreibungen ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit3Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit2"),
         .caption = QStringLiteral("alle Kategorie2 Werte ersetzen durch:"),
         .noHint = true,
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit2Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit4"),
         .caption = QStringLiteral("alle Produktgruppen1 ersetzen durch:"),
         .hint = QStringLiteral("alle Produktgruppen1 ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit4Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit5"),
         .caption = QStringLiteral("alle Produktgruppen2 ersetzen durch:"),
         .hint = QStringLiteral("alle Produktgruppen2 ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit5Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit6"),
         .caption = QStringLiteral("alle Sonstiges1 ersetzen durch:"),
         .hint = QStringLiteral("alle Sonstiges1 ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit6Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit8"),
         .caption = QStringLiteral("alle Beschreibungen ersetzen durch:"),
         .hint = QStringLiteral("alle Beschreibungen ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit8Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit9"),
         .caption = QStringLiteral("alle Sonstiges ersetzen durch:"),
         .hint = QStringLiteral("alle Sonstiges ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit9Change"),
         .writes = true},
        {.name = QStringLiteral("dxBarEdit10"),
         .caption = QStringLiteral("alle Sonstiges1 ersetzen durch:"),
         .hint = QStringLiteral("alle Sonstiges1 ersetzen durch:"),
         .kind = Kind::Edit,
         .icon = QStringLiteral("edit-find-replace"),
         .handler = QStringLiteral("dxBarEdit10Change"),
         .writes = true},

        // Large toolbar buttons; several share the handler of a menu entry.
        {.name = QStringLiteral("dxBarLargeButton1"),
         .caption = QStringLiteral("Bilder laden"),
         .icon = QStringLiteral("folder-pictures"),
         .handler = QStringLiteral("dxBarLargeButton1Click"),
         .dropDown = QStringLiteral("dxBarPopupMenu1")},
        {.name = QStringLiteral("dxBarLargeButton2"),
         .caption = QStringLiteral("Bildzoom an/aus"),
         .icon = QStringLiteral("zoom-in"),
         .handler = QStringLiteral("Image1Click")},
        // Shown on the image toolbar (its hint is its caption, as on every toolbar button) and in
        // the menu "Ansicht"; the page follows the mark.
        {.name = QStringLiteral("actMiniaturansicht"),
         .caption = QStringLiteral("Miniaturansicht"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_T),
         .kind = Kind::Check,
         .icon = QStringLiteral("image-x-generic")},
        {.name = QStringLiteral("dxBarLargeButton3"),
         .caption = QStringLiteral("zus. Infos an/aus"),
         .icon = QStringLiteral("dialog-information"),
         .handler = QStringLiteral("SpeedButton1Click")},
        {.name = QStringLiteral("dxBarLargeButton4"),
         .caption = QStringLiteral("CD einscannen"),
         .icon = QStringLiteral("media-optical"),
         .handler = QStringLiteral("dxBarButton12Click"),
         .writes = true},
        {.name = QStringLiteral("dxBarLargeButton5"),
         .caption = QStringLiteral("Medien einscannen"),
         .icon = QStringLiteral("multimedia-player"),
         .handler = QStringLiteral("AlleMediendatenladen1Click"),
         .writes = true},
        {.name = QStringLiteral("dxBarLargeButton6"),
         .caption = QStringLiteral("Mediensatz anschauen/anhören"),
         .icon = QStringLiteral("media-playback-start"),
         .handler = QStringLiteral("dxBarButton2Click")},
        {.name = QStringLiteral("dxBarLargeButton7"),
         .caption = QStringLiteral("Hilfe"),
         .icon = QStringLiteral("help-browser"),
         .handler = QStringLiteral("dxBarButton10Click")},
    };
}

QList<CommandContainer> makeContainers()
{
    // One title and hint serve both replacement submenus: dxBarSubItem7 with the five image-page
    // edits and dxBarSubItem9 with the three media-page edits.
    const QString replaceTitle = QStringLiteral("Spaltenwerte ersetzen");
    // The hint speaks of the current or filtered view; bindToolCommands hands BulkReplace the
    // page's grid for these edits.
    const QString replaceHint =
        QStringLiteral("alle Spaltenwerte in der aktuellen od. gefilterten Sicht werden durch neue Werte ersetzt");

    // KInd1 alone passes the last argument, false, after an empty hint and icon; the comment on
    // its three entries says that submenu is never enabled. actCsvExport sits in all five popup
    // menus, and dxBarPopupMenu1 is the drop-down that dxBarLargeButton1 names. actCsvImport is in
    // no container here; the setup page's btnCsvImport shows it.
    return {
        {Type::MenuBar, QStringLiteral("Main Menu"), QStringLiteral("Main Menu"),
         names(QStringLiteral("Datei1 Bilderladen1 Medialaden1 Extra1 Setup1 miGridLookandFeel mnuAnsicht "
                              "dxBarSubItem4"))},

        {Type::SubMenu, QStringLiteral("Datei1"), QStringLiteral("&Datei"),
         names(QStringLiteral("actKatalogOeffnen | SelektierteDatenstzeimIEanzeigen2 | beenden1"))},
        {Type::SubMenu, QStringLiteral("Bilderladen1"), QStringLiteral("&Bilder laden"),
         names(QStringLiteral("newopen ffnenselektierteDatenstze1 | "
                              "OhneVorschauffnenalleDatenstze1 OhneVorschauffnenselektierteDatenstze1 | "
                              "actOrdnerbaumEinscannen"))},
        {Type::SubMenu, QStringLiteral("Medialaden1"), QStringLiteral("&Media laden"),
         names(QStringLiteral("AlleMediendatenladen1"))},
        {Type::SubMenu, QStringLiteral("Extra1"), QStringLiteral("&Extra"),
         names(QStringLiteral("Aut1 AutomarkeausDateinameableiten1 | Bildauflsungberechnen1 | "
                              "actFehlendeDateienPruefen actFehlendeEntfernen actOrdnerVerschoben | actPruefsummen "
                              "actDoppelteAnzeigen | Spaltenhinzufgenentfernen1"))},
        {Type::SubMenu, QStringLiteral("Setup1"), QStringLiteral("&Setup"), names(QStringLiteral("Optionen1"))},
        {Type::SubMenu, QStringLiteral("miGridLookandFeel"), QStringLiteral("&Tabelleneinstellungen"),
         names(QStringLiteral("KInd1 miNativeStyle Optionen2 Speicherung1"))},
        {Type::SubMenu, QStringLiteral("mnuAnsicht"), QStringLiteral("&Ansicht"),
         names(QStringLiteral("actAktualisieren | actMiniaturansicht"))},
        {Type::SubMenu, QStringLiteral("KInd1"), QStringLiteral("Kind"),
         names(QStringLiteral("miFlat miStandard miUltraFlat")), QString(), QString(), false},
        {Type::SubMenu, QStringLiteral("Optionen2"), QStringLiteral("Optionen"),
         names(QStringLiteral("MultiSelect1 | Indikator1 myShowGroupByBox ColumnAutoWith1"))},
        {Type::SubMenu, QStringLiteral("Speicherung1"), QStringLiteral("Speicherung"),
         names(QStringLiteral("miStorageActive miStoringGridLookFeel | Store1 Restore1 miStorageType"))},
        {Type::SubMenu, QStringLiteral("miStorageType"), QStringLiteral("Storage Location"),
         names(QStringLiteral("miIniStoreType miRegistryStoreType miMemoryStoreType"))},
        {Type::SubMenu, QStringLiteral("dxBarSubItem4"), QStringLiteral("&Info"),
         names(QStringLiteral("Info1 dxBarButton10 | dxBarButton9"))},
        {Type::SubMenu, QStringLiteral("dxBarSubItem7"), replaceTitle,
         names(QStringLiteral("dxBarEdit3 dxBarEdit2 dxBarEdit4 dxBarEdit5 dxBarEdit6")), replaceHint,
         QStringLiteral("edit-find-replace")},
        {Type::SubMenu, QStringLiteral("dxBarSubItem9"), replaceTitle,
         names(QStringLiteral("dxBarEdit8 dxBarEdit9 dxBarEdit10")), replaceHint, QStringLiteral("edit-find-replace")},

        {Type::PopupMenu, QStringLiteral("dxBarPopupMenu1"), QString(),
         names(QStringLiteral(
             "newopen ffnenselektierteDatenstze1 | "
             "OhneVorschauffnenalleDatenstze1 OhneVorschauffnenselektierteDatenstze1 | "
             "actOrdnerbaumEinscannen | SelektierteDatenstzeimIEanzeigen2 | Aut1 AutomarkeausDateinameableiten1 | "
             "dxBarSubItem7 | Spaltenhinzufgenentfernen1 | Bildauflsungberechnen1 | Store1 Restore1 | actCsvExport"))},
        {Type::PopupMenu, QStringLiteral("dxBarPopupMenu2"), QString(),
         names(QStringLiteral("dxBarButton12 | dxBarButton15 dxBarButton16 | dxBarButton1 | actCsvExport"))},
        {Type::PopupMenu, QStringLiteral("dxBarPopupMenu3"), QString(),
         names(QStringLiteral(
             "AlleMediendatenladen1 | dxBarButton2 | dxBarSubItem9 | dxBarButton3 | "
             "dxBarButton4 dxBarButton5 | actFehlendeDateienPruefen actFehlendeEntfernen actOrdnerVerschoben | "
             "actPruefsummen actDoppelteAnzeigen | actCsvExport"))},
        {Type::PopupMenu, QStringLiteral("dxBarPopupMenu4"), QString(),
         names(QStringLiteral("AlleMediendatenladen1 | actCsvExport"))},
        {Type::PopupMenu, QStringLiteral("dxBarPopupMenu5"), QString(),
         names(QStringLiteral("dxBarButton12 | dxBarButton14 | dxBarButton15 dxBarButton16 | dxBarButton13 | "
                              "actCsvExport"))},

        {Type::ToolBar, QStringLiteral("ButtonsBilder"), QStringLiteral("Buttons Bilder"),
         names(QStringLiteral("dxBarLargeButton1 dxBarLargeButton2 dxBarLargeButton3 actMiniaturansicht"))},
        {Type::ToolBar, QStringLiteral("ButtonsDVD"), QStringLiteral("Buttons CD"),
         names(QStringLiteral("dxBarLargeButton4"))},
        {Type::ToolBar, QStringLiteral("ButtonsMedien"), QStringLiteral("Buttons Medien"),
         names(QStringLiteral("dxBarLargeButton5 dxBarLargeButton6"))},
        {Type::ToolBar, QStringLiteral("ButtonsHilfe"), QStringLiteral("Buttons Hilfe"),
         names(QStringLiteral("dxBarLargeButton7"))},
    };
}

// Each name gets one flag per page. For example, Medialaden1 with false, false, true, false is
// enabled only on the media page, while dxBarLargeButton1, 4 and 5 are enabled on all four. Names
// may be submenus such as Extra1 and Bilderladen1 as well as entries.
QList<PageEnabling> makePageEnabling()
{
    // Enabled on the image, disc, media and setup page.
    return {
        {QStringLiteral("Extra1"), {true, false, false, false}},
        {QStringLiteral("Bilderladen1"), {true, false, false, false}},
        {QStringLiteral("Medialaden1"), {false, false, true, false}},
        {QStringLiteral("SelektierteDatenstzeimIEanzeigen2"), {true, false, false, false}},
        {QStringLiteral("dxBarLargeButton1"), {true, true, true, true}},
        {QStringLiteral("dxBarLargeButton2"), {true, false, false, false}},
        {QStringLiteral("dxBarLargeButton3"), {true, false, false, false}},
        {QStringLiteral("actMiniaturansicht"), {true, false, false, false}},
        {QStringLiteral("dxBarLargeButton4"), {true, true, true, true}},
        {QStringLiteral("dxBarLargeButton5"), {true, true, true, true}},
        {QStringLiteral("dxBarLargeButton6"), {false, false, true, false}},
    };
}

} // namespace

// Chooses the hint: noHint wins over everything and yields an empty string, an explicit hint comes
// next, and otherwise the caption stands in with its access-key markers removed. dxBarButton2, for
// instance, has neither hint nor noHint, so its hint is its caption unchanged. An entry captioned
// "E&xit" with no hint would show "Exit".
QString CommandEntry::effectiveHint() const
{
    if (noHint)
        return QString();
    // An empty hint string counts as no hint, so a deliberately blank hint still falls back to the
    // caption; only noHint gives an empty result.
    return hint.isEmpty() ? withoutAccessKey(caption) : hint;
}

// Strips Qt access-key markers from a caption: a single '&' is dropped and a doubled '&&' becomes
// one literal '&'. For "Save && &Quit", the first pair appends one '&' and skips its partner, and
// the next '&' is dropped before 'Q', giving "Save & Quit". A lone '&' at the end, as in "A&", is
// simply dropped.
QString withoutAccessKey(const QString& caption)
{
    QString plain;
    // The result is never longer than the input, so one reservation of the caption's size covers
    // every append.
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // The bounds test comes first, so a trailing '&' never reads past the end.
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                plain.append(QLatin1Char('&'));
                // Skipping the second '&' keeps it from being read again as the start of a new
                // marker.
                ++i;
            }
            // Reached in both cases, so the '&' at index i itself is never appended.
            continue;
        }
        plain.append(caption.at(i));
    }
    return plain;
}

// Each table is a function-local static, built by its make function on the first call only. C++
// makes that first initialisation thread-safe, and every later call returns a reference to the
// same list, valid until program exit. The tables are const, so callers cannot change them at run
// time; any change means editing the make functions.
const QList<CommandEntry>& CommandTables::entries()
{
    static const QList<CommandEntry> table = makeEntries();
    return table;
}

const QList<CommandContainer>& CommandTables::containers()
{
    // Built on first use like entries(), whether or not entries() has already run.
    static const QList<CommandContainer> table = makeContainers();
    return table;
}

const QList<PageEnabling>& CommandTables::pageEnabling()
{
    static const QList<PageEnabling> table = makePageEnabling();
    return table;
}
