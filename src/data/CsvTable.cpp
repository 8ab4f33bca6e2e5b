/*
 * Converts between catalogue table cells and CSV text in both directions, writes CSV files so they
 * appear whole, and imports a CSV file into a table object. Export goes through cellText, which
 * reads a cell's raw value and formats it by field type, and writeFile, which buffers records and
 * commits a QSaveFile. Import goes through Import::run, which maps header columns to fields,
 * converts each cell with cellValue and posts one record per row. cellText and cellValue are
 * counterparts: an empty cell is a null value each way, Blobs travel as Base64, and dates use the
 * packed number that packedDate builds and packedText reads back.
 */
#include "data/CsvTable.h"

#include "data/TableObject.h"
#include "platform/Csv.h"
#include "platform/OrdnixError.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace CsvTable {

namespace {

// The header line is read under this smaller limit, so an overlong first line refuses the file
// before the larger per-record limit set by setRecordLimit applies to data rows.
constexpr qint64 headerLimit = 64 * 1024;
// writeFile hands its buffer to the file once it reaches 1 MiB, so memory stays bounded for large
// exports while writes stay few.
constexpr qsizetype flushAt = 1024 * 1024;

// Decodes the number packedDate builds, from the right: five digits holding seconds times 1000
// (the lowest three digits are dropped), then two digits each for minute, hour, day and month, and
// the year in what remains. Example: 30 seconds sit as 30000 in the last five digits, and 30000 /
// 1000 % 100 gives 30.
QString packedText(qint64 packed)
{
    const int second = int(packed / 1000 % 100);
    packed /= 100000;
    const int minute = int(packed % 100);
    packed /= 100;
    const int hour = int(packed % 100);
    packed /= 100;
    const int day = int(packed % 100);
    packed /= 100;
    const int month = int(packed % 100);
    const int year = int(packed / 100);
    char buffer[40];
    // For years below 10000 this prints the same 19-character form that packedDate accepts, so an
    // exported date reads back through the fast path.
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", day, month, year, hour, minute, second);
    return QString::fromLatin1(buffer);
}

// "TT.MM.JJJJ hh:mm:ss" read without the time-zone look-ups of a QDateTime, which cost more
// than the rest of a row; 0 for any other form.
qint64 packedDate(const QString& text)
{
    // Separators are checked at fixed positions first, so any other length or layout returns 0 at
    // once and cellValue falls back to Csv::parseDateTime.
    if (text.size() != 19 || text[2] != u'.' || text[5] != u'.' || text[10] != u' ' || text[13] != u':' ||
        text[16] != u':')
        return 0;
    bool ok = true;
    // Reads a fixed run of characters as digits; any non-digit clears ok for the whole parse, and
    // the value it built is then discarded by the check below.
    const auto number = [&text, &ok](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            ok = ok && c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int day = number(0, 2);
    const int month = number(3, 2);
    const int year = number(6, 4);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // QDate and QTime reject impossible values such as month 13 or minute 60. Year 0 is invalid
    // for QDate, so a successful result is never 0, which lets 0 stand for failure.
    if (!ok || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return 0;
    // The table objects' packed form of a local date and time.
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100000 + second * 1000;
}

// Writes the whole buffer and empties it for the next batch. A short write throws, and the
// uncommitted QSaveFile is discarded when it goes out of scope, so no partial file appears at the
// path.
void writeOut(QSaveFile& file, QByteArray& buffer)
{
    if (file.write(buffer) != buffer.size())
        throw OrdnixError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                              .arg(file.fileName(), file.errorString()));
    buffer.clear();
}

void openForWriting(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw OrdnixError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                              .arg(file.fileName(), file.errorString()));
}

// Only commit moves the written data onto the path; if it fails, whatever file was at the path
// before stays as it was.
void commit(QSaveFile& file)
{
    if (!file.commit())
        throw OrdnixError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                              .arg(file.fileName(), file.errorString()));
}

// The value a cell stands for, in the form setValue takes; an empty cell is a null value.
QVariant cellValue(const FieldDef& field, const QString& text)
{
    // Checked before the type switch, so an empty cell clears a field of any type, including
    // numeric and date fields.
    if (text.isEmpty())
        return {};
    switch (field.type) {
    case FieldType::Text:
        // field.size is the text field's maximum length in characters; the message quotes at most
        // the first 40 characters, followed by an ellipsis when the text is longer.
        if (text.size() > field.size)
            throw OrdnixError(QStringLiteral("„%1“ ist %2 Zeichen lang, das Feld „%3“ fasst höchstens %4.")
                                  .arg(text.left(40) + (text.size() > 40 ? QStringLiteral("…") : QString()))
                                  .arg(text.size())
                                  .arg(field.name)
                                  .arg(field.size));
        return text;
    case FieldType::Memo:
        return text;
    case FieldType::Blob: {
        // Any character outside the Base64 alphabet, including what toLatin1 makes of non-Latin-1
        // text, makes decoding fail instead of being skipped.
        auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw OrdnixError(QStringLiteral("Das Feld „%1“ enthält kein gültiges Base64.").arg(field.name));
        return *decoded;
    }
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal: {
        bool ok = false;
        // Plain integers take the toLongLong path on the trimmed text. Anything else is tried as a
        // double through Csv::parseNumber and accepted only when it has no fractional part and its
        // magnitude is below 1e18, which keeps the cast to qlonglong in range.
        qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok) {
            double d = 0;
            ok = Csv::parseNumber(text, &d) && d == std::floor(d) && std::fabs(d) < 1e18;
            number = qlonglong(d);
        }
        // Integer fields hold 32-bit values: 2147483647 is accepted and 2147483648 refused.
        // Counter values may use the full 64-bit range, and Decimal values must stay below 10^18
        // in magnitude.
        if (ok && field.type == FieldType::Integer)
            ok = number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
        if (ok && field.type == FieldType::Decimal)
            ok = std::llabs(number) < 1000000000000000000LL;
        if (!ok)
            throw OrdnixError(
                QStringLiteral("„%1“ ist keine ganze Zahl, wie sie das Feld „%2“ fasst.").arg(text, field.name));
        return number;
    }
    case FieldType::Float: {
        double number = 0;
        if (!Csv::parseNumber(text, &number))
            throw OrdnixError(QStringLiteral("„%1“ ist keine Zahl (Feld „%2“).").arg(text, field.name));
        return number;
    }
    case FieldType::DateTime: {
        // The fast path returns the packed qint64; only text in another form pays for
        // Csv::parseDateTime, which yields a QDateTime instead, so setValue receives either form.
        if (const qint64 packed = packedDate(text))
            return packed;
        const QDateTime parsed = Csv::parseDateTime(text);
        if (!parsed.isValid())
            throw OrdnixError(
                QStringLiteral("„%1“ ist kein Datum der Form TT.MM.JJJJ hh:mm:ss (Feld „%2“).").arg(text, field.name));
        return parsed;
    }
    }
    // Reached only for a type value none of the cases above handles; the text is passed on
    // unchanged.
    return text;
}

} // namespace

// Reads the raw stored value rather than the shown text, so the output does not depend on how a
// grid formats the cell. An invalid or null value gives an empty string, which cellValue reads
// back as null.
QString cellText(const TableObject* table, int row, int field)
{
    const QVariant stored = table->data(table->index(row, field), TableObject::RawRole);
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (table->definition().fields[field].type) {
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::Blob:
        // Base64 output is plain ASCII, so fromLatin1 keeps it unchanged.
        return QString::fromLatin1(stored.toByteArray().toBase64());
    case FieldType::Integer:
    case FieldType::Counter:
    case FieldType::Decimal:
        return QString::number(stored.toLongLong());
    case FieldType::Float:
        return Csv::formatNumber(stored.toDouble());
    case FieldType::DateTime:
        // DateTime cells hold the packed number, decoded here without any QDateTime or time-zone
        // work.
        return packedText(stored.toLongLong());
    }
    return stored.toString();
}

// Builds the file in memory starting with the byte-order mark and the header, asking rowFields for
// rows 0 to rowCount - 1 in turn; with rowCount 0 the file holds only the mark and the header.
void writeFile(const QString& path, const QStringList& header, int rowCount,
               const std::function<QStringList(int)>& rowFields)
{
    QSaveFile file(path);
    openForWriting(file);
    QByteArray buffer = Csv::byteOrderMark();
    Csv::appendRecord(buffer, header);
    for (int row = 0; row < rowCount; ++row) {
        Csv::appendRecord(buffer, rowFields(row));
        if (buffer.size() >= flushAt)
            writeOut(file, buffer);
    }
    // Writes what remains below the flush size, then commits. An exception from rowFields or from
    // a write leaves nothing at the path, because the uncommitted QSaveFile is discarded.
    writeOut(file, buffer);
    commit(file);
}

// Scans the relabel table for entries whose table matches tableName case-insensitively, reads each
// entry's setting field from the first record of the settings table, and maps its trimmed text,
// when not empty, to the entry's field name. If two settings hold the same caption, the later
// entry's field replaces the earlier one.
QHash<QString, QString> settingsCaptions(const TableObject* variablen, const QString& tableName)
{
    struct Relabel
    {
        const char* setting;
        const char* table;
        const char* field;
    };
    // Each entry ties a field of the settings record to the table and field whose caption it
    // holds.
    static const Relabel relabels[] = {
        {"a1", "Bilddaten", "Automarke"},     {"a2", "Bilddaten", "SpezialUniversalProdukt"},
        {"a3", "Bilddaten", "Produktgruppe"}, {"a4", "Bilddaten", "Produktbildvariante"},
        {"a5", "Bilddaten", "Sonstiges"},     {"a6", "Bilddaten", "Sonstiges1"},
        {"b1", "archiv00", "recnr"},          {"b2", "archiv00", "Name"},
        {"b3", "archiv00", "Medium"},         {"b4", "archiv00", "Rubrik"},
        {"b5", "archiv00", "Lagerort"},       {"b6", "archiv00", "Freifeld1"},
        {"b7", "archiv00", "Freifeld2"},      {"b8", "archiv00", "Freifeld3"},
        {"c1", "Archiv01", "Liednr"},         {"c2", "Archiv01", "Titel"},
        {"c3", "Archiv01", "Songtext"},       {"c4", "Archiv01", "Interpret"},
        {"c5", "Archiv01", "Laenge"},         {"d1", "Media", "Beschreibung"},
        {"d2", "Media", "Sonstiges"},         {"d3", "Media", "Sonstiges1"},
        {"d4", "Media", "Freifeld1"},         {"d5", "Media", "Freifeld2"},
        {"d6", "Media", "Freifeld3"},
    };
    QHash<QString, QString> captions;
    // A missing, closed or empty settings table yields an empty hash rather than an error, so
    // callers can go on without captions.
    if (!variablen || !variablen->isActive() || variablen->recordCount() == 0)
        return captions;
    for (const Relabel& r : relabels) {
        if (tableName.compare(QLatin1String(r.table), Qt::CaseInsensitive) != 0)
            continue;
        const int f = variablen->definition().fieldIndex(QLatin1String(r.setting));
        const QString caption = variablen->valueAt(0, f).toString().trimmed();
        if (!caption.isEmpty())
            captions.insert(caption, QLatin1String(r.field));
    }
    return captions;
}

// Alias keys are trimmed and case-folded here, and run folds each heading the same way, so lookups
// ignore letter case and surrounding spaces. Values stay as given because they are looked up as
// field names. Keys that fold to the same text keep only one of their values.
Import::Import(TableObject* table, QHash<QString, QString> aliases, Hooks hooks)
    : m_table(table)
    , m_hooks(std::move(hooks))
{
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        m_aliases.insert(it.key().trimmed().toCaseFolded(), it.value());
}

// Problems that make the whole file unusable are thrown before the first row is touched; later
// problems are counted in failed and passed to the problem hook, and the rows before them stay
// posted.
ImportOutcome Import::run(const QString& path)
{
    const TableDef& def = m_table->definition();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrdnixError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(path, file.errorString()));
    // The file size in bytes is the total the step hook receives beside the bytes read so far.
    const qint64 total = file.size();

    ImportOutcome outcome;
    const auto report = [this](const QString& message) {
        if (m_hooks.problem)
            m_hooks.problem(message);
    };

    Csv::Reader reader(&file, headerLimit);
    QStringList header;
    switch (reader.next(header)) {
    case Csv::Reader::End:
        throw OrdnixError(QStringLiteral("Die Datei „%1“ ist leer.").arg(path));
    case Csv::Reader::TooLong:
        throw OrdnixError(QStringLiteral("„%1“ ist keine CSV-Datei: Die erste Zeile ist länger als %2 KB.")
                              .arg(path)
                              .arg(headerLimit / 1024));
    case Csv::Reader::Record:
        break;
    }

    // Which field each column fills; -1: ignored.
    QList<int> target(header.size(), -1);
    // taken marks fields claimed by an earlier column, so the first column naming a field wins and
    // any later one is ignored.
    QList<bool> taken(def.fields.size(), false);
    // known counts every column that names a field, including repeated and Counter columns, so a
    // header naming only a Counter column still passes the check below.
    int known = 0;
    for (qsizetype c = 0; c < header.size(); ++c) {
        const QString heading = header[c].trimmed();
        // The exact field name is tried before the aliases, so an alias cannot redirect a column
        // whose heading already is a field name.
        int f = def.fieldIndex(heading);
        if (f < 0) {
            const auto alias = m_aliases.constFind(heading.toCaseFolded());
            if (alias != m_aliases.constEnd())
                f = def.fieldIndex(*alias);
        }
        if (f < 0) {
            outcome.ignoredColumns.append(heading);
            report(QStringLiteral("Die Spalte „%1“ ist kein Feld der Tabelle „%2“ und wird übergangen.")
                       .arg(heading, def.name));
            continue;
        }
        ++known;
        if (taken[f]) {
            outcome.ignoredColumns.append(heading);
            report(QStringLiteral("Die Spalte „%1“ nennt das Feld „%2“ ein zweites Mal und wird übergangen.")
                       .arg(heading, def.fields[f].name));
            continue;
        }
        taken[f] = true;
        // A Counter column claims its field but is never written: its target stays -1, and it is
        // reported but not added to ignoredColumns.
        if (def.fields[f].type == FieldType::Counter) {
            report(QStringLiteral("Die Spalte „%1“ vergibt die Datenbank selbst; sie wird nicht übernommen.")
                       .arg(def.fields[f].name));
            continue;
        }
        target[c] = f;
    }
    // Thrown before disableControls and before any append, so a refused file leaves the table
    // untouched.
    if (known == 0)
        throw OrdnixError(QStringLiteral("Die erste Zeile von „%1“ nennt kein Feld der Tabelle „%2“. Erwartet werden "
                                         "Feldnamen oder Spaltenüberschriften, getrennt durch „;“.")
                              .arg(path, def.name));

    const int fPath = def.fieldIndex(QStringLiteral("Dateipfad"));
    const int fName = def.fieldIndex(QStringLiteral("Dateiname"));
    // cPath and cName are column positions in each row, found only among columns that actually map
    // to those fields.
    const qsizetype cPath = fPath < 0 ? -1 : target.indexOf(fPath);
    const qsizetype cName = fName < 0 ? -1 : target.indexOf(fName);
    // Updating needs both key columns; if either is missing, every row is appended.
    const bool keyed = cPath >= 0 && cName >= 0;
    const QString keyFields = QStringLiteral("Dateipfad;Dateiname");

    // The table's controls stay detached while rows are posted; the scope guard re-enables them on
    // every way out of run, including an exception.
    m_table->disableControls();
    const auto enable = qScopeGuard([this] { m_table->enableControls(); });
    // From here on, data rows are read under the limit the caller set; the header used
    // headerLimit.
    reader.setRecordLimit(m_recordLimit);
    QStringList cells;
    // values is indexed by column and reused across rows; only columns with a target are assigned
    // and read, so entries left from other rows or ignored columns do no harm.
    QList<QVariant> values(header.size());
    for (;;) {
        const Csv::Reader::Result result = reader.next(cells);
        if (result == Csv::Reader::End)
            break;
        const int line = reader.lineNumber();
        // An overlong record stops reading the rest of the file; it counts as one failure, and the
        // loop ends without a step call, so cancelled stays false. The limit is shown in whole MB,
        // 64 MiB as 64.
        if (result == Csv::Reader::TooLong) {
            ++outcome.failed;
            report(
                QStringLiteral("Zeile %1: Der Datensatz ist länger als %2 MB; der Rest der Datei wird nicht gelesen.")
                    .arg(line)
                    .arg(m_recordLimit / (1024 * 1024)));
            break;
        }
        // A blank line parses as one empty cell; it is neither counted nor reported and does not
        // call the step hook.
        if (cells.size() == 1 && cells.front().isEmpty())
            continue; // a blank line
        // Without a step hook the run never cancels; otherwise a false return stops it after the
        // current row, and the rows posted so far stay.
        const auto stepOn = [&] { return !m_hooks.step || m_hooks.step(reader.bytesRead(), total); };
        // A row with the wrong number of cells, e.g. 3 cells under a 4-column header, is skipped
        // whole because its cells cannot be matched to columns.
        if (cells.size() != header.size()) {
            ++outcome.failed;
            report(QStringLiteral("Zeile %1: %2 Felder statt %3; die Zeile wird übersprungen.")
                       .arg(line)
                       .arg(cells.size())
                       .arg(header.size()));
            if (!stepOn()) {
                outcome.cancelled = true;
                break;
            }
            continue;
        }
        try {
            // All cells are converted before any record is located or appended, so a conversion
            // error skips the row without leaving a half-edited record.
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (target[c] >= 0)
                    values[c] = cellValue(def.fields[target[c]], cells[c]);
            }
            // An empty key cell converts to an invalid QVariant, so a row lacking either path or
            // name is always added and never matched to an existing record.
            const bool existing = keyed && values[cPath].isValid() && values[cName].isValid() &&
                                  m_table->locate(keyFields, {values[cPath], values[cName]});
            if (!existing)
                m_table->append();
            // Any exception from setting or posting cancels the pending append or edit before it
            // propagates, so the next row does not start on a record still in edit; only
            // OrdnixError is caught below, and other exceptions leave run.
            try {
                for (qsizetype c = 0; c < cells.size(); ++c) {
                    if (target[c] >= 0)
                        m_table->setValue(target[c], values[c]);
                }
                m_table->post();
            } catch (...) {
                m_table->cancel();
                throw;
            }
            // Counted only once post has succeeded.
            ++(existing ? outcome.updated : outcome.added);
        } catch (const OrdnixError& error) {
            ++outcome.failed;
            report(QStringLiteral("Zeile %1: %2 Die Zeile wird übersprungen.").arg(line).arg(error.message()));
        }
        if (!stepOn()) {
            outcome.cancelled = true;
            break;
        }
    }
    // A read error during the loop is reported once after it and counted as one more failure; rows
    // posted before it stay.
    if (file.error() != QFileDevice::NoError) {
        ++outcome.failed;
        report(QStringLiteral("Die Datei „%1“ konnte nicht zu Ende gelesen werden: %2").arg(path, file.errorString()));
    }
    return outcome;
}

} // namespace CsvTable
