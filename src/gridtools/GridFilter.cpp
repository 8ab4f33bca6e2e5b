/*
 * Builds a filter once from the typed text, deciding then whether it is a wildcard pattern.
 * matches picks one of three tests: membership for a set filter, plain case-insensitive
 * containment, or the compiled pattern. narrows compares two filters so that rows already passed
 * can be kept when the filter changes.
 */
#include "gridtools/GridFilter.h"

GridFilter::GridFilter(const QString& text)
    : m_text(text)
{
    m_wildcard = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
    if (m_wildcard) {
        // A filter text is typed by the user: everything but the two wildcards is taken literally.
        QString pattern;
        // Each other character is escaped, so a typed "." or "(" stays literal; "a*b?" becomes
        // "a.*b.", which passes "aXXbY" but not "xaby".
        for (const QChar c : text) {
            if (c == QLatin1Char('*'))
                pattern += QLatin1String(".*");
            else if (c == QLatin1Char('?'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        // Anchored, so the whole value must match; dot-matches-everything lets "*" span line
        // breaks in multi-line values.
        m_pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
        m_pattern.optimize();
    }
}

GridFilter GridFilter::oneOf(const QString& caption, const QStringList& values)
{
    GridFilter filter;
    filter.m_text = caption;
    filter.m_set = true;
    filter.m_values = QSet<QString>(values.begin(), values.end());
    return filter;
}

bool GridFilter::matches(const QString& value) const
{
    // A set filter passes only its listed values; its text is just the caption.
    if (m_set)
        return m_values.contains(value);
    if (m_text.isEmpty())
        return true;
    if (m_wildcard)
        return m_pattern.match(value).hasMatch();
    return value.contains(m_text, Qt::CaseInsensitive);
}

bool GridFilter::narrows(const GridFilter& other) const
{
    // An empty non-set filter passes everything, so any filter narrows it.
    if (other.isEmpty() && !other.m_set)
        return true;
    if (m_wildcard || other.m_wildcard || m_set || other.m_set)
        return false;
    // Only plain texts are compared: "abc" narrows "b", since every value containing "abc" also
    // contains "b".
    return m_text.contains(other.m_text, Qt::CaseInsensitive);
}
