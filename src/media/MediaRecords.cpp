#include "media/MediaRecords.h"

#include "data/TableObject.h"
#include "platform/FileTimes.h"
#include "platform/Fingerprint.h"

namespace {

QString placeKey(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('\n') + name;
}

// A time the file system did not give stays empty (NULL), not an empty text.
QVariant timeOrEmpty(const QDateTime& time)
{
    return time.isValid() ? QVariant(time) : QVariant();
}

} // namespace

MediaRecords::MediaRecords(TableObject* MSMedia)
    : m_table(MSMedia)
    , m_pathField(MSMedia->fieldIndex(QStringLiteral("Dateipfad")))
    , m_nameField(MSMedia->fieldIndex(QStringLiteral("Dateiname")))
    , m_typeField(MSMedia->fieldIndex(QStringLiteral("Dateityp")))
    , m_sizeField(MSMedia->fieldIndex(QStringLiteral("Groesse")))
    , m_createdField(MSMedia->fieldIndex(QStringLiteral("Erstelldatum")))
    , m_accessedField(MSMedia->fieldIndex(QStringLiteral("letzterZugriff")))
    , m_modifiedField(MSMedia->fieldIndex(QStringLiteral("letzteAenderung")))
    , m_fingerprintField(MSMedia->fieldIndex(QStringLiteral("Pruefsumme")))
    , m_foundAgain(MSMedia)
{}

bool MediaRecords::add(const QString& line)
{
    const MediaList::Line parts = MediaList::split(line);
    const FilePlace place = m_places.of(parts.fullName);
    const QString key = placeKey(place.Dateipfad, place.name);
    if (m_held.isEmpty() && m_table->recordCount() > 0) {
        // Which places the catalogue holds, read once: a search by locate would build its index
        // anew after every record found again, since moving one changes its key fields.
        m_held.reserve(m_table->recordCount());
        for (int row = 0; row < m_table->recordCount(); ++row)
            m_held.insert(
                placeKey(m_table->valueAt(row, m_pathField).toString(), m_table->valueAt(row, m_nameField).toString()));
    }
    if (m_held.contains(key))
        return false;
    // Times that cannot be read leave the dates empty; the file is catalogued all the same.
    const FileTimes times = m_times.read(place.folder, place.name);
    // Read once, only for a file not catalogued yet; an unreadable file keeps an empty fingerprint
    // that "Prüfsummen berechnen" fills in later.
    const QString hash = m_fingerprintField >= 0 ? fingerprintFile(place.path).hex : QString();
    const int found = m_foundAgain.find(place.Dateipfad, {place.name, parts.size, times.modified, hash});
    if (found >= 0) {
        m_table->moveTo(found);
        if (!hash.isEmpty())
            m_table->setValue(m_fingerprintField, hash);
        m_table->setValue(m_typeField, place.type);
        m_foundAgain.moveHere(found, place.Dateipfad, place.name);
        m_held.insert(key);
        return false;
    }
    m_table->append();
    try {
        m_table->setValue(m_pathField, place.Dateipfad);
        m_table->setValue(m_nameField, place.name);
        m_table->setValue(m_typeField, place.type);
        m_table->setValue(m_sizeField, double(parts.size));
        m_table->setValue(m_createdField, timeOrEmpty(times.created));
        m_table->setValue(m_accessedField, timeOrEmpty(times.accessed));
        m_table->setValue(m_modifiedField, timeOrEmpty(times.modified));
        if (!hash.isEmpty())
            m_table->setValue(m_fingerprintField, hash);
        m_table->post();
        m_held.insert(key);
    } catch (const DuplicateFileError& refused) {
        // Another workstation catalogued the file at the same time: its record stands.
        m_table->takeExisting(refused);
        m_held.insert(key);
        return false;
    } catch (...) {
        // A record the database refused must not wait to be posted again at the next move.
        m_table->cancel();
        throw;
    }
    return true;
}
