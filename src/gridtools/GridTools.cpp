#include "gridtools/GridTools.h"

#include "data/DataModule.h"
#include "gridtools/CatalogueGrid.h"
#include "gridtools/LongRun.h"
#include "platform/OrdnixError.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// Writes one field of the current record. A value the database refuses is dropped again: left
// pending, every later move of the table would try to save it once more. A record another
// workstation changed or deleted meanwhile is skipped (false); the run goes on.
bool writeField(TableObject* table, int field, const QVariant& value)
{
    table->edit();
    table->setValue(field, value);
    try {
        table->post();
    } catch (const ConflictError&) {
        table->cancel();
        return false;
    } catch (...) {
        table->cancel();
        throw;
    }
    return true;
}

// After the run: the records left alone because another workstation had changed them.
// Tells in the page's run label how a run ended: stopped by the user, and how many records it passed
// over because another workstation changed or deleted them meanwhile. Without a run label (no page)
// records passed over are reported as a failure.
void reportEnd(TableObject* table, QWidget* near, const QString& stopped, int skipped)
{
    QString text = stopped;
    if (skipped > 0) {
        const QString note = QStringLiteral("%1 Datensätze übersprungen (inzwischen an einem anderen Arbeitsplatz "
                                            "geändert oder gelöscht; „Aktualisieren“ (F5) zeigt den neuen Stand)")
                                 .arg(skipped);
        text = text.isEmpty() ? note : text + QStringLiteral("; ") + note;
    }
    if (QLabel* label = near ? LongRun::runLabel(near) : nullptr) {
        if (!text.isEmpty())
            label->setText(text);
        return;
    }
    if (skipped > 0)
        throw OrdnixError(QStringLiteral("%1 Datensätze der Tabelle „%2“ wurden übersprungen: Sie wurden inzwischen an "
                                         "einem anderen Arbeitsplatz geändert oder gelöscht. Alle anderen sind "
                                         "geändert; „Aktualisieren“ (F5) zeigt den neuen Stand.")
                              .arg(skipped)
                              .arg(table->tableName()));
}

} // namespace

LookupLists::LookupLists(DataModule* d)
{
    auto b = [](const char* handler, TableObject* list, const char* field) {
        return Binding{QLatin1String(handler), list, QLatin1String(field)};
    };
    m_bindings = {
        b("AutomarkePropertiesNewLookupDisplayText", d->MSTypen, "Typen"),
        b("cxGrid4DBTableView1SonstigesPropertiesNewLookupDisplayText", d->MSTypen, "Typen"),
        b("SpezialUniversalProduktPropertiesNewLookupDisplayText", d->MSSpezialProdukt, "SpezialUniversalProdukt"),
        b("cxGrid4DBTableView1Sonstiges1PropertiesNewLookupDisplayText", d->MSSpezialProdukt,
          "SpezialUniversalProdukt"),
        b("ProduktgruppePropertiesNewLookupDisplayText", d->MSProduktbezeichnung, "Produktbez"),
        b("ProduktbildvariantePropertiesNewLookupDisplayText", d->MSProduktbildvariante, "Produktbildvariante"),
        b("SonstigesPropertiesNewLookupDisplayText", d->MSSonstiges, "Sonstiges"),
        b("MediumPropertiesNewLookupDisplayText", d->MScdmedium, "Medium"),
        b("KategoriePropertiesNewLookupDisplayText", d->MScdrubrik, "Rubrik"),
        b("LagerortPropertiesNewLookupDisplayText", d->MScdlagerort, "Lagerort"),
    };
}

bool LookupLists::run(const QString& handler, const QString& text)
{
    for (const Binding& binding : std::as_const(m_bindings)) {
        if (binding.handler == handler) {
            grow(binding.list, binding.field, text);
            return true;
        }
    }
    return false;
}

void LookupLists::grow(TableObject* list, const QString& field, const QString& text)
{
    list->append();
    try {
        list->setValue(field, text);
        list->post();
    } catch (...) {
        // A value the database refuses must not stay behind as a half-added row that every later
        // move would try to save again.
        list->cancel();
        throw;
    }
    list->close();
    list->open();
}

int BulkReplace::run(CatalogueGrid* grid, const QString& field, const QString& text, QProgressBar* bar)
{
    const QList<int> rows = grid->visibleRows();
    if (rows.isEmpty())
        return 0;
    TableObject* table = grid->table();
    const int key = table->fieldIndex(QStringLiteral("fortlfnr"));
    const int target = table->fieldIndex(field);
    QList<qint64> keys;
    keys.reserve(rows.size());
    for (int row : rows)
        keys.append(table->valueAt(row, key).toLongLong());

    struct UpdateBracket
    {
        CatalogueGrid* grid;
        explicit UpdateBracket(CatalogueGrid* g)
            : grid(g)
        {
            grid->beginUpdate();
        }
        ~UpdateBracket() { grid->endUpdate(); }
    } bracket(grid);
    // The record moves are not shown one by one: the details, the row indicator and the
    // navigator follow once, at the end.
    struct QuietMoves
    {
        TableObject* table;
        explicit QuietMoves(TableObject* t)
            : table(t)
        {
            table->beginQuietMoves();
        }
        ~QuietMoves() { table->endQuietMoves(); }
    } quiet(table);

    LongRun run({}, bar ? static_cast<QWidget*>(bar) : grid);
    if (bar) {
        bar->setValue(0);
        bar->show();
    }
    const struct HideBar
    {
        QProgressBar* bar;
        ~HideBar()
        {
            if (bar) {
                bar->hide();
                bar->setValue(0);
            }
        }
    } hideBar{bar};

    const QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
    int written = 0;
    int skipped = 0;
    qsizetype done = 0;
    for (; done < keys.size(); ++done) {
        if (LongRun::cancelled())
            break;
        LongRun::progress(bar, int(done * 100 / keys.size()));
        if (!table->locate(QStringList{QStringLiteral("fortlfnr")}, QVariantList{keys[done]}))
            continue;
        if (writeField(table, target, value))
            ++written;
        else
            ++skipped;
    }
    reportEnd(table, grid,
              LongRun::cancelled() ? LongRun::cancelledText(QStringLiteral("Ersetzen"), int(done), int(keys.size()),
                                                            QStringLiteral("Datensätzen bearbeitet"))
                                   : QString(),
              skipped);
    return written;
}

int Derive::run(TableObject* table, const QString& searchField, const QString& targetField, TableObject* entries,
                const QString& entryField, QProgressBar* bar)
{
    const int search = table->fieldIndex(searchField);
    const int target = table->fieldIndex(targetField);
    table->first();
    if (bar) {
        bar->setValue(0);
        bar->show();
    }
    // Restores controls, cursor and bar however the run ends.
    struct Finish
    {
        TableObject* table;
        QProgressBar* bar;
        ~Finish()
        {
            try {
                table->first();
            } catch (...) {
            }
            if (bar) {
                bar->hide();
                bar->setValue(0);
            }
        }
    } finish{table, bar};
    LongRun run({table}, bar);

    QStringList list;
    const int entryColumn = entries->fieldIndex(entryField);
    for (int r = 0; r < entries->recordCount(); ++r)
        list.append(entries->valueAt(r, entryColumn).toString());
    list.removeAll(QString());

    const int n = table->recordCount();
    int written = 0;
    int skipped = 0;
    int k = 1;
    for (; k <= n; ++k) {
        if (LongRun::cancelled())
            break;
        if (bar)
            LongRun::progress(bar, int(qint64(k) * 100 / n));
        const int row = k - 1;
        const QString text = table->valueAt(row, search).toString();
        for (const QString& entry : std::as_const(list)) {
            if (text.contains(entry, Qt::CaseSensitive)) {
                table->moveTo(row);
                if (writeField(table, target, entry))
                    ++written;
                else
                    ++skipped;
                break;
            }
        }
    }
    reportEnd(table, bar,
              LongRun::cancelled()
                  ? LongRun::cancelledText(QStringLiteral("Ableiten"), k - 1, n, QStringLiteral("Datensätzen geprüft"))
                  : QString(),
              skipped);
    return written;
}
